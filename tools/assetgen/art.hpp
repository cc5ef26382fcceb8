// The drawings: sprites for every object, the interface pictures and the icon.
#pragma once
#include <string>
#include <vector>

#include "catalog.hpp"
#include "raster.hpp"

namespace ag {

constexpr int spriteSize = 75;
constexpr float groundY = 71;  // where feet and walls meet the ground

// Colours and shapes that make a race recognisable.
struct Style {
    Col stone, stone2, wood, roof, roof2, banner, trim, skin, hair, cloth, cloth2, metal, glow, outline;
    int race = 0;
    float height = 52;  // figure height in pixels
    float bulk = 1;     // figure width factor
    float head = 1;     // head size factor
};
const Style& styleOf(int race);

// One picture of an object (75 x 75, transparent around it).
Image drawEntry(const Entry& e);
// The tree pictures: 0 the plain tree ("1.gif"), 1 to 3 the cell variants.
Image drawTree(int variant);
// "0.gif": the picture of an object that has none of its own.
Image drawUnknown();

struct Picture {
    std::string name;
    Image img;
};
std::vector<Picture> drawUi();
Image drawIcon();

// Parts shared by the drawing files.
void drawBuilding(Canvas& c, const Entry& e, const Style& s);
void drawUnit(Canvas& c, const Entry& e, const Style& s);
void drawNature(Canvas& c, int id, int variant);
// Small emblems painted on signs: swords, horseshoe, gear, flask, coin, anvil, bed, target.
enum class Emblem { Swords, Horseshoe, Gear, Flask, Coin, Anvil, Bed, Target, Leaf, Moon, Skull, Saw, Wheat, Crown };
void emblem(Canvas& c, Emblem m, V at, float r, Col fg, Col bg);

}  // namespace ag
