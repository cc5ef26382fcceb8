// Interface pictures (resource and order icons, compass, progress bar, grass),
// the emblems painted on building signs, and the window icon.
#include <cmath>
#include <cstdint>

#include "art.hpp"

namespace ag {

namespace {

// Paints the interface icons, the grass tile, the progress bar, the window icon and the sign
// emblems as layered vector shapes. Most icon painters take a box corner and a side u and place
// everything as fractions of u, so one painter works at several sizes; icon24 supplies the canvas,
// the box and the final silhouette. drawUi collects the finished images under their file names,
// and drawIcon returns its single image directly. emblem differs in that it draws onto a canvas
// the caller already owns and resolves nothing itself. Later fills cover earlier ones throughout,
// so the order of the calls is part of each picture.
constexpr float PI = 3.14159265f;
// Outline colour shared by the icons; the fills in emblem leave this argument out and take the
// default of fill.
const Col ink = hex(0x1c1620);

void line(Canvas& c, V a, V b, Col col, float w = 0.4f) { c.fill(capsule(a, b, w), flat(col)); }
// Angles are in degrees, and because y grows downwards they turn clockwise on screen: 0 is right,
// 90 is down and 270 is up.
V polar(V c, float r, float deg) { return {c.x + std::cos(deg * PI / 180) * r, c.y + std::sin(deg * PI / 180) * r}; }

SP gearShape(V at, float r, int teeth) {
    std::vector<V> p;
    for (int i = 0; i < teeth * 4; ++i) {
        float a = (i + 0.5f) * 360.0f / (teeth * 4);
        // Integer division groups the points in pairs, two on the outer radius and then two on the
        // inner. With 8 teeth there are 32 points 11.25 degrees apart, so one tooth and its gap
        // take 45 degrees.
        float rr = (i / 2) % 2 ? r * 0.78f : r;
        p.push_back(polar(at, rr, a));
    }
    return subtract(poly(p), circle(at, r * 0.3f));
}

// Small pictures on a unit scale: everything is drawn in a box of side u at (x, y).
void coinStack(Canvas& c, float x, float y, float u) {
    Col gold = hex(0xf5c22a), rim = hex(0xb8820e);
    for (int i = 0; i < 3; ++i) {
        // Coins stack from the bottom up at 0.78u, 0.64u and 0.5u. The step of 0.14u equals the
        // height of the rim rectangle, so the rims meet without a gap; change both together.
        float cy = y + u * (0.78f - i * 0.14f);
        c.fill(rect(x + u * 0.08f, cy - u * 0.02f, u * 0.56f, u * 0.14f), flat(rim), u * 0.04f, ink);
        c.fill(ellipse({x + u * 0.36f, cy - u * 0.02f}, u * 0.28f, u * 0.09f), lit(gold, 0.3f), u * 0.04f, ink);
    }
    V cc{x + u * 0.66f, y + u * 0.54f};
    // The upright coin is painted last to stand in front of the stack, and its right edge at 0.66u
    // + 0.3u = 0.96u stays inside the box.
    c.fill(circle(cc, u * 0.3f), lit(gold, 0.4f), u * 0.05f, ink);
    c.fill(ring(circle(cc, u * 0.2f), u * 0.05f), flat(rim));
    c.fill(ellipse({cc.x - u * 0.08f, cc.y - u * 0.09f}, u * 0.06f, u * 0.09f, 30), flat(hex(0xfff3b8)));
}

void ingots(Canvas& c, float x, float y, float u) {
    Col steel = hex(0x8ea3b8);
    const float w = u * 0.56f, h = u * 0.36f;
    auto ingot = [&](float ox, float oy) {
        c.fill(poly({{ox, oy + h}, {ox + u * 0.1f, oy}, {ox + w - u * 0.1f, oy}, {ox + w, oy + h}}), lit(steel, 0.3f), u * 0.05f, ink);
        c.fill(poly({{ox + u * 0.13f, oy + u * 0.05f}, {ox + w - u * 0.13f, oy + u * 0.05f}, {ox + w - u * 0.11f, oy + u * 0.12f}, {ox + u * 0.11f, oy + u * 0.12f}}),
               flat(hex(0xdbe6f0)));
    };
    // The lower two overlap by 0.12u and end at the right side of the box (0.44u + 0.56u). The
    // third is centred above them and must come last, as its foot at 0.62u dips just below their
    // tops at 0.6u.
    ingot(x, y + u * 0.6f);
    ingot(x + u * 0.44f, y + u * 0.6f);
    ingot(x + u * 0.22f, y + u * 0.26f);
}

void apple(Canvas& c, float x, float y, float u) {
    Col red = hex(0xd8342c);
    // Uniting the lobes first gives one outline and one shading around the whole fruit; separate
    // fills would draw ink across the middle.
    c.fill(unite({circle({x + u * 0.36f, y + u * 0.6f}, u * 0.3f), circle({x + u * 0.62f, y + u * 0.6f}, u * 0.3f),
                  ellipse({x + u * 0.5f, y + u * 0.72f}, u * 0.34f, u * 0.24f)}),
           lit(red, 0.3f, u * 0.08f, 0.2f), u * 0.05f, ink);
    c.fill(ellipse({x + u * 0.34f, y + u * 0.5f}, u * 0.07f, u * 0.11f, 20), flat(hex(0xffb8a8)));
    c.fill(capsule({x + u * 0.5f, y + u * 0.36f}, {x + u * 0.54f, y + u * 0.14f}, u * 0.04f), flat(hex(0x5a3a1e)), u * 0.03f, ink);
    c.fill(ellipse({x + u * 0.7f, y + u * 0.2f}, u * 0.16f, u * 0.08f, -25), lit(hex(0x5cae3a)), u * 0.04f, ink);
}

void logs(Canvas& c, float x, float y, float u) {
    Col bark = hex(0x7a4e26), cut = hex(0xe6bd7a);
    for (auto [ox, oy] : {std::pair<float, float>{0.1f, 0.72f}, {0.5f, 0.72f}, {0.3f, 0.42f}}) {
        // The cut face is centred on the right end of the bark, and its radius of 0.17u is half
        // the bark's height, so the two edges line up. A log therefore reaches 0.51u to the right
        // of ox.
        V e{x + u * (ox + 0.34f), y + u * oy};
        c.fill(rect(x + u * ox, e.y - u * 0.17f, u * 0.34f, u * 0.34f), lit(bark, 0.2f), u * 0.05f, ink);
        c.fill(circle(e, u * 0.17f), flat(cut), u * 0.05f, ink);
        c.fill(ring(circle(e, u * 0.08f), u * 0.03f), flat(tone(cut, -0.3f)));
    }
}

void bolt(Canvas& c, float x, float y, float u) {
    c.fill(poly({{x + u * 0.58f, y + u * 0.04f}, {x + u * 0.18f, y + u * 0.56f}, {x + u * 0.46f, y + u * 0.56f}, {x + u * 0.36f, y + u * 0.96f},
                 {x + u * 0.82f, y + u * 0.4f}, {x + u * 0.54f, y + u * 0.4f}}),
           lit(hex(0xffd23a), 0.35f), u * 0.06f, ink);
}

void shieldIcon(Canvas& c, float x, float y, float u) {
    SP sh = poly({{x + u * 0.12f, y + u * 0.1f}, {x + u * 0.88f, y + u * 0.1f}, {x + u * 0.86f, y + u * 0.5f}, {x + u * 0.5f, y + u * 0.94f},
                  {x + u * 0.14f, y + u * 0.5f}});
    c.fill(sh, lit(hex(0xc9d0d8), 0.3f), u * 0.06f, ink);
    // Shrinking the same outline by 0.1u leaves an even steel rim, so a change to the corners
    // above carries over to the blue field.
    c.fill(grow(sh, -u * 0.1f), lit(hex(0x2e5fc2), 0.3f));
    line(c, {x + u * 0.5f, y + u * 0.22f}, {x + u * 0.5f, y + u * 0.76f}, hex(0xc9d0d8), u * 0.05f);
    line(c, {x + u * 0.26f, y + u * 0.42f}, {x + u * 0.74f, y + u * 0.42f}, hex(0xc9d0d8), u * 0.05f);
}

void swordIcon(Canvas& c, float x, float y, float u) {
    c.fill(capsule({x + u * 0.3f, y + u * 0.7f}, {x + u * 0.9f, y + u * 0.1f}, u * 0.08f, u * 0.03f), lit(hex(0xe6ebf0), 0.35f), u * 0.05f, ink);
    // The guard runs down to the right while the blade runs up to the right, which puts them at
    // right angles. It is painted after the blade to cover its root.
    c.fill(capsule({x + u * 0.18f, y + u * 0.52f}, {x + u * 0.48f, y + u * 0.82f}, u * 0.06f), lit(hex(0xe0b040)), u * 0.05f, ink);
    c.fill(capsule({x + u * 0.3f, y + u * 0.7f}, {x + u * 0.12f, y + u * 0.88f}, u * 0.06f), lit(hex(0x6b4424)), u * 0.05f, ink);
    c.fill(circle({x + u * 0.1f, y + u * 0.9f}, u * 0.07f), lit(hex(0xe0b040)), u * 0.04f, ink);
}

void targetIcon(Canvas& c, float x, float y, float u) {
    V cc{x + u * 0.5f, y + u * 0.5f};
    c.fill(circle(cc, u * 0.42f), flat(hex(0xf4efe2)), u * 0.06f, ink);
    c.fill(ring(circle(cc, u * 0.3f), u * 0.1f), flat(hex(0xd8342c)));
    c.fill(circle(cc, u * 0.1f), flat(hex(0xd8342c)));
    // The ticks run from 0.34u to 0.5u and so cross the disc's edge at 0.42u.
    for (int i = 0; i < 4; ++i) line(c, polar(cc, u * 0.34f, i * 90.0f), polar(cc, u * 0.5f, i * 90.0f), ink, u * 0.04f);
}

void crossIcon(Canvas& c, float x, float y, float u) {
    Col red = hex(0xe0443a);
    c.fill(capsule({x + u * 0.2f, y + u * 0.2f}, {x + u * 0.8f, y + u * 0.8f}, u * 0.12f), lit(red, 0.3f), u * 0.06f, ink);
    c.fill(capsule({x + u * 0.8f, y + u * 0.2f}, {x + u * 0.2f, y + u * 0.8f}, u * 0.12f), lit(red, 0.3f), u * 0.06f, ink);
    // Repeats the first stroke without an outline, to wipe out the ink that the second stroke laid
    // across it; the arms then look joined at the centre.
    c.fill(capsule({x + u * 0.2f, y + u * 0.2f}, {x + u * 0.8f, y + u * 0.8f}, u * 0.12f), lit(red, 0.3f));
}

void compass(Canvas& c, float x, float y, float u) {
    V cc{x + u * 0.5f, y + u * 0.5f};
    c.fill(circle(cc, u * 0.46f), lit(hex(0xc9a23a), 0.3f), u * 0.04f, ink);
    c.fill(circle(cc, u * 0.38f), lit(hex(0xf1ead7), 0.2f));
    for (int i = 0; i < 8; ++i) line(c, polar(cc, u * 0.32f, i * 45.0f), polar(cc, u * 0.37f, i * 45.0f), ink, u * 0.02f);
    // Both needle halves share the base points at 0 and 180 degrees; the red one points up (270)
    // and the dark one down (90).
    c.fill(poly({polar(cc, u * 0.34f, 270), polar(cc, u * 0.08f, 0), polar(cc, u * 0.08f, 180)}), lit(hex(0xd8342c), 0.2f), u * 0.02f, ink);
    c.fill(poly({polar(cc, u * 0.34f, 90), polar(cc, u * 0.08f, 0), polar(cc, u * 0.08f, 180)}), lit(hex(0x3a4454), 0.2f), u * 0.02f, ink);
    c.fill(poly({polar(cc, u * 0.24f, 0), polar(cc, u * 0.06f, 90), polar(cc, u * 0.06f, 270)}), flat(hex(0x8a8478)));
    c.fill(poly({polar(cc, u * 0.24f, 180), polar(cc, u * 0.06f, 90), polar(cc, u * 0.06f, 270)}), flat(hex(0x8a8478)));
    // The hub goes on last to cover the spot where the four points cross.
    c.fill(circle(cc, u * 0.05f), lit(hex(0xc9a23a)), u * 0.02f, ink);
}

void smallTree(Canvas& c, float x, float y, float u) {
    c.fill(rect(x + u * 0.42f, y + u * 0.58f, u * 0.16f, u * 0.36f), lit(hex(0x6e4a2a)), u * 0.05f, ink);
    c.fill(unite({circle({x + u * 0.5f, y + u * 0.32f}, u * 0.26f), circle({x + u * 0.3f, y + u * 0.52f}, u * 0.2f), circle({x + u * 0.7f, y + u * 0.52f}, u * 0.2f)}),
           lit(hex(0x3e8a34), 0.3f, u * 0.08f, 0.2f), u * 0.05f, ink);
}

Image icon24(void (*draw)(Canvas&, float, float, float), int size = 24) {
    Canvas c(size, size, 8);
    // The box starts at (1, 1) and is 2 shorter than the canvas, which leaves a pixel on each side
    // for outlines and the silhouette. Size 24 gives u = 22 and size 16 gives u = 14.
    draw(c, 1, 1, size - 2.0f);
    // Has to follow the drawing, since it works on what has been painted, and come before resolve,
    // which produces the returned image.
    c.silhouette(0.6f, ink);
    return c.resolve();
}

std::uint32_t hash3(int x, int y, int k) {
    // The arithmetic is unsigned so that overflow wraps by definition, and the same inputs give
    // the same value on each run. The shifts fold high bits into the low ones, which the
    // remainders in grass depend on.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + static_cast<std::uint32_t>(k) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

Image grass() {
    // An opaque 75 x 75 patch of grass with tufts, tiling at its edges.
    const int n = 75;
    Canvas c(n, n, 4);
    // Reaches 2 pixels past the canvas on each side, so the border pixels are fully covered and
    // stay opaque.
    c.fill(rect(-2, -2, n + 4, n + 4), flat(hex(0x5e9a3e)));
    for (int i = 0; i < 140; ++i) {
        std::uint32_t h = hash3(i, 7, 1);
        // Position, shade and lean come from different bits of one hash, so a tuft depends on i
        // alone. The remainders by 7500 give coordinates from 0 to 74.99.
        float x = static_cast<float>(h % 7500) / 100.0f, y = static_cast<float>((h >> 13) % 7500) / 100.0f;
        float t = ((h >> 7) % 100) / 100.0f;
        Col col = t < 0.5f ? hex(0x4f8a34) : hex(0x72ae4a);
        // Each tuft is tried at nine places one tile apart, so a blade cut off at one edge
        // continues at the opposite one. A tuft at x = 74 also appears at x = -1, where its
        // right-hand part shows.
        for (float dx : {-75.0f, 0.0f, 75.0f})
            for (float dy : {-75.0f, 0.0f, 75.0f}) {
                float bx = x + dx, by = y + dy;
                // Skips copies that cannot touch the tile: a blade rises 4 and leans at most 1.4,
                // plus its thickness, which stays within the 6 pixel allowance. Longer blades need
                // a wider allowance or the seam will show.
                if (bx < -6 || bx > 81 || by < -6 || by > 81) continue;
                float lean = (static_cast<float>((h >> 3) % 5) - 2) * 0.7f;
                c.fill(capsule({bx, by}, {bx + lean, by - 4}, 0.7f, 0.2f), flat(col));
            }
    }
    return c.resolve();
}

Image progbar() {
    Canvas c(100, 12, 4);
    c.fill(rect(0.5f, 0.5f, 99, 11, 5), flat(hex(0x1c1620)));
    // Inset by 1.5 from the dark backing on all four sides; the gradient stops at y = 2 and y = 10
    // are the bar's own top and bottom.
    c.fill(rect(2, 2, 96, 8, 4), grad(hex(0x9be07a), {0, 2}, hex(0x3f8a2a), {0, 10}));
    c.fill(rect(4, 3, 90, 2, 1), flat(alpha(hex(0xe8ffd8), 0.7f)));
    return c.resolve();
}

}  // namespace

// Paints a bg disc of radius r centred on at and then the figure over it, mostly in fg. A value
// that matches no case leaves the plain disc.
void emblem(Canvas& c, Emblem m, V at, float r, Col fg, Col bg) {
    c.fill(circle(at, r), lit(bg, 0.2f), 0.8f);
    // The box's corners lie 0.65r * 1.414 = 0.92r from the centre, so a figure that keeps to the
    // box also stays on the disc.
    float u = r * 1.3f;
    float x = at.x - u / 2, y = at.y - u / 2;
    switch (m) {
    case Emblem::Swords:
        // side mirrors the sword about the centre; the second pass lies on top where the blades
        // cross.
        for (float side : {-1.0f, 1.0f}) {
            V a{at.x - side * u * 0.4f, at.y + u * 0.4f}, b{at.x + side * u * 0.38f, at.y - u * 0.42f};
            c.fill(capsule(a, b, u * 0.07f, u * 0.03f), lit(fg, 0.3f), 0.5f);
            V gd{at.x - side * u * 0.22f, at.y + u * 0.22f};
            // The guard's slope flips with side, which keeps it square to its blade in both
            // passes.
            c.fill(capsule({gd.x - u * 0.12f, gd.y - side * 0.0f - u * 0.12f * side}, {gd.x + u * 0.12f, gd.y + u * 0.12f * side}, u * 0.05f), flat(fg), 0.4f);
        }
        break;
    case Emblem::Horseshoe:
        c.fill(arc({at.x, at.y - u * 0.05f}, u * 0.3f, -20, 200, u * 0.1f), lit(fg, 0.3f), 0.5f);
        break;
    case Emblem::Gear:
        // Sized from r instead of u, so the teeth reach 0.9r, close to the rim of the disc. The
        // disc shows through the hole.
        c.fill(gearShape(at, r * 0.9f, 8), lit(fg, 0.3f), 0.6f);
        break;
    case Emblem::Flask:
        c.fill(unite({circle({at.x, at.y + u * 0.15f}, u * 0.28f), rect(at.x - u * 0.09f, at.y - u * 0.42f, u * 0.18f, u * 0.4f)}), flat(hex(0xdff4f8)), 0.5f);
        // The liquid is a smaller circle, which leaves a glass wall of 0.04u, cut by a rectangle
        // whose top edge at 0.05u below the centre makes the level surface.
        c.fill(intersect(circle({at.x, at.y + u * 0.15f}, u * 0.24f), rect(at.x - u, at.y + u * 0.05f, u * 2, u)), flat(fg));
        break;
    case Emblem::Coin:
        // Fixed gold tones are used here, so fg has no effect on this figure.
        c.fill(circle(at, u * 0.36f), lit(hex(0xf5c22a), 0.35f), 0.5f);
        c.fill(ring(circle(at, u * 0.24f), u * 0.05f), flat(hex(0xb8820e)));
        break;
    case Emblem::Anvil:
        c.fill(poly({{x + u * 0.1f, y + u * 0.35f}, {x + u * 0.9f, y + u * 0.35f}, {x + u * 0.75f, y + u * 0.55f}, {x + u * 0.62f, y + u * 0.55f},
                     {x + u * 0.7f, y + u * 0.8f}, {x + u * 0.3f, y + u * 0.8f}, {x + u * 0.38f, y + u * 0.55f}}),
               lit(fg), 0.5f);
        break;
    case Emblem::Bed:
        c.fill(rect(x + u * 0.1f, y + u * 0.3f, u * 0.14f, u * 0.5f), flat(fg), 0.4f);
        c.fill(rect(x + u * 0.1f, y + u * 0.55f, u * 0.8f, u * 0.18f), flat(fg), 0.4f);
        c.fill(circle({x + u * 0.36f, y + u * 0.47f}, u * 0.1f), flat(fg), 0.4f);
        c.fill(rect(x + u * 0.76f, y + u * 0.6f, u * 0.12f, u * 0.22f), flat(fg), 0.4f);
        break;
    case Emblem::Target:
        c.fill(ring(circle(at, u * 0.3f), u * 0.1f), flat(fg));
        c.fill(circle(at, u * 0.1f), flat(fg));
        break;
    case Emblem::Leaf:
        c.fill(ellipse(at, u * 0.38f, u * 0.18f, -40), lit(fg), 0.5f);
        break;
    case Emblem::Moon:
        // The cutting circle is shifted up and right by about 0.19u. It reaches 0.49u from the
        // centre, beyond the moon's 0.36u, so the bite breaks the edge and leaves a crescent.
        c.fill(subtract(circle(at, u * 0.36f), circle({at.x + u * 0.16f, at.y - u * 0.1f}, u * 0.3f)), flat(fg), 0.4f);
        break;
    case Emblem::Skull:
        c.fill(circle({at.x, at.y - u * 0.05f}, u * 0.3f), flat(fg), 0.4f);
        c.fill(rect(at.x - u * 0.16f, at.y + u * 0.15f, u * 0.32f, u * 0.18f), flat(fg), 0.4f);
        // The eyes are bg paint and not real holes, so they must follow the head.
        c.fill(circle({at.x - u * 0.12f, at.y - u * 0.05f}, u * 0.08f), flat(bg));
        c.fill(circle({at.x + u * 0.12f, at.y - u * 0.05f}, u * 0.08f), flat(bg));
        break;
    case Emblem::Saw:
        c.fill(gearShape(at, r * 0.85f, 14), lit(fg, 0.3f), 0.5f);
        break;
    case Emblem::Wheat:
        line(c, {at.x, at.y + u * 0.4f}, {at.x, at.y - u * 0.3f}, fg, u * 0.04f);
        // Three rows of grains sit at -0.25u, -0.09u and 0.07u from the centre; side mirrors both
        // the position and the tilt.
        for (int i = 0; i < 3; ++i)
            for (float side : {-1.0f, 1.0f}) c.fill(ellipse({at.x + side * u * 0.09f, at.y - u * 0.25f + i * u * 0.16f}, u * 0.07f, u * 0.12f, side * 25), flat(fg));
        break;
    case Emblem::Crown:
        c.fill(poly({{x + u * 0.15f, y + u * 0.75f}, {x + u * 0.15f, y + u * 0.3f}, {x + u * 0.33f, y + u * 0.5f}, {x + u * 0.5f, y + u * 0.2f},
                     {x + u * 0.67f, y + u * 0.5f}, {x + u * 0.85f, y + u * 0.3f}, {x + u * 0.85f, y + u * 0.75f}}),
               lit(fg), 0.5f);
        break;
    }
}

// The images are only named here, not encoded. compass and crossIcon ask for 32 and 16 pixels, and
// the other painters passed to icon24 take its default of 24.
std::vector<Picture> drawUi() {
    std::vector<Picture> out;
    out.push_back({"Grass.gif", grass()});
    out.push_back({"compass.gif", icon24(compass, 32)});
    out.push_back({"cross.gif", icon24(crossIcon, 16)});
    out.push_back({"energy.gif", icon24(bolt)});
    out.push_back({"food.gif", icon24(apple)});
    out.push_back({"gold.gif", icon24(coinStack)});
    out.push_back({"iron.gif", icon24(ingots)});
    out.push_back({"progbar.gif", progbar()});
    out.push_back({"shield.gif", icon24(shieldIcon)});
    out.push_back({"sword.gif", icon24(swordIcon)});
    out.push_back({"target.gif", icon24(targetIcon)});
    out.push_back({"tree1.gif", icon24(smallTree)});
    out.push_back({"wood.gif", icon24(logs)});
    return out;
}

Image drawIcon() {
    // A heraldic shield with a golden keep: the game's mark at 64 x 64.
    const float n = 64;
    Canvas c(64, 64, 4);
    SP sh = poly({{6, 5}, {58, 5}, {57, 30}, {50, 46}, {32, 60}, {14, 46}, {7, 30}});
    c.fill(sh, lit(hex(0xe0b040), 0.3f), 1.2f, ink);
    // Pulling the outline in by 3.5 leaves the gold beneath visible as a border.
    c.fill(grow(sh, -3.5f), grad(hex(0x4a68c8), {0, 8}, hex(0x3a1f6e), {0, 56}));
    Col gold = hex(0xf3c53a);
    c.fill(rect(21, 24, 22, 22), lit(gold, 0.3f), 1, ink);
    // Four merlons 6 wide at a step of 8 span x = 17 to 47, overhanging the keep (21 to 43) by 4
    // on each side. They end at y = 25, one below the keep's top, so no gap opens between them.
    for (float x : {19.0f, 27.0f, 35.0f, 43.0f}) c.fill(rect(x - 2, 18, 6, 7), lit(gold, 0.3f), 1, ink);
    // The circle has half the doorway's width as its radius and sits on its top edge, which makes
    // a round arch; the sill at y = 46 is level with the foot of the keep.
    c.fill(unite({rect(28, 34, 8, 12), circle({32, 34}, 4)}), flat(hex(0x241a3a)), 0.8f, ink);
    // The pole stands at x = 32, in the gap between the two middle merlons, and the flag hangs
    // from its tip.
    c.fill(capsule({32, 18}, {32, 8}, 0.8f), flat(ink));
    c.fill(poly({{32, 8}, {42, 10.5f}, {32, 13}}), flat(hex(0xe0443a)), 0.8f, ink);
    c.fill(circle({24.5f, 29}, 1.5f), flat(hex(0x241a3a)));
    c.fill(circle({39.5f, 29}, 1.5f), flat(hex(0x241a3a)));
    (void)n;
    return c.resolve();
}

}  // namespace ag
