// Two overlays of both map passes: the outline of the territory around each
// of the player's castles, and a building's badges (the time until its work is
// ready, and the length of its queue).
#include <cmath>
#include <string>

#include "desk/play/orders.hpp"
#include "desk/game.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/map_view.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/part_map.hpp"
#include "desk/play/session.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/formats.hpp"
#include "platform/sat.hpp"

namespace desk {

namespace {
constexpr Color territoryCol{124, 194, 106, 160};
constexpr Color timerBox{0, 0, 0, 180};
constexpr Color queueFill{74, 63, 36, 230};
}  // namespace

void mapPainter::drawTerritory(Image& dst, const rect& mr) {
    auto me = session_.player();
    if (!me || !session_.catalog() || cam_.cell() < 10) return;
    // Along the outer edges of the cells within Radius of the castle on both axes.
    const double r = session_.catalog()->Book.Castle.Radius + 0.5;
    for (const auto& c : me->Castles) {
        const double cxs[4] = {c.X - r, c.X + r, c.X + r, c.X - r};
        const double cys[4] = {c.Y - r, c.Y - r, c.Y + r, c.Y + r};
        std::pair<double, double> p[4];
        for (int i = 0; i < 4; ++i) p[i] = cam_.worldScreen(mr, cxs[i], cys[i]);
        // A square wholly off the map draws nothing.
        double lx = p[0].first, hx = lx, ly = p[0].second, hy = ly;
        for (const auto& q : p) {
            lx = std::min(lx, q.first), hx = std::max(hx, q.first);
            ly = std::min(ly, q.second), hy = std::max(hy, q.second);
        }
        if (hx < mr.x - 2 || lx > mr.x + mr.w + 2 || hy < mr.y - 2 || ly > mr.y + mr.h + 2) continue;
        for (int i = 0; i < 4; ++i) {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % 4];
            dst.strokeLine(a.first, a.second, b.first, b.second, 1.5, territoryCol);
        }
    }
}

std::string readyTimer(std::int64_t readyAt, std::int64_t serverNow) {
    if (readyAt <= 0 || readyAt <= serverNow) return "";
    // Seconds rounded up: with 1 ms left the timer still shows 1s; at ReadyAt it is gone.
    const std::int64_t left = platform::satSub(readyAt, serverNow);
    return durationText(left / 1000 + (left % 1000 != 0));
}

void mapPainter::drawTimers(Image& dst, const game::Entity& e, double x, double top, double size,
                            const game::Player* me, std::int64_t serverNow) {
    if (cam_.cell() < 36 || e.Class != "building") return;
    if (const std::string text = readyTimer(e.ReadyAt, serverNow); !text.empty()) {
        const double w = textWidth(text, 12) + 10, bx = x - w / 2, by = top + 0.42 * size;
        fillRect(dst, bx, by, w, 17, timerBox);
        drawText(dst, text, bx + 5, by + 2, 12, colText);
    }
    const int q = e.Queue;
    if (q > 0 && me && e.Owner == me->ID) {
        const std::string text = std::to_string(q);
        const double w = textWidth(text, 12) + 10, bx = x + size / 2 - w;
        fillRect(dst, bx - 2, top + 2, w, 17, queueFill);
        strokeRect(dst, bx - 2, top + 2, w, 17, 1, colGold);
        drawText(dst, text, bx + 3, top + 4, 12, colGold);
    }
}

}  // namespace desk
