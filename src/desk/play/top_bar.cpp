// The play screen's top bar: the player's name, race and empire, the four
// resources, population and score, and the slots of the buttons on its right.
#include <algorithm>
#include <cstdio>

#include "desk/assets.hpp"
#include "desk/chain.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/play_scene.hpp"

namespace desk {

std::string fmtNum(std::int64_t n) { return game::Num(n); }

std::string popLine(int windowW, std::int64_t pop, std::int64_t maxPop, double room) {
    char line[96];
    auto form = [&](bool longForm) {
        std::snprintf(line, sizeof line, longForm ? "Population %lld / %lld" : "Pop %lld / %lld",
                      static_cast<long long>(pop), static_cast<long long>(maxPop));
    };
    form(windowW >= 1250);
    // A long name or large stocks push the line right: the short form keeps it off the buttons.
    if (textWidth(line, 14) > room) form(false);
    return line;
}

rect playScene::topButton(int slot) const {
    if (slot < 0 || slot > 7) return {};
    static constexpr double wide[8] = {84, 108, 112, 68, 84, 96, 96, 70};
    static constexpr double narrow[8] = {70, 92, 84, 56, 34, 60, 70, 48};
    const bool small = g.w < 1250;
    const double gapW = small ? 6 : 8;
    double right = g.w - 12;
    for (int i = 0;; ++i) {
        const double width = small ? narrow[i] : wide[i];
        if (i == slot) return {right - width, 8, width, 32};
        right -= width + gapW;
    }
}

void playScene::drawTopBar(Game& game, Image& dst) {
    fillRect(dst, 0, 0, game.w, 48, colPanel);
    fillRect(dst, 0, 47, game.w, 1, colLine);
    auto me = player();
    const std::string name = me ? me->Handle : game.sess.Username;
    std::string second;
    if (me) {
        second = game.assets ? game.assets->RaceName(me->Race) : std::string("?");
        if (!me->Empire.empty()) second += "  [" + me->Empire + "]";
    }
    drawText(dst, name, 16, 6, 18, colGold);
    drawText(dst, second, 16, 28, 12, colDim);
    if (button(dst, topButton(1), iso ? "Isometric" : "Standard", true)) setIso(!iso);
    if (!me) return;

    tipRes.clear();
    auto [mx, my] = cursorPos();
    double a = 16 + 28 + std::max(textWidth(name, 18), textWidth(second, 12));
    struct res {
        const char* key;
        const char* pic;
        std::int64_t amount;
    };
    const res list[] = {{"gold", "gold.gif", me->Gold}, {"iron", "iron.gif", me->Iron},
                        {"food", "food.gif", me->Food}, {"wood", "wood.gif", me->Wood}};
    double end = a;
    for (const auto& r : list) {
        const Image* icon = game.assets ? game.assets->UI(r.pic) : nullptr;
        double nx = a;
        if (icon) {
            platform::gfx::DrawOptions op;
            op.geo.translate(a, std::floor((48 - icon->height()) / 2.0));
            dst.draw(*icon, op);
            nx = a + icon->width() + 6;
        }
        const std::string text = fmtNum(r.amount);
        drawText(dst, text, nx, 14, 16, colText);
        end = nx + textWidth(text, 16) + 16;
        if (rect{a - 6, 0, end - a, 48}.has(mx, my)) {
            tipRes = r.key;
            tipRect = {a - 6, 0, end - a, 48};
        }
        if (isSuper()) {
            // The super admin's "+": a click on the amount adds to the store.
            drawText(dst, "+", end - 14, 12, 16, colGold);
            if (clicked({a - 6, 0, end - a, 48})) grantDialog(r.key);
        }
        a = end;
    }
    // Right of the stocks up to the leftmost button, with a small margin; what
    // still does not fit is drawn smaller rather than under the buttons.
    const double room = topButton(7).x - 4 - (end + 10);
    const std::string popText = popLine(game.w, me->Pop, me->MaxPop, room);
    const std::string score = "Score " + fmtNum(me->Score);
    drawText(dst, popText, end + 10, 7, sizeToFit(popText, room, 14, 10), colText);
    drawText(dst, score, end + 10, 26, sizeToFit(score, room, 14, 10), colText);
    if (button(dst, topButton(0), "Worlds", true)) leaveTo(openWorlds(game));
}

}  // namespace desk
