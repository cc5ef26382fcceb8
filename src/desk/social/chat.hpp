// Reading chat lines and chat frames as the world sends them.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "desk/social/social_state.hpp"

namespace desk {

// One line read loosely: missing or odd fields read as zero values. Returns the
// line and its channel on the wire.
std::pair<chatMsg, std::string> chatMsgOf(const nlohmann::json& v);
// A line read with chatMsgOf and put under its own channel's key for the
// player named me.
chatFiled chatFiledOf(const nlohmann::json& line, std::string_view me);
// The head chatFiledOf gives of a line, read without copying its texts.
chatHead chatHeadOf(const nlohmann::json& line, std::string_view me);
// Lines filed into a channel list: their heads and whether each was new.
struct chatFiling {
    std::vector<chatHead> heads;
    std::vector<char> fresh;
};
// Files lines (objects) as chatFiledOf reads them, in their order: each is
// read only as far as its head, and read whole only when it stays in its channel.
chatFiling chatFile(chatTab& c, const std::vector<const nlohmann::json*>& lines, std::string_view me);
// A chat frame read: its document and the lines in it, null lines left out.
struct chatRead;
// Reads a "chat" frame (its one "message") or a "chat_batch" ("messages"),
// on the link's task: a long frame's parse must not hold up a frame. Null
// when the frame does not read as such, so a frame with one bad element is
// ignored whole.
std::shared_ptr<chatRead> chatReadFrame(std::string_view kind, std::string_view raw);
// The lines of a "chat" (its one "message") or "chat_batch" frame ("messages"),
// null lines left out; none when the frame does not read as such, so a frame
// with one bad element is ignored whole.
std::optional<std::vector<nlohmann::json>> chatFrameLines(std::string_view kind, std::string_view raw);

}  // namespace desk
