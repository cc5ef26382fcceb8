/*
 * Turns a catalog entry, a tree variant or the lack of a picture into a finished sprite. A new
 * canvas is made for each call, painted in back-to-front order, given its silhouette and only then
 * resolved to an image. An entry's race selects the colours and proportions, and its kind selects
 * the function that paints it. Entries and trees also set the default outline that Canvas shares,
 * and put the usual one back afterwards because that setting outlives the canvas.
 */
#include "art.hpp"

#include <cmath>

namespace ag {

namespace {

// The values follow the field order of Style: fourteen colours, then race, height, bulk and head.
// Each case replaces the whole struct, so a field inserted in the middle would shift every value
// after it.
Style makeStyle(int race) {
    Style s;
    s.race = race;
    switch (race) {
    case 1:  // Elf: pale limestone, leaf green and gold
        s = {hex(0xe6dfc6), hex(0xc4b994), hex(0x9a6b3a), hex(0x3f9b4c), hex(0x2a6b36), hex(0x2f9a52),
             hex(0xe9c24e), hex(0xf2cfa7), hex(0xf1d77a), hex(0x3f9b4c), hex(0x8c6a3c), hex(0xd9d6c4),
             hex(0xffe58a), hex(0x1a2418), 1, 58, 0.85f, 1};
        break;
    case 2:  // Goblin: mud and planks, rust red and ochre
        s = {hex(0x8b6d4c), hex(0x6e5438), hex(0x7d5431), hex(0xb04a2e), hex(0x7c3020), hex(0xc23a2b),
             hex(0xe0a83a), hex(0x86b83e), hex(0x3a2a1a), hex(0xa8432c), hex(0x6b4a2a), hex(0x8f8378),
             hex(0xffa03a), hex(0x1e160e), 2, 48, 0.95f, 1.3f};
        break;
    case 3:  // Human: grey stone, slate blue and white
        s = {hex(0xbdb8ad), hex(0x918b82), hex(0x8a5a32), hex(0x3c5e9c), hex(0x2a4373), hex(0x2e5fc2),
             hex(0xf4f1e8), hex(0xeab58c), hex(0x6a4526), hex(0x2e5fc2), hex(0x8a6a44), hex(0xc9d0d8),
             hex(0xffd27a), hex(0x181a22), 3, 56, 1, 1};
        break;
    case 4:  // Ogre: boulders and hide, orange and bone
        s = {hex(0x9a8670), hex(0x76644f), hex(0x6e4a2a), hex(0xb88a58), hex(0x8e6640), hex(0xe07a22),
             hex(0xeee2c4), hex(0x8d9cad), hex(0x2e2420), hex(0xe07a22), hex(0x7a5536), hex(0x7e7a76),
             hex(0xff8c2a), hex(0x1e1a18), 4, 62, 1.4f, 0.9f};
        break;
    case 5:  // NightElf: dusk violet stone, purple and moon silver
        s = {hex(0x5f5882), hex(0x413b60), hex(0x4a3550), hex(0x6b36a8), hex(0x48236f), hex(0x8544d6),
             hex(0xc3ecf2), hex(0xa88fd6), hex(0xe8e8ff), hex(0x5d2f96), hex(0x2f2a48), hex(0xb8c8e0),
             hex(0x6ff0ff), hex(0x140f22), 5, 58, 0.85f, 1};
        break;
    default:  // Nature
        // Any number not listed is stored as race 0, so later switches on the race take their
        // default branch.
        s = {hex(0x8a8a8a), hex(0x6a6a6a), hex(0x7a5431), hex(0x4a8a3a), hex(0x2f6a2a), hex(0x888888),
             hex(0xdddddd), hex(0xe0b090), hex(0x444444), hex(0x888888), hex(0x666666), hex(0x999999),
             hex(0xffffff), hex(0x1c1a16), 0, 50, 1, 1};
        break;
    }
    return s;
}

}  // namespace

const Style& styleOf(int race) {
    // The table is built on the first call and lives as long as the program, so returned
    // references stay valid. A race of 7 or -1 gets entry 0.
    static const Style styles[6] = {makeStyle(0), makeStyle(1), makeStyle(2), makeStyle(3), makeStyle(4), makeStyle(5)};
    return styles[(race >= 0 && race <= 5) ? race : 0];
}

Image drawEntry(const Entry& e) {
    const Style& s = styleOf(e.race);
    Canvas c(spriteSize, spriteSize);
    Canvas::defaultOutline = s.outline;
    if (e.kind == "building")
        drawBuilding(c, e, s);
    else if (e.kind == "unit")
        drawUnit(c, e, s);
    else
        drawNature(c, e.id, 0);
    // Goes after the last part so that it takes in the combined shape, and before resolve.
    c.silhouette(1.1f, s.outline);
    Canvas::defaultOutline = hex(0x1c1620);
    return c.resolve();
}

Image drawTree(int variant) {
    Canvas c(spriteSize, spriteSize);
    Canvas::defaultOutline = hex(0x16200f);
    drawNature(c, 1, variant);
    c.silhouette(1.1f, hex(0x16200f));
    Canvas::defaultOutline = hex(0x1c1620);
    return c.resolve();
}

Image drawUnknown() {
    // A weathered waymarker stone with a question mark.
    Canvas c(spriteSize, spriteSize);
    Col stone = hex(0x9a978e);
    c.fill(ellipse({37.5f, 68}, 20, 4), lit(hex(0x6f8a4a)), 0.8f);
    c.fill(poly({{24, 69}, {22, 30}, {30, 18}, {45, 18}, {53, 30}, {51, 69}}), lit(stone, 0.25f, 3, 0.2f), 0.9f);
    c.fill(poly({{42, 22}, {49, 30}, {48, 66}, {44, 66}}), flat(tone(stone, -0.18f)));
    Col mark = hex(0xf1d55a);
    // The sweep covers 220 degrees: from 180 past the full turn to 400, the same direction as 40.
    c.fill(arc({37.5f, 35}, 6.5f, 180, 400, 2.4f), flat(mark), 0.9f);
    c.fill(capsule({40.5f, 42}, {37.5f, 47}, 2.4f), flat(mark), 0.9f);
    c.fill(circle({37.5f, 55}, 2.8f), flat(mark), 0.9f);
    c.silhouette(1.1f, hex(0x1c1620));
    return c.resolve();
}

}  // namespace ag
