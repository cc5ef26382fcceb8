// Buildings: one silhouette per role, dressed in the race's materials.
#include <cmath>
#include <functional>
#include <map>

#include "art.hpp"

namespace ag {

namespace {

// The ground is at 71 in a sprite 75 pixels high and y grows downwards, so G - h is a point h
// pixels above the ground and a smaller y is higher.
constexpr float G = groundY;
constexpr float OL = 0.8f;  // outline of parts

Col dark(Col c, float k = 0.25f) { return tone(c, -k); }

// A thin line used for masonry joints and planks.
void line(Canvas& c, V a, V b, Col col, float w = 0.4f) { c.fill(capsule(a, b, w), flat(col)); }

// A wall block in the race's material.
void wall(Canvas& c, const Style& s, float x, float y, float w, float h, bool wood = false) {
    // For races 2, 4 and 5 the wood flag changes only the colour and the race keeps its own
    // joints. In the default branch it changes the pattern as well.
    Col base = wood ? s.wood : s.stone;
    c.fill(rect(x, y, w, h), lit(base, 0.18f, 2.2f, 0.22f), OL);
    Col j = dark(base, 0.22f);
    switch (s.race) {
    case 2:  // planks with a cross board
        // The limit of x + w - 1 keeps the last joint off the wall's right edge.
        for (float px = x + 4; px < x + w - 1; px += 4.5f) line(c, {px, y + 1}, {px, y + h - 1}, j, 0.35f);
        if (h > 10) line(c, {x + 1, y + h * 0.35f}, {x + w - 1, y + h * 0.35f}, dark(base, 0.35f), 0.7f);
        break;
    case 4: {  // big irregular blocks
        int row = 0;
        // Joints start one course down, since the wall's own edge closes the top. A wall 40 high
        // gets them at 8, 16, 24 and 32; the limit drops the one at 40, which would lie on the
        // bottom edge.
        for (float py = y + 8; py < y + h - 2; py += 8, ++row) line(c, {x + 1, py}, {x + w - 1, py}, j, 0.45f);
        row = 0;
        // Upright joints start at 11 in even courses and at 6 in odd ones, so they never line up
        // from one course to the next. The min shortens the joints of a last course that is less
        // than 8 high.
        for (float py = y; py < y + h - 2; py += 8, ++row)
            for (float px = x + (row % 2 ? 6 : 11); px < x + w - 3; px += 12)
                line(c, {px, py + 1}, {px, std::min(py + 8, y + h) - 1}, j, 0.45f);
        break;
    }
    case 5:  // smooth dusk stone with a glowing rune band
        for (float py = y + 7; py < y + h - 2; py += 7) line(c, {x + 1, py}, {x + w - 1, py}, j, 0.3f);
        if (h > 12) line(c, {x + 2, y + 3}, {x + w - 2, y + 3}, alpha(s.glow, 0.8f), 0.45f);
        break;
    default: {  // coursed stone (Elf, Human) or plain wood
        // The break after the boards leaves the switch, so a wooden wall gets neither the upright
        // brick joints of race 3 nor the trim strip of race 1.
        if (wood) {
            for (float py = y + 4; py < y + h - 1; py += 4) line(c, {x + 1, py}, {x + w - 1, py}, j, 0.35f);
            break;
        }
        int row = 0;
        float step = s.race == 1 ? 6.0f : 5.0f;
        for (float py = y + step; py < y + h - 1; py += step, ++row) line(c, {x + 1, py}, {x + w - 1, py}, j, 0.3f);
        // Only race 3 gets upright joints, 7 apart and starting at 6 or 3 in turn. A wall 20 high
        // has four courses at step 5, which start at 6, 3, 6 and 3.
        if (s.race == 3) {
            row = 0;
            for (float py = y; py < y + h - 1; py += step, ++row)
                for (float px = x + (row % 2 ? 3 : 6); px < x + w - 2; px += 7)
                    line(c, {px, py + 0.8f}, {px, std::min(py + step, y + h) - 0.8f}, j, 0.3f);
        }
        // Painted last so that it covers the top of the wall and any joint there. Walls of 10 or
        // less go without it.
        if (s.race == 1 && h > 10) c.fill(rect(x, y, w, 2), flat(s.trim));
        break;
    }
    }
}

// A roof over [x, x + w] standing on y, h high, in the race's style.
void roof(Canvas& c, const Style& s, float x, float y, float w, float h) {
    // Here y is the line of the eaves and y - h the nominal peak. Eaves stick out past the wall on
    // both sides and finials rise above the peak, so a caller needs room beyond the box it passes.
    float cx = x + w / 2;
    switch (s.race) {
    case 1: {  // curved leaf roof with a gold tip
        // The outline runs from the left eave over the peak to the right eave, and closing the
        // polygon gives the base. The control points sit at only a fifth of the height, which
        // makes both slopes sag inwards.
        std::vector<V> p{{x - 3, y}};
        bez(p, {x - 3, y}, {cx - w * 0.12f, y - h * 0.2f}, {cx, y - h});
        bez(p, {cx, y - h}, {cx + w * 0.12f, y - h * 0.2f}, {x + w + 3, y});
        c.fill(poly(p), lit(s.roof, 0.25f, 2, 0.25f), OL);
        // Three rows at t of 0.25, 0.5 and 0.75. Each rises by only a quarter of t, so the top one
        // is at 0.1875 of the height, near the broad foot of the roof.
        for (int i = 1; i < 4; ++i) {
            float t = i / 4.0f;
            line(c, {x - 2 + (cx - x) * t * 0.5f, y - h * t * 0.25f}, {x + w + 2 - (cx - x) * t * 0.5f, y - h * t * 0.25f},
                 dark(s.roof, 0.25f), 0.35f);
        }
        c.fill(ellipse({cx, y - h - 2.5f}, 1.8f, 3.5f), lit(s.trim), 0.6f);
        break;
    }
    case 2: {  // crooked thatch with a ragged edge and a bone spike
        // The peak sits left of the middle, and the right eave ends 2 higher than the left one,
        // which makes the roof look crooked.
        float ax = x + w * 0.44f;
        std::vector<V> p{{x - 3, y + 1}};
        // The points at t of 0.2, 0.4, 0.6 and 0.8 give 2, 4, 6 and 8, whose remainders by 4 are
        // 2, 0, 2 and 0. The edge therefore hangs 2.5 and 0.5 below y in turn.
        for (float t = 0.2f; t < 1.0f; t += 0.2f) p.push_back({x - 3 + (w + 5) * t, y + ((static_cast<int>(t * 10) % 4) ? 2.5f : 0.5f)});
        p.push_back({x + w + 2, y - 1});
        p.push_back({ax, y - h - 2});
        c.fill(poly(p), lit(s.roof, 0.2f, 1.5f, 0.2f), OL);
        for (float t = 0.15f; t < 0.9f; t += 0.18f)
            line(c, {ax, y - h + 2}, {x - 3 + (w + 5) * t, y}, dark(s.roof, 0.25f), 0.35f);
        c.fill(rect(x + w * 0.6f, y - h * 0.45f, w * 0.18f, h * 0.25f), lit(s.cloth2), 0.6f);
        c.fill(capsule({ax, y - h - 1}, {ax + 2, y - h - 7}, 1.4f, 0.4f), lit(s.trim), 0.6f);
        break;
    }
    case 4: {  // rounded hide roof with crossed tusks
        // The rectangle removes the lower half of the ellipse. It must be wider than the ellipse,
        // w + 10 against w + 6, and deeper than h, or scraps would be left under the eaves.
        c.fill(subtract(ellipse({cx, y}, w / 2 + 3, h), rect(x - 5, y, w + 10, h + 2)), lit(s.roof, 0.22f, 2, 0.25f), OL);
        // The bound is 0.61 and not 0.6 so that rounding in the repeated additions can't lose the
        // fifth seam. The seams draw together towards the top.
        for (float t = -0.6f; t <= 0.61f; t += 0.3f)
            line(c, {cx + t * w * 0.5f, y - 1}, {cx + t * w * 0.22f, y - h * 0.85f}, dark(s.roof, 0.3f), 0.4f);
        c.fill(capsule({cx - 2, y - h + 2}, {cx - 7, y - h - 6}, 1.8f, 0.6f), lit(s.trim), 0.6f);
        c.fill(capsule({cx + 2, y - h + 2}, {cx + 7, y - h - 6}, 1.8f, 0.6f), lit(s.trim), 0.6f);
        break;
    }
    case 5: {  // flared roof with a crescent finial
        // The curve ends at y - 2, and the two points added later lie lower and further in. That
        // slanted edge is what makes the eaves turn up.
        std::vector<V> p{{x - 5, y - 2}};
        bez(p, {x - 5, y - 2}, {cx - w * 0.25f, y - h * 0.3f}, {cx, y - h});
        bez(p, {cx, y - h}, {cx + w * 0.25f, y - h * 0.3f}, {x + w + 5, y - 2});
        p.push_back({x + w + 2, y + 1});
        p.push_back({x - 2, y + 1});
        c.fill(poly(p), lit(s.roof, 0.25f, 2, 0.25f), OL);
        line(c, {x - 1, y - 1}, {x + w + 1, y - 1}, s.trim, 0.5f);
        // The cutting circle is offset by about 1.8 and has radius 2.5, so it reaches 4.3 from the
        // centre of a disc of radius 3. It breaks through the rim and leaves an open crescent.
        c.fill(subtract(circle({cx, y - h - 3.5f}, 3), circle({cx + 1.6f, y - h - 4.3f}, 2.5f)), flat(s.glow), 0.6f);
        break;
    }
    default: {  // straight gable with tile rows
        c.fill(poly({{x - 3, y + 0.5f}, {cx, y - h}, {x + w + 3, y + 0.5f}}), lit(s.roof, 0.22f, 1.5f, 0.2f), OL);
        // Rows at t of 0.3, 0.55 and 0.8 of the way down. The half width grows by the same t as
        // the depth, so the row ends follow the slopes.
        for (float t = 0.3f; t < 0.95f; t += 0.25f)
            line(c, {cx - (w / 2 + 3) * t, y - h + h * t}, {cx + (w / 2 + 3) * t, y - h + h * t}, dark(s.roof, 0.25f), 0.35f);
        break;
    }
    }
}

// A tower top: cone, spire, dome or crenellation, standing on y over [cx - w/2, cx + w/2].
void towerTop(Canvas& c, const Style& s, float cx, float y, float w, float h) {
    switch (s.race) {
    case 1: {
        std::vector<V> p{{cx - w / 2 - 2, y}};
        bez(p, {cx - w / 2 - 2, y}, {cx - w * 0.1f, y - h * 0.3f}, {cx, y - h});
        bez(p, {cx, y - h}, {cx + w * 0.1f, y - h * 0.3f}, {cx + w / 2 + 2, y});
        c.fill(poly(p), lit(s.roof, 0.25f, 1.8f, 0.25f), OL);
        c.fill(ellipse({cx, y - h - 2}, 1.5f, 3), lit(s.trim), 0.6f);
        break;
    }
    case 2: {  // sharpened stakes
        // Stakes are 4 wide and 4 apart, so they stand shoulder to shoulder. A width of 16 gives
        // four, at -6, -2, 2 and 6 from the centre, and their points reach 0.6 of h.
        for (float px = cx - w / 2 + 2; px <= cx + w / 2 - 1.5f; px += 4)
            c.fill(poly({{px - 2, y + 1}, {px - 2, y - h * 0.35f}, {px, y - h * 0.6f}, {px + 2, y - h * 0.35f}, {px + 2, y + 1}}),
                   lit(s.wood, 0.2f), OL);
        break;
    }
    case 4: {  // heavy crenellation with a horn
        // This branch doesn't read h: the blocks end 8 above y and the horn about 15 above it,
        // whatever height the caller passes.
        c.fill(rect(cx - w / 2 - 2, y - 4, w + 4, 5), lit(s.stone2), OL);
        for (float px = cx - w / 2 - 2; px < cx + w / 2 + 1; px += 6) c.fill(rect(px, y - 8, 4, 5), lit(s.stone2), OL);
        c.fill(capsule({cx + 2, y - 8}, {cx + 6, y - 15}, 1.8f, 0.5f), lit(s.trim), 0.6f);
        break;
    }
    case 5: {  // onion dome with crescent
        // The control points lie 0.85 of the width from the centre, well outside the wall, so the
        // dome swells before it closes. At a width of 16 it reaches about 9.6 to each side where
        // the wall reaches 8.
        std::vector<V> p{{cx - w / 2, y}};
        bez(p, {cx - w / 2, y}, {cx - w * 0.85f, y - h * 0.45f}, {cx, y - h});
        bez(p, {cx, y - h}, {cx + w * 0.85f, y - h * 0.45f}, {cx + w / 2, y});
        c.fill(poly(p), lit(s.roof, 0.28f, 1.8f, 0.25f), OL);
        c.fill(subtract(circle({cx, y - h - 3}, 2.6f), circle({cx + 1.4f, y - h - 3.8f}, 2.1f)), flat(s.glow), 0.6f);
        break;
    }
    default: {
        c.fill(poly({{cx - w / 2 - 2.5f, y + 0.5f}, {cx, y - h}, {cx + w / 2 + 2.5f, y + 0.5f}}), lit(s.roof, 0.25f, 1.5f, 0.2f), OL);
        break;
    }
    }
}

void battlements(Canvas& c, const Style& s, float x, float y, float w) {
    float mw = 3.5f;
    // The count assumes gaps about as wide as the blocks, and the true gap is then stretched so
    // that the last block ends exactly at x + w. A width of 39 gives 5 blocks with gaps of 5.375.
    // At least two are needed, because the gap divides by n - 1.
    int n = std::max(2, static_cast<int>((w + 1.5f) / (mw * 2)));
    float gap = (w - n * mw) / (n - 1);
    for (int i = 0; i < n; ++i) c.fill(rect(x + i * (mw + gap), y - 3.5f, mw, 4), lit(s.stone), OL);
}

void door(Canvas& c, const Style& s, float cx, float w, float h, float base = G) {
    // The circle's radius is half the width, so the arch top lands at base - h as long as h is at
    // least w / 2. A door 12 wide and 17 high has its circle centred 11 above the base.
    SP d = unite({rect(cx - w / 2, base - h + w / 2, w, h - w / 2), circle({cx, base - h + w / 2}, w / 2)});
    c.fill(d, lit(s.race == 5 ? hex(0x2a1f3d) : s.wood, 0.15f), OL);
    line(c, {cx, base - h + 1}, {cx, base - 0.5f}, dark(s.wood, 0.45f), 0.35f);
    c.fill(circle({cx + w * 0.25f, base - h * 0.45f}, 0.7f), flat(s.trim));
}

void window(Canvas& c, const Style& s, float cx, float cy, float w, float h) {
    // Race 5 windows glow in the race's own colour, those of races 2 and 4 are lit warm orange,
    // and the rest are dark glass.
    Col glass = s.race == 5 ? s.glow : (s.race == 2 || s.race == 4) ? hex(0xffb347) : hex(0x27314a);
    // Arched windows for races 1 and 5 are built like the door, inside the same w by h box as the
    // plain rectangle, so callers can place both alike.
    SP wnd = s.race == 1 || s.race == 5 ? unite({rect(cx - w / 2, cy - h / 2 + w / 2, w, h - w / 2), circle({cx, cy - h / 2 + w / 2}, w / 2)})
                                        : rect(cx - w / 2, cy - h / 2, w, h);
    c.fill(wnd, flat(glass), 0.7f, dark(s.outline, 0));
    if (s.race == 3) line(c, {cx, cy - h / 2}, {cx, cy + h / 2}, s.trim, 0.35f);
}

void flag(Canvas& c, const Style& s, float x, float top, float h, bool left = false) {
    c.fill(capsule({x, top + h}, {x, top}, 0.7f), lit(s.wood), 0.6f);
    // Multiplying the x offsets by d mirrors the cloth about the pole.
    float d = left ? -1 : 1;
    if (s.race == 2)
        c.fill(poly({{x, top + 0.5f}, {x + d * 10, top + 2}, {x + d * 7, top + 4}, {x + d * 11, top + 7}, {x, top + 7.5f}}), lit(s.banner), 0.7f);
    else
        c.fill(poly({{x, top + 0.5f}, {x + d * 11, top + 3.5f}, {x, top + 7.5f}}), lit(s.banner), 0.7f);
}

void sign(Canvas& c, const Style& s, Emblem m, V at, float r) {
    // Races 2 and 5 have dark boards, so their mark is in a bright colour; the others put the
    // banner colour on a pale board.
    Col bg = s.race == 5 ? hex(0x2a2145) : s.race == 2 ? hex(0x6b4a2a) : hex(0xf1ead7);
    Col fg = s.race == 5 ? s.glow : s.race == 2 ? s.trim : s.banner;
    emblem(c, m, at, r, fg, bg);
}

// A stone or hill mound for mines.
void mound(Canvas& c, Col rock, float top) {
    // Top is an absolute y for the summit, while both feet stay fixed just below the ground. A
    // larger value therefore flattens the hill and doesn't move it down.
    c.fill(poly({{3, G + 1}, {8, top + 14}, {20, top + 3}, {34, top}, {48, top + 4}, {60, top + 10}, {72, G + 1}}),
           lit(rock, 0.25f, 3, 0.25f), OL);
    c.fill(ellipse({18, top + 18}, 7, 5), lit(tone(rock, 0.08f)), OL);
    c.fill(ellipse({58, top + 20}, 6, 5), lit(tone(rock, -0.05f)), OL);
    c.fill(ellipse({42, top + 8}, 5, 3.5f), lit(tone(rock, 0.1f)), OL);
}

void mineEntrance(Canvas& c, const Style& s, float cx, float w, float h) {
    c.fill(unite({rect(cx - w / 2, G - h + w / 2, w, h - w / 2), ellipse({cx, G - h + w / 2}, w / 2, w / 2)}), flat(hex(0x120e0c)), OL);
    // The posts and the beam come after the dark opening and overlap its edges, which hides the
    // seam between rock and timber.
    c.fill(rect(cx - w / 2 - 2, G - h + 1, 3, h - 1), lit(s.wood), OL);
    c.fill(rect(cx + w / 2 - 1, G - h + 1, 3, h - 1), lit(s.wood), OL);
    c.fill(rect(cx - w / 2 - 4, G - h - 2, w + 8, 3.5f), lit(s.wood), OL);
}

void cart(Canvas& c, const Style& s, V at, Col load, bool nuggets) {
    // The point given is the left end of the load line at the rim. The body spans x - 1 to x + 17,
    // and the wheels reach about 9 below y, so callers pass a y some 8 above the ground.
    float x = at.x, y = at.y;
    if (nuggets) {
        for (int i = 0; i < 5; ++i)
            c.fill(circle({x + 2.5f + i * 2.6f, y - 1.5f - (i % 2) * 1.5f}, 2.3f), lit(load, 0.35f), 0.6f);
    } else {
        c.fill(ellipse({x + 8, y - 1}, 8, 4), lit(load, 0.2f), 0.7f);
        for (int i = 0; i < 3; ++i) c.fill(circle({x + 4 + i * 4, y - 2 - (i % 2)}, 1.2f), flat(tone(load, 0.35f)));
    }
    // The body is painted over the load, so only what rises above the rim stays visible.
    c.fill(poly({{x - 1, y}, {x + 17, y}, {x + 15, y + 6}, {x + 1, y + 6}}), lit(dark(s.metal, 0.2f)), OL);
    c.fill(circle({x + 4, y + 7}, 2.2f), lit(hex(0x3a3430)), 0.6f);
    c.fill(circle({x + 13, y + 7}, 2.2f), lit(hex(0x3a3430)), 0.6f);
}

void barrel(Canvas& c, const Style& s, float cx, float by, float h) {
    // The barrel stands on by and its width follows from its height: 9 high gives 6.3 wide.
    c.fill(rect(cx - h * 0.35f, by - h, h * 0.7f, h, 2), lit(s.wood, 0.2f), OL);
    line(c, {cx - h * 0.35f, by - h * 0.3f}, {cx + h * 0.35f, by - h * 0.3f}, dark(s.metal, 0.3f), 0.5f);
    line(c, {cx - h * 0.35f, by - h * 0.72f}, {cx + h * 0.35f, by - h * 0.72f}, dark(s.metal, 0.3f), 0.5f);
}

void chimney(Canvas& c, const Style& s, float x, float y, float h, bool smoke = true) {
    // Here y is the foot of the chimney, not its top; the smoke rises about 10 further above the
    // stack.
    c.fill(rect(x, y - h, 5, h), lit(s.stone2), OL);
    if (smoke) {
        c.fill(circle({x + 3, y - h - 3}, 2.2f), lit(hex(0xb9b6b0)), 0.5f);
        c.fill(circle({x + 5.5f, y - h - 7}, 2.8f), lit(hex(0xcfccc6)), 0.5f);
    }
}

// --- one function per role ---

void castle(Canvas& c, const Style& s) {
    float th = s.race == 4 ? 34 : 44;  // tower wall height
    // side towers
    for (float tx : {4.0f, 55.0f}) {
        // The side towers come before the keep. They span 4 to 20 and 55 to 71 while the keep
        // spans 18 to 57, so the keep overlaps each by 2 and no gap shows.
        wall(c, s, tx, G - th, 16, th);
        if (s.race == 3 || s.race == 1 || s.race == 5) {
            towerTop(c, s, tx + 8, G - th, 16, s.race == 1 ? 22 : 16);
        } else {
            towerTop(c, s, tx + 8, G - th, 16, 14);
        }
        window(c, s, tx + 8, G - th + 12, 3.5f, 6);
    }
    // keep
    float kh = s.race == 4 ? 40 : 50;
    wall(c, s, 18, G - kh, 39, kh);
    // Each race closes the keep in its own way: stakes for 2, heavy blocks and a skull for 4,
    // battlements for 3, and a roof for the others.
    if (s.race == 2) {
        towerTop(c, s, 37.5f, G - kh, 39, 16);
    } else if (s.race == 4) {
        towerTop(c, s, 37.5f, G - kh, 35, 12);
        c.fill(circle({37.5f, G - kh + 12}, 5), lit(s.trim), OL);  // skull boss
        c.fill(circle({35.5f, G - kh + 11.5f}, 1.2f), flat(s.outline));
        c.fill(circle({39.5f, G - kh + 11.5f}, 1.2f), flat(s.outline));
    } else if (s.race == 3) {
        battlements(c, s, 18, G - kh, 39);
    } else {
        roof(c, s, 22, G - kh, 31, 14);
    }
    // The pole has to clear what tops the keep. For race 3 it runs from 5 to 19, so its foot ends
    // behind no gap: the battlements begin at 17.5.
    flag(c, s, 37.5f, s.race == 4 ? G - kh - 24 : G - kh - (s.race == 3 ? 16 : 26), 14);
    if (s.race != 4) {
        window(c, s, 30, G - kh + 14, 4, 7);
        window(c, s, 45, G - kh + 14, 4, 7);
    }
    door(c, s, 37.5f, 12, 17);
    if (s.race != 2) {
        // Four bars at 33, 35.5, 38 and 40.5 fall inside the door, which spans 31.5 to 43.5. They
        // must follow the door to lie on top of it.
        for (float px = 33; px < 42.5f; px += 2.5f) line(c, {px, G - 15}, {px, G - 0.5f}, dark(s.metal, 0.45f), 0.35f);
    }
    c.fill(rect(30, G - 28, 15, 6), flat(s.banner), 0.6f);  // banner over the gate
    c.fill(circle({37.5f, G - 25}, 1.8f), flat(s.trim));
}

void house(Canvas& c, const Style& s) {
    chimney(c, s, 44, G - 28, 10, true);
    wall(c, s, 22, G - 20, 31, 20, s.race == 2);
    roof(c, s, 22, G - 20, 31, 17);
    door(c, s, 31, 7, 12);
    window(c, s, 44, G - 11, 5, 5);
}

void hotel(Canvas& c, const Style& s) {
    wall(c, s, 10, G - 40, 55, 40, s.race == 2);
    roof(c, s, 10, G - 40, 55, 20);
    for (float wx : {20.0f, 32.0f, 44.0f, 56.0f}) window(c, s, wx, G - 30, 4.5f, 6);
    // The lower row keeps only the outer two columns, because the door takes up 32.5 to 43.5 and
    // would collide with windows at 32 and 44.
    for (float wx : {20.0f, 56.0f}) window(c, s, wx, G - 14, 4.5f, 6);
    // balcony rail
    c.fill(rect(12, G - 23, 51, 2), lit(s.wood), 0.6f);
    door(c, s, 38, 11, 15);
    // hanging sign with a bed
    c.fill(capsule({64, G - 24}, {72, G - 24}, 0.7f), lit(s.wood), 0.5f);
    sign(c, s, Emblem::Bed, {69, G - 16}, 5.5f);
}

void barracks(Canvas& c, const Style& s) {
    wall(c, s, 6, G - 26, 63, 26, s.race == 2);
    roof(c, s, 6, G - 26, 63, 14);
    flag(c, s, 62, G - 56, 18);
    door(c, s, 37.5f, 12, 16);
    window(c, s, 16, G - 14, 5, 6);
    window(c, s, 59, G - 14, 5, 6);
    sign(c, s, Emblem::Swords, {37.5f, G - 36}, 8);
}

void archery(Canvas& c, const Style& s) {
    // a small shed on the left and a big target on its stand
    wall(c, s, 4, G - 20, 24, 20, s.race == 2);
    roof(c, s, 4, G - 20, 24, 12);
    door(c, s, 16, 7, 12);
    c.fill(capsule({48, G}, {53, G - 26}, 1.3f), lit(s.wood), OL);
    c.fill(capsule({66, G}, {61, G - 26}, 1.3f), lit(s.wood), OL);
    // The rings share this centre and are painted from largest to smallest, each leaving a rim of
    // the one before. The target follows its legs so that their upper ends disappear behind it.
    V t{57, G - 32};
    c.fill(circle(t, 16), lit(hex(0xf3ecd8), 0.2f), OL);
    c.fill(circle(t, 12.5f), flat(s.banner));
    c.fill(circle(t, 9), flat(hex(0xf3ecd8)));
    c.fill(circle(t, 5.5f), flat(s.banner));
    c.fill(circle(t, 2.5f), flat(hex(0xe8c350)));
    // arrows
    for (auto [a, b] : {std::pair<V, V>{{50, G - 38}, {38, G - 44}}, {{60, G - 29}, {48, G - 31}}, {{56, G - 24}, {44, G - 22}}}) {
        // The shaft runs from the end stuck in the target, a, to the tail, b. In all three pairs b
        // lies 12 to the left of a, which is why the feathers can use one fixed shape pointing
        // left.
        c.fill(capsule(a, b, 0.6f), flat(s.wood), 0.5f);
        c.fill(poly({{b.x, b.y - 1.5f}, {b.x - 3, b.y}, {b.x, b.y + 1.5f}}), flat(s.trim), 0.4f);
    }
}

void stable(Canvas& c, const Style& s) {
    // Wood is passed for every race here, so the default branch of wall draws boards even for
    // races that otherwise build in stone.
    wall(c, s, 5, G - 28, 50, 28, true);
    // gambrel-like roof
    c.fill(poly({{2, G - 27}, {10, G - 40}, {30, G - 47}, {50, G - 40}, {58, G - 27}}), lit(s.roof, 0.22f, 2, 0.2f), OL);
    // big double door
    c.fill(rect(20, G - 20, 20, 20), lit(dark(s.wood, 0.25f)), OL);
    line(c, {20.5f, G - 19.5f}, {39.5f, G - 0.5f}, s.trim, 0.5f);
    line(c, {39.5f, G - 19.5f}, {20.5f, G - 0.5f}, s.trim, 0.5f);
    sign(c, s, Emblem::Horseshoe, {30, G - 34}, 6);
    // fence
    for (float px : {58.0f, 65.0f, 72.0f}) c.fill(rect(px - 1.2f, G - 14, 2.4f, 14), lit(s.wood), 0.6f);
    c.fill(rect(56, G - 12, 18, 2), lit(s.wood), 0.6f);
    c.fill(rect(56, G - 6, 18, 2), lit(s.wood), 0.6f);
    // hay
    c.fill(ellipse({8, G - 3}, 6, 4), lit(hex(0xe3c45a)), OL);
}

void workshop(Canvas& c, const Style& s) {
    // The chimney goes first and its foot lies 2 below the top of the wall, so the wall hides
    // where it ends.
    chimney(c, s, 10, G - 24, 16, true);
    wall(c, s, 6, G - 26, 44, 26, s.race == 2);
    roof(c, s, 6, G - 26, 44, 13);
    door(c, s, 20, 12, 18);
    // crane arm
    c.fill(capsule({56, G}, {56, G - 44}, 1.6f), lit(s.wood), OL);
    c.fill(capsule({56, G - 43}, {72, G - 38}, 1.3f), lit(s.wood), OL);
    // The rope hangs from the arm near its tip and ends at the top of the load, whose middle is
    // also at x = 70; all three have to move together.
    c.fill(capsule({70, G - 38}, {70, G - 24}, 0.4f), flat(hex(0x403a34)));
    c.fill(rect(66.5f, G - 24, 7, 5), lit(s.metal), 0.6f);
    // big gear on the wall
    emblem(c, Emblem::Gear, {38, G - 14}, 8, s.metal, dark(s.metal, 0.5f));
}

void armory(Canvas& c, const Style& s) {
    chimney(c, s, 40, G - 30, 14, true);
    wall(c, s, 8, G - 30, 42, 30, s.race == 2);
    roof(c, s, 8, G - 30, 42, 14);
    // glowing forge mouth
    c.fill(unite({rect(14, G - 14, 12, 14), circle({20, G - 14}, 6)}), grad(hex(0xffe070), {20, G - 18}, hex(0xd2401a), {20, G}), OL);
    // shield and crossed swords on the wall
    emblem(c, Emblem::Swords, {38, G - 17}, 7, s.metal, s.banner);
    // anvil outside
    c.fill(poly({{52, G - 12}, {70, G - 12}, {67, G - 8}, {63, G - 8}, {64, G}, {58, G}, {59, G - 8}, {55, G - 8}}), lit(hex(0x545a63), 0.3f), OL);
    c.fill(capsule({64, G - 15}, {72, G - 21}, 0.9f), lit(s.wood), 0.6f);
    c.fill(rect(70, G - 25, 5, 4), lit(s.metal), 0.6f);
}

void lab(Canvas& c, const Style& s) {
    // round tower with a dome and a side wing
    wall(c, s, 40, G - 24, 30, 24);
    roof(c, s, 40, G - 24, 30, 10);
    // The tower follows the side wing because the wing's roof overhangs to the left of x = 40, and
    // the tower wall has to cover that overhang.
    wall(c, s, 14, G - 46, 26, 46);
    // The cut starts at the tower top and removes the lower half of the ellipse. Its depth of 20
    // exceeds the radius of 14, so nothing of the dome hangs over the wall.
    c.fill(subtract(ellipse({27, G - 46}, 15, 14), rect(10, G - 46, 34, 20)), lit(s.race == 5 ? s.roof : s.metal, 0.3f, 2, 0.25f), OL);
    c.fill(capsule({30, G - 56}, {40, G - 64}, 2.2f), lit(s.trim), OL);  // telescope
    Col g = hex(0x7dff7a);
    window(c, s, 27, G - 34, 6, 9);
    c.fill(ellipse({27, G - 33}, 2, 3), flat(g));
    door(c, s, 27, 9, 14);
    // flask sign and bubbling vat
    emblem(c, Emblem::Flask, {55, G - 12}, 7, g, hex(0x263a2c));
}

void barn(Canvas& c, const Style& s) {
    // Races 1, 3 and 5 get a barn colour of their own; the others use their wood.
    Col body = s.race == 3 ? hex(0xa8423a) : s.race == 1 ? hex(0xb99a62) : s.race == 5 ? hex(0x4b4172) : s.wood;
    c.fill(poly({{8, G}, {8, G - 30}, {16, G - 46}, {37.5f, G - 56}, {59, G - 46}, {67, G - 30}, {67, G}}), lit(body, 0.2f, 2, 0.22f), OL);
    // The points run along the outer edge from left to right and then back along the inner edge,
    // so one polygon forms a roof band and the gable wall stays visible beneath it.
    c.fill(poly({{5, G - 29}, {15, G - 48}, {37.5f, G - 59}, {60, G - 48}, {70, G - 29}, {67, G - 28}, {58, G - 45}, {37.5f, G - 55},
                 {17, G - 45}, {8, G - 28}}),
           lit(s.roof), OL);
    // The boards cross the whole front, and the door painted next covers the ones in the middle.
    for (float px = 14; px < 64; px += 5) line(c, {px, G - 28}, {px, G - 1}, dark(body, 0.25f), 0.35f);
    c.fill(rect(26, G - 24, 23, 24), lit(dark(body, 0.15f)), OL);
    line(c, {26.5f, G - 23.5f}, {48.5f, G - 0.5f}, hex(0xf1ead7), 0.7f);
    line(c, {48.5f, G - 23.5f}, {26.5f, G - 0.5f}, hex(0xf1ead7), 0.7f);
    c.fill(rect(32, G - 44, 11, 9), flat(hex(0x2a2018)), OL);
    c.fill(ellipse({37.5f, G - 36}, 5, 2.5f), lit(hex(0xe3c45a)));
    // hay bales
    c.fill(rect(58, G - 8, 14, 8, 2), lit(hex(0xe3c45a)), OL);
    c.fill(rect(3, G - 7, 10, 7, 2), lit(hex(0xe3c45a)), OL);
}

void windmill(Canvas& c, const Style& s) {
    c.fill(poly({{24, G}, {29, G - 42}, {46, G - 42}, {51, G}}), lit(s.race == 2 ? s.wood : s.stone, 0.22f, 2, 0.22f), OL);
    towerTop(c, s, 37.5f, G - 42, 20, s.race == 5 ? 14 : 11);
    door(c, s, 37.5f, 8, 12);
    window(c, s, 37.5f, G - 26, 4, 5);
    V hub{37.5f, G - 40};
    for (int i = 0; i < 4; ++i) {
        // Starting at 45 degrees puts the sails on the diagonals. An arm of 33 then reaches about
        // 23.3 sideways and up, so the tips stay between 14.2 and 60.8 across the sprite.
        float a = (45.0f + 90.0f * i) * 3.14159265f / 180.0f;
        V tip{hub.x + std::cos(a) * 33, hub.y + std::sin(a) * 33};
        // This is the arm's direction turned by a quarter, 5.5 long. Adding it to both ends gives
        // the sail its width, on the same side of every arm as the mill turns.
        V side{-std::sin(a) * 5.5f, std::cos(a) * 5.5f};
        V inner{hub.x + std::cos(a) * 8, hub.y + std::sin(a) * 8};
        c.fill(poly({inner, tip, tip + side, inner + side}), lit(s.race == 5 ? s.banner : hex(0xf1ead7), 0.15f), OL);
        // Gives crossbars at 0.35, 0.57 and 0.79 of the arm. The first is 11.55 from the hub,
        // outside the 8 where the cloth begins.
        for (float t = 0.35f; t < 1; t += 0.22f) {
            V p{hub.x + std::cos(a) * 33 * t, hub.y + std::sin(a) * 33 * t};
            line(c, p, p + side, dark(hex(0xf1ead7), 0.35f), 0.3f);
        }
        c.fill(capsule(hub, tip, 0.9f), lit(s.wood), 0.5f);
    }
    // The hub goes last to cover the point where the four arms meet.
    c.fill(circle(hub, 3), lit(s.metal), 0.7f);
}

void sawmill(Canvas& c, const Style& s) {
    // open shed
    c.fill(rect(6, G - 26, 3, 26), lit(s.wood), OL);
    c.fill(rect(44, G - 26, 3, 26), lit(s.wood), OL);
    roof(c, s, 5, G - 26, 43, 12);
    // table and big round saw
    c.fill(rect(8, G - 10, 40, 4), lit(s.wood), OL);
    V hub{27, G - 15};
    std::vector<V> teeth;
    for (int i = 0; i < 32; ++i) {
        float a = i * 3.14159265f * 2 / 32;
        // Alternating radii turn 32 points into 16 teeth, each 2 deep. The number of points must
        // stay even, or two equal radii would meet where the outline closes.
        float r = (i % 2) ? 10.5f : 12.5f;
        teeth.push_back({hub.x + std::cos(a) * r, hub.y + std::sin(a) * r});
    }
    c.fill(poly(teeth), lit(hex(0xd7dde3), 0.35f), OL);
    c.fill(circle(hub, 2.5f), lit(hex(0x5a5f66)), 0.6f);
    // log pile
    Col bark = hex(0x6b4424), cut = hex(0xe2b873);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3 - row; ++i) {
            // Each row is one log shorter and shifted by 3.75, half the spacing, so a log rests in
            // the dip between two below. A rise of 6.5 is about 7.5 times the sine of 60 degrees,
            // which keeps all neighbours equally far apart.
            V p{56 + i * 7.5f + row * 3.75f, G - 4 - row * 6.5f};
            c.fill(circle(p, 3.6f), flat(bark), OL);
            c.fill(circle(p, 2.4f), flat(cut));
            c.fill(circle(p, 0.8f), flat(tone(cut, -0.3f)));
        }
}

void goldMine(Canvas& c, const Style& s) {
    mound(c, s.race == 5 ? hex(0x6a6480) : hex(0x8f8270), 18);
    mineEntrance(c, s, 37.5f, 16, 24);
    // These are absolute positions chosen for a mound whose top is at 18; a different top would
    // leave the nuggets off the rock.
    for (V p : {V{14, 44}, V{56, 40}, V{24, 33}, V{63, 55}, V{47, 30}}) c.fill(poly({{p.x - 2.5f, p.y}, {p.x, p.y - 2.5f}, {p.x + 2.5f, p.y}, {p.x, p.y + 2.5f}}), flat(hex(0xffd23a)), 0.6f);
    // The cart begins at 49, right of the entrance post that ends at 47.5, so the tunnel stays
    // open to view.
    cart(c, s, {50, G - 8}, hex(0xffcc2e), true);
    c.fill(ellipse({12, G - 3}, 7, 3.5f), lit(hex(0xf5c52a), 0.35f), OL);
}

void ironMine(Canvas& c, const Style& s) {
    mound(c, s.race == 5 ? hex(0x4f4a66) : hex(0x6c6a6e), 18);
    mineEntrance(c, s, 37.5f, 16, 24);
    for (V p : {V{14, 44}, V{56, 40}, V{24, 33}, V{63, 55}}) c.fill(poly({{p.x - 3, p.y}, {p.x - 1, p.y - 2.5f}, {p.x + 2.5f, p.y - 1}, {p.x + 1, p.y + 2}}), flat(hex(0xa9b6c6)), 0.6f);
    // False selects the smooth heap with pale specks instead of separate round nuggets.
    cart(c, s, {50, G - 8}, hex(0x7b8796), false);
    // pick leaning on the rock
    c.fill(capsule({12, G}, {20, G - 18}, 1), lit(s.wood), 0.6f);
    c.fill(arc({20, G - 12}, 7, 235, 325, 1.3f), lit(hex(0x9aa3ad)), 0.6f);
    // rust-red ore heap
    c.fill(ellipse({10, G - 2}, 7, 3), lit(hex(0x9a5a3a)), OL);
}

void market(Canvas& c, const Style& s) {
    // Draws one stall from back to front: posts, counter, then the awning, whose lower edge is at
    // top and which is 8 high. Goods are added after both stalls so that they lie in front of the
    // counters.
    auto stall = [&](float x, float w, float top, Col stripe) {
        c.fill(rect(x + 1, top, 2, G - top), lit(s.wood), 0.6f);
        c.fill(rect(x + w - 3, top, 2, G - top), lit(s.wood), 0.6f);
        c.fill(rect(x, G - 12, w, 12), lit(s.wood, 0.2f), OL);
        std::vector<SP> stripes;
        // Stripes are about 4 wide before the overhang is shared out. A stall 32 wide gets 8
        // stripes of 4.5 and one 31 wide gets 7 of 5, so the awning always ends exactly 2 past
        // each side.
        int n = static_cast<int>(w / 4);
        for (int i = 0; i < n; ++i) {
            float sx = x - 2 + i * (w + 4) / n;
            c.fill(poly({{sx, top - 8}, {sx + (w + 4) / n, top - 8}, {sx + (w + 4) / n, top}, {sx, top}}),
                   lit(i % 2 ? hex(0xf4efe2) : stripe, 0.1f), 0.3f);
        }
        line(c, {x - 2, top - 8}, {x + w + 2, top - 8}, s.outline, 0.5f);
        line(c, {x - 2, top}, {x + w + 2, top}, s.outline, 0.5f);
    };
    stall(4, 32, G - 32, s.banner);
    // Race 3 has blue for both banner and roof, so its second stall gets a red of its own to tell
    // the two apart.
    stall(40, 31, G - 26, s.race == 3 ? hex(0xc24a2e) : s.roof);
    // goods
    c.fill(circle({12, G - 14}, 3), lit(hex(0xd9482b)), 0.5f);
    c.fill(circle({17, G - 14.5f}, 3), lit(hex(0xf0a830)), 0.5f);
    c.fill(circle({22, G - 14}, 3), lit(hex(0x6cab35)), 0.5f);
    c.fill(rect(46, G - 17, 8, 5), lit(hex(0x9aa3ad)), 0.5f);
    c.fill(rect(56, G - 16, 9, 4), lit(hex(0xd9a85a)), 0.5f);
    barrel(c, s, 70, G, 9);
    sign(c, s, Emblem::Coin, {20, G - 46}, 6.5f);
}

void gate(Canvas& c, const Style& s) {
    // wall running across with two squat towers and an arch
    wall(c, s, 0, G - 26, 75, 26, s.race == 2);
    if (s.race == 2) {
        for (float px = 2; px < 75; px += 4.5f)
            c.fill(poly({{px - 2, G - 25}, {px, G - 31}, {px + 2, G - 25}}), lit(s.wood), 0.6f);
    } else {
        battlements(c, s, 0, G - 26, 75);
    }
    for (float tx : {9.0f, 52.0f}) {
        wall(c, s, tx, G - 44, 14, 44, s.race == 2);
        towerTop(c, s, tx + 7, G - 44, 14, s.race == 1 ? 14 : 10);
        window(c, s, tx + 7, G - 34, 3, 5);
    }
    // The circle's radius of 9.5 is half the opening's width of 19, so the arch meets the sides
    // without a step. It rises 1.5 above the wall and so must follow the battlements.
    c.fill(unite({rect(28, G - 18, 19, 18), circle({37.5f, G - 18}, 9.5f)}), flat(hex(0x17110e)), OL);
    // The upright bars stop 2 above the ground, and the last crossbar is 6 above it, so the grid
    // seems to hang slightly raised.
    for (float px = 30; px < 46; px += 3) line(c, {px, G - 25}, {px, G - 2}, s.metal, 0.55f);
    for (float py = G - 22; py < G - 2; py += 4) line(c, {28.5f, py}, {46.5f, py}, s.metal, 0.5f);
}

void bunker(Canvas& c, const Style& s) {
    // The cut removes what lies below the ground. It is only 10 deep, which suffices because it
    // reaches past the bottom of the sprite at 75.
    c.fill(subtract(ellipse({37.5f, G}, 34, 27), rect(0, G + 0.5f, 75, 10)), lit(s.race == 2 ? s.stone : s.stone2, 0.25f, 3, 0.25f), OL);
    // stone courses on the dome
    for (float r : {0.5f, 0.8f}) c.fill(intersect(ring(ellipse({37.5f, G}, 34 * r, 27 * r), 0.7f), rect(0, 0, 75, G)), flat(dark(s.stone2, 0.3f)));
    // firing slits
    for (float sx : {20.0f, 37.5f, 55.0f}) c.fill(rect(sx - 4.5f, G - 16 + std::fabs(sx - 37.5f) * 0.15f, 9, 3, 1.2f), flat(hex(0x0c0a08)), 0.6f);
    // mounted bolt thrower on top
    c.fill(rect(33, G - 33, 9, 6), lit(s.wood), OL);
    c.fill(arc({37.5f, G - 28}, 11, 200, 340, 1), lit(s.wood), 0.6f);
    c.fill(capsule({37.5f, G - 32}, {37.5f, G - 44}, 0.8f), flat(s.metal), 0.5f);
    c.fill(poly({{35.5f, G - 43}, {37.5f, G - 48}, {39.5f, G - 43}}), flat(s.metal), 0.5f);
    flag(c, s, 60, G - 38, 12);
}

}  // namespace

void drawBuilding(Canvas& c, const Entry& e, const Style& s) {
    // Built once, on the first building drawn. A new role needs both its function and an entry
    // here, under the exact name the catalog uses.
    static const std::map<std::string, std::function<void(Canvas&, const Style&)>> roles = {
        {"castle", castle},     {"house", house},       {"hotel", hotel},     {"barracks", barracks}, {"archery", archery},
        {"stable", stable},     {"workshop", workshop}, {"armory", armory},   {"lab", lab},           {"barn", barn},
        {"windmill", windmill}, {"sawmill", sawmill},   {"gold_mine", goldMine}, {"iron_mine", ironMine},
        {"market", market},     {"gate", gate},         {"bunker", bunker},
    };
    auto it = roles.find(e.role);
    // An unknown role paints nothing and reports nothing, so the caller goes on with the canvas as
    // it was.
    if (it != roles.end()) it->second(c, s);
}

}  // namespace ag
