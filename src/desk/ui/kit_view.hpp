// A target image restricted to a rectangle: whatever is drawn through it is
// clipped there, while coordinates stay those of the window.
#pragma once
#include <algorithm>
#include <cmath>
#include <string_view>

#include "desk/ui/draw.hpp"

namespace desk {

struct clipView {
    Image img;       // shares the window's pixels, covers only the clip
    int ox = 0, oy = 0;  // the window position of img's top-left pixel

    clipView() = default;
    // The whole image, unclipped.
    explicit clipView(const Image& whole) : img(whole) {}

    // This view narrowed to r, whose edges are cut to whole pixels.
    clipView clip(const rect& r) const {
        int x0 = std::max(int(std::floor(r.x)), ox), y0 = std::max(int(std::floor(r.y)), oy);
        int x1 = std::min(int(std::floor(r.x + r.w)), ox + img.width());
        int y1 = std::min(int(std::floor(r.y + r.h)), oy + img.height());
        clipView v;
        v.img = img.sub({x0 - ox, y0 - oy, std::max(0, x1 - x0), std::max(0, y1 - y0)});
        v.ox = x0;
        v.oy = y0;
        return v;
    }
    bool empty() const { return img.empty(); }

    void fill(double x, double y, double w, double h, Color c) { fillRect(img, x - ox, y - oy, w, h, c); }
    void stroke(double x, double y, double w, double h, double t, Color c) {
        strokeRect(img, x - ox, y - oy, w, h, t, c);
    }
    void text(std::string_view s, double x, double y, double size, Color c) { drawText(img, s, x - ox, y - oy, size, c); }
    // pic scaled by k with its top-left at (x, y); shade scales every channel (1 = as it is).
    void picture(const Image& pic, double x, double y, double k = 1, float shade = 1) {
        platform::gfx::DrawOptions op;
        op.geo.scale(k, k).translate(x - ox, y - oy);
        if (k != 1) op.filter = platform::gfx::Filter::Linear;
        op.scale = {shade, shade, shade, shade};
        img.draw(pic, op);
    }
    void line(double x0, double y0, double x1, double y1, double width, Color c) {
        img.strokeLine(x0 - ox, y0 - oy, x1 - ox, y1 - oy, width, c);
    }
};

// The chosen one of a set of buttons (a tab, a channel, a filter): lit and
// outlined in gold, never dimmed like a disabled one; the label centred at size.
inline constexpr std::string_view selectedKind = "selected";
void drawSelectedButton(clipView dst, const rect& b, std::string_view label, double size);

}  // namespace desk
