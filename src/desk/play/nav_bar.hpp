// The navigation bar's records: the rows of the Castles menu and the helpers
// of the Go-to pane.
#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/field.hpp"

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

// What the drop-downs read of the visit: the values are read afresh each
// frame, the calls are made once a visit.
struct navSight {
    game::PlayerPtr me;
    rect castlesButton, gotoButton;
    std::function<std::string(int zone)> zoneName;
    std::function<std::string(int i, const game::XY& at)> castleLabel;
    const std::set<int>* threatened = nullptr;  // the castles (indexes) under threat
    std::function<void(int x, int y)> centreOn;
    std::function<void()> go;  // the Go-to pane's place was given
    bool caret = false;        // the caret's blink is on
};

// The navigation bar's two drop-downs: the Castles menu and the Go-to pane with
// its two fields (made on its first opening; their values stay for the next).
class navBar {
public:
    bool castlesOpen() const { return castles_; }
    bool gotoOpen() const { return goto_; }
    void openCastles() { castles_ = true; }
    // The Castles button: the menu opens at its first row, the pane closes.
    void toggleCastles();
    // The Go-to button: the pane opens with X focused, the menu closes.
    void toggleGoto();
    void openGoto();
    void closeGoto() { goto_ = false; }
    void closeMenus() { castles_ = goto_ = false; }
    int castleScroll() const { return scroll_; }
    // The pane's fields, null before its first opening.
    field* gotoX() { return x_ ? &*x_ : nullptr; }
    field* gotoY() { return y_ ? &*y_ : nullptr; }
    const field* gotoX() const { return x_ ? &*x_ : nullptr; }
    const field* gotoY() const { return y_ ? &*y_ : nullptr; }
    // The typed place; none unless both fields hold whole numbers.
    std::optional<std::pair<int, int>> typed() const;

    // The menu's rows: castles by zone with a heading each where any castle has a zone.
    static std::vector<castleItem> castleItems(const game::Player& p);
    static rect castleMenuRect(const rect& castlesButton, int rows);
    static rect gotoPaneRect(const rect& gotoButton);
    bool covers(int x, int y, const navSight& s) const;
    // Keys of the open drop-down; go runs on Enter with both fields given.
    bool update(const std::function<void()>& go);
    void draw(Image& dst, const navSight& s);
    // A click elsewhere closes both; the buttons that open them toggle them themselves.
    void clickedElsewhere(int x, int y, const navSight& s);

private:
    bool castles_ = false;
    int scroll_ = 0;
    bool goto_ = false;
    std::optional<field> x_, y_;
};

}  // namespace desk
