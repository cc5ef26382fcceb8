// Rich text: coordinates, web links, links to the social window's tabs and
// picture lines, parsed from a small mark-up, laid out, drawn and clicked;
// and the coordinate links of ordinary kit text.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desk/ui/kit_view.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"

namespace desk {

// One link inside a line: shown runes [from, to) of the line's text.
struct richSpan {
    int from = 0, to = 0;
    std::string kind;    // "web", "app" or "coord"
    std::string target;  // the address or the tab's name; "" for a coordinate
    int x = 0, y = 0;
    bool operator==(const richSpan&) const = default;
};

// One parsed line; a picture line has an id and no text.
struct richLine {
    std::u32string text;
    std::vector<richSpan> spans;
    std::string imgID, imgAlt;
};

// One laid-out line: a picture, or a text line's visual lines.
struct richBlock {
    double y = 0, h = 0;
    int line = 0;
    std::vector<vline> vs;
    bool pic = false;
};

// One picture of the cache: none until loaded.
struct picState {
    std::optional<Image> img;
    int w = 0, h = 0;
    bool loading = false, failed = false;
};

// A piece of a kit text line: plain, or a coordinate link.
struct coordSeg {
    std::string text;
    int x = 0, y = 0;
    bool link = false;
};

// The social tabs an app link may open, by name.
std::optional<int> appTab(std::string_view name);
// The link under the pointer.
inline constexpr Color colLinkHover{0xff, 0xd8, 0x84, 0xff};

std::vector<richLine> parseRich(std::string_view src);
// An https address of 11 to 300 bytes without blanks, quotes, angle brackets or backslashes.
bool okWebTarget(std::string_view t);
// s cut into pieces no wider than w, between any two runes.
std::vector<std::string> wrapAnywhere(std::string_view s, double size, double w);

// Rich text is drawn at size 15, lines 21 apart.
inline constexpr double richSize = 15, richLineH = 21;

// The blocks of lines at width w and their total height; pic gives a picture
// line's cache entry (and may start its fetch).
using picLookup = std::function<const picState&(const std::string& id)>;
std::pair<std::vector<richBlock>, double> richLayout(const std::vector<richLine>& lines, double w, const picLookup& pic);
// Draws the blocks into body scrolled by sc; with live links, a click on one calls onClick.
void drawRich(clipView dst, const std::vector<richLine>& lines, const std::vector<richBlock>& blocks, bool live,
              const rect& body, double sc, const picLookup& pic, const std::function<void(const richSpan&)>& onClick);

// The pointer lies in r and in clip.
bool hoveringIn(const rect& r, const rect& clip);

// Coordinates in kit text: {x,y} written without blanks, and a line cut into pieces.
std::string normCoords(std::string_view s);
std::vector<coordSeg> splitCoords(std::string_view line);
// One kit text line at (x, y); with live links and a handler, the clicked coordinate.
std::optional<std::pair<int, int>> drawCoordLine(clipView dst, std::string_view line, Color c, bool live, double x,
                                                 double y, double size, const rect& clip);

// Pictures: at most 2048 pixels a side; the header is read before the picture is decoded.
inline constexpr int maxPicSide = 2048;
inline constexpr std::int64_t maxPicBytes = 600 * 1024;
// Width and height from a PNG, GIF, JPEG or TIFF header.
platform::Expect<std::pair<int, int>> pictureSize(std::span<const std::uint8_t> bytes);
// The time one picture may take to decode.
inline constexpr std::chrono::seconds picDecodeLimit{5};
// The picture (PNG or JPEG only, decoded within ctx's time), or "the picture
// cannot be shown".
platform::Expect<Image> loadPicture(std::span<const std::uint8_t> bytes, const platform::Context& ctx);

}  // namespace desk
