// Small drawing parts the flat and the isometric map passes share.
#pragma once
#include <cstdint>

#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"

namespace desk::mapparts {

// The owner stripe: the player's own colour, else one of six by owner id.
Color stripeColour(std::int64_t owner, const game::Player* me);
// A sprite already scaled to its size, at whole pixels; dimmed while under construction.
void drawSprite(Image& dst, const Image& spr, double x, double y, bool building);
// The hit-point bar w wide at (x, y).
void drawHP(Image& dst, const game::Entity& e, double x, double y, double w);

}  // namespace desk::mapparts
