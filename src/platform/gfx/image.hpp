// Images of the 2D framework: premultiplied 8-bit RGBA pixels in memory,
// composited in software (pixman, with loops of our own where it has no fast
// path) so that every frame is the same on every machine, with or without a
// display.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace platform::gfx {

// A colour with premultiplied alpha: no component exceeds a.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

// A straight (not premultiplied) colour made premultiplied.
Color premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// An affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct GeoM {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    GeoM& translate(double x, double y);
    GeoM& scale(double sx, double sy);
    GeoM& rotate(double radians);
    // Applies other after this one.
    GeoM& concat(const GeoM& other);
    bool invert(GeoM& out) const;
    void apply(double x, double y, double& ox, double& oy) const;
};

// Multiplies every drawn pixel's premultiplied components.
struct ColorScale {
    float r = 1, g = 1, b = 1, a = 1;
    bool identity() const { return r == 1 && g == 1 && b == 1 && a == 1; }
    // Scales by a colour (as if tinting white to it).
    static ColorScale of(Color c);
};

enum class Filter { Nearest, Linear };

struct DrawOptions {
    GeoM geo;
    ColorScale scale;
    Filter filter = Filter::Nearest;
};

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Image {
public:
    Image() = default;
    Image(int w, int h);

    int width() const { return bounds_.w; }
    int height() const { return bounds_.h; }
    bool empty() const { return !px_ || bounds_.w <= 0 || bounds_.h <= 0; }

    // A view of part of this image sharing its pixels, clipped to it.
    Image sub(IRect r) const;

    Color at(int x, int y) const;  // transparent outside
    void set(int x, int y, Color c);
    void clear();
    void fill(Color c);
    // Blends c over a rectangle (pixel-aligned edges are rounded).
    void fillRect(double x, double y, double w, double h, Color c);
    // Blends src under the transform, scale and filter.
    void draw(const Image& src, const DrawOptions& op);
    void draw(const Image& src, double x, double y);
    // A line of the given width with round-free (butt) ends, anti-aliased.
    void strokeLine(double x0, double y0, double x1, double y1, double width, Color c);
    // Blends an 8-bit coverage mask tinted with c at (x, y).
    void blendMask(const std::uint8_t* mask, int mw, int mh, int stride, int x, int y, Color c);

    // Rows of premultiplied RGBA of this view, tightly packed.
    std::vector<std::uint8_t> rgba() const;
    // The pixels straight (not premultiplied), opaque when flatten is set.
    std::vector<std::uint8_t> straightRGBA(bool flatten) const;

    // Direct access for the framework (row pointer in the shared buffer).
    std::uint32_t* row(int y);
    const std::uint32_t* row(int y) const;
    // Pixels from one row to the next in the shared buffer.
    int stride() const { return px_ ? px_->w : 0; }

private:
    void drawSkewed(const Image& src, const DrawOptions& op);
    void fillPixels(int x, int y, int w, int h, std::uint32_t v);
    struct Pixels {
        int w = 0, h = 0;
        std::vector<std::uint32_t> p;
    };
    std::shared_ptr<Pixels> px_;
    IRect bounds_;
};

// The largest side of a picture decoded by default: pictures from outside stay small.
inline constexpr std::uint32_t maxImageSide = 2048;
// Decodes PNG, GIF, JPEG or TIFF bytes (by content; the name is a hint); a
// picture with a side over maxSide is refused before it is decoded.
Expect<Image> decodeImage(std::span<const std::uint8_t> bytes, std::string_view nameHint = {},
                          std::uint32_t maxSide = maxImageSide);
// How hard a PNG encoder works: small files, or quick ones for screenshots.
enum class pngEffort { small, fast };
// PNG bytes of the image, opaque or with alpha.
Expect<std::vector<std::uint8_t>> encodePNG(const Image& img, bool opaque, pngEffort effort = pngEffort::small);
// Writes the image as a PNG file (permissions 0666 before the umask).
Status savePNG(const Image& img, const std::string& path, bool opaque, pngEffort effort = pngEffort::small);

}  // namespace platform::gfx
