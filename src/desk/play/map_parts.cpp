/*
 * Stateless helpers that pick an owner's stripe colour and draw a sprite or a hit-point bar into
 * the caller's image.
 */
#include "desk/play/map_parts.hpp"

#include <algorithm>
#include <cmath>

#include "desk/play/works.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace mapparts {

// Owner stripes of other players, by owner id mod 6.
constexpr Color ownerColors[6] = {{224, 90, 74, 255},  {74, 138, 224, 255}, {224, 194, 58, 255},
                                  {176, 90, 224, 255}, {58, 200, 200, 255}, {224, 138, 58, 255}};

Color stripeColour(std::int64_t owner, const game::Player* me) {
    if (me && owner == me->ID) return colMine;
    // The second mod keeps a negative id in range: -1 % 6 is -1, which becomes index 5.
    return ownerColors[((owner % 6) + 6) % 6];
}

void drawSprite(Image& dst, const gfx::Image& spr, double x, double y, bool building) {
    gfx::DrawOptions op;
    op.geo.translate(std::floor(x + 0.5), std::floor(y + 0.5));
    if (building) op.scale = {0.45f, 0.45f, 0.45f, 0.45f};
    dst.draw(spr, op);
}

void drawHP(Image& dst, const game::Entity& e, double x, double y, double w) {
    fillRect(dst, x, y, w, 4, Color{0, 0, 0, 192});
    // 30 of 120 hit points fill a quarter of w; the clamp keeps the fill inside its backing when
    // HP lies outside 0 to MaxHP.
    fillRect(dst, x, y, w * std::clamp(double(e.HP) / e.MaxHP, 0.0, 1.0), 4, colGood);
}

}  // namespace mapparts

}  // namespace desk
