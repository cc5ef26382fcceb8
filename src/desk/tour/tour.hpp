// The scripted tour: in tour mode the program drives itself through its
// screens the way a player would, pictures each one and ends with a status
// that says how far it got (0, or 40 to 44).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desk/game.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

class loginScene;
class homeScene;
class worldsScene;
class playScene;
class accountScene;
class formScene;
class adminScene;
struct tableRows;

// The first line of the first cell of row i as last drawn; null while the row is not drawn.
const std::string* drawnFirstLine(const tableRows& rows, std::size_t i);

// One picture of the console's tour: what to do first (none: nothing), then
// the picture's name, taken once the console's answers are in. shows says why
// the screen would not show what the name promises (empty: it does; none: no
// check); then the tour ends with failCode instead of the picture.
struct consoleShot {
    std::function<void(adminScene&)> act;
    std::string name;
    std::function<std::string(const adminScene&)> shows = {};
    int failCode = 42;
};
// Every tab's pictures, in bar order (console.cpp).
const std::vector<consoleShot>& consoleTourShots();

// The tour's progress lines ("auto: ..." with its line break); standard output unless replaced.
extern std::function<void(const std::string&)> tourOut;

// Ticks a stuck screen is given (40 seconds at 60 ticks a second).
inline constexpr int tourPatience = 2400;

// Ticks between the fixed points of the game's tick count that the tour's
// pictures are drawn at: a multiple of every animation's period, and more
// ticks than a run takes between two pictures.
inline constexpr std::uint64_t tourPhase = 1 << 16;

// The address the account tour asks the e-mail change for.
inline constexpr const char* tourNewEmail = "tour-new-address@quorvane.test";

// The race the tour joins with: the configured one when it is 1 to 5, else 1.
int tourRace(int configured);
// s in double quotes with quotes, backslashes and control characters escaped.
std::string quotedText(std::string_view s);

class autoRun final : public tourState {
public:
    autoRun(std::string dir, AutoCredentials cred);

    std::string dir;
    AutoCredentials cred;
    std::string kind;              // the kind of screen seen at the last tick
    int wait = 0;                  // ticks since kind last changed, this one counted
    int patience = tourPatience;   // ticks a stuck screen is given (tests wait less)
    std::set<std::string> flags;   // step marks, never cleared
    std::string secret;            // the authenticator setup key
    std::int64_t lastStep = 0;     // the time step of the last one-time code
    std::size_t consoleRow = 0;    // the console picture being taken
    bool consoleActed = false;     // its action is done
    int consoleSince = 0;          // the tick it was done

    void update(Game& g) override;
    // False when mark is set already, else sets it.
    bool once(const std::string& mark);
    // Ends the run with status (the first call decides it), on an even tick.
    void finish(Game& g, int status);
    // A one-time code for secret, or "" when this 30-second step has had one.
    std::string nextCode();

private:
    void onLogin(Game& g, loginScene& s);
    void onHome(Game& g, homeScene& s);
    void onAccount(Game& g, accountScene& s);
    void formTour(Game& g, formScene& f);
    void onWorlds(Game& g, worldsScene& s);
    void onPlay(Game& g, playScene& s);
    // A moderator's road after the fight: reports filed, then the staff's
    // queue pictured (staff.cpp). True once it is done.
    bool staffTour(Game& g, playScene& s, int step);
    // A player's tour of the Messages tab: the inbox, a message read and the
    // compose view pictured (mail.cpp). True once it is done.
    bool mailTour(Game& g, playScene& s, int step);
    // Then the Rankings tab: players, the directory, an empire and its leader
    // pictured (rank.cpp). True once it is done.
    bool rankTour(Game& g, playScene& s, int step);
    // The welcome popup on entering: pictured, then closed (welcome.cpp); true while it holds the tick.
    bool welcomePopupTour(Game& g, playScene& s);
    // A world admin writes the welcome message with a dropped picture; true once it is saved.
    bool welcomeEditTour(Game& g, playScene& s, int step);
    int welcomeAt = 0;  // the tick the welcome step began
    // The moderator's reports still to send: kind, channel (none: ""), ref (a name; a
    // chat line's is "": the line is the one whose mark is clicked).
    std::vector<std::array<std::string, 3>> reportsDue;
    int reportsSent = 0;  // the chat lines among them sent so far
    // A super admin's console: every tab pictured (console.cpp).
    void onConsole(Game& g, adminScene& s);

    // The tour's hand (hand.cpp): what it does on the screen shown, as a player
    // would, by input queued on the window. One act at a time, once the window
    // has taken the input of the one before and the pointer is back where it
    // rested (a click's pointer stays until the button is up, so the map takes
    // it as a click, not a drag). An act returns false while what it acts on is
    // not on screen yet, and is given up with a line after handPatience ticks.
    struct act {
        std::string what;
        std::function<bool(Game&)> run;
    };
    static constexpr int handPatience = 600;
    void then(std::string what, std::function<bool(Game&)> run);
    // Acts wait, or the pointer is not back yet.
    bool handBusy() const { return !acts_.empty() || handAway_; }
    void moveHand(Game& g);
    // A press and release of a mouse button at (x, y) of the window.
    void clickAt(int x, int y, platform::gfx::MouseButton b = platform::gfx::MouseButton::Left);
    // A click on the middle of the button drawn last frame with this label (or a
    // label that starts with it); false when none was drawn.
    bool clickButton(std::string_view label, bool prefix = false);
    // A click on the first thing drawn last frame labelled label (with a suffix:
    // whose label starts with label and ends with suffix), as a table's top row
    // before any other of the same words; false when none was drawn.
    bool clickFirstDrawn(std::string_view label, std::string_view suffix = {});
    void tap(platform::gfx::Key k);
    void typeText(std::string_view text);
    // The wheel turned by notches with the pointer at (x, y).
    void wheelAt(int x, int y, double notches);
    // On the play screen, each an act of its own (tour.cpp): a click on cell
    // (x, y) of the map where it shows when the act runs, the wheel over the
    // map's middle to a zoom of cell pixels, and Escape on a dialog still open.
    void clickCell(int x, int y, platform::gfx::MouseButton b = platform::gfx::MouseButton::Left);
    void zoomTo(double cell);
    void closeDialog();
    // The social window opened with its top-bar button and tab shown with a
    // click on its label; the window closed with its Close button; nothing
    // selected, by a click on a cell of the map that nothing can be seen on.
    void socialTab(int tab);
    void closeSocial();
    void selectNothing();
    // What holds the keyboard comes to hold text: all it holds selected, then typed
    // over, each line break an Enter.
    void retype(const std::string& text);
    std::deque<act> acts_;
    int actTries_ = 0;
    bool handAway_ = false;  // the pointer was moved for an act and is to go back
    int restX_ = 0, restY_ = 0;

    // The steps of a screen that loads (home, world list) count from the tick
    // its data arrived, so a slow server does not make them miss their ticks.
    int loadedStep();
    int loadedAt_ = -1;  // wait at the tick before the data arrived; -1 while loading
    // This tick's step of the screen shown.
    void step(Game& g);
};

// The tour state for a run (called by Run in tour mode).
std::unique_ptr<autoRun> newAutoRun(std::string dir, AutoCredentials cred);
// The tour's progress line: "auto: " and text.
void tourLog(const std::string& text);

}  // namespace desk
