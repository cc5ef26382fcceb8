// Polylines for charts and paths: connected segments stroked as one shape.
#pragma once
#include <span>

#include "platform/gfx/image.hpp"

namespace platform::gfx {

struct PointF {
    double x = 0, y = 0;
};

// Connected lines through pts moved by (dx, dy), anti-aliased like
// Image::strokeLine, with round joins: each pixel is blended once, at the
// coverage of the segment nearest to it, so the joints of many short
// segments are not drawn over again. A point that is not finite breaks the
// line there.
void strokePolyline(Image& img, std::span<const PointF> pts, double dx, double dy, double width, Color c);

}  // namespace platform::gfx
