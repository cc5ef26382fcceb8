// The research window's rules: the state of a tech in a castle, the list's
// layout figures, the legend's rows and the helpers other windows share
// (a floating window's default size, a cost as text, a sub-image's bounds).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game/catalog.hpp"
#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/winbox.hpp"

namespace desk {

struct Assets;

enum techState : int { techLocked = 0, techAvailable = 1, techInProgress = 2, techDone = 3 };

struct techLookT {
    std::string_view word;
    Color col;
};
techLookT techLook(techState s);
// A tech's name in the list: dim while locked.
Color techTextColor(techState s);

// The list's groups, in their order; a tech outside all of them is not listed.
struct techGroup {
    std::string_view name;
    int first, last;  // inclusive
};
extern const std::vector<techGroup> techGroups;
// The legend's order.
extern const std::vector<techState> techLegendStates;

// The castle's entry of the player's techs (the first at its cell), empty when none.
game::CastleTechs castleTechsAt(const game::Player& p, const game::XY& castle);
// Done, then in progress, then locked by a missing need, else available.
techState techStateOf(const game::CastleTechs& at, const game::Tech& t);

// The default size of a floating window over the map area m.
std::pair<double, double> defaultWinSize(const rect& m);
// A cost's positive parts, gold first ("300 gold, 100 wood"), or "free".
std::string costText(const game::Resources& cost);

// Whole-pixel bounds of a sub-image: corners cut toward zero, swapped where reversed.
struct pixBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const pixBox&) const = default;
};
pixBox rectImage(const rect& r);

// The tech list's width in a window w wide.
double techListWidth(double w);
// Whether a row shows its state word: a narrow list keeps only the times of research under way.
bool techWordShown(techState s, double listW);
// The rows the legend takes in width w (1 at least).
int techLegendRows(double w);
// The castle menu's first row, kept so the last castle is never above the last shown row.
int techMenuClamp(int scroll, int castles, int shown);

// What the research window reads of the visit while it draws: the values are
// read afresh each frame, the calls are made once a visit.
struct researchSight {
    game::PlayerPtr me;  // none yet: nothing is drawn
    game::CatalogPtr cat;
    rect mapArea;
    Assets* assets = nullptr;
    std::function<std::string(int i, const game::XY& at)> castleLabel;
    // Seconds left of a tech under way for the player's castle at a cell; 0 when none.
    std::function<int(const game::Player& me, const game::XY& castle, int tech)> timeLeft;
    std::function<std::string(int tech)> techName;
};

// The research window: the tech tree of one castle at a time, a floating box
// over the map with its castle menu, list and the chosen tech's detail.
class researchWindow {
public:
    bool isOpen() const { return open_; }
    void open() { open_ = true; }
    void close() { open_ = false; }
    // Opens a closed window and closes an open one; true when it is now open.
    bool toggle() { return open_ = !open_; }
    // The window's box over the map area m.
    rect box(const rect& m) const;
    // Moves the window by (dx, dy), as its own drag would.
    void shift(double dx, double dy) {
        win_.ox += dx;
        win_.oy += dy;
    }
    // The chosen tech (0 for none), the castle shown (an index into the player's castles), the list's scroll.
    int chosen() const { return sel_; }
    void choose(int tech) { sel_ = tech; }
    int castle() const { return castle_; }
    void showCastle(int i) { castle_ = i; }
    int scroll() const { return scroll_; }
    void scrollTo(int y) { scroll_ = y; }
    bool menuOpen() const { return menu_; }
    void closeMenu() { menu_ = false; }
    // Escape closes it; true while open (it takes the tick).
    bool update();
    void draw(Image& dst, const researchSight& s);

private:
    rect defaultBox(const rect& m) const;
    void drawLegend(Image& dst, double x, double y, double w);
    double drawCostIcons(Image& dst, Assets* assets, const game::Resources& cost, Color c, double x, double y,
                         double w, double size);
    rect menuRect(int n, const rect& r, const rect& castleButton) const;
    void drawMenu(Image& dst, const game::Player& me, const rect& menu, const researchSight& s);

    bool open_ = false;
    winBox win_;
    int castle_ = 0, sel_ = 0, menuScroll_ = 0, scroll_ = 0;
    bool menu_ = false;
};

}  // namespace desk
