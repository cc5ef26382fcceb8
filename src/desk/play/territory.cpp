// An overlay of both map passes: the outline of the territory around each of
// the player's castles.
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

}  // namespace desk
