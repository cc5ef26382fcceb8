// The social window: a floating window over the map with six tabs, moved by
// its top band, resized by its grip, maximised, and closed by Escape once
// nothing inside it holds the keyboard.
#include <algorithm>

#include "core/auth/account.hpp"
#include "desk/game.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/social/tab_empire.hpp"
#include "desk/social/tab_forum.hpp"
#include "desk/social/tab_mail.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/social/tab_reports.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"
#include "desk/ui/rich.hpp"
#include "desk/ui/textarea.hpp"
#include "desk/ui/winbox.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {
// Runs a floating window on two calls: updateSocial handles the tick's keys, and drawSocial lays
// out the frame and acts on button presses while drawing the buttons. Both pass on to the tab that
// soc.tab numbers in tabs_. The tabs share soc, which also keeps the user's size and offset, the
// status line and the text area that has the keyboard. The window's rectangle is worked out from
// soc and the map area on each draw. A focused kit field wins the keyboard over soc.area, which
// updateSocial then drops.
constexpr double leastW = 740, leastH = 440;
constexpr double bandH = 48;
}  // namespace

socialWindow::socialWindow(Game& g, game::World w, socialPort& port) : g(g), w(std::move(w)), port(port) {
    // The tabs keep these references, so they must name the members: the parameter w has been
    // moved from and ends with the constructor. No shared_ptr holds the window yet, so life() is
    // still null while the tabs are being made.
    socialHost h{*this, this->g, this->w, this->port, soc};
    chat_ = std::make_unique<socialChat>(h);
    mail_ = std::make_unique<socialMail>(h);
    forum_ = std::make_unique<socialForum>(h);
    rank_ = std::make_unique<socialRankings>(h);
    empire_ = std::make_unique<socialEmpire>(h);
    reports_ = std::make_unique<socialReports>(h);
    // tabs_ only points at what the unique_ptrs own, and its order follows the tab numbers, not
    // the order of construction.
    tabs_[socChat] = chat_.get();
    tabs_[socMail] = mail_.get();
    tabs_[socForum] = forum_.get();
    tabs_[socRank] = rank_.get();
    tabs_[socEmpire] = empire_.get();
    tabs_[socReports] = reports_.get();
}

// Defined here because the header only forward-declares the tab classes, and unique_ptr needs them
// complete to delete them.
socialWindow::~socialWindow() = default;

rect socialBoundsIn(const rect& m) { return {m.x, m.y, m.w, m.h - 34}; }

// A map of 1920 by 1080 at the origin gives two thirds of 960, which is 640 and rises to 740, by
// 1.1 times 540, which is 594, placed at (590, 226). Bounds smaller than the least size win over
// it.
rect socialDefIn(const rect& m) {
    const rect b = socialBoundsIn(m);
    double dw = 2.0 / 3.0 * std::max(m.w / 2, 760.0), dh = 1.1 * std::max(m.h / 2, 480.0);
    double w = std::min(std::max(dw, leastW), b.w), h = std::min(std::max(dh, leastH), b.h);
    return {b.x + (b.w - w) / 2, b.y + (b.h - h) / 2, w, h};
}

// The size is limited by the room from the default corner to the game window's far edges, and the
// offset counts from that corner. On a 1920 wide map and game window with the default x at 590, a
// stored width of 1500 becomes 1330, and an offset of 400 is held back to x = 590. The outer max
// keeps the left and top edges in bounds when the window is larger than they are.
rect socialPlace(const rect& map, double gw, double gh, const winBox& box, bool maximized) {
    rect b = socialBoundsIn(map);
    if (maximized) return b;
    rect d = socialDefIn(map);
    bool user = box.w > 0 && box.h > 0;
    double w0 = user ? box.w : d.w, h0 = user ? box.h : d.h;
    double roomW = gw - d.x, roomH = gh - d.y;
    double w = std::max(std::min(leastW, roomW), std::min(w0, roomW));
    double h = std::max(std::min(leastH, roomH), std::min(h0, roomH));
    double x = std::max(b.x, std::min(d.x + box.ox, b.x + b.w - w));
    double y = std::max(b.y, std::min(d.y + box.oy, b.y + b.h - h));
    return {x, y, w, h};
}

rect socialWindow::socialBounds(const Game& gm) const { return socialBoundsIn(mapRect(gm)); }

rect socialWindow::socialDef(const Game& gm) const { return socialDefIn(mapRect(gm)); }

rect socialWindow::socialRect(const Game& gm) const {
    return socialPlace(mapRect(gm), double(gm.w), double(gm.h), soc.box, soc.maximized);
}

// Without two-factor sign-in even a super admin gets false. A world missing from the account's
// roles counts as no role, level 1 is enough here, and isWorldAdmin asks for 2.
bool socialWindow::isModerator() const {
    if (!g.me || !g.me->TwoFactor) return false;
    if (g.me->Roles.SuperAdmin) return true;
    auto it = g.me->Roles.Worlds.find(w.ID);
    return it != g.me->Roles.Worlds.end() && it->second >= 1;
}

bool socialWindow::isWorldAdmin() const {
    if (!g.me || !g.me->TwoFactor) return false;
    if (g.me->Roles.SuperAdmin) return true;
    auto it = g.me->Roles.Worlds.find(w.ID);
    return it != g.me->Roles.Worlds.end() && it->second >= 2;
}

std::string socialWindow::myHandle() const {
    auto p = player();
    return p ? p->Handle : std::string();
}

std::string socialWindow::myEmpire() const {
    auto p = player();
    return p ? p->Empire : std::string();
}

bool socialWindow::socTabShown(int tab) const {
    return tab >= 0 && tab < socTabs && tabs_[std::size_t(tab)]->shown();
}

// A hidden tab leaves an empty string in its place, so that an index is still a tab number;
// socTabFit and drawSocial skip the empty ones.
std::array<std::string, socTabs> socialWindow::socTabLabels() const {
    std::array<std::string, socTabs> out;
    for (int i = 0; i < socTabs; ++i) {
        if (!socTabShown(i)) continue;
        int n = tabs_[std::size_t(i)]->unseen();
        out[std::size_t(i)] = n > 0 ? std::string(socNames[std::size_t(i)]) + " (" + std::to_string(n) + ")"
                                    : std::string(socNames[std::size_t(i)]);
    }
    return out;
}

// Gives up margin before text size, and takes the first pair that fits. Three labels 240 wide in
// all at size 15 need 336 with a margin of 28; a space of 300 brings the margin down to 16. When
// nothing fits, the smallest pair is returned and the row overruns.
std::pair<double, double> socTabFit(double space, const std::array<std::string, socTabs>& labels) {
    for (double size : {15.0, 14.0, 13.0})
        for (double margin = 28; margin >= 10; margin -= 2) {
            double total = 0;
            int n = 0;
            for (const auto& l : labels) {
                if (l.empty()) continue;
                total += textWidth(l, size) + margin;
                ++n;
            }
            total += 6.0 * std::max(0, n - 1);
            if (space >= total) return {size, margin};
        }
    return {13, 10};
}

int socialWindow::socialUnread() const {
    auto p = player();
    return chat_->unseen() + (p ? p->Unread : 0);
}

void socialWindow::openSocial(int tab) {
    bool was = soc.open;
    soc.open = true;
    // True only when the window was closed before, not when an open one is sent to another tab.
    port.socialOpened(!was);
    setSocialTab(tab);
}

void socialWindow::setSocialTab(int tab) {
    if (tab < 0 || tab >= socTabs || (tab == socReports && !isModerator())) tab = socChat;
    soc.tab = tab;
    soc.msg.clear();
    // The area's own flag is cleared before the pointer to it is dropped, since nothing else here
    // would reach that area afterwards. opened() comes last, so a message or focus it sets is
    // kept.
    if (soc.area) soc.area->focused = false;
    soc.area = nullptr;
    ui().kit.focus.clear();
    tabs_[std::size_t(tab)]->opened();
}

socialView socialWindow::viewNow() const { return {soc.open, soc.tab, tabs_[std::size_t(soc.tab)]->shownItem()}; }

void socialWindow::goToCoord(int x, int y) {
    centreOn(x, y);
    soc.open = false;
}

bool socialWindow::updateSocial() {
    if (!soc.open) return false;
    // While the kit's dialog is open its own layer takes the tick: it never reaches the window.
    tabs_[std::size_t(soc.tab)]->tick();
    // The tab ticks before the kit, so that a skipTab set by tabThrough is in place when the kit
    // runs.
    const bool dialog = kitTick();
    if (soc.area) {
        if (!ui().kit.focus.empty()) {
            soc.area->focused = false;
            soc.area = nullptr;
        } else {
            soc.area->focused = true;
            soc.area->update();
        }
    }
    // One press gives up one thing: the kit's focus, else the text area, else the window itself.
    // The tick that closes the window still returns true.
    if (!dialog && gfx::input().justPressed(gfx::Key::Escape)) {
        if (!ui().kit.focus.empty()) {
            ui().kit.focus.clear();
        } else if (soc.area) {
            soc.area->focused = false;
            soc.area = nullptr;
        } else {
            soc.open = false;
        }
    }
    return true;
}

void socialWindow::socialMove(const Game& gm, std::span<const rect> buttons, const rect& r) {
    // Under a modal layer the pointer is away: a drag ends there.
    if (soc.maximized || underModal()) {
        soc.box.moving = false;
        return;
    }
    soc.box.drag(socialDef(gm), socialBounds(gm), r, bandH, buttons);
}

void socialWindow::socialGripDraw(Image& dst, const Game& gm, const rect& r) {
    if (soc.maximized) return;
    // Under a modal layer the pointer is away: a resize ends there, and none starts.
    if (underModal()) soc.box.resizing = false;
    // A named object, so that the offer lasts through the grip call below.
    clickOffer offer(!underModal());
    soc.box.grip(clipView(dst), {0, 0, double(gm.w), double(gm.h)}, r, leastW, leastH);
}

void socialWindow::drawSocial(Game& gm, Image& dst) {
    if (!soc.open) return;
    // Coordinate links in kit text lead to the map only while the window draws.
    ui().coordGo = [this](int x, int y) { goToCoord(x, y); };
    // Clears the hook on every way out, including the early returns of Close and Maximize, so that
    // the captured window is not called after the draw.
    struct unhook {
        ~unhook() { ui().coordGo = nullptr; }
    } putBack;

    // The tab shown can become hidden while the window is open, as the forum does when the
    // player's empire name is empty.
    if (!socTabShown(soc.tab)) setSocialTab(socChat);
    rect r = socialRect(gm);
    fillRect(dst, r.x, r.y, r.w, r.h, colPanel);
    strokeRect(dst, r.x, r.y, r.w, r.h, 2, colGold);

    auto labels = socTabLabels();
    // 214 is the 12 before the first tab, the 194 from the Maximize button's left edge to the
    // window's right, and a gap of 8; a window 740 wide leaves 526.
    auto [size, margin] = socTabFit(r.w - 214, labels);
    std::vector<rect> held;
    double x = r.x + 12;
    for (int i = 0; i < socTabs; ++i) {
        const auto& l = labels[std::size_t(i)];
        if (l.empty()) continue;
        rect b{x, r.y + 10, textWidth(l, size) + margin, 32};
        held.push_back(b);
        x += b.w + 6;
        // After a click the body below already draws the new tab, while its button looks selected
        // from the next frame.
        if (i == soc.tab) drawSelectedButton(clipView(dst), b, l, size);
        else if (buttonColored(dst, b, l, !underModal(), colButton, colButtonH)) setSocialTab(i);
    }
    rect closeR{r.x + r.w - 96, r.y + 10, 84, 32}, maxR{r.x + r.w - 194, r.y + 10, 92, 32};
    held.push_back(closeR);
    held.push_back(maxR);
    // The frame goes on with the r worked out above, so a change to soc.box shows from the next
    // one.
    socialMove(gm, held, r);
    if (buttonColored(dst, closeR, "Close", !underModal(), colButton, colButtonH)) {
        soc.open = false;
        return;
    }
    if (buttonColored(dst, maxR, soc.maximized ? "Restore" : "Maximize", !underModal(), colButton, colButtonH)) {
        // soc.box keeps its size and offset, so Restore brings the user's place back. r no longer
        // matches the new state, so the frame stops here.
        soc.maximized = !soc.maximized;
        soc.box.resizing = false;
        soc.box.moving = false;
        return;
    }
    const rect body = socialBody(r);
    fillRect(dst, body.x, body.y, body.w, body.h, colBG);
    strokeRect(dst, body.x, body.y, body.w, body.h, 1, colLine);
    tabs_[std::size_t(soc.tab)]->draw(dst, body);
    drawText(dst, fit(soc.msg, 14, r.w - 24), r.x + 14, r.y + r.h - 24, 14, soc.bad ? colBad : colGood);
    socialGripDraw(dst, gm, r);
    ui().kit.endFrame();
}

// With 12 unread the forms are "Social (12)", "Social 12" and "Soc 12"; with none, "Social" and
// "Soc". Each check wants 16 to spare beside the text, and the shortest form is returned without
// being measured.
std::string socialButtonLabel(double width, int unread) {
    std::string label = unread > 0 ? "Social (" + std::to_string(unread) + ")" : "Social";
    // The word stays whole while it fits; only the brackets go first.
    if (width < textWidth(label, 16) + 16 && unread > 0) label = "Social " + std::to_string(unread);
    if (width < textWidth(label, 16) + 16) label = unread > 0 ? "Soc " + std::to_string(unread) : "Soc";
    return label;
}

void socialWindow::drawSocialButton(Image& dst, const rect& b) {
    int n = socialUnread();
    std::string label = socialButtonLabel(b.w, n);
    if (n > 0) strokeRect(dst, b.x - 4, b.y - 4, b.w + 8, b.h + 8, 2, colGold);
    if (buttonColored(dst, b, label, true, colButton, colButtonH)) {
        // Reopening goes back to the last tab through setSocialTab, which checks it again and
        // calls its opened().
        if (soc.open) soc.open = false;
        else openSocial(soc.tab);
    }
}

void socialWindow::areaBox(pane& p, textArea& a, double h) {
    rect box = p.place(p.w, h);
    if (p.hit(box)) {
        if (soc.area && soc.area != &a) soc.area->focused = false;
        soc.area = &a;
        // Needed because updateSocial takes the keyboard from the area on the next tick if a kit
        // field still has the focus.
        ui().kit.focus.clear();
    }
    if (!p.shows(box)) return;
    p.drawnButton(socTextArea, box);
    // Worked out anew on each draw, so an area that lost the keyboard elsewhere stops showing as
    // focused.
    a.focused = soc.area == &a && ui().kit.focus.empty();
    a.draw(p.dst, box, blinkOn());
}

}  // namespace desk
