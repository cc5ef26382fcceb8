// The pictures of assets/terrain/.
#pragma once
#include <vector>

#include "art.hpp"

namespace ag {

// ground_{grass,lush,iron,gold}.png (75 x 75, variant 0 of each plain tile),
// water_a.png and water_b.png (856 x 6741: 8 columns x 63 rows of 107 px
// pieces, a 75 px core with a 16 px margin, variant v in rows 21v..21v+20),
// water_iso_a.png and water_iso_b.png (1280 x 5040: 160 x 80 pieces, the
// 112 x 56 diamond centred).
std::vector<Picture> drawTerrain();

}  // namespace ag
