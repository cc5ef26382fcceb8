// Units: a figure dressed by its look (weapon, off hand, helm, armour, cape),
// riders on their mounts, siege engines and the races' monsters.
#include <cmath>

#include "art.hpp"

namespace ag {

namespace {

// Draws one unit by stacking filled shapes on a canvas, far parts first; a later fill covers an
// earlier one, so the order of calls decides what stays visible. drawUnit takes one of four paths:
// a special creature, a siege engine, a rider on a beast, or a figure on foot. For people, layout
// turns height, bulk and head size into anchor points in a Fig, and figure hands that Fig to the
// routines for body, head, arms and gear. Colours come mainly from Style, equipment from Look.
// Since y grows downwards, heights are written as G minus a distance.
constexpr float G = groundY;
constexpr float OL = 0.8f;
constexpr float PI = 3.14159265f;

// Flips the sign: callers give a positive amount of darkening and tone receives it negated, so
// dark(c, 0.35f) is tone(c, -0.35f).
Col dark(Col c, float k = 0.25f) { return tone(c, -k); }
void line(Canvas& c, V a, V b, Col col, float w = 0.4f) { c.fill(capsule(a, b, w), flat(col)); }
// Takes degrees. Because y grows downwards, angles run clockwise on screen: 0 is right, 90 below,
// 180 left and 270 above the centre. The string ends of bows and of the ballista are computed here
// and must use the same angles as the arc drawn beside them.
V polar(V c, float r, float deg) { return {c.x + std::cos(deg * PI / 180) * r, c.y + std::sin(deg * PI / 180) * r}; }

// Where the parts of one figure go.
struct Fig {
    // cx is the middle of the body, g the y of the soles and H the height from there to the top of
    // the head. For a rider g is not the ground but a line below the saddle, chosen so that the
    // hips land on the beast's back.
    float cx, g, H, bulk, head;
    // Head radius, half width at the shoulders, half width at the hips, then leg and arm
    // thickness. sw and hw are measured from cx to one side, so the body is twice as wide as they
    // say.
    float hr, sw, hw, legR, armR;
    // hL and hR are the fists on the viewer's left and right, not the figure's own left and right.
    V headC, hL, hR;
    float shY, hipY;
    // A seated figure gets a shorter cape and robe, and figure draws no legs for it; rider adds
    // the one visible leg itself.
    bool seated = false;
};

// Derives a whole Fig from a few measures. The order of the steps matters: the head gives the
// shoulder line, and the shoulder width gives the hip width and the place of the hands. A caller
// may move a point afterwards, as mutant does with the head, but nothing derived from it will
// follow.
Fig layout(float cx, float g, float H, float bulk, float head, bool seated = false) {
    Fig f;
    f.cx = cx;
    f.g = g;
    f.H = H;
    f.bulk = bulk;
    f.head = head;
    f.seated = seated;
    f.hr = H * 0.105f * head;
    // The centre lies one radius below g - H, so the top of the head is exactly at the requested
    // height whatever the head factor. With g = 100, H = 50 and head = 1 the radius is 5.25 and
    // the centre's y is 55.25.
    f.headC = {cx, g - H + f.hr};
    // The shoulders hang from the chin, so a larger head pushes them down while the hips stay put,
    // and the torso gets shorter. In the same example shY is 55.25 + 5.25 + 1.75 = 62.25, with the
    // hips at 77.5.
    f.shY = f.headC.y + f.hr + H * 0.035f;
    f.sw = H * 0.155f * bulk;
    f.hipY = g - H * 0.45f;
    f.hw = f.sw * 0.78f;
    // The floor of 0.9 keeps slim figures from getting stick limbs. Bulk 1 gives 0.85, so 0.9 is
    // used; only above a bulk of about 1.06 do the limbs start to thicken.
    f.legR = H * 0.05f * std::max(0.9f, bulk * 0.85f);
    f.armR = H * 0.043f * std::max(0.9f, bulk * 0.85f);
    // The fists hang clear of the body by the arm's thickness plus 1.5. Their height is half of H
    // above g: the hips are 0.45 H up, and another 0.05 H is added.
    f.hR = {cx + f.sw + f.armR + 1.5f, f.hipY - H * 0.05f};
    f.hL = {cx - f.sw - f.armR - 1.5f, f.hipY - H * 0.05f};
    return f;
}

// Rags and hide have fixed colours, the same for all races. Kinds without a case, Robe among them,
// take the main cloth colour. Both torso and arm ask here, which keeps body and sleeves matching.
Col armourColour(const Style& s, Armour a) {
    switch (a) {
    case Armour::Leather: return s.cloth2;
    case Armour::Plate: return s.metal;
    case Armour::Rags: return hex(0x8d8273);
    case Armour::Hide: return hex(0x8a6440);
    default: return s.cloth;
    }
}

void cape(Canvas& c, const Fig& f, Col col) {
    // For a rider the cape ends a fifth of H below the hips, well above the figure's g line, so it
    // does not hang down over the mount's legs.
    float bot = f.seated ? f.hipY + f.H * 0.2f : f.g - 3;
    // Starts 1 inside the shoulders and flares to 5 outside them, so it still shows at both sides
    // once the torso is drawn over it.
    c.fill(poly({{f.cx - f.sw + 1, f.shY}, {f.cx + f.sw - 1, f.shY}, {f.cx + f.sw + 5, bot}, {f.cx - f.sw - 5, bot}}), lit(dark(col, 0.2f), 0.2f),
           OL);
}

void legs(Canvas& c, const Fig& f, Col col, Col boot) {
    // side is -1 for the viewer's left and 1 for the right; multiplying an offset by it mirrors a
    // part about cx. The same loop is used for paired parts in much of this code.
    for (float side : {-1.0f, 1.0f}) {
        V hip{f.cx + side * f.hw * 0.5f, f.hipY};
        // The foot is set wider than the hip, 0.62 against 0.5 of hw, which splays the legs a
        // little. It lies 2.2 above g to leave room for the rounded end of the leg.
        V foot{f.cx + side * (f.hw * 0.62f), f.g - 2.2f};
        c.fill(capsule(hip, foot, f.legR, f.legR * 0.9f), lit(col), OL);
        c.fill(ellipse({foot.x + side * 1.2f, f.g - 1.6f}, f.legR * 1.3f, f.legR * 0.75f), lit(boot), OL);
    }
}

void torso(Canvas& c, const Fig& f, const Style& s, const Look& l) {
    Col body = armourColour(s, l.armour);
    // A robe widens to 1.35 times the shoulder width and ends just above the ground, which is why
    // figure draws no legs under it; it also gets no belt. When seated it stops 4 below the hips,
    // so that the leg rider has already drawn stays visible.
    if (l.armour == Armour::Robe) {
        float bot = f.seated ? f.hipY + 4 : f.g - 1;
        c.fill(poly({{f.cx - f.sw, f.shY}, {f.cx + f.sw, f.shY}, {f.cx + f.sw * 1.35f, bot}, {f.cx - f.sw * 1.35f, bot}}), lit(body, 0.22f, 1.5f, 0.2f),
               OL);
        line(c, {f.cx, f.shY + 2}, {f.cx, bot - 1}, s.trim, 0.6f);
        c.fill(rect(f.cx - f.sw * 1.35f + 0.5f, bot - 2.5f, f.sw * 2.7f - 1, 2), flat(s.trim));
    } else {
        // The outline tapers from shoulders to hips and is grown by 1.2 before it is filled, so
        // the body reaches slightly past the anchor points and meets the arms.
        SP t = poly({{f.cx - f.sw, f.shY}, {f.cx + f.sw, f.shY}, {f.cx + f.hw, f.hipY + 2}, {f.cx - f.hw, f.hipY + 2}});
        c.fill(grow(t, 1.2f), lit(body, 0.22f, 1.8f, 0.22f), OL);
        // These decorations go on top of the body, and the belt further down goes on top of them.
        // That makes the tabard look tucked in and hides the straight upper edge of the rags'
        // fringe.
        if (l.armour == Armour::Plate) {
            c.fill(poly({{f.cx - f.sw * 0.45f, f.shY + 1}, {f.cx + f.sw * 0.45f, f.shY + 1}, {f.cx + f.hw * 0.5f, f.hipY + 3}, {f.cx - f.hw * 0.5f, f.hipY + 3}}),
                   lit(s.banner), 0.5f);
            for (float side : {-1.0f, 1.0f}) c.fill(ellipse({f.cx + side * f.sw, f.shY + 1}, f.armR * 1.6f, f.armR * 1.1f), lit(s.metal, 0.3f), 0.6f);
        } else if (l.armour == Armour::Leather) {
            line(c, {f.cx - f.sw + 1, f.shY + 1}, {f.cx + f.hw - 1, f.hipY}, s.banner, 0.9f);
        } else if (l.armour == Armour::Rags) {
            c.fill(poly({{f.cx - f.hw, f.hipY + 1}, {f.cx - f.hw + 2, f.hipY + 5}, {f.cx - 1, f.hipY + 2}, {f.cx + 2, f.hipY + 6}, {f.cx + f.hw, f.hipY + 1}}),
                   lit(body), 0.5f);
        } else if (l.armour == Armour::Hide) {
            for (V p : {V{f.cx - f.sw * 0.4f, f.shY + 4}, V{f.cx + f.sw * 0.3f, f.shY + 8}, V{f.cx - f.sw * 0.1f, f.hipY - 2}})
                c.fill(circle(p, 1.2f), flat(dark(body, 0.35f)));
        } else {
            // tunic trim at the neck
            c.fill(ellipse({f.cx, f.shY + 0.5f}, f.sw * 0.45f, 1.5f), flat(s.trim));
        }
        c.fill(rect(f.cx - f.hw - 1, f.hipY - 1, f.hw * 2 + 2, 2.6f), lit(dark(s.cloth2, 0.3f)), 0.5f);
        c.fill(rect(f.cx - 1.3f, f.hipY - 1.2f, 2.6f, 3), flat(s.trim));
    }
}

// The hand is passed in rather than derived from side, so the two must belong together: 1 with hR,
// -1 with hL. The shoulder is set in by 0.3 of the arm's thickness so that the joint overlaps the
// torso without a gap.
void arm(Canvas& c, const Fig& f, const Style& s, const Look& l, float side, V hand) {
    Col sleeve = armourColour(s, l.armour);
    V sh{f.cx + side * (f.sw - f.armR * 0.3f), f.shY + f.armR};
    c.fill(capsule(sh, hand, f.armR, f.armR * 0.85f), lit(sleeve), OL);
    c.fill(circle(hand, f.armR * 1.05f), lit(l.armour == Armour::Plate ? s.metal : s.skin), 0.6f);
}

// Ears come first so that the head disc covers their inner ends, then the features go on the disc.
// Positions are fractions of the head radius and scale with it. helm runs afterwards and may cover
// part of what is drawn here.
void face(Canvas& c, const Fig& f, const Style& s, const Look& l) {
    V h = f.headC;
    float r = f.hr;
    // ears behind the head
    for (float side : {-1.0f, 1.0f}) {
        // The race number picks the ear: 1 and 5 get long ears rising to 0.85 r above the head's
        // centre, 2 gets nearly level ones reaching 2.1 r out, and the others a small round ear.
        if (s.race == 1 || s.race == 5)
            c.fill(poly({{h.x + side * r * 0.7f, h.y - r * 0.15f}, {h.x + side * r * 1.9f, h.y - r * 0.85f}, {h.x + side * r * 0.8f, h.y + r * 0.35f}}), lit(s.skin),
                   0.6f);
        else if (s.race == 2)
            c.fill(poly({{h.x + side * r * 0.7f, h.y - r * 0.3f}, {h.x + side * r * 2.1f, h.y - r * 0.4f}, {h.x + side * r * 0.75f, h.y + r * 0.45f}}), lit(s.skin),
                   0.6f);
        else
            c.fill(circle({h.x + side * r * 0.95f, h.y + r * 0.05f}, r * 0.28f), lit(s.skin), 0.5f);
    }
    c.fill(circle(h, r), lit(s.skin, 0.2f, 1.2f, 0.18f), OL);
    // Under a hood the face is a dark oval with two bright eyes. The early return is needed
    // because the ordinary eyes and race features would otherwise be painted over the shadow. The
    // oval is slightly smaller than the opening helm cuts into the hood.
    if (l.helm == Helm::Hood) {
        c.fill(ellipse({h.x, h.y + r * 0.25f}, r * 0.7f, r * 0.55f), flat(hex(0x1b1620)));
        Col eye = s.race == 5 ? s.glow : hex(0xf4e27a);
        c.fill(circle({h.x - r * 0.3f, h.y + r * 0.2f}, r * 0.13f), flat(eye));
        c.fill(circle({h.x + r * 0.3f, h.y + r * 0.2f}, r * 0.13f), flat(eye));
        return;
    }
    Col eye = s.race == 5 ? s.glow : s.race == 2 ? hex(0xffe14a) : hex(0x1b1620);
    // The minimum keeps the eyes visible on small heads. A radius of 5.25 would give 0.68, so 0.75
    // is used; the fraction takes over from a radius of about 5.8.
    float er = std::max(0.75f, r * 0.13f);
    c.fill(circle({h.x - r * 0.35f, h.y + r * 0.05f}, er), flat(eye), s.race == 5 || s.race == 2 ? 0.4f : 0);
    c.fill(circle({h.x + r * 0.35f, h.y + r * 0.05f}, er), flat(eye), s.race == 5 || s.race == 2 ? 0.4f : 0);
    if (s.race == 2) c.fill(poly({{h.x - r * 0.15f, h.y + r * 0.15f}, {h.x + r * 0.15f, h.y + r * 0.15f}, {h.x + r * 0.05f, h.y + r * 0.75f}}), lit(dark(s.skin, 0.1f)), 0.4f);
    if (s.race == 4)
        for (float side : {-1.0f, 1.0f})
            c.fill(poly({{h.x + side * r * 0.3f, h.y + r * 0.65f}, {h.x + side * r * 0.45f, h.y + r * 0.2f}, {h.x + side * r * 0.55f, h.y + r * 0.7f}}), flat(s.trim), 0.4f);
    if (l.helm == Helm::Goggles) {
        line(c, {h.x - r, h.y - r * 0.35f}, {h.x + r, h.y - r * 0.35f}, hex(0x3a2a1a), r * 0.15f);
        for (float side : {-1.0f, 1.0f}) c.fill(circle({h.x + side * r * 0.4f, h.y - r * 0.35f}, r * 0.32f), flat(hex(0x9fe8ff)), 0.6f, hex(0x6b4a2a));
    }
}

// Decides whether figure calls backHair. Headgear that is not named here gives no hair behind the
// shoulders, whatever helm itself draws.
bool longHair(const Style& s, Helm hm) {
    return (s.race == 1 || s.race == 5) && (hm == Helm::Hair || hm == Helm::Crown || hm == Helm::Circlet || hm == Helm::Tiara);
}

// Hair that falls behind the shoulders: drawn before the face.
void backHair(Canvas& c, const Fig& f, const Style& s) {
    V h = f.headC;
    float r = f.hr;
    // At 2.24 r wide, the hair shows 0.12 r on either side of the head. It ends 1.7 r below the
    // head's centre, which for ordinary head sizes is past the shoulder line, and the torso drawn
    // next hides that end.
    c.fill(rect(h.x - r * 1.12f, h.y - r * 0.4f, r * 2.24f, r * 2.1f, r * 0.5f), lit(tone(s.hair, -0.08f)), 0.6f);
}

void hair(Canvas& c, const Fig& f, const Style& s) {
    V h = f.headC;
    float r = f.hr;
    if (s.race == 4 || s.race == 2) {  // a topknot or a few strands
        c.fill(ellipse({h.x, h.y - r * 1.05f}, r * 0.35f, r * 0.3f), lit(s.hair), 0.5f);
        return;
    }
    // A disc slightly larger than the head with a wide oval cut out. In the middle the cut starts
    // 0.3 r above the head's centre, which frees the face, and it curves down to about eye level
    // at the sides.
    c.fill(subtract(circle({h.x, h.y - r * 0.1f}, r * 1.05f), ellipse({h.x, h.y + r * 0.5f}, r * 1.25f, r * 0.8f)), lit(s.hair, 0.25f), 0.6f);
}

// Domes are made by cutting a disc with a rectangle that removes what lies below the brim line; at
// 4 r wide it is sure to span the disc. Cases that leave hair in view call hair first, so that
// their metal lies over it. Bald draws nothing.
void helm(Canvas& c, const Fig& f, const Style& s, Helm hm) {
    V h = f.headC;
    float r = f.hr;
    switch (hm) {
    case Helm::Hair: hair(c, f, s); break;
    case Helm::Hood: {
        // Disc and peak are joined before the face opening is cut, so the hood is filled as one
        // shape with no seam between the two.
        SP hood = subtract(unite({circle({h.x, h.y - r * 0.05f}, r * 1.25f), poly({{h.x - r * 0.4f, h.y - r * 1.1f}, {h.x + r * 0.3f, h.y - r * 2.0f}, {h.x + r * 0.7f, h.y - r * 0.9f}})}),
                           ellipse({h.x, h.y + r * 0.3f}, r * 0.75f, r * 0.65f));
        c.fill(hood, lit(s.race == 5 ? s.cloth : s.race == 3 ? hex(0x3c4450) : hex(0x4a3a30), 0.25f), 0.6f);
        break;
    }
    case Helm::Kettle:
        c.fill(subtract(circle({h.x, h.y - r * 0.1f}, r * 1.1f), rect(h.x - r * 2, h.y - r * 0.1f, r * 4, r * 3)), lit(s.metal, 0.3f), 0.6f);
        // The brim is drawn after the dome and covers its straight cut edge.
        c.fill(ellipse({h.x, h.y - r * 0.15f}, r * 1.6f, r * 0.3f), lit(s.metal, 0.3f), 0.6f);
        break;
    case Helm::Pointed:
        c.fill(poly({{h.x - r * 1.1f, h.y - r * 0.05f}, {h.x, h.y - r * 2.1f}, {h.x + r * 1.1f, h.y - r * 0.05f}}), lit(s.metal, 0.3f), 0.6f);
        c.fill(rect(h.x - r * 0.15f, h.y - r * 0.2f, r * 0.3f, r * 0.8f), flat(s.metal), 0.4f);
        break;
    case Helm::Horned:
        // The horns come before the dome, so that it hides their roots.
        for (float side : {-1.0f, 1.0f})
            c.fill(capsule({h.x + side * r * 0.8f, h.y - r * 0.5f}, {h.x + side * r * 1.8f, h.y - r * 1.8f}, r * 0.3f, r * 0.08f), lit(s.trim), 0.6f);
        c.fill(subtract(circle({h.x, h.y - r * 0.1f}, r * 1.1f), rect(h.x - r * 2, h.y - r * 0.05f, r * 4, r * 3)), lit(s.metal, 0.3f), 0.6f);
        break;
    case Helm::Crown: {
        hair(c, f, s);
        // Builds the crown's outline from left to right: the lower left corner, five points spaced
        // 0.5 r apart with a valley between neighbours, then the lower right corner. Even points
        // rise to 1.75 r and odd ones to 1.25 r, giving tall peaks at -r, 0 and r and short ones
        // at half r. The test on i leaves out a valley after the last point.
        std::vector<V> p{{h.x - r * 1.0f, h.y - r * 0.55f}};
        for (int i = 0; i <= 4; ++i) {
            float x = h.x - r + i * r * 0.5f;
            p.push_back({x, h.y - r * (i % 2 ? 1.25f : 1.75f)});
            if (i < 4) p.push_back({x + r * 0.25f, h.y - r * 1.15f});
        }
        p.push_back({h.x + r, h.y - r * 0.55f});
        c.fill(poly(p), lit(hex(0xf3c53a), 0.35f), 0.6f);
        c.fill(circle({h.x, h.y - r * 0.85f}, r * 0.18f), flat(s.banner));
        break;
    }
    case Helm::WizardHat:
        c.fill(poly({{h.x - r * 0.95f, h.y - r * 0.4f}, {h.x + r * 0.6f, h.y - r * 2.8f}, {h.x + r * 0.95f, h.y - r * 0.4f}}), lit(s.cloth, 0.2f), 0.6f);
        // The brim goes over the cone's base; the cone's tip is 0.6 r off centre, which makes the
        // hat lean.
        c.fill(ellipse({h.x, h.y - r * 0.45f}, r * 1.7f, r * 0.35f), lit(s.cloth, 0.2f), 0.6f);
        c.fill(circle({h.x + r * 0.2f, h.y - r * 1.3f}, r * 0.18f), flat(s.trim));
        break;
    case Helm::Circlet:
    case Helm::Tiara:
        hair(c, f, s);
        line(c, {h.x - r * 0.95f, h.y - r * 0.45f}, {h.x + r * 0.95f, h.y - r * 0.45f}, hex(0xf3c53a), r * 0.12f);
        // The tiara's crescent is a disc with a smaller one taken out, shifted right and up, so it
        // opens that way. The circlet gets a plain round stone instead.
        if (hm == Helm::Tiara)
            c.fill(subtract(circle({h.x, h.y - r * 0.95f}, r * 0.35f), circle({h.x + r * 0.18f, h.y - r * 1.05f}, r * 0.3f)), flat(s.glow), 0.4f);
        else
            c.fill(circle({h.x, h.y - r * 0.5f}, r * 0.16f), flat(s.glow), 0.3f);
        break;
    case Helm::Goggles: hair(c, f, s); break;
    case Helm::Bandana:
        c.fill(subtract(circle({h.x, h.y - r * 0.1f}, r * 1.05f), rect(h.x - r * 2, h.y - r * 0.3f, r * 4, r * 3)), lit(s.banner), 0.6f);
        c.fill(poly({{h.x + r * 0.8f, h.y - r * 0.6f}, {h.x + r * 1.7f, h.y - r * 0.1f}, {h.x + r * 1.2f, h.y + r * 0.2f}}), lit(s.banner), 0.5f);
        break;
    case Helm::Plumed:
        // The plume is drawn first so that the dome covers its lower end; the cheek pieces come
        // last and lie over the face.
        c.fill(capsule({h.x, h.y - r * 1.1f}, {h.x - r * 0.9f, h.y - r * 2.1f}, r * 0.38f, r * 0.2f), lit(s.banner), 0.5f);
        c.fill(subtract(circle({h.x, h.y - r * 0.1f}, r * 1.1f), rect(h.x - r * 2, h.y - r * 0.05f, r * 4, r * 3)), lit(s.metal, 0.3f), 0.6f);
        c.fill(rect(h.x - r * 1.1f, h.y - r * 0.1f, r * 0.35f, r * 0.9f), lit(s.metal), 0.4f);
        c.fill(rect(h.x + r * 0.75f, h.y - r * 0.1f, r * 0.35f, r * 0.9f), lit(s.metal), 0.4f);
        break;
    case Helm::Bald: break;
    }
}

// Things held in the right hand (viewer's right).
void weapon(Canvas& c, const Fig& f, const Style& s, Weapon w) {
    V h = f.hR;
    float H = f.H;
    Col wood = s.wood, steel = s.race == 2 ? hex(0xa39a8e) : hex(0xdfe4ea);
    switch (w) {
    case Weapon::None: break;
    case Weapon::Sword: {
        V tip{h.x + H * 0.12f, h.y - H * 0.45f};
        c.fill(capsule(h, tip, H * 0.035f, H * 0.012f), lit(steel, 0.3f), 0.6f);
        // d runs from fist to tip; dividing by its length L gives unit steps, and n is at right
        // angles to it. With H = 50, d is (6, -22.5) and L about 23.3, so the guard sits 3 up the
        // blade and reaches 3.5 to either side. H must not be zero, since L would be zero as well
        // and the division would give no usable points.
        V d = tip - h;
        float L = std::sqrt(d.x * d.x + d.y * d.y);
        V n{-d.y / L, d.x / L};
        V gpt = h + d * (3.0f / L);
        c.fill(capsule(gpt + n * (H * 0.07f), gpt - n * (H * 0.07f), H * 0.022f), lit(s.trim), 0.5f);
        break;
    }
    case Weapon::Spear:
    case Weapon::Halberd:
    case Weapon::Lance: {
        // The limit keeps the butt from going below g. With the hand where layout puts it, half of
        // H above g, the butt ends 0.2 H above g and the limit does not come into play.
        V bot{h.x - 1, std::min(f.g, h.y + H * 0.3f)};
        // A lance leans far forward, 0.5 H to the right; spear and halberd stand almost upright
        // and rise higher above the fist.
        V top{h.x + (w == Weapon::Lance ? H * 0.5f : 1.5f), h.y - H * (w == Weapon::Lance ? 0.45f : 0.6f)};
        c.fill(capsule(bot, top, H * 0.022f), lit(wood), 0.6f);
        V d = top - bot;
        float L = std::sqrt(d.x * d.x + d.y * d.y);
        // u points up the shaft and n at right angles to it. For an upright shaft u is (0, -1) and
        // n is (1, 0), so adding n moves to the viewer's right: that is where the halberd's blade
        // goes, and on a slanted lance the pennant falls on the lower side.
        V u = d * (1 / L), n{-u.y, u.x};
        V tip = top + u * (H * 0.14f);
        c.fill(poly({top - n * (H * 0.045f), tip, top + n * (H * 0.045f), top - u * (H * 0.03f)}), lit(steel, 0.3f), 0.5f);
        if (w == Weapon::Halberd) {
            V b0 = top - u * (H * 0.05f);
            c.fill(poly({b0, b0 + n * (H * 0.14f) + u * (H * 0.04f), b0 + n * (H * 0.16f) - u * (H * 0.1f), b0 - u * (H * 0.12f)}), lit(steel, 0.3f), 0.5f);
        }
        if (w == Weapon::Lance) c.fill(poly({top - u * 2, top - u * 2 + n * 3, top - u * 6 + n * 3}), flat(s.banner), 0.4f);
        break;
    }
    case Weapon::Axe: {
        V top{h.x + H * 0.06f, h.y - H * 0.36f};
        c.fill(capsule({h.x - 1, h.y + 3}, top, H * 0.025f), lit(wood), 0.6f);
        V bc{top.x + 1, top.y + H * 0.05f};
        // The second disc bites into the side towards the shaft and leaves a blade whose edge
        // faces right, 0.14 H beyond bc at its widest.
        c.fill(subtract(circle({bc.x + H * 0.02f, bc.y}, H * 0.12f), circle({bc.x - H * 0.1f, bc.y}, H * 0.1f)), lit(steel, 0.3f), 0.6f);
        break;
    }
    case Weapon::Hammer: {
        V top{h.x + 1, h.y - H * 0.33f};
        c.fill(capsule({h.x, h.y + 3}, top, H * 0.025f), lit(wood), 0.6f);
        c.fill(rect(top.x - H * 0.09f, top.y - H * 0.06f, H * 0.18f, H * 0.11f, 1), lit(s.metal, 0.3f), 0.6f);
        break;
    }
    case Weapon::Club:
        c.fill(capsule({h.x, h.y + 2}, {h.x + H * 0.08f, h.y - H * 0.34f}, H * 0.03f, H * 0.08f), lit(wood, 0.25f), 0.6f);
        // t is a position along the club's axis, from 0 at the fist to 1 at the thick end; both
        // studs are shifted 2.5 to the right of it.
        for (float t : {0.6f, 0.8f}) c.fill(circle({h.x + H * 0.08f * t + 2.5f, h.y - H * 0.34f * t}, 1), flat(s.trim), 0.3f);
        break;
    case Weapon::Staff:
    case Weapon::Crook: {
        V top{h.x + 1, h.y - H * 0.58f};
        c.fill(capsule({h.x - 0.5f, std::min(f.g - 1, h.y + H * 0.28f)}, top, H * 0.022f), lit(wood), 0.6f);
        if (w == Weapon::Staff) {
            c.fill(circle(top, H * 0.075f), flat(alpha(s.glow, 1)), 0.6f);
            c.fill(circle({top.x - H * 0.02f, top.y - H * 0.02f}, H * 0.03f), flat(hex(0xffffff)));
        } else {
            // The hook's centre lies one radius to the left of the shaft's top. With angles as in
            // polar, the end at 360 degrees meets the shaft and the curve bends over to the left.
            c.fill(arc({top.x - H * 0.06f, top.y}, H * 0.06f, 180, 360, H * 0.022f), lit(wood), 0.6f);
        }
        break;
    }
    case Weapon::Wand:
        c.fill(capsule(h, {h.x + H * 0.1f, h.y - H * 0.22f}, H * 0.017f), lit(wood), 0.5f);
        // A four-pointed star centred on the wand's tip: the long points reach 0.09 H from it, and
        // the inner corners are 0.025 H away along both axes.
        c.fill(poly({{h.x + H * 0.1f, h.y - H * 0.31f}, {h.x + H * 0.125f, h.y - H * 0.245f}, {h.x + H * 0.19f, h.y - H * 0.22f}, {h.x + H * 0.125f, h.y - H * 0.195f},
                     {h.x + H * 0.1f, h.y - H * 0.13f}, {h.x + H * 0.075f, h.y - H * 0.195f}, {h.x + H * 0.01f, h.y - H * 0.22f}, {h.x + H * 0.075f, h.y - H * 0.245f}}),
               flat(s.glow), 0.5f);
        break;
    case Weapon::Dagger:
    case Weapon::TwinBlades: {
        c.fill(capsule(h, {h.x + H * 0.1f, h.y - H * 0.18f}, H * 0.03f, H * 0.008f), lit(steel, 0.3f), 0.5f);
        // The second blade belongs in the other fist but is drawn here, before the arms, so that
        // both grips get covered by a hand.
        if (w == Weapon::TwinBlades) {
            V l = f.hL;
            c.fill(capsule(l, {l.x - H * 0.1f, l.y - H * 0.2f}, H * 0.03f, H * 0.008f), lit(steel, 0.3f), 0.5f);
        }
        break;
    }
    case Weapon::Sceptre:
        c.fill(capsule({h.x, h.y + 2}, {h.x + 1, h.y - H * 0.3f}, H * 0.022f), lit(hex(0xf3c53a), 0.3f), 0.5f);
        c.fill(circle({h.x + 1, h.y - H * 0.33f}, H * 0.05f), lit(s.banner, 0.3f), 0.5f);
        break;
    case Weapon::Flask: {
        V b{h.x + 1, h.y - H * 0.08f};
        c.fill(rect(b.x - H * 0.02f, b.y - H * 0.12f, H * 0.04f, H * 0.08f), lit(hex(0xcfe8f0)), 0.5f);
        c.fill(circle(b, H * 0.065f), flat(hex(0x7dff7a)), 0.6f);
        c.fill(circle({b.x - H * 0.02f, b.y - H * 0.02f}, H * 0.018f), flat(hex(0xeaffea)));
        break;
    }
    case Weapon::Scythe: {
        V top{h.x + 1, h.y - H * 0.6f};
        c.fill(capsule({h.x - 1, std::min(f.g - 1, h.y + H * 0.25f)}, top, H * 0.022f), lit(wood), 0.6f);
        // With angles as in polar, the end at 330 degrees falls close to the top of the shaft,
        // about 0.02 H right and 0.04 H below it, and the end at 240 lies 0.25 H to the left.
        // Moving the centre or the radius would detach the blade.
        c.fill(arc({top.x - H * 0.15f, top.y + H * 0.14f}, H * 0.2f, 240, 330, H * 0.03f), lit(steel, 0.3f), 0.5f);
        break;
    }
    case Weapon::Sling:
        line(c, h, {h.x + H * 0.05f, h.y + H * 0.16f}, hex(0x6b4a2a), 0.5f);
        c.fill(circle({h.x + H * 0.05f, h.y + H * 0.18f}, H * 0.04f), lit(hex(0x8d8a84)), 0.4f);
        break;
    case Weapon::Whip: {
        std::vector<V> p{h};
        bez(p, h, {h.x + H * 0.3f, h.y - H * 0.2f}, {h.x + H * 0.1f, h.y + H * 0.2f}, 10);
        c.fill(polyline(p, 0.6f), flat(hex(0x4a3020)), 0.4f);
        break;
    }
    case Weapon::Torch:
        c.fill(capsule(h, {h.x + 1, h.y - H * 0.22f}, H * 0.025f), lit(wood), 0.5f);
        c.fill(ellipse({h.x + 1, h.y - H * 0.28f}, H * 0.05f, H * 0.08f), flat(hex(0xffb02e)), 0.5f);
        c.fill(ellipse({h.x + 1, h.y - H * 0.26f}, H * 0.025f, H * 0.045f), flat(hex(0xfff0a0)));
        break;
    case Weapon::Bow:
    case Weapon::Crossbow: break;  // drawn with the left hand
    }
}

// Runs after both arms, so shields and other items cover the fist. Bow and crossbow are drawn here
// for that reason and return early, which means that an off-hand item in the same look is not
// drawn.
void leftHand(Canvas& c, const Fig& f, const Style& s, const Look& l) {
    V h = f.hL;
    float H = f.H;
    if (l.weapon == Weapon::Bow) {
        // The bow is a piece of a circle whose centre is to the right of the hand. Its ends are
        // 0.23 H left of that centre, so the string passes almost through the fist, and the wood
        // bulges about 0.08 H further to the left.
        V cc{h.x + H * 0.22f, h.y - H * 0.05f};
        float R = H * 0.3f;
        c.fill(arc(cc, R, 140, 220, H * 0.022f), lit(s.wood, 0.25f), 0.6f);
        V a = polar(cc, R, 140), b = polar(cc, R, 220);
        line(c, a, b, hex(0xe8e0d0), 0.35f);
        return;
    }
    if (l.weapon == Weapon::Crossbow) {
        // held level at the hip, pointing to the right, the bow across its tip
        float y = f.hR.y - 1;
        // Placed by the right hand, not the left: the stock starts near the middle of the body and
        // runs 0.14 H past that fist.
        V tip{f.hR.x + H * 0.14f, y};
        c.fill(capsule({f.cx - f.sw * 0.2f, y + 1}, tip, H * 0.032f, H * 0.024f), lit(s.wood), 0.6f);
        // The bow's centre is 0.1 H behind the tip and its radius 0.13 H, so its front stands 0.03
        // H ahead of the stock. Both halves of the string are drawn back to the same point at the
        // right fist.
        V bc{tip.x - H * 0.1f, y};
        c.fill(arc(bc, H * 0.13f, -62, 62, H * 0.026f), lit(s.metal, 0.25f), 0.6f);
        line(c, polar(bc, H * 0.13f, -62), {f.hR.x - 1, y}, hex(0xe8e0d0), 0.35f);
        line(c, polar(bc, H * 0.13f, 62), {f.hR.x - 1, y}, hex(0xe8e0d0), 0.35f);
        return;
    }
    switch (l.off) {
    case Off::None: break;
    case Off::ShieldRound:
    case Off::Buckler: {
        // Both round shields share this code and differ in radius alone; with H = 50 the buckler
        // measures 5 and the round shield 8.5.
        float r = H * (l.off == Off::Buckler ? 0.1f : 0.17f);
        V cc{h.x + 1, h.y - 2};
        c.fill(circle(cc, r), lit(s.banner, 0.25f), OL);
        c.fill(ring(circle(cc, r - 0.6f), 1.2f), flat(s.metal));
        c.fill(circle(cc, r * 0.28f), lit(s.metal, 0.35f), 0.4f);
        break;
    }
    case Off::ShieldKite: {
        // Here w is half the width, while in the tower shield below it is the full width. Both
        // therefore come out 0.3 H wide, 15 for H = 50, but the tower is 27.5 tall against 19. The
        // top edge sits 0.45 of the height above the fist.
        float w = H * 0.15f, ht = H * 0.38f;
        V t{h.x + 1, h.y - ht * 0.45f};
        SP sh = poly({{t.x - w, t.y}, {t.x + w, t.y}, {t.x + w * 0.95f, t.y + ht * 0.35f}, {t.x, t.y + ht}, {t.x - w * 0.95f, t.y + ht * 0.35f}});
        c.fill(sh, lit(s.banner, 0.25f), OL);
        // The same outline, shrunk by 0.7, gives a rim that stays inside the shield's edge; a
        // change to the shape carries over to the rim.
        c.fill(ring(grow(sh, -0.7f), 1.0f), flat(s.trim));
        line(c, {t.x, t.y + 2}, {t.x, t.y + ht - 3}, s.trim, 0.6f);
        line(c, {t.x - w + 2, t.y + ht * 0.28f}, {t.x + w - 2, t.y + ht * 0.28f}, s.trim, 0.6f);
        break;
    }
    case Off::ShieldTower: {
        float w = H * 0.3f, ht = H * 0.55f;
        // The shield is shifted 2 towards the body. It runs from 0.55 of its height above the fist
        // to 0.45 below, so the boss drawn last, 0.05 above, lies at its exact middle.
        SP sh = rect(h.x - w / 2 + 2, h.y - ht * 0.55f, w, ht, 2);
        c.fill(sh, lit(s.banner, 0.25f), OL);
        c.fill(ring(grow(sh, -0.7f), 1.1f), flat(s.metal));
        c.fill(circle({h.x + 2, h.y - ht * 0.05f}, H * 0.05f), lit(s.metal, 0.3f), 0.4f);
        break;
    }
    case Off::Sack: {
        // a loot bag hanging from the fist, coins showing at its neck
        V b{h.x - 1, h.y + H * 0.15f};
        // Bag and neck are joined into one shape before filling, so no line separates them. The
        // cord and the coins follow, on top of the neck.
        c.fill(unite({ellipse(b, H * 0.1f, H * 0.11f), poly({{h.x - H * 0.05f, h.y + H * 0.02f}, {h.x + H * 0.03f, h.y + H * 0.02f}, {b.x + H * 0.07f, b.y}, {b.x - H * 0.08f, b.y}})}),
               lit(hex(0xb89462), 0.25f), OL);
        line(c, {h.x - H * 0.05f, h.y + H * 0.05f}, {h.x + H * 0.03f, h.y + H * 0.05f}, hex(0x5a4022), 0.6f);
        c.fill(circle({h.x - H * 0.035f, h.y + H * 0.01f}, H * 0.025f), flat(hex(0xf5c52a)), 0.3f);
        c.fill(circle({h.x + H * 0.02f, h.y}, H * 0.025f), flat(hex(0xf5c52a)), 0.3f);
        break;
    }
    case Off::Book:
        c.fill(rect(h.x - H * 0.09f, h.y - H * 0.06f, H * 0.16f, H * 0.12f, 0.6f), lit(s.banner), 0.6f);
        c.fill(rect(h.x - H * 0.07f, h.y - H * 0.04f, H * 0.05f, H * 0.08f), flat(hex(0xf1ead7)));
        break;
    case Off::Lantern:
        line(c, h, {h.x, h.y + H * 0.06f}, hex(0x3a3430), 0.4f);
        c.fill(rect(h.x - H * 0.05f, h.y + H * 0.06f, H * 0.1f, H * 0.12f, 1), flat(hex(0xffd25a)), 0.7f, hex(0x3a3430));
        break;
    case Off::Orb:
        c.fill(circle({h.x, h.y - H * 0.05f}, H * 0.07f), lit(s.glow, 0.3f), 0.6f);
        break;
    }
}

// Assembles one person from back to front. Cape, quiver and back hair have to come before the
// torso that partly hides them, the helm after the face, and the weapon before the arms. Callers
// that need something behind the figure, such as a mount or the portal, draw it before calling.
void figure(Canvas& c, const Fig& f, const Style& s, const Look& l) {
    if (l.cape) cape(c, f, s.banner);
    if (l.weapon == Weapon::Bow)  // quiver over the shoulder
        c.fill(capsule({f.cx + f.sw * 0.6f, f.shY + f.H * 0.15f}, {f.cx + f.sw * 1.1f, f.shY - f.H * 0.08f}, f.H * 0.04f), lit(s.cloth2), 0.6f);
    if (!f.seated) {
        // Leg colour is chosen apart from armourColour: plate and hide have their own, and the
        // other kinds take the second cloth colour. The boots are a darker shade of that cloth in
        // each case.
        Col legc = l.armour == Armour::Plate ? s.metal : l.armour == Armour::Hide ? hex(0x6e4a2a) : s.cloth2;
        if (l.armour != Armour::Robe) legs(c, f, legc, dark(s.cloth2, 0.35f));
    }
    if (longHair(s, l.helm)) backHair(c, f, s);
    torso(c, f, s, l);
    face(c, f, s, l);
    helm(c, f, s, l.helm);
    weapon(c, f, s, l.weapon);
    arm(c, f, s, l, 1, f.hR);
    arm(c, f, s, l, -1, f.hL);
    leftHand(c, f, s, l);
}

// --- mounts, side view facing right ---

struct Beast {
    // The coat, and a second colour for mane, bristles, spines and some of the tails.
    Col body, mane;
    // len and tall are half the body's length and height, as they serve as the radii of its
    // ellipse. neck scales how high the head is carried, and at 0.3 or less the beast has no
    // separate neck. headL sets how far the snout reaches. A mount that gives just its two colours
    // gets these defaults.
    float len = 17, tall = 9, legH = 18, neck = 1, headL = 7;
    int kind = 0;  // Mount value
};

// Draws the whole animal and returns through backY the height at which a rider's hips should rest.
// The far legs and tail come before the body and the near legs after it, which with the darker far
// legs gives depth.
void beast(Canvas& c, const Style& s, Mount m, float cx, float& backY) {
    Beast b;
    switch (m) {
    case Mount::Horse: b = {s.race == 1 ? hex(0xf0ede4) : hex(0x8a5a35), s.race == 1 ? hex(0xe9d37a) : hex(0x2e2018), 17, 8.5f, 19, 1, 7}; break;
    case Mount::Elk: b = {hex(0xa2773f), hex(0x5a3f22), 17, 9, 20, 1, 7}; break;
    case Mount::Wolf: b = {hex(0x7d7a78), hex(0x4c4846), 16, 8, 13, 0.6f, 6}; break;
    case Mount::Boar: b = {hex(0x5e4030), hex(0x2e2018), 17, 11, 10, 0.2f, 6}; break;
    case Mount::Rhino: b = {hex(0x8f9196), hex(0x6a6c70), 19, 12, 11, 0.2f, 8}; break;
    case Mount::Panther: b = {hex(0x463a6e), hex(0x2a2142), 18, 7.5f, 14, 0.5f, 5.5f}; break;
    case Mount::Lizard: b = {hex(0x6a8a3a), hex(0xb04a2e), 15, 8, 14, 0.8f, 7}; break;
    default: b = {hex(0x8a5a35), hex(0x2e2018)}; break;
    }
    b.kind = static_cast<int>(m);
    // Works upwards from the ground, so long-legged beasts carry their rider higher. For the horse
    // this is G - 19 - 3.4 = G - 22.4; the belly is 8.5 lower, at G - 13.9, and hides the tops of
    // the far legs.
    float by = G - b.legH - b.tall * 0.4f;  // body centre height
    V bc{cx - 3, by};
    Col far = dark(b.body, 0.3f);
    // far legs
    c.fill(capsule({bc.x + b.len * 0.55f, by + 2}, {bc.x + b.len * 0.75f, G - 1}, 1.9f, 1.4f), lit(far), OL);
    c.fill(capsule({bc.x - b.len * 0.6f, by + 2}, {bc.x - b.len * 0.45f, G - 1}, 2.1f, 1.4f), lit(far), OL);
    // tail
    if (m == Mount::Panther)
        c.fill(polyline({{bc.x - b.len, by - 1}, {bc.x - b.len - 6, by + 6}, {bc.x - b.len - 5, by + 13}, {bc.x - b.len - 1, by + 14}}, 1.3f), lit(b.body), OL);
    else if (m == Mount::Wolf)
        c.fill(capsule({bc.x - b.len + 1, by - 2}, {bc.x - b.len - 8, by + 5}, 2.8f, 1.6f), lit(b.mane), OL);
    else if (m == Mount::Lizard)
        c.fill(capsule({bc.x - b.len + 2, by}, {bc.x - b.len - 10, by + 6}, 3.5f, 0.8f), lit(b.body), OL);
    else
        c.fill(capsule({bc.x - b.len + 1, by - 2}, {bc.x - b.len - 5, by + 9}, 1.8f, 1.2f), lit(b.mane), OL);
    // body
    c.fill(ellipse(bc, b.len, b.tall), lit(b.body, 0.22f, 2, 0.2f), OL);
    // near legs
    c.fill(capsule({bc.x + b.len * 0.45f, by + 3}, {bc.x + b.len * 0.55f, G - 1.2f}, 2.2f, 1.5f), lit(b.body), OL);
    c.fill(capsule({bc.x - b.len * 0.5f, by + 3}, {bc.x - b.len * 0.65f, G - 1.2f}, 2.5f, 1.5f), lit(b.body), OL);
    if (m == Mount::Horse || m == Mount::Elk) {
        c.fill(ellipse({bc.x + b.len * 0.55f + 0.5f, G - 1}, 2, 1.3f), flat(hex(0x2a2018)), 0.4f);
        c.fill(ellipse({bc.x - b.len * 0.65f - 0.5f, G - 1}, 2, 1.3f), flat(hex(0x2a2018)), 0.4f);
    }
    // neck and head
    V nb{bc.x + b.len * 0.7f, by - b.tall * 0.3f};
    // neck sets the rise of the head: at 1 it is 9 above the neck's base and 7 in front of it,
    // while the wolf's 0.6 gives 5.4 and 6.2.
    V hd{nb.x + 5 + b.neck * 2, by - b.tall * 0.3f - 9 * b.neck};
    if (b.neck > 0.3f) c.fill(capsule(nb, hd, 4.8f, 3.2f), lit(b.body), OL);
    if (m == Mount::Horse || m == Mount::Elk) c.fill(capsule({nb.x - 1, nb.y - 3}, {hd.x - 1.5f, hd.y - 2}, 1.8f), lit(b.mane), 0.5f);
    V snout{hd.x + b.headL * 0.75f, hd.y + (m == Mount::Boar || m == Mount::Rhino ? 1.5f : 3)};
    // Boar and rhino carry the head directly on the front of the body, so the position computed
    // above is replaced. The comma runs its left side first, so the snout is measured from the new
    // head and not the old one.
    if (b.neck <= 0.3f) hd = {bc.x + b.len * 0.95f, by - 1}, snout = {hd.x + b.headL * 0.8f, hd.y + 2};
    c.fill(capsule(hd, snout, 4.2f, 2.4f), lit(b.body, 0.2f), OL);
    c.fill(circle({hd.x + 1.2f, hd.y - 0.5f}, 0.9f), flat(m == Mount::Panther ? s.glow : hex(0x140e0a)));
    // ears, horns and antlers
    if (m == Mount::Elk) {
        // Two antlers, the second shifted 3 to the right so that both show in side view.
        for (float side : {0.0f, 3.0f}) {
            V a{hd.x - 1 + side, hd.y - 3};
            c.fill(polyline({a, {a.x - 3, a.y - 6}, {a.x - 7, a.y - 8}}, 0.9f), lit(hex(0xe8dcc0)), 0.5f);
            c.fill(capsule({a.x - 2, a.y - 4.5f}, {a.x + 1, a.y - 9}, 0.8f), lit(hex(0xe8dcc0)), 0.5f);
        }
    } else if (m == Mount::Boar) {
        c.fill(arc({snout.x - 1, snout.y - 1}, 2.8f, 200, 320, 0.8f), flat(hex(0xf4efe2)), 0.4f);
        c.fill(poly({{hd.x - 2, hd.y - 3}, {hd.x - 1, hd.y - 7}, {hd.x + 1, hd.y - 3}}), lit(b.body), 0.5f);
        // t runs along the back as a fraction of len, from behind the middle to in front of it, so
        // the row of bristles stretches with the body.
        for (float t = -0.6f; t <= 0.5f; t += 0.22f)
            c.fill(poly({{bc.x + t * b.len - 1.5f, by - b.tall + 1.5f}, {bc.x + t * b.len, by - b.tall - 2}, {bc.x + t * b.len + 1.5f, by - b.tall + 1.5f}}), flat(b.mane));
    } else if (m == Mount::Rhino) {
        c.fill(poly({{snout.x - 3, snout.y - 2.5f}, {snout.x + 1, snout.y - 9}, {snout.x + 1, snout.y - 2}}), lit(hex(0xeee2c4)), 0.5f);
        c.fill(poly({{hd.x - 2, hd.y - 3}, {hd.x - 1, hd.y - 7}, {hd.x + 1, hd.y - 3.5f}}), lit(b.body), 0.5f);
    } else {
        c.fill(poly({{hd.x - 2.5f, hd.y - 2}, {hd.x - 1.5f, hd.y - 7}, {hd.x + 0.5f, hd.y - 3}}), lit(b.body), 0.5f);
    }
    if (m == Mount::Lizard)
        for (float t = -0.6f; t <= 0.6f; t += 0.3f)
            c.fill(poly({{bc.x + t * b.len - 2, by - b.tall + 1.5f}, {bc.x + t * b.len, by - b.tall - 3}, {bc.x + t * b.len + 2, by - b.tall + 1.5f}}), flat(b.mane), 0.4f);
    // saddle cloth in the race's colour
    c.fill(poly({{bc.x - 7, by - b.tall + 1}, {bc.x + 5, by - b.tall + 1}, {bc.x + 6, by + 3}, {bc.x - 8, by + 3}}), lit(s.banner), 0.6f);
    c.fill(rect(bc.x - 8, by + 1.5f, 14, 1.4f), flat(s.trim));
    // Two below the top of the back, so that the rider sits into the saddle cloth instead of
    // balancing on its edge.
    backY = by - b.tall + 2;
}

// The beast must be drawn first: it lies behind the rider, and it supplies the backY from which
// the rider is laid out. The rider is scaled to 0.72 of the usual height to leave room for the
// mount.
void rider(Canvas& c, const Style& s, const Look& l, Mount m) {
    float backY = 0;
    float cx = 38;
    beast(c, s, m, cx, backY);
    float H = s.height * 0.72f;
    // layout puts the hips 0.45 H above its g, so passing backY + 0.45 H makes hipY equal backY.
    // For a style height of 50, H is 36 and g lies 16.2 below the back. If the hip fraction in
    // layout changes, this one must change with it.
    Fig f = layout(cx - 4, backY + H * 0.45f, H, s.bulk * 0.9f, s.head, true);
    // the near leg down the flank
    c.fill(capsule({f.cx + 1, f.hipY + 1}, {f.cx + 3, f.hipY + H * 0.3f}, f.legR), lit(l.armour == Armour::Plate ? s.metal : s.cloth2), OL);
    c.fill(ellipse({f.cx + 4, f.hipY + H * 0.33f}, f.legR * 1.3f, f.legR * 0.8f), lit(dark(s.cloth2, 0.35f)), 0.6f);
    figure(c, f, s, l);
}

// --- siege engines, side view facing right ---

void wheel(Canvas& c, V at, float r, Col wood, Col metal) {
    c.fill(circle(at, r), lit(wood, 0.2f), OL);
    c.fill(ring(circle(at, r - 0.8f), 1.4f), flat(dark(metal, 0.25f)));
    // Each line is a full diameter, so four of them at steps of 45 degrees make eight spokes. The
    // hub drawn next hides the crossing.
    for (int i = 0; i < 4; ++i) line(c, polar(at, r - 1, i * 45.0f), polar(at, r - 1, i * 45.0f + 180), dark(wood, 0.3f), 0.55f);
    c.fill(circle(at, r * 0.25f), lit(metal), 0.4f);
}

// The engines are drawn at fixed canvas coordinates: the style supplies colours, but its height
// and bulk have no effect. Frames come before wheels, so the wheels stand in front.
void siege(Canvas& c, const Style& s, Siege k) {
    Col wood = s.wood, metal = s.metal;
    switch (k) {
    case Siege::Catapult: {
        c.fill(rect(10, G - 16, 52, 7, 1), lit(wood), OL);
        c.fill(poly({{40, G - 16}, {46, G - 34}, {50, G - 34}, {54, G - 16}}), lit(wood), OL);
        c.fill(capsule({22, G - 13}, {58, G - 46}, 2.2f, 1.6f), lit(tone(wood, 0.1f)), OL);
        c.fill(ellipse({59, G - 49}, 6, 3.5f, -40), lit(dark(wood, 0.2f)), OL);
        c.fill(circle({60, G - 53}, 4.5f), lit(hex(0x8d8a84), 0.3f), OL);
        c.fill(rect(46, G - 36, 10, 3), lit(s.banner), 0.6f);
        wheel(c, {18, G - 7}, 7, wood, metal);
        wheel(c, {54, G - 7}, 7, wood, metal);
        break;
    }
    case Siege::Ballista: {
        c.fill(rect(12, G - 18, 46, 6, 1), lit(wood), OL);
        c.fill(poly({{30, G - 18}, {34, G - 28}, {40, G - 28}, {44, G - 18}}), lit(wood), OL);
        c.fill(capsule({14, G - 31}, {70, G - 31}, 1.2f), lit(wood), OL);
        c.fill(poly({{70, G - 34}, {75, G - 31}, {70, G - 28}}), lit(metal, 0.3f), 0.6f);
        c.fill(arc({38, G - 31}, 18, 235, 305, 1.6f), lit(dark(wood, 0.1f)), OL);
        c.fill(arc({38, G - 31}, 18, 55, 125, 1.6f), lit(dark(wood, 0.1f)), OL);
        // 235 and 125 degrees are the rear ends of the upper and lower limb, mirrored about the
        // level of the stock. Both strings meet at x = 20, which is the arc's centre minus its
        // radius of 18.
        line(c, polar({38, G - 31}, 18, 235), {20, G - 31}, hex(0xe8e0d0), 0.4f);
        line(c, polar({38, G - 31}, 18, 125), {20, G - 31}, hex(0xe8e0d0), 0.4f);
        c.fill(rect(44, G - 24, 10, 5), lit(s.banner), 0.6f);
        wheel(c, {18, G - 7}, 7, wood, metal);
        wheel(c, {52, G - 7}, 7, wood, metal);
        break;
    }
    case Siege::Ram: {
        c.fill(rect(6, G - 16, 58, 5), lit(wood), OL);
        c.fill(capsule({2, G - 22}, {66, G - 22}, 3.6f), lit(tone(wood, 0.05f), 0.2f), OL);
        c.fill(poly({{64, G - 27}, {72, G - 24}, {73, G - 20}, {64, G - 17}}), lit(metal, 0.3f), OL);
        c.fill(poly({{4, G - 26}, {34, G - 50}, {62, G - 26}}), lit(s.race == 2 ? s.roof : s.cloth2, 0.25f, 2, 0.25f), OL);
        // t climbs from the eaves to the ridge, and both ends follow the edges of the roof
        // triangle, which meet at (34, G - 50). At t = 0.5 the line runs from x = 19 to 48 at G -
        // 38. The formula repeats the corners above, so moving a corner means changing it too.
        for (float t = 0.25f; t < 0.9f; t += 0.25f) line(c, {4 + 30 * t, G - 26 - 24 * t}, {62 - 28 * t, G - 26 - 24 * t}, s.outline, 0.4f);
        c.fill(rect(27, G - 40, 14, 6), lit(s.banner), 0.6f);
        for (float wx : {14.0f, 33.0f, 52.0f}) wheel(c, {wx, G - 6}, 6, wood, metal);
        break;
    }
    case Siege::Cannon: {
        c.fill(poly({{10, G - 8}, {44, G - 8}, {40, G - 20}, {16, G - 20}}), lit(wood), OL);
        c.fill(capsule({14, G - 22}, {66, G - 34}, 6.5f, 4.8f), lit(s.race == 4 ? hex(0x6a6460) : hex(0x585e66), 0.35f), OL);
        c.fill(ellipse({66.5f, G - 34}, 2.2f, 4.4f, -13), flat(hex(0x0c0a08)));
        // The bands are set along the barrel's axis from (14, G - 22) to (66, G - 34). They tilt
        // by 13 degrees like the barrel, a rise of 12 over 52, and get shorter with its taper: at
        // t = 0.55 the centre is (42.6, G - 28.6) and the half height 5.54.
        for (float t : {0.2f, 0.55f, 0.9f}) {
            V p{14 + 52 * t, G - 22 - 12 * t};
            c.fill(ellipse(p, 1.6f, 6.2f - 1.2f * t, -13), lit(hex(0xc9a23a)), 0.4f);
        }
        c.fill(rect(12, G - 17, 8, 4), lit(s.banner), 0.5f);
        wheel(c, {30, G - 10}, 10, wood, metal);
        for (int i = 0; i < 3; ++i) c.fill(circle({56 + i * 5.0f, G - 3}, 2.6f), lit(hex(0x3a3a3e), 0.3f), 0.5f);
        break;
    }
    case Siege::Trebuchet: {
        c.fill(rect(6, G - 10, 60, 5), lit(wood), OL);
        c.fill(polyline({{16, G - 8}, {36, G - 56}, {56, G - 8}}, 2), lit(wood), OL);
        c.fill(capsule({8, G - 66}, {62, G - 44}, 1.8f), lit(tone(wood, 0.1f)), OL);
        c.fill(rect(52, G - 44, 14, 13, 1), lit(dark(metal, 0.2f), 0.25f), OL);
        // The sling hangs from the raised left end of the beam and ends in the stone; its start
        // repeats the beam's end point, so the two have to move together.
        line(c, {8, G - 66}, {12, G - 40}, hex(0xd8ccb0), 0.45f);
        c.fill(circle({12, G - 38}, 3.2f), lit(hex(0x8d8a84)), OL);
        c.fill(circle({36, G - 56}, 2.2f), lit(metal), 0.5f);
        c.fill(poly({{36, G - 58}, {36, G - 70}, {44, G - 67}, {36, G - 64}}), flat(s.banner), 0.5f);
        wheel(c, {14, G - 5}, 5, wood, metal);
        wheel(c, {58, G - 5}, 5, wood, metal);
        break;
    }
    case Siege::Wagon: {
        // a covered wagon drawn by its race's beast
        c.fill(rect(8, G - 22, 44, 9, 1), lit(wood), OL);
        // The rectangle takes away the lower half of the ellipse, leaving a cover with its flat
        // side on the upper edge of the wagon's box.
        c.fill(subtract(ellipse({30, G - 22}, 24, 22), rect(0, G - 22, 75, 30)), lit(s.race == 2 ? hex(0xc8b58a) : hex(0xeee6d0), 0.25f, 2, 0.2f), OL);
        // The hoops lean outwards and get lower away from the middle, which keeps them within the
        // rounded cover: the one at x = 30 rises straight to G - 42, while the one at 16 ends at
        // (13.9, G - 35).
        for (float x : {16.0f, 30.0f, 44.0f}) line(c, {x, G - 23}, {x + (x - 30) * 0.15f, G - 42 + std::fabs(x - 30) * 0.5f}, dark(hex(0xc8b58a), 0.25f), 0.5f);
        c.fill(rect(18, G - 34, 24, 5), lit(s.banner), 0.5f);
        c.fill(capsule({52, G - 16}, {66, G - 12}, 0.9f), lit(wood), 0.5f);
        wheel(c, {17, G - 9}, 8.5f, wood, metal);
        wheel(c, {44, G - 9}, 8.5f, wood, metal);
        break;
    }
    case Siege::Tower: {
        c.fill(poly({{12, G - 8}, {18, G - 62}, {52, G - 62}, {58, G - 8}}), lit(wood, 0.2f, 2, 0.2f), OL);
        for (float y = G - 52; y < G - 8; y += 10) line(c, {14, y}, {56, y}, dark(wood, 0.35f), 0.6f);
        c.fill(rect(24, G - 56, 22, 10), lit(s.banner), OL);
        c.fill(rect(28, G - 38, 14, 12), flat(hex(0x17110e)), OL);
        c.fill(rect(14, G - 68, 42, 6), lit(s.metal), OL);
        // Five battlements at x = 14, 23, 32, 41 and 50. The last ends at 55, just inside the
        // parapet's edge at 56, and they overlap its top by 1 so that no gap shows.
        for (float x = 14; x < 56; x += 9) c.fill(rect(x, G - 72, 5, 5), lit(s.metal), 0.6f);
        wheel(c, {20, G - 6}, 6, wood, metal);
        wheel(c, {50, G - 6}, 6, wood, metal);
        break;
    }
    case Siege::None: break;
    }
}

// --- monsters and special units ---

void treant(Canvas& c, const Style& s) {
    Col bark = hex(0x7a5a36), leaf = hex(0x3f9b4c);
    for (float side : {-1.0f, 1.0f})
        c.fill(polyline({{37.5f + side * 6, G - 20}, {37.5f + side * 10, G - 8}, {37.5f + side * 15, G - 1}}, 3), lit(bark), OL);
    c.fill(poly({{24, G - 16}, {28, G - 52}, {47, G - 52}, {51, G - 16}, {44, G - 10}, {31, G - 10}}), lit(bark, 0.22f, 2.5f, 0.25f), OL);
    for (float x : {31.0f, 37.0f, 43.0f}) line(c, {x, G - 50}, {x + 1, G - 14}, dark(bark, 0.3f), 0.5f);
    c.fill(polyline({{28, G - 42}, {16, G - 34}, {10, G - 22}}, 3), lit(bark), OL);
    c.fill(polyline({{16, G - 34}, {10, G - 40}}, 1.5f), lit(bark), 0.6f);
    c.fill(polyline({{47, G - 42}, {60, G - 46}, {66, G - 56}}, 3), lit(bark), OL);
    c.fill(polyline({{60, G - 46}, {68, G - 42}}, 1.5f), lit(bark), 0.6f);
    for (V p : {V{37.5f, G - 57}, V{24, G - 52}, V{51, G - 53}, V{31, G - 61}, V{45, G - 62}, V{64, G - 57}, V{10, G - 44}})
        c.fill(circle(p, 8.5f), lit(leaf, 0.28f, 2, 0.22f), OL);
    c.fill(circle({66, G - 55}, 5), lit(tone(leaf, 0.1f)), OL);
    for (float side : {-1.0f, 1.0f}) c.fill(ellipse({37.5f + side * 4.5f, G - 40}, 2.4f, 1.6f), flat(hex(0xffe58a)), 0.6f);
    c.fill(ellipse({37.5f, G - 31}, 5, 2), flat(hex(0x2a1c10)));
}

// The body is drawn between two sets of legs: four dark ones shifted by 5 for the far side, and
// after abdomen and front body four in the plain colour for the near side.
void spider(Canvas& c, const Style& s) {
    Col body = hex(0x3a2c28), mark = s.banner;
    V th{47, G - 21}, ab{25, G - 27};
    // Where the four legs touch the ground, from rear to front. leg indexes this array directly,
    // so i must stay within 0 to 3.
    const float feet[4] = {10, 27, 50, 69};
    auto leg = [&](int i, float shift, Col col) {
        V a{th.x - 5 + i * 3.5f, th.y + 1};
        V foot{feet[i] + shift, G - 1};
        // The knee is halfway between hip and foot, pushed 2 backwards for the rear pair and
        // forwards for the front pair. The two middle legs bend higher: for i = 0 the knee is at
        // (24, G - 31.5), for i = 1 three units higher.
        V knee{(a.x + foot.x) / 2 + (i < 2 ? -2.0f : 2.0f), th.y - 15 + std::fabs(i - 1.5f) * 3};
        c.fill(polyline({a, knee, foot}, 1.6f), lit(col), OL);
    };
    for (int i = 0; i < 4; ++i) leg(i, 5, dark(body, 0.25f));
    c.fill(ellipse(ab, 17, 14), lit(body, 0.2f, 2.5f, 0.25f), OL);
    c.fill(poly({{ab.x - 5, ab.y - 7}, {ab.x + 5, ab.y - 7}, {ab.x, ab.y + 2}}), flat(mark), 0.5f);
    c.fill(poly({{ab.x - 3, ab.y + 4}, {ab.x + 3, ab.y + 4}, {ab.x, ab.y + 9}}), flat(mark), 0.5f);
    c.fill(ellipse(th, 10, 8), lit(body, 0.25f), OL);
    for (int i = 0; i < 4; ++i) leg(i, 0, body);
    for (V e : {V{52, G - 24}, V{55, G - 22}, V{51, G - 20.5f}, V{54.5f, G - 19}}) c.fill(circle(e, 1.3f), flat(hex(0xff5a3a)));
    c.fill(capsule({55, G - 16}, {58, G - 11}, 1.2f, 0.4f), flat(hex(0xf4efe2)), 0.4f);
}

// The wing at the top belongs to the far side and is drawn before anything else; the near wing
// comes after neck and head and overlaps the body. The far legs are a darker fur, the near front
// leg takes the feather colour.
void griffin(Canvas& c, const Style& s) {
    Col fur = hex(0xc89a55), feather = hex(0xf1ece0), wing = hex(0x8a6a44);
    c.fill(poly({{30, G - 34}, {6, G - 66}, {14, G - 46}, {4, G - 52}, {16, G - 36}, {6, G - 38}, {24, G - 28}}), lit(wing, 0.25f), OL);
    c.fill(capsule({20, G - 30}, {10, G - 22}, 2, 1), lit(fur), OL);
    c.fill(capsule({24, G - 24}, {22, G - 1}, 2.4f, 1.8f), lit(dark(fur, 0.2f)), OL);
    c.fill(capsule({46, G - 24}, {50, G - 1}, 2.4f, 1.8f), lit(dark(fur, 0.2f)), OL);
    c.fill(ellipse({36, G - 26}, 16, 9), lit(fur, 0.22f, 2, 0.2f), OL);
    c.fill(capsule({28, G - 22}, {26, G - 1}, 2.6f, 2), lit(fur), OL);
    c.fill(capsule({48, G - 22}, {54, G - 1}, 2.4f, 1.6f), lit(feather), OL);
    for (float x : {52.0f, 55.0f, 57.5f}) line(c, {54, G - 1.5f}, {x + 1, G + 1}, hex(0xe9c24e), 0.6f);
    c.fill(capsule({48, G - 30}, {54, G - 44}, 6, 4.5f), lit(feather), OL);
    c.fill(circle({56, G - 48}, 6.5f), lit(feather, 0.2f), OL);
    c.fill(poly({{61, G - 51}, {70, G - 47}, {63, G - 43}}), lit(hex(0xe9c24e), 0.3f), OL);
    c.fill(circle({57.5f, G - 49.5f}, 1.1f), flat(hex(0x140e0a)));
    c.fill(poly({{44, G - 36}, {58, G - 70}, {56, G - 54}, {66, G - 66}, {58, G - 44}, {68, G - 56}, {54, G - 34}}), lit(tone(wing, 0.1f), 0.25f), OL);
    c.fill(rect(30, G - 34, 10, 4), lit(s.banner), 0.5f);
}

// Mirrored about x = 37.5. The legs come first so that the chest covers their tops, and within
// each arm the forearm overlaps the shoulder and the fist the forearm. Eye slit and cracks use the
// race's glow colour.
void golem(Canvas& c, const Style& s) {
    Col rock = hex(0x8a8176), glow = s.glow;
    for (float side : {-1.0f, 1.0f}) c.fill(rect(37.5f + side * 9 - 5, G - 20, 10, 20, 3), lit(dark(rock, 0.1f), 0.2f, 2, 0.2f), OL);
    c.fill(poly({{14, G - 52}, {61, G - 52}, {55, G - 18}, {20, G - 18}}), lit(rock, 0.2f, 3, 0.25f), OL);
    for (float side : {-1.0f, 1.0f}) {
        c.fill(circle({37.5f + side * 24, G - 48}, 8), lit(tone(rock, 0.05f), 0.25f, 2, 0.2f), OL);
        c.fill(rect(37.5f + side * 24 - 6, G - 44, 12, 20, 4), lit(rock, 0.2f, 2, 0.2f), OL);
        c.fill(circle({37.5f + side * 24, G - 21}, 7), lit(dark(rock, 0.05f), 0.25f, 2, 0.2f), OL);
    }
    c.fill(rect(29, G - 66, 17, 15, 4), lit(rock, 0.25f, 2, 0.2f), OL);
    c.fill(rect(32, G - 61, 11, 3), flat(glow), 0.5f);
    c.fill(polyline({{30, G - 44}, {37, G - 36}, {34, G - 28}, {42, G - 22}}, 0.9f), flat(glow));
    c.fill(polyline({{48, G - 48}, {44, G - 40}}, 0.8f), flat(glow));
    c.fill(rect(22, G - 30, 31, 4), lit(s.banner), 0.5f);
}

// Far wing, tail and far legs lie behind the body; belly, near legs, neck and head follow, and the
// near wing is drawn last. The style contributes its glow colour alone, so the scales look the
// same for any race.
void drake(Canvas& c, const Style& s) {
    Col scale = hex(0x5a3a92), belly = hex(0xa894d6), wing = hex(0x48236f);
    // the far wing, raised high behind the body
    c.fill(poly({{40, G - 32}, {38, G - 73}, {31, G - 58}, {22, G - 68}, {24, G - 52}, {11, G - 58}, {28, G - 36}}), lit(wing, 0.25f), OL);
    // The wing's ribs end at three corners of the polygon above, repeated here by value; reshaping
    // the wing means editing both. The near wing at the end is built the same way.
    for (V tip : {V{38, G - 73}, V{22, G - 68}, V{11, G - 58}}) line(c, {38, G - 36}, tip, tone(wing, -0.3f), 0.5f);
    c.fill(polyline({{24, G - 22}, {12, G - 16}, {6, G - 7}, {13, G - 2}}, 2.6f), lit(scale), OL);
    c.fill(poly({{13, G - 5}, {20, G - 2}, {13, G + 1}}), flat(s.glow), 0.5f);
    c.fill(capsule({29, G - 20}, {26, G - 1}, 3.4f, 2.4f), lit(dark(scale, 0.25f)), OL);
    c.fill(capsule({46, G - 20}, {50, G - 1}, 3.4f, 2.4f), lit(dark(scale, 0.25f)), OL);
    c.fill(ellipse({37, G - 24}, 17, 11), lit(scale, 0.22f, 2.5f, 0.22f), OL);
    c.fill(ellipse({39, G - 18}, 12, 5), lit(belly), 0.5f);
    c.fill(capsule({33, G - 18}, {33, G - 1}, 3.4f, 2.4f), lit(scale), OL);
    c.fill(capsule({49, G - 18}, {55, G - 1}, 3.4f, 2.4f), lit(scale), OL);
    for (float x : {31.0f, 53.0f}) c.fill(ellipse({x + 2.5f, G - 1}, 3, 1.4f), flat(hex(0xe8e8ff)), 0.4f);
    // neck and head
    c.fill(polyline({{46, G - 28}, {53, G - 42}, {57, G - 50}}, 4.2f), lit(scale), OL);
    // Four spikes at t = 0, 0.3, 0.6 and 0.9, following the neck upwards 18 for every 10 to the
    // right.
    for (float t = 0; t < 1; t += 0.3f)
        c.fill(poly({{46 + 10 * t - 2, G - 32 - 18 * t}, {46 + 10 * t - 5, G - 36 - 18 * t}, {46 + 10 * t + 1, G - 34 - 18 * t}}), flat(s.glow), 0.4f);
    for (float d : {0.0f, 3.5f}) c.fill(capsule({56 - d, G - 56}, {50 - d, G - 65}, 1.5f, 0.4f), lit(hex(0xe8e8ff)), 0.5f);
    c.fill(capsule({56, G - 53}, {70, G - 48}, 5.2f, 2.6f), lit(scale, 0.25f), OL);
    c.fill(circle({59, G - 54.5f}, 1.4f), flat(s.glow));
    // the near wing, folded along the side
    c.fill(poly({{42, G - 30}, {24, G - 47}, {27, G - 38}, {15, G - 40}, {22, G - 32}, {12, G - 30}, {30, G - 22}}), lit(tone(wing, 0.15f), 0.25f), OL);
    for (V tip : {V{24, G - 47}, V{15, G - 40}, V{12, G - 30}}) line(c, {40, G - 29}, tip, tone(wing, -0.2f), 0.45f);
}

// Draws an ordinary figure with changed proportions first and then lays the deformities over it,
// so the swollen arm covers the normal one on the viewer's right.
void mutant(Canvas& c, const Style& s, const Look& l) {
    float H = s.height * 0.95f;
    Fig f = layout(36, G, H, s.bulk * 1.15f, s.head * 0.95f);
    // Moving the head after layout is what makes the figure hunch: the shoulders were already
    // computed from the old position and stay where they are. For a style height of 50 the head
    // sinks by 2.85.
    f.headC.y += H * 0.06f;
    f.headC.x += 2;
    // Works on a copy, because the look is a const reference to the entry's own data. Armour and
    // helm are overridden; weapon, off hand and cape stay as given.
    Look m = l;
    m.armour = Armour::Rags;
    m.helm = Helm::Bald;
    figure(c, f, s, m);
    // one swollen arm, stitches, glowing spots and a collar with a chain
    Col flesh = mix(s.skin, hex(0x6fcf5a), 0.3f);
    c.fill(capsule({f.cx + f.sw, f.shY + 2}, {f.cx + f.sw + 6, f.hipY + 2}, f.armR * 1.9f, f.armR * 2.1f), lit(flesh, 0.25f), OL);
    c.fill(circle({f.cx + f.sw + 7, f.hipY + 5}, f.armR * 2.5f), lit(flesh, 0.25f), OL);
    for (int k = 0; k < 3; ++k)
        line(c, {f.cx + f.sw + 4.5f + k * 2.2f, f.hipY + 6.5f}, {f.cx + f.sw + 4.5f + k * 2.2f, f.hipY + 8}, dark(flesh, 0.4f), 0.35f);
    for (float t = 0.25f; t < 0.9f; t += 0.25f) {
        // The stitches follow the swollen arm's axis, at a quarter, half and three quarters of the
        // way down.
        V p{f.cx + f.sw + 6 * t, f.shY + 2 + (f.hipY + 1 - f.shY) * t};
        line(c, {p.x - 1.5f, p.y}, {p.x + 1.5f, p.y}, s.outline, 0.35f);
    }
    for (V p : {V{f.cx - 3, f.shY + 5}, V{f.cx + 2, f.hipY - 4}, V{f.cx + f.sw + 4, f.hipY - 2}}) c.fill(circle(p, 1.4f), flat(hex(0x7dff7a)), 0.5f);
    // The extra 2 matches the sideways shift of the head above and keeps the collar centred under
    // it.
    c.fill(rect(f.cx - f.hr * 0.9f + 2, f.headC.y + f.hr * 0.8f, f.hr * 1.8f, 2.2f), lit(s.metal), 0.5f);
    c.fill(polyline({{f.cx - 4, f.headC.y + f.hr + 2}, {f.cx - 10, f.shY + 10}, {f.cx - 14, G - 8}, {f.cx - 18, G - 2}}, 0.6f), flat(s.metal), 0.4f);
    line(c, {f.headC.x - f.hr * 0.6f, f.headC.y - f.hr * 0.5f}, {f.headC.x + f.hr * 0.4f, f.headC.y - f.hr * 0.1f}, s.outline, 0.35f);
}

// The gate is painted before the figure so that the summoned one stands in front of it. The figure
// is 0.92 of the usual height, which helps it fit inside the oval.
void portal(Canvas& c, const Style& s, const Look& l) {
    V pc{37.5f, G - 32};
    c.fill(ellipse(pc, 30, 34), flat(alpha(tone(s.cloth, -0.3f), 1)), 0.9f);
    c.fill(ring(ellipse(pc, 27, 31), 4), flat(s.glow), 0.5f);
    c.fill(ring(ellipse(pc, 21, 25), 1.2f), flat(tone(s.glow, -0.25f)));
    // Eight lights at steps of 45 degrees, on a circle of radius 29 and not on the oval itself, so
    // those at top and bottom lie further inside the rim than those at the sides.
    for (int i = 0; i < 8; ++i) c.fill(circle(polar(pc, 29, i * 45.0f), 1.6f), flat(hex(0xffffff)));
    Fig f = layout(37.5f, G, s.height * 0.92f, s.bulk, s.head);
    figure(c, f, s, l);
}

}  // namespace

// The checks run in order of precedence: a special creature wins over a siege engine, that over a
// mount, and what is left stands on foot. For most specials the rest of the look is ignored;
// Mutant and Portal still receive it. A Special value without a case here would fall through to
// the later checks.
void drawUnit(Canvas& c, const Entry& e, const Style& s) {
    const Look& l = e.look;
    switch (l.special) {
    case Special::Treant: return treant(c, s);
    case Special::Spider: return spider(c, s);
    case Special::Griffin: return griffin(c, s);
    case Special::Golem: return golem(c, s);
    case Special::Drake: return drake(c, s);
    case Special::Mutant: return mutant(c, s, l);
    case Special::Portal: return portal(c, s, l);
    case Special::None: break;
    }
    if (l.siege != Siege::None) return siege(c, s, l.siege);
    if (l.mount != Mount::None) return rider(c, s, l, l.mount);
    // On foot, the figure stands on the ground line at full style height, centred on the same x =
    // 37.5 that several of the monsters use.
    Fig f = layout(37.5f, G, s.height, s.bulk, s.head);
    figure(c, f, s, l);
}

}  // namespace ag
