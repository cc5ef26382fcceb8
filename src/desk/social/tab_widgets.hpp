// Helpers of the social window that its tabs share and the tests reach.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "desk/ui/kit.hpp"

namespace desk {

// For paged lists: "Previous", "page %d of %d", "Next" on one row; nothing below 2 pages.
void pager(pane& p, int page, int pages, const std::function<void(int)>& goTo);
// The top bar's social button for a width and a count of unread lines and messages.
std::string socialButtonLabel(double width, int unread);
// Whether the right mouse button went down this frame (replaceable for tests).
extern std::function<bool()> rightClicked;
// The two marks, drawn in r, brighter when hot.
void drawReportMark(Image& dst, bool hot, const rect& r);
void drawTrashIcon(Image& dst, bool hot, const rect& r);
// A name drawn at size after prefix from (x, y): the rectangle of its link.
rect nameRect(std::string_view prefix, std::string_view name, double x, double y, double size);
// Underlines a name link under the cursor (within clip); true when this frame's click lies in it.
bool nameLinkMark(Image& dst, const rect& r, const rect& clip);
// A profile's name as a sub-heading wrapped short of the report mark; the
// 30 px strip that ends with it, where the mark goes.
rect profileHeading(pane& p, std::string_view name);
// Dialog text: each line wrapped to 400 px at size 15 and each piece cut to fit.
std::vector<std::string> dialogLines(const std::vector<std::string>& lines);
// The history request of a channel key, from the message id before (0: the newest page).
std::string chatHistoryPath(std::string_view key, std::uint64_t before);
// A page of history (before 0: the first) scrolls the lines to their end only
// when it is the first page of the channel shown.
bool chatPageScrolls(std::string_view shown, std::string_view loaded, std::uint64_t before);

// The emoji pane's codes from an answer of the world, in its order, empty codes left out.
std::vector<std::string> emojiCodes(const nlohmann::json& answer);
// A code's button label: the code without its leading and trailing ":".
std::string emojiLabel(std::string_view code);

}  // namespace desk
