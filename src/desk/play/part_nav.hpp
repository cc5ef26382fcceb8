// The navigation bar's buttons and drop-downs with their wiring: slots 2 to 6
// of the top bar (Castles, Go to, Wiki, Research, the social window's button),
// the Castles menu, the Go-to pane and the world's go-to.
// Its code: nav_bar.cpp.
#pragma once
#include <functional>
#include <string>
#include <utility>

#include "core/game/entity.hpp"
#include "desk/play/nav_bar.hpp"
#include "desk/play/order_line.hpp"

namespace desk {

class Game;
class playSession;
class noticeBoard;
class troopMarkers;
class socialWindow;
class researchWindow;

class navWiring {
public:
    // What the bar asks of the screen: a top-bar slot's place, centring the
    // camera, and the word that the research window opened.
    struct hooks {
        std::function<rect(int slot)> topButton;
        std::function<void(int x, int y)> centreOn;
        std::function<void()> researchOpened;
    };
    // g gives the caret's blink.
    navWiring(orderLine line, const playSession& session, noticeBoard& notices, const troopMarkers& markers,
              socialWindow& social, researchWindow& research, const Game& g, hooks h);

    rect castlesButton() const { return hooks_.topButton(2); }
    rect gotoButton() const { return hooks_.topButton(3); }
    rect wikiButton() const { return hooks_.topButton(4); }
    rect researchButton() const { return hooks_.topButton(5); }
    // The Castles menu's line of the player's i-th castle at `at`: its name, or "Castle n", and where it is.
    std::string castleLabel(int i, const game::XY& at) const;
    // The Castles button's label, with the count where it fits.
    std::string castlesLabel() const;
    // Asks the world where the camera may go near (x, y) and goes there.
    void gotoXY(int x, int y);
    // The buttons of slots 2 to 6.
    void drawNavButtons(Image& dst);

    // The drop-downs as a layer: where they hold the pointer, their keys, their
    // picture, a click elsewhere (both close) and closing them.
    bool menusHold(int x, int y);
    bool updateMenus() { return nav_.update(sight_.go); }
    void drawMenus(Image& dst);
    void clickedElsewhere(int x, int y);
    void closeMenus() { nav_.closeMenus(); }
    const navBar& bar() const { return nav_; }

private:
    // The frame's values read into the drop-downs' view.
    const navSight& seeNav();
    void gotoTyped();

    orderLine line_;
    const playSession& session_;
    noticeBoard& notices_;
    const troopMarkers& markers_;
    socialWindow& social_;
    researchWindow& research_;
    const Game& g_;
    hooks hooks_;
    navBar nav_;
    // The drop-downs' view of the visit: its calls made once, its values read each frame.
    navSight sight_;
    // The places asked for: only the newest one asked takes the camera there.
    latestSlot gotos_;
};

}  // namespace desk
