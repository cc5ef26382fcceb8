// Nature: three kinds of tree, the iron, gold and berry nodes.
#include <cmath>

#include "art.hpp"

namespace ag {

namespace {

// Paints the tree and resource node pictures onto a canvas supplied by the caller, stacking filled
// shapes from back to front so that later fills cover earlier ones. drawNature is the way in and
// picks one painter from the id and, for trees, the variant. Heights are written as G minus an
// offset because y grows downwards and G is the ground line. The two ore nodes share rocks, which
// has to run before their lumps or it would bury them.
constexpr float G = groundY;
constexpr float OL = 0.8f;

void line(Canvas& c, V a, V b, Col col, float w = 0.4f) { c.fill(capsule(a, b, w), flat(col)); }

void oak(Canvas& c) {
    Col bark = hex(0x6e4a2a), leaf = hex(0x3e8a34);
    // The trunk narrows from 13 units at the ground to 7 at its top; both branches start 2 units
    // below that top, so their roots stay inside the wood.
    c.fill(poly({{31, G}, {34, G - 26}, {41, G - 26}, {44, G}}), lit(bark, 0.2f), OL);
    c.fill(polyline({{37, G - 24}, {28, G - 34}}, 2.2f), lit(bark), OL);
    c.fill(polyline({{39, G - 24}, {48, G - 36}}, 2.2f), lit(bark), OL);
    struct Blob {
        V p;
        float r, t;
    };
    // The lower row comes first with negative tones and the upper row last, so the brighter blobs
    // overlap the darker ones. The blob at G - 32 with radius 13 reaches down to G - 19 and hides
    // the trunk's top at G - 26.
    for (Blob b : {Blob{{22, G - 36}, 13, -0.08f}, Blob{{53, G - 36}, 13, -0.1f}, Blob{{37.5f, G - 32}, 13, -0.12f},
                   Blob{{28, G - 52}, 14, 0.02f}, Blob{{48, G - 52}, 14, 0}, Blob{{37.5f, G - 60}, 11, 0.08f}})
        c.fill(circle(b.p, b.r), lit(tone(leaf, b.t), 0.3f, 3, 0.25f), OL);
    for (V p : {V{30, G - 56}, V{45, G - 60}, V{22, G - 40}, V{52, G - 42}, V{38, G - 44}})
        c.fill(ellipse(p, 3, 1.8f, -30), flat(tone(leaf, 0.3f)));
}

void pine(Canvas& c) {
    Col bark = hex(0x5a3a22), needle = hex(0x1f6b44);
    c.fill(rect(34, G - 16, 7, 16), lit(bark), OL);
    struct Tier {
        float top, base, half;
    };
    // Tiers run from the bottom up, and each later base hangs below the tip before it: the second
    // tier's base at G - 28 covers the first tip at G - 44.
    for (Tier t : {Tier{G - 44, G - 12, 27}, Tier{G - 58, G - 28, 21}, Tier{G - 72, G - 44, 15}}) {
        std::vector<V> p{{37.5f, t.top}};
        p.push_back({37.5f + t.half, t.base});
        for (int i = 1; i < 6; ++i) p.push_back({37.5f + t.half - i * t.half / 3, t.base + (i % 2 ? -3.0f : 0.0f)});
        c.fill(poly(p), lit(needle, 0.28f, 2.5f, 0.25f), OL);
    }
    c.fill(poly({{37.5f, G - 70}, {32, G - 52}, {36, G - 52}}), flat(tone(needle, 0.25f)));
    c.fill(poly({{37.5f, G - 56}, {28, G - 34}, {33, G - 34}}), flat(tone(needle, 0.2f)));
}

void birch(Canvas& c) {
    Col bark = hex(0xeee9dc), leaf = hex(0x86b83e);
    c.fill(poly({{34, G}, {35, G - 50}, {40, G - 50}, {41, G}}), lit(bark, 0.15f), OL);
    for (float y : {G - 8, G - 17, G - 27, G - 38}) line(c, {34.8f, y}, {37.5f, y - 1}, hex(0x2a2420), 0.6f);
    c.fill(polyline({{38, G - 30}, {46, G - 40}}, 1.3f), lit(bark), 0.6f);
    // The crown's lower edge is at G - 48 + 24 = G - 24, so the bark marks at 8 and 17 stay in
    // view while those at 27 and 38 end up behind the leaves.
    c.fill(ellipse({37.5f, G - 48}, 19, 24), lit(leaf, 0.3f, 3, 0.25f), OL);
    c.fill(ellipse({27, G - 38}, 9, 10), lit(tone(leaf, -0.08f), 0.25f, 2, 0.2f), OL);
    c.fill(ellipse({49, G - 40}, 9, 11), lit(tone(leaf, -0.1f), 0.25f, 2, 0.2f), OL);
    for (V p : {V{32, G - 60}, V{42, G - 56}, V{36, G - 46}, V{46, G - 64}}) c.fill(ellipse(p, 2.5f, 1.5f, -20), flat(tone(leaf, 0.3f)));
}

void rocks(Canvas& c, Col rock) {
    // The big mass goes first; the two smaller boulders stand on the same ground line and cover
    // its lower corners.
    c.fill(poly({{6, G}, {10, G - 18}, {22, G - 30}, {36, G - 34}, {50, G - 28}, {62, G - 20}, {69, G}}), lit(rock, 0.28f, 3, 0.25f), OL);
    c.fill(poly({{40, G}, {44, G - 16}, {56, G - 22}, {68, G - 12}, {71, G}}), lit(tone(rock, -0.06f), 0.25f, 2, 0.2f), OL);
    c.fill(poly({{3, G}, {6, G - 10}, {16, G - 12}, {22, G}}), lit(tone(rock, 0.06f), 0.25f, 2, 0.2f), OL);
    line(c, {22, G - 28}, {26, G - 14}, tone(rock, -0.3f), 0.5f);
    line(c, {36, G - 33}, {34, G - 22}, tone(rock, -0.3f), 0.5f);
}

void ironNode(Canvas& c) {
    rocks(c, hex(0x7d7a78));
    Col ore = hex(0x9fb0c4), rust = hex(0xa8593a);
    // The first element has to spell out its pair type, since the bare braces after it give the
    // loop nothing to deduce from.
    for (auto [p, r] : {std::pair<V, float>{{24, G - 20}, 5}, {{38, G - 24}, 5.5f}, {{52, G - 14}, 5}, {{14, G - 6}, 3.5f}, {{30, G - 8}, 4}})
        c.fill(poly({{p.x - r, p.y + r * 0.3f}, {p.x - r * 0.3f, p.y - r}, {p.x + r, p.y - r * 0.4f}, {p.x + r * 0.6f, p.y + r * 0.8f}}), lit(ore, 0.4f), 0.7f);
    for (V p : {V{46, G - 26}, V{20, G - 12}, V{60, G - 8}}) c.fill(circle(p, 2), flat(rust), 0.5f);
}

void goldNode(Canvas& c) {
    rocks(c, hex(0x8c7f6c));
    Col gold = hex(0xffcf2e);
    for (auto [p, r] : {std::pair<V, float>{{24, G - 20}, 5}, {{38, G - 25}, 6}, {{52, G - 14}, 5}, {{14, G - 6}, 3.5f}, {{32, G - 9}, 4.5f}, {{60, G - 6}, 3.5f}}) {
        c.fill(poly({{p.x - r, p.y}, {p.x - r * 0.2f, p.y - r}, {p.x + r, p.y - r * 0.2f}, {p.x + r * 0.3f, p.y + r * 0.8f}}), lit(gold, 0.45f), 0.7f);
        // The glint scales with its lump: for r = 6 at (38, G - 25) it sits at (37.1, G - 27.1)
        // with radius 1.32.
        c.fill(circle({p.x - r * 0.15f, p.y - r * 0.35f}, r * 0.22f), flat(hex(0xfff6c8)));
    }
}

void berries(Canvas& c) {
    Col leaf = hex(0x2f7a36), berry = hex(0xd0243c);
    for (auto [p, r] : {std::pair<V, float>{{22, G - 16}, 15}, {{53, G - 16}, 15}, {{37.5f, G - 28}, 18}, {{37.5f, G - 12}, 14}})
        c.fill(circle(p, r), lit(leaf, 0.28f, 3, 0.25f), OL);
    for (V p : {V{26, G - 30}, V{30, G - 24}, V{23, G - 19}, V{42, G - 36}, V{47, G - 30}, V{51, G - 22}, V{37, G - 18}, V{33, G - 36},
                V{56, G - 14}, V{18, G - 10}, V{44, G - 12}, V{40, G - 26}})
        for (V d : {V{0, 0}, V{2.6f, 1.2f}, V{0.6f, 2.8f}}) {
            // The offsets in a cluster are under 3 units apart, less than two radii (3.8), so its
            // three berries overlap.
            c.fill(circle(p + d, 1.9f), lit(berry, 0.35f), 0.5f);
            c.fill(circle(p + d - V{0.6f, 0.6f}, 0.5f), flat(hex(0xffd0d8)));
        }
}

}  // namespace

void drawNature(Canvas& c, int id, int variant) {
    switch (id) {
    case 1:
        // Variants other than 2 and 3 fall back to the oak, and the nodes below ignore the
        // variant. An unlisted id leaves the canvas untouched.
        if (variant == 2)
            pine(c);
        else if (variant == 3)
            birch(c);
        else
            oak(c);
        break;
    case 186: ironNode(c); break;
    case 187: goldNode(c); break;
    case 188: berries(c); break;
    default: break;
    }
}

}  // namespace ag
