// The navigation bar's records: the rows of the Castles menu and the helpers
// of the Go-to pane.
#pragma once
#include <string>
#include <string_view>

namespace desk {

// The most castle rows the Castles menu shows at once.
inline constexpr int navRows = 12;

// One row of the Castles menu: a zone heading or a castle.
struct castleItem {
    bool header = false;
    int zone = 0;    // a heading's zone
    int castle = 0;  // a castle row's index into the player's castles

    bool operator==(const castleItem&) const = default;
};

// text with everything but the digits 0 to 9 removed.
std::string digitsOnly(std::string_view text);

}  // namespace desk
