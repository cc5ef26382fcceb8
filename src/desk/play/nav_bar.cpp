// The navigation bar on the right of the top bar: the Castles, Go to, Wiki and
// Research buttons, the Castles menu (castles by zone, threatened ones marked)
// and the Go-to pane that asks the world where the camera may go; the Map
// button opens the world map over the other windows.
#include "desk/play/nav_bar.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/game/orders/navigation.hpp"
#include "desk/play/markers.hpp"
#include "desk/game.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_nav.hpp"
#include "desk/play/research_window.hpp"
#include "desk/play/session.hpp"
#include "desk/social/social_window.hpp"
#include "desk/play/wiki.hpp"
#include "desk/ui/context.hpp"
#include "platform/gfx/input.hpp"
#include "platform/jsonrec.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {

constexpr const char* badCoords = "Type an x and a y: whole numbers, 0 or more.";

// The end pointer must reach the end of the text, so "12a" is refused although from_chars reads 12
// from it, and a number too large for an int comes back as an error, not a wrapped value.
std::optional<int> wholeNumber(const std::string& s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

// Characters are dropped and the rest closes up: "-12, 3" becomes "123". With the minus sign gone,
// a filtered field cannot give a negative number.
std::string digitsOnly(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// The menu hangs 2 px under the button with their right edges in line. A row takes 30 px plus 8
// for the margins: 5 rows give 158, 20 are held to 12 and give 368, and 0 counts as 1 (38) to
// leave room for the "no castles" text.
rect navBar::castleMenuRect(const rect& b, int rows) {
    return {b.x + b.w - 300, b.y + b.h + 2, 300, std::min(std::max(rows, 1), navRows) * 30.0 + 8};
}

rect navBar::gotoPaneRect(const rect& b) { return {b.x + b.w - 280, b.y + b.h + 2, 280, 128}; }

// Uses the same rectangles and the same row count, headings included, as draw(), so the area that
// holds the pointer matches what is on screen. Change the two together.
bool navBar::covers(int x, int y, const navSight& s) const {
    if (castles_) {
        if (castleMenuRect(s.castlesButton, s.me ? int(castleItems(*s.me).size()) : 0).has(x, y)) return true;
    }
    return goto_ && gotoPaneRect(s.gotoButton).has(x, y);
}

navWiring::navWiring(orderLine line, const playSession& session, noticeBoard& notices, const troopMarkers& markers,
                     socialWindow& social, researchWindow& research, const Game& g, hooks h)
    : line_(std::move(line)), session_(session), notices_(notices), markers_(markers), social_(social),
      research_(research), g_(g), hooks_(std::move(h)) {
    // These callbacks hold this, so the object must stay at its address for as long as sight_ is
    // used.
    sight_.zoneName = [this](int zone) { return session_.zoneLabel(zone); };
    sight_.castleLabel = [this](int i, const game::XY& at) { return castleLabel(i, at); };
    // Only the address is taken, once, so markers_ must keep the same set object throughout.
    sight_.threatened = &markers_.threatCastles();
    sight_.centreOn = [this](int x, int y) { hooks_.centreOn(x, y); };
    sight_.go = [this] { gotoTyped(); };
}

// Refreshes what can change between frames and returns the one shared sight_; the next call
// overwrites it.
const navSight& navWiring::seeNav() {
    sight_.me = session_.player();
    sight_.castlesButton = castlesButton();
    sight_.gotoButton = gotoButton();
    sight_.caret = caretBlink(g_);
    return sight_;
}

bool navWiring::menusHold(int x, int y) { return nav_.covers(x, y, seeNav()); }

void navWiring::drawMenus(Image& dst) { nav_.draw(dst, seeNav()); }

void navWiring::clickedElsewhere(int x, int y) { nav_.clickedElsewhere(x, y, seeNav()); }

// The name comes from the player's first building on the castle's tile. Where the map holds none
// there, or its name is empty, the index counted from 1 stands in: i = 2 at (40, 12) gives "Castle
// 3  (40, 12)".
std::string navWiring::castleLabel(int i, const game::XY& at) const {
    std::string name;
    const std::int64_t me = session_.myID();
    for (const auto& e : session_.map().At(at.X, at.Y))
        if (e.Class == "building" && e.Owner == me) {
            name = e.DisplayName();
            break;
        }
    if (name.empty()) name = "Castle " + std::to_string(i + 1);
    return name + "  (" + std::to_string(at.X) + ", " + std::to_string(at.Y) + ")";
}

std::string navWiring::castlesLabel() const {
    if (castlesButton().w < 100) return "Castles";
    auto p = session_.player();
    return "Castles (" + std::to_string(p ? p->Castles.size() : 0) + ")";
}

// Sorts indexes, not the castles, so a row keeps its place in p.Castles, which the labels and the
// threatened set go by. Zones 2, 1, 2 give heading 1, castle 1, heading 2, castle 0, castle 2; the
// stable sort keeps the player's order within a zone. If no zone is above 0 there are no headings.
std::vector<castleItem> navBar::castleItems(const game::Player& p) {
    std::vector<castleItem> out;
    const auto& cs = p.Castles;
    const bool zoned = std::any_of(cs.begin(), cs.end(), [](const game::XY& c) { return c.Zone > 0; });
    std::vector<int> order(cs.size());
    for (std::size_t i = 0; i < cs.size(); ++i) order[i] = int(i);
    if (zoned)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cs[a].Zone < cs[b].Zone; });
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        // Compares with the row before in sorted order; without the sort a zone could get several
        // headings.
        if (zoned && (k == 0 || cs[order[k - 1]].Zone != cs[i].Zone))
            out.push_back({.header = true, .zone = cs[i].Zone});
        out.push_back({.castle = i});
    }
    return out;
}

// Leaves exactly one field focused, which the Tab swap in update() relies on: it flips both flags.
void navBar::openGoto() {
    if (!x_) x_ = field{.label = "X", .max = 7};
    if (!y_) y_ = field{.label = "Y", .max = 7};
    x_->focused = true;
    y_->focused = false;
    goto_ = true;
}

void navBar::toggleCastles() {
    castles_ = !castles_;
    goto_ = false;
    scroll_ = 0;
}

void navBar::toggleGoto() {
    castles_ = false;
    if (goto_) goto_ = false;
    else openGoto();
}

std::optional<std::pair<int, int>> navBar::typed() const {
    auto x = x_ ? wholeNumber(x_->value) : std::nullopt;
    auto y = y_ ? wholeNumber(y_->value) : std::nullopt;
    // Tests whether there is a number, not its value, so a typed 0 is a valid coordinate.
    if (!x || !y) return std::nullopt;
    return std::pair{*x, *y};
}

void navWiring::gotoTyped() {
    auto at = nav_.typed();
    // The pane stays open after the refusal, with its text, so the player can correct it.
    if (!at) return notices_.sayBad(badCoords);
    gotoXY(at->first, at->second);
}

// Nothing moves until the answer comes: the camera then goes to the place the answer names, which
// may not be the one asked for, and only then does the pane close. A refused order never reaches
// this callback, so the pane stays open.
void navWiring::gotoXY(int x, int y) {
    // The ticket is taken before the order is sent, so an answer is judged against the view as it
    // was when asked.
    auto there = line_.follow(gotos_.start(), *this, [x, y](navWiring& n, const game::orders::Goto::Answer& got) {
        n.hooks_.centreOn(got.X, got.Y);
        n.nav_.closeGoto();
        if (!got.Moved) return;
        char line[200];
        std::snprintf(line, sizeof line,
                      "No ground has been made at %d, %d yet: the map is at the nearest ground, %d, %d.", x, y, got.X,
                      got.Y);
        n.notices_.say(line);
    });
    line_.send(*this, game::orders::Goto{x, y},
               [there](navWiring&, const game::orders::Goto::Answer& got) { there(got); });
}

// Returns true when Escape closed a drop-down or a field of the pane has the focus. With both
// open, the first Escape closes only the menu and the next one the pane.
bool navBar::update(const std::function<void()>& go) {
    auto& in = gfx::input();
    if (castles_ && in.justPressed(gfx::Key::Escape)) {
        castles_ = false;
        return true;
    }
    if (!goto_ || !x_ || !y_) return false;
    if (in.justPressed(gfx::Key::Escape)) {
        goto_ = false;
        return true;
    }
    for (auto* f : {&*x_, &*y_}) {
        if (f->focused) f->update();
        // Filtered right after the typing, so a field holding only letters counts as empty for
        // Enter below and for the Go button.
        f->value = digitsOnly(f->value);
    }
    if (in.justPressed(gfx::Key::Tab)) {
        x_->focused = !x_->focused;
        y_->focused = !y_->focused;
    }
    if (in.justPressed(gfx::Key::Enter) || in.justPressed(gfx::Key::NumpadEnter)) {
        // Enter after X moves on to an empty Y. In any other case it goes ahead, even with a field
        // empty, and gotoTyped() then tells the player what is needed.
        if (x_->focused && y_->value.empty()) {
            x_->focused = false;
            y_->focused = true;
        } else {
            go();
        }
    }
    return x_->focused || y_->focused;
}

// Each button is drawn and its press handled in the same call, so skipping the drawing also skips
// the click.
void navWiring::drawNavButtons(Image& dst) {
    if (!session_.player()) return;
    auto [mx, my] = ui().cursorPos();

    const rect wb = wikiButton();
    // Under 60 px only the icon fits: it is centred (a 40 px button puts it 12 px in) and the word
    // appears below while the pointer is over the button.
    const bool narrow = wb.w < 60;
    if (button(dst, wb, narrow ? "" : "Wiki", true) && !openWiki("")) notices_.sayBad(noBrowserText);
    drawWikiIcon(dst, narrow ? wb.x + (wb.w - 16) / 2 : wb.x + 8, wb.y + 8, 16, colGold);
    if (narrow && wb.has(mx, my)) {
        fillRect(dst, wb.x - 6, wb.y + wb.h + 4, 44, 22, colBG);
        strokeRect(dst, wb.x - 6, wb.y + wb.h + 4, 44, 22, 1, colLine);
        drawText(dst, "Wiki", wb.x + 4, wb.y + wb.h + 8, 13, colText);
    }

    social_.drawSocialButton(dst, hooks_.topButton(6));
    // Slot 7 (world map) belongs to its own window.

    if (button(dst, gotoButton(), "Go to", true)) nav_.toggleGoto();

    const rect rb = researchButton();
    if (button(dst, rb, rb.w < 80 ? "Tech" : "Research", true)) {
        // The menus close on every press, whether the research window opens or shuts; the hook
        // runs only when toggle() returns true.
        nav_.closeMenus();
        if (research_.toggle()) hooks_.researchOpened();
    }

    const rect cb = castlesButton();
    if (button(dst, cb, castlesLabel(), true)) nav_.toggleCastles();
    // The frame marks a threat even while the menu is closed. Its alpha is 70 at a pulse of 0 and
    // 255 at 1; the clamp keeps the cast to a byte in range.
    if (!markers_.threatCastles().empty()) {
        // Colours are drawn premultiplied: (255, 48, 48) at alpha a, multiplied once.
        const auto a = static_cast<std::uint8_t>(std::clamp(70 + 185 * pulse(2.4), 0.0, 255.0));
        strokeRect(dst, cb.x - 5, cb.y - 5, cb.w + 10, cb.h + 10, 3, platform::gfx::premultiply(255, 48, 48, a));
    }
}

// Also handles the wheel, the row clicks and the field focus, so it changes state and should run
// once a frame.
void navBar::draw(Image& dst, const navSight& s) {
    const game::Player* p = s.me.get();
    if (castles_) {
        const auto items = p ? castleItems(*p) : std::vector<castleItem>{};
        const int n = int(items.size());
        const rect r = castleMenuRect(s.castlesButton, n);
        fillRect(dst, r.x, r.y, r.w, r.h, colPanel);
        strokeRect(dst, r.x, r.y, r.w, r.h, 1, colGold);
        if (n == 0) drawText(dst, "You have no castles.", r.x + 12, r.y + 10, 14, colDim);
        scroll_ -= static_cast<int>(wheelIn(r));
        // Clamped on every draw because the list may have shrunk since the last one. 15 rows allow
        // a scroll of 0 to 3; 12 or fewer allow none.
        scroll_ = std::clamp(scroll_, 0, std::max(0, n - navRows));
        const int shown = std::min(navRows, n - scroll_);
        for (int k = 0; k < shown; ++k) {
            const castleItem& it = items[std::size_t(scroll_ + k)];
            const double x = r.x + 4, y = r.y + 4 + 30.0 * k;
            if (it.header) {
                const std::string head = fit(s.zoneName(it.zone), 14, r.w - 60);
                drawText(dst, head, x + 8, y + 6, 14, colGold);
                const double from = x + 8 + textWidth(head, 14) + 8;
                fillRect(dst, from, y + 14, std::max(0.0, r.x + r.w - 12 - from), 1, colLine);
                continue;
            }
            // p is not null here: without a player the list is empty and the loop does not run.
            const game::XY at = p->Castles[std::size_t(it.castle)];
            if (button(dst, {x + 14, y, r.w - 22, 28}, "", true)) {
                s.centreOn(at.X, at.Y);
                castles_ = false;
                // A pick ends the drawing at once; the rows left and the pane are skipped for this
                // frame.
                return;
            }
            drawText(dst, truncate(s.castleLabel(it.castle, at), 32), x + 22, y + 6, 14, colText);
            if (s.threatened && s.threatened->contains(it.castle))
                drawText(dst, "!", x + r.w - 28, y + 2, 22, redAlpha(static_cast<int>(110 + 145 * pulse(1.1))));
        }
        if (n > navRows) {
            char line[96];
            // Counts rows, headings included: scrolled by 3 in a list of 15 it reads "4-15 of 15".
            std::snprintf(line, sizeof line, "%d-%d of %d (wheel scrolls)", scroll_ + 1, scroll_ + shown, n);
            drawText(dst, line, r.x + 8, r.y + r.h + 4, 12, colDim);
        }
    }
    if (goto_ && x_ && y_) {
        const rect pr = gotoPaneRect(s.gotoButton);
        fillRect(dst, pr.x, pr.y, pr.w, pr.h, colPanel);
        strokeRect(dst, pr.x, pr.y, pr.w, pr.h, 1, colGold);
        drawText(dst, "Go to coordinates", pr.x + 12, pr.y + 8, 15, colGold);
        const rect fx{pr.x + 12, pr.y + 56, 110, 32}, fy{pr.x + 134, pr.y + 56, 110, 32};
        if (clicked(fx)) x_->focused = true, y_->focused = false;
        if (clicked(fy)) y_->focused = true, x_->focused = false;
        x_->draw(dst, fx, s.caret);
        y_->draw(dst, fy, s.caret);
        if (button(dst, {pr.x + 12, pr.y + 92, pr.w - 24, 28}, "Go", !x_->value.empty() && !y_->value.empty()))
            s.go();
    }
}

// Clicks on the two buttons are left to their toggles: if the menu were closed here first, the
// toggle would open it again and the button could never shut it.
void navBar::clickedElsewhere(int x, int y, const navSight& s) {
    if (covers(x, y, s) || s.castlesButton.has(x, y) || s.gotoButton.has(x, y)) return;
    closeMenus();
}

}  // namespace desk
