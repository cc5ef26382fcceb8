// The navigation bar on the right of the top bar: the Castles, Go to, Wiki and
// Research buttons, the Castles menu (castles by zone, threatened ones marked)
// and the Go-to pane that asks the world where the camera may go.
#include "desk/play/nav_bar.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/game/orders/navigation.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/wiki.hpp"
#include "platform/gfx/input.hpp"
#include "platform/jsonrec.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {

constexpr const char* badCoords = "Type an x and a y: whole numbers, 0 or more.";

std::optional<int> wholeNumber(const std::string& s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string digitsOnly(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

rect playScene::castleMenuRect(int rows) const {
    const rect b = castlesButton();
    return {b.x + b.w - 300, b.y + b.h + 2, 300, std::min(std::max(rows, 1), navRows) * 30.0 + 8};
}

rect playScene::gotoPaneRect() const {
    const rect b = gotoButton();
    return {b.x + b.w - 280, b.y + b.h + 2, 280, 128};
}

bool playScene::navCovers(int x, int y) const {
    if (castleMenu) {
        auto p = player();
        if (castleMenuRect(p ? int(castleItems(*p).size()) : 0).has(x, y)) return true;
    }
    return navOpen && gotoPaneRect().has(x, y);
}

std::string playScene::castleLabel(int i, const game::XY& at) const {
    std::string name;
    const std::int64_t me = session->myID();
    for (const auto& e : session->map().At(at.X, at.Y))
        if (e.Class == "building" && e.Owner == me) {
            name = e.DisplayName();
            break;
        }
    if (name.empty()) name = "Castle " + std::to_string(i + 1);
    return name + "  (" + std::to_string(at.X) + ", " + std::to_string(at.Y) + ")";
}

std::string playScene::castlesLabel() const {
    if (castlesButton().w < 100) return "Castles";
    auto p = player();
    return "Castles (" + std::to_string(p ? p->Castles.size() : 0) + ")";
}

std::vector<castleItem> playScene::castleItems(const game::Player& p) {
    std::vector<castleItem> out;
    const auto& cs = p.Castles;
    const bool zoned = std::any_of(cs.begin(), cs.end(), [](const game::XY& c) { return c.Zone > 0; });
    std::vector<int> order(cs.size());
    for (std::size_t i = 0; i < cs.size(); ++i) order[i] = int(i);
    if (zoned)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cs[a].Zone < cs[b].Zone; });
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        if (zoned && (k == 0 || cs[order[k - 1]].Zone != cs[i].Zone))
            out.push_back({.header = true, .zone = cs[i].Zone});
        out.push_back({.castle = i});
    }
    return out;
}

void playScene::openGoto() {
    if (!navX) navX = field{.label = "X", .max = 7};
    if (!navY) navY = field{.label = "Y", .max = 7};
    navX->focused = true;
    navY->focused = false;
    navOpen = true;
}

void playScene::gotoTyped() {
    auto x = navX ? wholeNumber(navX->value) : std::nullopt;
    auto y = navY ? wholeNumber(navY->value) : std::nullopt;
    if (!x || !y) return sayBad(badCoords);
    gotoXY(*x, *y);
}

void playScene::gotoXY(int x, int y) {
    sendOrder(game::orders::Goto{x, y}, [x, y](playScene& s, const game::orders::Goto::Answer& got) {
        s.centreOn(got.X, got.Y);
        s.navOpen = false;
        if (!got.Moved) return;
        char line[200];
        std::snprintf(line, sizeof line, "No ground has been made at %d, %d yet: the map is at the nearest ground, %d, %d.",
                      x, y, got.X, got.Y);
        s.say(line);
    });
}

bool playScene::navUpdate() {
    auto& in = gfx::input();
    if (castleMenu && in.justPressed(gfx::Key::Escape)) {
        castleMenu = false;
        return true;
    }
    if (!navOpen || !navX || !navY) return false;
    if (in.justPressed(gfx::Key::Escape)) {
        navOpen = false;
        return true;
    }
    for (auto* f : {&*navX, &*navY}) {
        if (f->focused) f->update();
        f->value = digitsOnly(f->value);
    }
    if (in.justPressed(gfx::Key::Tab)) {
        navX->focused = !navX->focused;
        navY->focused = !navY->focused;
    }
    if (in.justPressed(gfx::Key::Enter) || in.justPressed(gfx::Key::NumpadEnter)) {
        if (navX->focused && navY->value.empty()) {
            navX->focused = false;
            navY->focused = true;
        } else {
            gotoTyped();
        }
    }
    return navX->focused || navY->focused;
}

void playScene::drawNavButtons(Image& dst) {
    if (!player()) return;
    auto [mx, my] = ui().cursorPos();

    const rect wb = wikiButton();
    const bool narrow = wb.w < 60;
    if (button(dst, wb, narrow ? "" : "Wiki", true) && !openWiki("")) sayBad(noBrowserText);
    drawWikiIcon(dst, narrow ? wb.x + (wb.w - 16) / 2 : wb.x + 8, wb.y + 8, 16, colGold);
    if (narrow && wb.has(mx, my)) {
        fillRect(dst, wb.x - 6, wb.y + wb.h + 4, 44, 22, colBG);
        strokeRect(dst, wb.x - 6, wb.y + wb.h + 4, 44, 22, 1, colLine);
        drawText(dst, "Wiki", wb.x + 4, wb.y + wb.h + 8, 13, colText);
    }

    social->drawSocialButton(dst, topButton(6));
    // Slot 7 (world map) belongs to its own window.

    if (button(dst, gotoButton(), "Go to", true)) {
        castleMenu = false;
        if (navOpen) navOpen = false;
        else openGoto();
    }

    const rect rb = researchButton();
    if (button(dst, rb, rb.w < 80 ? "Tech" : "Research", true)) {
        castleMenu = false;
        navOpen = false;
        toggleTech(g);
    }

    const rect cb = castlesButton();
    if (button(dst, cb, castlesLabel(), true)) {
        castleMenu = !castleMenu;
        navOpen = false;
        castleScroll = 0;
    }
    if (!threatCastles.empty()) {
        // Colours are drawn premultiplied: (255, 48, 48) at alpha a, multiplied once.
        const auto a = static_cast<std::uint8_t>(std::clamp(70 + 185 * pulse(2.4), 0.0, 255.0));
        strokeRect(dst, cb.x - 5, cb.y - 5, cb.w + 10, cb.h + 10, 3, platform::gfx::premultiply(255, 48, 48, a));
    }
}

void playScene::drawNavMenus(Image& dst) {
    auto p = player();
    if (castleMenu) {
        const auto items = p ? castleItems(*p) : std::vector<castleItem>{};
        const int n = int(items.size());
        const rect r = castleMenuRect(n);
        fillRect(dst, r.x, r.y, r.w, r.h, colPanel);
        strokeRect(dst, r.x, r.y, r.w, r.h, 1, colGold);
        if (n == 0) drawText(dst, "You have no castles.", r.x + 12, r.y + 10, 14, colDim);
        auto [mx, my] = ui().cursorPos();
        if (ui().pendingWheel != 0 && r.has(mx, my)) castleScroll -= static_cast<int>(ui().pendingWheel);
        castleScroll = std::clamp(castleScroll, 0, std::max(0, n - navRows));
        const int shown = std::min(navRows, n - castleScroll);
        for (int k = 0; k < shown; ++k) {
            const castleItem& it = items[std::size_t(castleScroll + k)];
            const double x = r.x + 4, y = r.y + 4 + 30.0 * k;
            if (it.header) {
                const std::string head = fit(session->zoneName(it.zone), 14, r.w - 60);
                drawText(dst, head, x + 8, y + 6, 14, colGold);
                const double from = x + 8 + textWidth(head, 14) + 8;
                fillRect(dst, from, y + 14, std::max(0.0, r.x + r.w - 12 - from), 1, colLine);
                continue;
            }
            const game::XY at = p->Castles[std::size_t(it.castle)];
            if (button(dst, {x + 14, y, r.w - 22, 28}, "", true)) {
                centreOn(at.X, at.Y);
                castleMenu = false;
                return;
            }
            drawText(dst, truncate(castleLabel(it.castle, at), 32), x + 22, y + 6, 14, colText);
            if (threatCastles.contains(it.castle))
                drawText(dst, "!", x + r.w - 28, y + 2, 22, redAlpha(static_cast<int>(110 + 145 * pulse(1.1))));
        }
        if (n > navRows) {
            char line[96];
            std::snprintf(line, sizeof line, "%d-%d of %d (wheel scrolls)", castleScroll + 1, castleScroll + shown, n);
            drawText(dst, line, r.x + 8, r.y + r.h + 4, 12, colDim);
        }
    }
    if (navOpen && navX && navY) {
        const rect pr = gotoPaneRect();
        fillRect(dst, pr.x, pr.y, pr.w, pr.h, colPanel);
        strokeRect(dst, pr.x, pr.y, pr.w, pr.h, 1, colGold);
        drawText(dst, "Go to coordinates", pr.x + 12, pr.y + 8, 15, colGold);
        const rect fx{pr.x + 12, pr.y + 56, 110, 32}, fy{pr.x + 134, pr.y + 56, 110, 32};
        if (clicked(fx)) navX->focused = true, navY->focused = false;
        if (clicked(fy)) navY->focused = true, navX->focused = false;
        const bool blink = caretBlink(g);
        navX->draw(dst, fx, blink);
        navY->draw(dst, fy, blink);
        if (button(dst, {pr.x + 12, pr.y + 92, pr.w - 24, 28}, "Go", !navX->value.empty() && !navY->value.empty()))
            gotoTyped();
    }
}

void playScene::closeMenusAt(int x, int y) {
    // The buttons that open the menus toggle them themselves.
    if (navCovers(x, y) || castlesButton().has(x, y) || gotoButton().has(x, y)) return;
    castleMenu = false;
    navOpen = false;
}

}  // namespace desk
