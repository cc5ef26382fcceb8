// The social window: a floating window over the map with its tabs (chat,
// messages, forum, rankings, empire, reports). It holds what its tabs share
// (its place, the tab shown, the status line, report marks); each tab owns
// its own record. It reaches the screen under it only through its port.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/game/orders/order.hpp"
#include "core/game/worlds.hpp"
#include "desk/social/social_port.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/winbox.hpp"

namespace desk {

class Game;
class pane;
struct textArea;
class socialTab;
class socialChat;
class socialMail;
class socialForum;
class socialRankings;
class socialEmpire;
class socialReports;

// The window's bounds within the map area m (the navigation bar's strip left free),
// its default place there, and where it stands: the user's size and offset in
// box (or the bounds when maximized), kept within the game window of gw by gh.
rect socialBoundsIn(const rect& m);
rect socialDefIn(const rect& m);
rect socialPlace(const rect& map, double gw, double gh, const winBox& box, bool maximized);

class socialWindow final : public std::enable_shared_from_this<socialWindow> {
public:
    // port is the screen that holds the window; the window dies with it.
    socialWindow(Game& g, game::World w, socialPort& port);
    ~socialWindow();

    bool isOpen() const { return soc.open; }
    bool isMaximized() const { return soc.maximized; }
    void close() { soc.open = false; }
    // Moves the window by (dx, dy) from where the user put it.
    void shift(double dx, double dy) {
        soc.box.ox += dx;
        soc.box.oy += dy;
    }
    // A text area of the window holds the keyboard.
    bool typing() const { return soc.area != nullptr; }

    // The tabs.
    socialChat& chat() { return *chat_; }
    socialMail& mail() { return *mail_; }
    socialForum& forum() { return *forum_; }
    socialRankings& rankings() { return *rank_; }
    socialEmpire& empire() { return *empire_; }
    socialReports& reports() { return *reports_; }
    const socialChat& chat() const { return *chat_; }
    const socialMail& mail() const { return *mail_; }
    const socialForum& forum() const { return *forum_; }
    const socialRankings& rankings() const { return *rank_; }
    const socialEmpire& empire() const { return *empire_; }
    const socialReports& reports() const { return *reports_; }

    // The window (social_window.cpp).
    bool updateSocial();
    void drawSocial(Game& g, Image& dst);
    void openSocial(int tab);
    void setSocialTab(int tab);
    // What the window shows now.
    socialView viewNow() const;
    void goToCoord(int x, int y);
    rect socialRect(const Game& g) const;
    // Where the tabs draw in the window at win: below the tabs, above the status line.
    static rect socialBody(const rect& win) { return {win.x + 8, win.y + 52, win.w - 16, win.h - 82}; }
    rect socialDef(const Game& g) const;
    rect socialBounds(const Game& g) const;
    bool socTabShown(int tab) const;
    std::array<std::string, socTabs> socTabLabels() const;
    void socialMove(const Game& g, std::span<const rect> buttons, const rect& r);
    void socialGripDraw(Image& dst, const Game& g, const rect& r);
    // The top bar's button that opens and closes the window, drawn in b.
    void drawSocialButton(Image& dst, const rect& b);
    int socialUnread() const;
    std::string nameOf(std::int64_t id) { return port.nameOf(id); }
    void areaBox(pane& p, textArea& a, double h);
    bool isModerator() const;
    // The signed-in account administers this world (two-factor sign-in on).
    bool isWorldAdmin() const;
    std::string myHandle() const;
    std::string myEmpire() const;
    // Report marks (marks.cpp), which every tab's lines and names carry.
    bool markAt(Image& dst, const rect& mark, const rect& area, const rect& clip, bool trash);
    bool reportMark(Image& dst, const rect& area, const rect& clip);
    // Where reportMark draws its mark: at the right end of the area's first row.
    static rect reportMarkIn(const rect& area) { return {area.x + area.w - 22, area.y + 2, 18, 18}; }
    bool trashMarkAt(Image& dst, const rect& mark, const rect& area, const rect& clip);
    // The status line and the screen's toast.
    void reportSay(std::string text, bool bad);
    void askReport(const std::string& what, game::Fields fields);
    bool reportMarkAt(Image& dst, const rect& mark, const rect& area, const rect& clip);
    void sendReport(game::Fields fields);

    // Public so that an order's default refusal, shown by the order's callback, reaches the screen.
    void sayBad(std::string text) { port.sayBad(std::move(text)); }

private:
    friend struct socialPeek;

    Game& g;
    game::World w;
    socialPort& port;
    socialState soc;
    std::unique_ptr<socialChat> chat_;
    std::unique_ptr<socialMail> mail_;
    std::unique_ptr<socialForum> forum_;
    std::unique_ptr<socialRankings> rank_;
    std::unique_ptr<socialEmpire> empire_;
    std::unique_ptr<socialReports> reports_;
    std::array<socialTab*, socTabs> tabs_{};  // by tab number

    // The screen under the window, by the names its parts call it.
    // Sends a typed order; onAnswer runs on the frame loop while the window lives.
    template <game::orders::Order O, class Fn>
    void sendOrder(O order, Fn onAnswer, game::orders::OnRefusal how = {}) {
        port.command(std::string(O::Op), order.Wire(),
                     game::orders::Guarded<O>(weak_from_this(), std::move(onAnswer), std::move(how)));
    }
    game::PlayerPtr player() const { return port.player(); }
    void centreOn(int x, int y) { port.centreOn(x, y); }
    void say(std::string text) { port.say(std::move(text)); }
    void ask(std::string title, std::vector<std::string> lines, std::vector<dialogButton> buttons) {
        port.ask(std::move(title), std::move(lines), std::move(buttons));
    }
    rect mapRect(const Game&) const { return port.mapArea(); }
};

}  // namespace desk
