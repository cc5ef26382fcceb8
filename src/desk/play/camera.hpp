// The play screen's camera: zoom limits, the isometric scale, view request
// numbers, and the small records of cells, views and the map drag.
#pragma once
#include <cstdint>

namespace desk {

// Isometric cells are diamonds isoScale x cell wide and half that high.
inline constexpr double isoScale = 1.5;
inline constexpr double maxZoom = 93.75;
// View requests and orders share the "id" key of the wire; views are numbered from here up.
inline constexpr std::int64_t viewIDBase = std::int64_t(1) << 40;

// The order of drawing in the isometric view: larger is further back.
inline std::int64_t isoDepth(int x, int y) { return std::int64_t(x) + y; }

struct cellXY {
    int x = 0, y = 0;
    bool ok = false;
};
struct viewBox {
    int x = 0, y = 0, x2 = -1, y2 = -1;
};
struct dragState {
    bool on = false, moved = false;
    int sx = 0, sy = 0;
    double cx = 0, cy = 0;
};

}  // namespace desk
