// The game's object list as the generator knows it: what objects.json says
// about each object, plus how its sprite is drawn.
#pragma once
#include <string>
#include <vector>

namespace ag {

enum class Weapon { None, Sword, Spear, Bow, Axe, Staff, Crossbow, Dagger, Club, Hammer, Halberd, Lance, Sceptre, Flask, Crook, TwinBlades, Scythe, Sling, Wand, Whip, Torch };
enum class Off { None, ShieldRound, ShieldKite, ShieldTower, Sack, Book, Lantern, Orb, Buckler };
enum class Helm { Hair, Hood, Kettle, Pointed, Horned, Crown, WizardHat, Circlet, Goggles, Bandana, Plumed, Bald, Tiara };
enum class Armour { Cloth, Leather, Plate, Robe, Rags, Hide };
enum class Mount { None, Horse, Elk, Wolf, Boar, Rhino, Panther, Lizard, Bat, Chariot };
enum class Siege { None, Catapult, Ballista, Ram, Cannon, Trebuchet, Wagon, Tower };
enum class Special { None, Treant, Spider, Griffin, Golem, Drake, Mutant, Portal };

struct Look {
    Weapon weapon = Weapon::None;
    Off off = Off::None;
    Helm helm = Helm::Hair;
    Armour armour = Armour::Cloth;
    bool cape = false;
    Mount mount = Mount::None;
    Siege siege = Siege::None;
    Special special = Special::None;
};

struct Entry {
    int id = 0;
    std::string name;
    int race = 0;
    std::string kind;  // "unit", "building", "nature"
    std::string role;
    std::string description;
    Look look;
};

extern const char* const raceNames[6];
// Every object in id order.
const std::vector<Entry>& catalog();

}  // namespace ag
