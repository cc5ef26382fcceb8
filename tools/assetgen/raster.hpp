// A small vector rasteriser: shapes are signed-distance functions in output
// pixels, filled at a supersampled resolution and box-filtered down, so edges
// come out anti-aliased. Everything is deterministic (no randomness, no
// threads), so the same drawing gives the same bytes on every run.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace ag {

struct V {
    float x = 0, y = 0;
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
inline V operator*(V a, float k) { return {a.x * k, a.y * k}; }

// A straight (not premultiplied) colour, channels 0..1.
struct Col {
    float r = 0, g = 0, b = 0, a = 1;
};
Col hex(std::uint32_t rgb, float a = 1);
Col mix(Col a, Col b, float t);
// f > 0 moves toward white, f < 0 toward black.
Col tone(Col c, float f);
Col alpha(Col c, float a);

struct Box {
    float x0, y0, x1, y1;
};

// A region of the plane: dist < 0 inside, > 0 outside, about a pixel per unit.
struct Shape {
    virtual ~Shape() = default;
    virtual float dist(float x, float y) const = 0;
    virtual Box box() const = 0;
};
using SP = std::shared_ptr<const Shape>;

SP circle(V c, float r);
SP ellipse(V c, float rx, float ry, float angleDeg = 0);
SP poly(std::vector<V> pts);
SP rect(float x, float y, float w, float h, float radius = 0);
// A segment with round ends, radius r0 at a and r1 at b.
SP capsule(V a, V b, float r0, float r1 = -1);
SP polyline(const std::vector<V>& pts, float r);
// An arc of a circle drawn as a band of half-width r, from a0 to a1 degrees
// (0 = +x, 90 = +y, i.e. downward).
SP arc(V c, float radius, float a0, float a1, float r);
SP unite(std::vector<SP> parts);
SP subtract(SP a, SP b);
SP intersect(SP a, SP b);
SP grow(SP s, float d);
// A band along the shape's edge, w wide, centred on the edge.
SP ring(SP s, float w);
// A quadratic bezier sampled into points (end point included).
void bez(std::vector<V>& out, V a, V c, V b, int n = 8);

// How a shape is coloured.
struct Paint {
    Col c;
    Col c2;           // gradient end colour (when grad)
    V p0, p1;         // gradient from p0 (c) to p1 (c2)
    bool grad = false;
    float light = 0;  // automatic top-left light / bottom-right shade over the shape's box
    float rim = 0;    // width of the darkened band inside the edge
    float rimDark = 0;
};
Paint flat(Col c);
// Lit from the top left: the usual paint for solid things.
Paint lit(Col c, float light = 0.22f, float rim = 0, float rimDark = 0.25f);
Paint grad(Col a, V p0, Col b, V p1);

// Straight 8-bit RGBA pixels.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // r g b a, row by row
    Image() = default;
    Image(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_ * 4, 0) {}
    std::uint8_t* at(int x, int y) { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }
};

class Canvas {
public:
    Canvas(int w, int h, int ss = 4);
    int width() const { return w_; }
    int height() const { return h_; }

    // Fills s; with ow > 0 a band of that width (output pixels) around it is
    // first painted in the outline colour, so parts stay apart when small.
    void fill(const SP& s, const Paint& p, float ow = 0, Col olc = defaultOutline);
    void fill(const SP& s, Col c, float ow = 0) { fill(s, lit(c), ow); }
    // A dark band of width w under everything drawn so far, around its silhouette.
    void silhouette(float w, Col c);
    // Multiplies the alpha of everything drawn so far by a (for ghosts and glows).
    void fade(float a);
    // Box-filters down to the output size.
    Image resolve() const;

    static Col defaultOutline;

private:
    struct P {
        float r, g, b, a;  // premultiplied
    };
    int w_, h_, ss_, W_, H_;
    std::vector<P> px_;
    void blend(P& d, Col c) const;
};

}  // namespace ag
