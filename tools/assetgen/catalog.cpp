// The object list: per race, its 17 buildings in a fixed role order, then its
// units. Building descriptions name the units that each building trains, and
// unit descriptions name the building that trains them, so both always agree.
#include "catalog.hpp"

#include <array>

namespace ag {

// Builds the whole object list from hand-written tables, once, on first use. catalog() calls
// build(), which walks races() and turns each table row into an Entry, asking buildingText() or
// unitText() for the description. Both text functions work from the same RaceDef and find their
// links by role strings: a unit's at must equal one of buildingRoles, and a building's place in
// its race's array must equal the place of its role there. Ids come from counting rows, so row
// order is part of the data. Race numbers index raceNames, with 0 used for nature objects.
const char* const raceNames[6] = {"Nature", "Elf", "Goblin", "Human", "Ogre", "NightElf"};

namespace {

using W = Weapon;
using O = Off;
using Hm = Helm;
using A = Armour;
using M = Mount;
using S = Siege;
using X = Special;

// The position in this array is the key that ties everything together: r.b[i] is the building
// whose role is buildingRoles[i] in every race. Swapping two entries here without swapping the
// same two rows in all five races would give buildings the wrong role, description and id. For
// example, index 5 is "stable", which for race 1 picks the Stag Stable. The strings are also
// compared in buildingText() and with each unit's at, so a renamed role has to change in all three
// places.
constexpr std::array<const char*, 17> buildingRoles = {"castle",  "house", "hotel",    "barracks", "archery",   "stable",    "workshop", "armory", "lab",
                                                       "barn",    "windmill", "sawmill", "gold_mine", "iron_mine", "market", "gate",     "bunker"};

// One building row. It holds no role of its own, because the role follows from the row's index in
// RaceDef::b.
struct B {
    // Shown as the entry's name and also placed after "Trained at the " or "Raised at the " by
    // unitText(), so it has to read well after "the" and carry no article or full stop of its own.
    const char* name;
    // buildingText() adds this after the general text for the role, with one space between them,
    // so it should be a complete sentence with its own full stop and no leading space.
    const char* flavour;  // one sentence about this race's building
};

// One unit row. The two strings role and at are easy to confuse: role says what kind of unit it
// is, while at holds a building role and decides which building's text lists it.
struct U {
    const char* name;
    // Copied into the entry, and also searched for by the text functions. "king", "thief",
    // "keeper", "monster", "siege" and "transport" are looked up by exact spelling in
    // buildingText(), and unitText() tests for "monster" as well. Changing one of these in a row
    // drops the unit from its building's sentence without any compile error.
    const char* role;
    // Must match a string in buildingRoles exactly. With a spelling that matches none, no building
    // would list the unit through its at, and unitText() would return the blurb without naming a
    // building.
    const char* at;  // the role of the building that trains it
    Look look;
    // Needs to end in a full stop and should not name the training building, since unitText() adds
    // that sentence itself. The Elk Rider's text thus ends "strong in the charge. Trained at the
    // Stag Stable."
    const char* blurb;
};

// Everything known about one race. build() numbers its buildings first and its units straight
// after, so each race takes up an unbroken run of ids starting at first.
struct RaceDef {
    // Index into raceNames, from 1 to 5 in the tables. 0 is left to the nature objects that
    // build() adds by hand.
    int race;
    // Has to equal the previous race's first plus 17 buildings plus that race's unit count, or ids
    // would overlap or leave a gap. Race 1 starts at 2 and has 20 units, so it covers 2 to 38, and
    // race 2 starts at 2 + 17 + 20 = 39. Nothing checks this sum.
    int first;  // id of its first building
    // Rows in buildingRoles order. An eighteenth row would not compile, but a missing one would:
    // later rows would slide under the wrong role and the last element would be left with null
    // pointers, which the string building cannot take.
    std::array<B, 17> b;
    // The length may differ between races: four have 20 units and race 5 has 19. The order matters
    // twice, since it sets the ids and the order in which names appear in building descriptions.
    // Rows for one building need not be adjacent; the Druid stands after the archers but is still
    // listed with the barracks.
    std::vector<U> u;
};

// Look for a unit on foot: the mount, siege and special slots are all set to None. The arguments
// go into Look by position, so these four helpers have to follow any change to the order of its
// fields.
Look look(W w, O o, Hm h, A a, bool cape = false) { return Look{w, o, h, a, cape, M::None, S::None, X::None}; }
// Look for a mounted unit. The mount comes first in the call so that a row reads like the rider,
// but it is the sixth value in Look, after cape.
Look ride(M m, W w, O o, Hm h, A a, bool cape = false) { return Look{w, o, h, a, cape, m, S::None, X::None}; }
// Look for a wheeled or pushed engine, which is described by the siege kind alone. Weapon and off
// hand are None, while helm and armour get the fixed values Hair and Cloth. The transports use it
// too, with S::Wagon, although their role is "transport" and not "siege".
Look engine(S s) { return Look{W::None, O::None, Hm::Hair, A::Cloth, false, M::None, s, X::None}; }
// Look for units with a body of their own, such as the treant or the golem. Nearly all rows pass
// only x and take the defaults; the Moongate Weaver is the exception and adds a staff, circlet and
// robe to X::Portal. There is no cape argument, so cape is false here.
Look special(X x, W w = W::None, O o = O::None, Hm h = Hm::Hair, A a = A::Cloth) { return Look{w, o, h, a, false, M::None, S::None, x}; }

// Gives access to the one shared set of tables. The caller gets a const reference to a static
// object, so it stays valid for the rest of the run and nothing is copied per call.
const std::vector<RaceDef>& races() {
    // Add a unit with care: a row in the middle of a list shifts the id of every later unit of
    // that race, and any extra row makes the last id run into the next race's first. The firsts of
    // all following races and the fixed ids from 186 on in build() would then have to move too.
    // Each race needs one "king", "thief", "keeper" and "monster", because buildingText() writes
    // sentences around those four names.
    static const std::vector<RaceDef> defs = {
        {1, 2,
         {{{"Sylvan Citadel", "Its white towers rise among the oldest trees of the forest."},
           {"Leafhome", "Elves build their homes light and airy, half stone and half living wood."},
           {"Wayfarer's Lodge", "Elven hosts are famous for the songs sung by its hearth."},
           {"Warden Hall", "The wardens drill in the open glade before its doors."},
           {"Archery Glade", "Elven archers practise here until every arrow finds the gold."},
           {"Stag Stable", "Elves ride swift elk and white horses raised in these stalls."},
           {"Woodwright's Workshop", "Elven engines are built of seasoned ironwood and bound with vine."},
           {"Elven Armory", "Its smiths work silver and leaf-steel into light, strong gear."},
           {"Herbal Sanctum", "Elven sages distil the forest's secrets in its quiet halls."},
           {"Grove Barn", "Part store, part sacred grove where old trees are woken."},
           {"Elven Windmill", "Its white sails turn slowly over fields of golden grain."},
           {"Elven Sawmill", "Elves fell only what the forest can spare, and waste nothing."},
           {"Elven Gold Mine", "Elven miners follow the gold veins with care and patience."},
           {"Elven Iron Mine", "Elves dig their iron from deep, clean seams beneath the hills."},
           {"Glade Market", "Traders from every road gather under its green awnings."},
           {"Elven Gate", "Slender towers flank a gate of carved ironwood."},
           {"Thorn Bunker", "A low stone mound bristling with hidden bows."}}},
         {
             {"Glade Warden", "soldier", "barracks", look(W::Sword, O::ShieldKite, Hm::Pointed, A::Plate),
              "A sword-and-shield infantryman in light elven plate. Steady in a melee and well protected against arrows, the backbone of an elven army."},
             {"Thornspear", "soldier", "barracks", look(W::Spear, O::Buckler, Hm::Hair, A::Leather),
              "A nimble spear fighter who keeps enemies at a distance. Quick to train and cheap, and strong against mounted troops."},
             {"Bladedancer", "soldier", "barracks", look(W::TwinBlades, O::None, Hm::Hair, A::Cloth, true),
              "A swift duellist with a blade in each hand. Deals heavy damage in close combat but wears little armour."},
             {"Grove Guardian", "soldier", "barracks", look(W::Halberd, O::None, Hm::Plumed, A::Plate, true),
              "A heavily armoured halberdier chosen to guard the groves. Slow, but hard to kill and dangerous to any rider."},
             {"Longbow Archer", "soldier", "archery", look(W::Bow, O::None, Hm::Hair, A::Leather, true),
              "An archer with a tall elven longbow. Shoots farther than most ranged troops; keep them behind a line of melee fighters."},
             {"Sylvan Ranger", "soldier", "archery", look(W::Bow, O::None, Hm::Hood, A::Leather),
              "A hooded forest scout who shoots on the move. Fast and keen-eyed, good for watching the borders and harrying raiders."},
             {"Druid", "soldier", "barracks", look(W::Staff, O::None, Hm::Circlet, A::Robe),
              "A caster of nature magic who strikes with bolts of living light from range. Fragile up close."},
             {"Elk Rider", "mounted", "stable", ride(M::Elk, W::Spear, O::None, Hm::Hair, A::Leather),
              "A spear rider on a great forest elk. Fast over open ground and strong in the charge."},
             {"Stag Archer", "mounted", "stable", ride(M::Elk, W::Bow, O::None, Hm::Hood, A::Leather),
              "A mounted archer who shoots from elk-back and rides away before the enemy can close in."},
             {"Silver Knight", "mounted", "stable", ride(M::Horse, W::Lance, O::None, Hm::Plumed, A::Plate, true),
              "An armoured lancer on a white horse, the heaviest cavalry of the elves. Breaks enemy lines in a charge."},
             {"Bolt Thrower", "siege", "workshop", engine(S::Ballista),
              "A great crossbow on wheels that fires heavy bolts over long range. Accurate against units and buildings alike."},
             {"Vine Catapult", "siege", "workshop", engine(S::Catapult),
              "A catapult of bent ironwood that hurls stones at walls and buildings. Slow and weak up close; guard it."},
             {"Ironwood Trebuchet", "siege", "workshop", engine(S::Trebuchet),
              "A towering counterweight engine with the longest reach of any elven weapon. Made for bringing down castles."},
             {"Sylvan King", "king", "castle", look(W::Sceptre, O::Orb, Hm::Crown, A::Robe, true),
              "The ruler of the elves. Only one may live at a time; the king inspires nearby troops and must be kept safe."},
             {"Grove Keeper", "keeper", "barn", look(W::Crook, O::Lantern, Hm::Hood, A::Leather),
              "A tender of the sacred groves who knows how to wake and guide the ancient treants. Handles the realm's great beast."},
             {"Ancient Treant", "monster", "barn", special(X::Treant),
              "A walking tree as old as the forest. Very slow, very tough, and able to tear buildings apart with its branches."},
             {"Leafshade Thief", "thief", "castle", look(W::Dagger, O::Sack, Hm::Hood, A::Leather),
              "A hooded thief who slips into enemy lands to steal resources. Weak in a fight; strikes where no one is watching."},
             {"Wildgrowth Subject", "test_subject", "lab", special(X::Mutant),
              "A volunteer changed by the sanctum's growth potions. Strong and strange, it serves the herbalists' experiments."},
             {"Herbalist", "scientist", "lab", look(W::Flask, O::Book, Hm::Goggles, A::Robe),
              "A scholar of plants and potions. Herbalists carry out the sanctum's experiments and brew its remedies."},
             {"Leaf Wagon", "transport", "workshop", engine(S::Wagon),
              "A covered wagon that carries units across the map. It cannot fight; send it with an escort."},
         }},
        {2, 39,
         {{{"Goblin Stronghold", "A heap of timber, mud and stolen stone, loud day and night."},
           {"Goblin Hut", "Goblins pack themselves into huts of mud and patched planks."},
           {"Goblin Flophouse", "Cheap beds, loud neighbours, no questions asked."},
           {"Goblin Barracks", "Goblins are trained here mostly to shout and run forward."},
           {"Shooting Range", "Anything that stands still long enough becomes a target here."},
           {"Wolf Kennel", "Wolves, boars and lizards snarl in its crowded pens."},
           {"Goblin Workshop", "Goblin tinkers build engines that usually work and sometimes explode."},
           {"Goblin Armory", "Salvaged iron is beaten into blades, helmets and traps."},
           {"Goblin Laboratory", "Smoke and strange smells pour out of its crooked windows."},
           {"Brood Barn", "Giant spiders are bred in its dark lofts."},
           {"Goblin Windmill", "Its patched sails creak but keep turning."},
           {"Goblin Sawmill", "Goblins saw timber fast and not always straight."},
           {"Goblin Gold Mine", "Goblins will dig anywhere for a glint of gold."},
           {"Goblin Iron Mine", "A rough tunnel into the hills, loud with picks and shovels."},
           {"Goblin Bazaar", "Everything is for sale, especially what was stolen yesterday."},
           {"Goblin Gate", "A gate of sharpened stakes in a palisade of rough logs."},
           {"Goblin Bunker", "A mud-and-timber mound with slits for crossbows."}}},
         {
             {"Goblin Grunt", "soldier", "barracks", look(W::Club, O::Buckler, Hm::Bandana, A::Rags),
              "The cheapest fighter in the world: a goblin with a club. Weak alone, dangerous in a swarm."},
             {"Spiker", "soldier", "barracks", look(W::Spear, O::ShieldRound, Hm::Kettle, A::Leather),
              "A goblin spearman with a round shield. Holds the line against riders for longer than anyone expects."},
             {"Axe Goblin", "soldier", "barracks", look(W::Axe, O::None, Hm::Horned, A::Leather),
              "A wild axe fighter who hits hard and dies fast. Good at chopping through gates and buildings."},
             {"Slinger", "soldier", "archery", look(W::Sling, O::None, Hm::Bandana, A::Rags),
              "A goblin with a sling and a bag of stones. Short range, but cheap enough to field by the dozen."},
             {"Crossbow Goblin", "soldier", "archery", look(W::Crossbow, O::None, Hm::Kettle, A::Leather),
              "A goblin with a heavy crossbow. Slow to reload, but its bolts pierce armour."},
             {"Firebomber", "soldier", "barracks", look(W::Torch, O::None, Hm::Goggles, A::Leather),
              "A reckless goblin who lobs burning pots. Deadly against buildings and packed troops."},
             {"Goblin Shaman", "soldier", "barracks", look(W::Staff, O::None, Hm::Hair, A::Robe),
              "A wrinkled spellcaster who hurls curses and sparks from range. Fragile, but feared."},
             {"Wolf Rider", "mounted", "stable", ride(M::Wolf, W::Spear, O::None, Hm::Kettle, A::Leather),
              "A goblin on a snarling wolf, the fastest unit of the goblin horde. Good for raids and chasing stragglers."},
             {"Boar Rider", "mounted", "stable", ride(M::Boar, W::Axe, O::None, Hm::Horned, A::Leather),
              "A goblin riding a tusked war boar. Tougher than a wolf rider and hits harder in the charge."},
             {"Lizard Raider", "mounted", "stable", ride(M::Lizard, W::Dagger, O::None, Hm::Bandana, A::Leather),
              "A raider on a long-legged lizard that strikes deep behind enemy lines and runs before help arrives."},
             {"Rickety Catapult", "siege", "workshop", engine(S::Catapult),
              "A patched catapult that flings rocks and rubbish at walls. Not accurate, but it does damage."},
             {"Boom Cannon", "siege", "workshop", engine(S::Cannon),
              "A goblin cannon packed with black powder. Smashes buildings from range; keep troops out of its way."},
             {"Goblin Ram", "siege", "workshop", engine(S::Ram),
              "A roofed battering ram pushed by a crew of goblins. Breaks gates and walls up close."},
             {"Goblin Warboss", "king", "castle", look(W::Axe, O::None, Hm::Crown, A::Plate, true),
              "The biggest and loudest goblin, who rules the horde. Only one may live at a time; keep the warboss safe."},
             {"Spider Keeper", "keeper", "barn", look(W::Whip, O::Lantern, Hm::Bandana, A::Leather),
              "A goblin who feeds and drives the giant spiders. Handles the horde's great beast."},
             {"Giant Cave Spider", "monster", "barn", special(X::Spider),
              "A spider the size of a cart, bred in the dark. Fast, venomous and terrifying to enemy troops."},
             {"Goblin Sneak", "thief", "castle", look(W::Dagger, O::Sack, Hm::Hood, A::Rags),
              "A sneak who crawls into enemy lands to steal resources. Avoids fights and never carries much back."},
             {"Mutated Grunt", "test_subject", "lab", special(X::Mutant),
              "A grunt that drank something it should not have. Bigger, greener and angrier than before."},
             {"Goblin Tinker", "scientist", "lab", look(W::Flask, O::Book, Hm::Goggles, A::Robe),
              "A goblin inventor with singed eyebrows. Tinkers run the laboratory's experiments."},
             {"Supply Cart", "transport", "workshop", engine(S::Wagon),
              "A rattling cart that carries units across the map. It cannot fight; send it with an escort."},
         }},
        {3, 76,
         {{{"Human Castle", "Grey stone walls, blue roofs and a banner on every tower."},
           {"House", "A sturdy cottage of stone and timber with a slate roof."},
           {"Inn", "Travellers trade news over ale in its common room."},
           {"Barracks", "Sergeants drill recruits in its yard from dawn to dusk."},
           {"Archery Range", "Straw targets and long lanes for bow and crossbow practice."},
           {"Stable", "Horses are bred and trained here for every kind of rider."},
           {"Workshop", "Carpenters and smiths build engines of war in its yard."},
           {"Armory", "The forge never cools; smiths and scholars work side by side."},
           {"Alchemist's Hall", "Human scholars study metals, stars and medicine here."},
           {"Barn", "A big red barn full of grain, with a griffin roost in the loft."},
           {"Windmill", "A stone mill that grinds the realm's grain into flour."},
           {"Sawmill", "A water-driven saw cuts logs into planks and beams."},
           {"Gold Mine", "Timbered shafts follow the gold deep into the hill."},
           {"Iron Mine", "Miners bring up ore by the cartload from its tunnels."},
           {"Marketplace", "Stalls, criers and coins from every corner of the world."},
           {"Gatehouse", "Two towers guard a gate with an iron portcullis."},
           {"Bunker", "A squat stone blockhouse with arrow slits on every side."}}},
         {
             {"Footman", "soldier", "barracks", look(W::Sword, O::ShieldKite, Hm::Kettle, A::Plate),
              "A sword-and-shield infantryman, the backbone of every human army. Good all round and easy to field."},
             {"Pikeman", "soldier", "barracks", look(W::Spear, O::None, Hm::Kettle, A::Leather),
              "A soldier with a long pike. Cheap and strong against mounted troops."},
             {"Halberdier", "soldier", "barracks", look(W::Halberd, O::None, Hm::Plumed, A::Plate),
              "A heavy infantryman with a halberd that can hook riders from their saddles and cut through armour."},
             {"Shield Guard", "soldier", "barracks", look(W::Hammer, O::ShieldTower, Hm::Kettle, A::Plate),
              "A warhammer and a tall shield. Slow, but holds a position against arrows and blades alike."},
             {"Archer", "soldier", "archery", look(W::Bow, O::None, Hm::Hair, A::Leather),
              "A bowman who shoots from behind the line. Quick to train and useful against lightly armoured troops."},
             {"Crossbowman", "soldier", "archery", look(W::Crossbow, O::None, Hm::Kettle, A::Leather),
              "A soldier with a heavy crossbow whose bolts punch through armour. Slower to shoot than an archer."},
             {"Priest", "soldier", "barracks", look(W::Staff, O::Book, Hm::Hair, A::Robe),
              "A priest who smites enemies with holy light from range and keeps up the troops' courage. Fragile up close."},
             {"Battle Mage", "soldier", "barracks", look(W::Wand, O::Orb, Hm::WizardHat, A::Robe),
              "A mage who throws fire and lightning over the heads of the troops. Strong from range, weak in melee."},
             {"Knight", "mounted", "stable", ride(M::Horse, W::Lance, O::None, Hm::Plumed, A::Plate, true),
              "An armoured lancer on a warhorse, the pride of human armies. Breaks enemy lines in a charge."},
             {"Horseman", "mounted", "stable", ride(M::Horse, W::Sword, O::None, Hm::Kettle, A::Leather),
              "A light cavalryman with a sword. Fast and cheap; good for scouting, raids and chasing archers."},
             {"Mounted Archer", "mounted", "stable", ride(M::Horse, W::Bow, O::None, Hm::Hair, A::Leather),
              "An archer on horseback who shoots and rides away before the enemy can close in."},
             {"Paladin", "mounted", "stable", ride(M::Horse, W::Hammer, O::ShieldKite, Hm::Pointed, A::Plate, true),
              "A holy knight with a warhammer and shield. Tougher than a knight and steadfast in a long fight."},
             {"Catapult", "siege", "workshop", engine(S::Catapult),
              "A wheeled catapult that hurls stones at walls and buildings. Slow and weak up close; guard it."},
             {"Trebuchet", "siege", "workshop", engine(S::Trebuchet),
              "A huge counterweight engine with a very long reach, built to bring down castle walls."},
             {"Bombard", "siege", "workshop", engine(S::Cannon),
              "A bronze cannon on a heavy carriage. Its iron balls smash buildings and walls from range."},
             {"King", "king", "castle", look(W::Sceptre, O::Orb, Hm::Crown, A::Robe, true),
              "The ruler of the realm. Only one may live at a time; the king inspires nearby troops and must be kept safe."},
             {"Griffin Keeper", "keeper", "barn", look(W::Whip, O::Lantern, Hm::Hair, A::Leather),
              "A trainer who raises griffins from the egg and guides them in battle. Handles the realm's great beast."},
             {"Griffin", "monster", "barn", special(X::Griffin),
              "Half eagle, half lion. A griffin flies over walls and water and strikes hard from above."},
             {"Cutpurse", "thief", "castle", look(W::Dagger, O::Sack, Hm::Hood, A::Leather),
              "A hooded thief who slips into enemy lands to steal resources. Weak in a fight; avoid the guards."},
             {"Covered Wagon", "transport", "workshop", engine(S::Wagon),
              "A covered wagon that carries units across the map. It cannot fight; send it with an escort."},
         }},
        {4, 113,
         {{{"Ogre Fortress", "Boulders piled as high as a hill, crowned with the skull of some great beast."},
           {"Ogre Hut", "A round hut of boulders under a roof of stitched hides."},
           {"Ogre Longhouse", "A long hall where ogres feast, sleep and argue."},
           {"Ogre War Camp", "Ogres train by hitting one another until one falls over."},
           {"Rock Range", "A field of cracked boulders where ogres practise throwing."},
           {"Rhino Pen", "Rhinos and boars are broken to the saddle in its yard."},
           {"Ogre Workshop", "Ogres build their engines big, heavy and simple."},
           {"Ogre Forge", "Iron is hammered here into weapons the size of a man."},
           {"Ogre Alchemy Den", "Ogre alchemists stir bubbling pots in its smoky dark."},
           {"Beast Barn", "Rock golems are called up from the stones in its walled yard."},
           {"Ogre Windmill", "A squat mill of boulders with sails of hide."},
           {"Ogre Sawmill", "Ogres saw through whole trunks in a single pull."},
           {"Ogre Gold Mine", "Ogres dig for gold with picks the size of a cart."},
           {"Ogre Iron Mine", "Dark tunnels rumble with the work of ogre miners."},
           {"Ogre Trading Post", "Ogres trade loudly and bargain with their fists."},
           {"Ogre Gate", "Massive boulders frame a gate few rams could break."},
           {"Ogre Bunker", "A mound of boulders with a bolt thrower on top."}}},
         {
             {"Ogre Brute", "soldier", "barracks", look(W::Club, O::None, Hm::Bald, A::Hide),
              "A huge ogre with a tree-trunk club. Slow, but each blow can flatten a smaller soldier."},
             {"Ogre Smasher", "soldier", "barracks", look(W::Hammer, O::None, Hm::Horned, A::Hide),
              "An ogre with a stone hammer who batters troops and buildings alike. Hard to stop once it reaches the line."},
             {"Ogre Cleaver", "soldier", "barracks", look(W::Axe, O::ShieldRound, Hm::Kettle, A::Leather),
              "An ogre with a great axe and a shield of bark and iron. A solid all-round fighter."},
             {"Ogre Guard", "soldier", "barracks", look(W::Halberd, O::None, Hm::Pointed, A::Plate),
              "An ogre in iron plate with a halberd. Very tough and strong against mounted troops."},
             {"Boulder Thrower", "soldier", "archery", look(W::Sling, O::None, Hm::Bald, A::Hide),
              "An ogre who hurls rocks with a giant sling. Short range, but every stone hits like a catapult's."},
             {"Spear Hurler", "soldier", "archery", look(W::Spear, O::None, Hm::Bandana, A::Leather),
              "An ogre who throws heavy spears over the front line. Strong against large targets and riders."},
             {"Ogre Shaman", "soldier", "barracks", look(W::Staff, O::Orb, Hm::Horned, A::Robe),
              "A spellcaster who calls fire from the earth. Hits from range, but is fragile for an ogre."},
             {"Rhino Rider", "mounted", "stable", ride(M::Rhino, W::Spear, O::None, Hm::Kettle, A::Leather),
              "An ogre on a war rhino. Slow to start, but its charge knocks over everything in its path."},
             {"Boar Crusher", "mounted", "stable", ride(M::Boar, W::Hammer, O::None, Hm::Horned, A::Hide),
              "An ogre riding a giant boar with a hammer in hand. Faster than a rhino rider and still hits hard."},
             {"Rhino Charger", "mounted", "stable", ride(M::Rhino, W::Club, O::None, Hm::Pointed, A::Plate, true),
              "An armoured ogre on an armoured rhino, the heaviest rider in the world. Breaks any line it meets."},
             {"Boulder Catapult", "siege", "workshop", engine(S::Catapult),
              "A huge catapult that throws whole boulders at walls. Slow to aim; guard it from raiders."},
             {"Iron Ram", "siege", "workshop", engine(S::Ram),
              "A massive iron-headed ram under a hide roof. Breaks gates and walls up close."},
             {"Siege Tower", "siege", "workshop", engine(S::Tower),
              "A tall wheeled tower that rolls up to enemy walls and attacks what stands behind them."},
             {"Ogre Overlord", "king", "castle", look(W::Hammer, O::None, Hm::Crown, A::Hide, true),
              "The mightiest ogre, ruler of the clans. Only one may live at a time; losing the overlord is a heavy blow."},
             {"Stone Caller", "keeper", "barn", look(W::Crook, O::Lantern, Hm::Hood, A::Hide),
              "An ogre who can wake rock golems and make them obey. Handles the clans' great beast."},
             {"Rock Golem", "monster", "barn", special(X::Golem),
              "A giant of living stone with burning eyes. Very slow, nearly unbreakable and deadly to buildings."},
             {"Ogre Looter", "thief", "castle", look(W::Dagger, O::Sack, Hm::Bandana, A::Leather),
              "An unusually quiet ogre who steals resources from enemy lands. Not subtle, but carries a lot."},
             {"Grafted Brute", "test_subject", "lab", special(X::Mutant),
              "An ogre changed by the alchemists' brews and grafts. Even stronger, and not much smarter."},
             {"Ogre Alchemist", "scientist", "lab", look(W::Flask, O::Book, Hm::Goggles, A::Robe),
              "A rare ogre who reads. Alchemists run the den's experiments and brew its potions."},
             {"War Wagon", "transport", "workshop", engine(S::Wagon),
              "A heavy wagon that carries units across the map. It cannot fight; send it with an escort."},
         }},
        {5, 150,
         {{{"Moon Palace", "Violet spires crowned with silver crescents glow under the night sky."},
           {"Night Dwelling", "Dark stone homes lit by soft moonstone lamps."},
           {"Starlight Inn", "Its windows glow cyan all night long."},
           {"Shadow Barracks", "Night elf warriors train at night, in silence."},
           {"Moonlit Range", "Archers train here by moonlight alone."},
           {"Saber Stable", "Great night panthers are raised and trained here."},
           {"Night Elf Workshop", "Engines of dark wood are carved and strung here."},
           {"Night Elf Armory", "Moon-silver is worked into blades and armour."},
           {"Astral Observatory", "Its dome opens to the stars, which night elf scholars read."},
           {"Shadow Barn", "Shadow drakes nest in its high, dark rafters."},
           {"Night Elf Windmill", "Violet sails turn in the night wind."},
           {"Night Elf Sawmill", "Night elves cut timber quietly, after dark."},
           {"Night Elf Gold Mine", "Moonstone lamps light its deep tunnels."},
           {"Night Elf Iron Mine", "Silent miners carry ore up from the depths."},
           {"Night Market", "Traders meet under violet awnings after sunset."},
           {"Moon Gate", "A gate between towers crowned with glowing crescents."},
           {"Night Bunker", "A dark stone mound where hidden archers watch."}}},
         {
             {"Moonblade", "soldier", "barracks", look(W::Sword, O::ShieldRound, Hm::Hair, A::Leather),
              "A swift swordsman with a moon-silver blade and a round shield. A steady, all-round fighter."},
             {"Shadow Sentinel", "soldier", "barracks", look(W::Halberd, O::None, Hm::Pointed, A::Plate, true),
              "A heavily armoured guard with a halberd. Tough and strong against mounted troops."},
             {"Glaive Dancer", "soldier", "barracks", look(W::TwinBlades, O::None, Hm::Hair, A::Cloth, true),
              "A fast fighter with twin blades who strikes and slips away. Deals heavy damage but wears little armour."},
             {"Night Archer", "soldier", "archery", look(W::Bow, O::None, Hm::Hood, A::Leather),
              "A hooded archer who shoots unseen from the dark. Long range and hard to catch."},
             {"Moon Priestess", "soldier", "barracks", look(W::Staff, O::None, Hm::Tiara, A::Robe),
              "A priestess who calls down moonlight on her enemies from range. Fragile up close."},
             {"Nightstalker", "soldier", "barracks", look(W::Scythe, O::None, Hm::Hood, A::Leather),
              "A stealthy raider with a long scythe who strikes from the shadows. Deadly against lone targets."},
             {"Star Caller", "soldier", "barracks", look(W::Wand, O::Orb, Hm::Circlet, A::Robe),
              "A caster who hurls falling stars from range. Strong against packed troops, weak in melee."},
             {"Panther Rider", "mounted", "stable", ride(M::Panther, W::Spear, O::None, Hm::Hair, A::Leather),
              "A spear rider on a great night panther. Very fast and silent; ideal for raids."},
             {"Nightsaber Knight", "mounted", "stable", ride(M::Panther, W::Lance, O::None, Hm::Plumed, A::Plate, true),
              "An armoured lancer on a night panther, the heaviest night elf rider. Breaks lines in a charge."},
             {"Shadow Hunter", "mounted", "stable", ride(M::Panther, W::Bow, O::None, Hm::Hood, A::Leather),
              "A mounted archer who shoots from panther-back and vanishes before the enemy can answer."},
             {"Glaive Thrower", "siege", "workshop", engine(S::Ballista),
              "A wheeled engine that hurls spinning glaives over long range at troops and buildings."},
             {"Moonstone Catapult", "siege", "workshop", engine(S::Catapult),
              "A catapult that throws glowing moonstones at walls and buildings. Guard it from raiders."},
             {"Moon Queen", "king", "castle", look(W::Sceptre, O::Orb, Hm::Crown, A::Robe, true),
              "The ruler of the night elves. Only one may live at a time; she inspires nearby troops and must be kept safe."},
             {"Drake Keeper", "keeper", "barn", look(W::Crook, O::Lantern, Hm::Hair, A::Leather),
              "A rider of the rafters who raises shadow drakes from the egg. Handles the realm's great beast."},
             {"Shadow Drake", "monster", "barn", special(X::Drake),
              "A winged drake of the night sky. Flies over walls and water and breathes cold violet fire."},
             {"Night Shade", "thief", "castle", look(W::Dagger, O::Sack, Hm::Hood, A::Leather),
              "A thief who walks unseen into enemy lands to steal resources. Weak in a fight; never stays long."},
             {"Voidtouched Subject", "test_subject", "lab", special(X::Mutant),
              "A night elf changed by starlight experiments. Strong and unsettling, it serves the observatory's research."},
             {"Astrologer", "scientist", "lab", look(W::Flask, O::Book, Hm::Goggles, A::Robe),
              "A scholar of stars and potions. Astrologers run the observatory's experiments."},
             {"Moongate Weaver", "teleporter", "lab", special(X::Portal, W::Staff, O::None, Hm::Circlet, A::Robe),
              "A mystic who opens moon gates, letting troops step across the map in an instant. Night elves use weavers in place of wagons."},
         }},
    };
    return defs;
}

// Joins names the way a sentence lists them, with commas and a final "and" that has no comma
// before it. One name comes back unchanged, two give "A and B", three give "A, B and C", and an
// empty list gives an empty string.
std::string joinNames(const std::vector<std::string>& n) {
    std::string s;
    for (std::size_t i = 0; i < n.size(); ++i) {
        // The separator is written before each name except the first, so nothing has to be trimmed
        // at the end. For three names, i = 1 adds ", " and i = 2 adds " and ", because 2 + 1
        // equals the size.
        if (i > 0) s += i + 1 == n.size() ? " and " : ", ";
        s += n[i];
    }
    return s;
}

// Writes the general text for the role, filled in with this race's unit names, and then the
// building's own flavour sentence. Names are looked up in r.u on each call, so adding, renaming or
// moving a unit row updates the lists without touching this function. The three lambdas differ in
// what they filter on: building and unit kind, building alone, or unit kind alone.
std::string buildingText(const RaceDef& r, const std::string& role, const B& b) {
    // Names of the units trained in this building that are also of one kind. The building comes
    // from the captured role; the argument at is compared with the unit's role, not with its at
    // field. In the workshop this keeps siege engines apart from the transport, which share a
    // building but belong in different sentences.
    auto trained = [&](const char* at) {
        std::vector<std::string> n;
        // Table order is kept, so the names come out as the rows stand. For race 1, "siege" in the
        // workshop gives Bolt Thrower, Vine Catapult and Ironwood Trebuchet, and leaves out the
        // Leaf Wagon.
        for (const U& u : r.u)
            if (role == u.at && std::string(u.role) == at) n.push_back(u.name);
        return n;
    };
    // Names of every unit trained in this building, whatever its kind. The barracks, archery and
    // stable texts use it directly, so any unit whose at points there appears in their list.
    auto all = [&]() {
        std::vector<std::string> n;
        for (const U& u : r.u)
            if (role == u.at) n.push_back(u.name);
        return n;
    };
    // Finds the first unit of a kind anywhere in the race and does not look at where it is
    // trained. It suits kinds that occur once per race, such as the king; a second row of the same
    // kind would never be named through it.
    auto one = [&](const char* unitRole) {
        // u.role is wrapped in a std::string so that the characters are compared. Comparing two
        // const char* values directly would compare addresses, which need not be equal for equal
        // text.
        for (const U& u : r.u)
            if (std::string(u.role) == unitRole) return std::string(u.name);
        // An empty name does not stop the sentence around it: with no "king" row, the castle text
        // would read "the  and the" with a hole in it. The tables avoid this by giving each race
        // all four kinds that are looked up this way.
        return std::string();
    };
    // Stays empty if no branch below matches. Each of the 17 strings in buildingRoles has its
    // branch, so a new role needs one here as well, or its description would be only a space and
    // the flavour sentence.
    std::string t;
    // The workers and settlers in this text are fixed words with no rows in the tables; only the
    // king and the thief are looked up. Another unit given at "castle" would therefore get an id
    // and a description but would not be mentioned here.
    if (role == "castle")
        t = "The seat of the realm and the heart of its territory. Trains farmers, gold miners, iron miners and lumberjacks, settlers who found new castles, the " +
            one("king") + " and the " + one("thief") + ".";
    else if (role == "house")
        t = "Homes for the realm's people. Each one raises the population limit, so more workers and troops can be kept.";
    else if (role == "hotel")
        t = "A large lodging for travellers and hired hands. It raises the population limit by more than a house does.";
    else if (role == "barracks")
        t = "Trains foot soldiers: " + joinNames(all()) + ".";
    else if (role == "archery")
        t = "Trains soldiers who fight from range: " + joinNames(all()) + ".";
    else if (role == "stable")
        t = "Breeds mounts and trains mounted troops: " + joinNames(all()) + ".";
    else if (role == "workshop") {
        // Only "siege" and "transport" units are named for a workshop. A unit of some other kind
        // placed there would be missing from the text, unlike in the barracks, where all() picks
        // up everything.
        t = "Builds siege engines that strike walls and buildings from afar: " + joinNames(trained("siege")) + ".";
        // Kept in a vector so that having no transport can be told apart from having one. Race 5
        // has none, as its Moongate Weaver is a "teleporter" trained in the lab.
        auto tr = trained("transport");
        // The emptiness test has to come before tr[0], which is not a valid element for race 5.
        // Only the first transport is named; for race 1 this adds "Also builds the Leaf Wagon,
        // which carries units."
        if (!tr.empty()) t += " Also builds the " + tr[0] + ", which carries units.";
    } else if (role == "armory")
        t = "Researches weapons, armour and new techniques. Its techs make units stronger and open building upgrades.";
    else if (role == "lab") {
        // The list is taken first because its emptiness picks the sentence as well as filling it.
        auto n = all();
        // Race 3 has no row with at "lab", so its Alchemist's Hall gets the first text, which says
        // that it trains no units. For race 5 the second text ends "Trains Voidtouched Subject,
        // Astrologer and Moongate Weaver." Giving race 3 a lab unit would switch its text over by
        // itself.
        t = n.empty() ? "A hall of learning. It trains no units, but its scholars' work supports the realm's research."
                      : "A laboratory for the realm's stranger science. Trains " + joinNames(n) + ".";
    } else if (role == "barn")
        t = "Stores the harvest and houses the realm's great beast. Trains the " + one("keeper") + ", who handles it, and raises the " + one("monster") + ".";
    else if (role == "windmill")
        t = "A workplace for farmers, who turn grain into food. More farmers make more food, and berry bushes beside it add more.";
    else if (role == "sawmill")
        t = "A workplace for lumberjacks, who cut timber into wood. It yields more with trees beside it.";
    else if (role == "gold_mine")
        t = "A workplace for gold miners. The more miners, the more gold, and gold nodes beside it add more.";
    else if (role == "iron_mine")
        t = "A workplace for iron miners. The more miners, the more iron, and iron nodes beside it add more.";
    else if (role == "market")
        t = "Where merchants buy and sell. The market lets the realm trade its surplus for the resources it lacks.";
    else if (role == "gate")
        t = "A fortified gate in the realm's walls. Its own troops pass through; enemies must break it down first.";
    else if (role == "bunker")
        t = "A fortified post that shoots at enemy units within its reach. Think twice before moving troops past one.";
    // Every branch ends its text with a full stop, so a single space is enough to join the two
    // parts.
    return t + " " + b.flavour;
}

// Adds to the blurb the name that this race gives to the training building. The unit stores only a
// building role, so the name is found through the matching index: at "archery" is index 4, and
// r.b[4] for race 4 is the Rock Range.
std::string unitText(const RaceDef& r, const U& u) {
    for (std::size_t i = 0; i < buildingRoles.size(); ++i)
        if (std::string(buildingRoles[i]) == u.at) {
            // Both variants start with a space because the blurb ends in a full stop without one.
            // Monsters get "Raised", in line with the barn's text, which says that it raises the
            // monster.
            std::string verb = std::string(u.role) == "monster" ? " Raised at the " : " Trained at the ";
            return std::string(u.blurb) + verb + r.b[i].name + ".";
        }
    // Reached only when u.at matches no building role. Each row in the tables has a match, so in
    // practice the text above is the one returned.
    return u.blurb;
}

// Lays out the entries in rising id order: the tree, then each race's buildings and units, then
// the remaining nature objects. The result has 189 entries, of which 184 come from the races, with
// ids 2 to 185.
std::vector<Entry> build() {
    std::vector<Entry> out;
    // Takes id 1, just below race 1's first of 2. Nature objects use race 0, and their empty
    // braces give a default Look, as they do for buildings.
    out.push_back({1, "Tree", 0, "nature", "tree",
                   "A stand of trees. Lumberjacks turn forests into wood: a sawmill built beside trees yields more.",
                   {}});
    for (const RaceDef& r : races()) {
        // One counter serves both loops below and is not reset between them, so units carry on
        // where the buildings stop. For race 2 the buildings take 39 to 55 and the units 56 to 75.
        int id = r.first;
        // The same i selects both the role and the building row, which is where the shared order
        // of buildingRoles and RaceDef::b is relied on.
        for (std::size_t i = 0; i < buildingRoles.size(); ++i)
            out.push_back({id++, r.b[i].name, r.race, "building", buildingRoles[i], buildingText(r, buildingRoles[i], r.b[i]), {}});
        // Must run after the building loop, since the first unit's id is r.first + 17. The unit's
        // role goes into the same slot that holds the building role for buildings, and units are
        // the only entries that pass on a look of their own.
        for (const U& u : r.u) out.push_back({id++, u.name, r.race, "unit", u.role, unitText(r, u), u.look});
    }
    // The ids from here on are written by hand and have to stay above the last race. Race 5 starts
    // at 150 and has 17 buildings and 19 units, so it ends at 185 and 186 is the next one free.
    // One more unit there would give two entries the id 186.
    out.push_back({186, "Iron", 0, "nature", "iron_node",
                   "An outcrop of iron ore. An iron mine built beside it yields more iron for the realm's weapons, armour and buildings.", {}});
    out.push_back({187, "Gold", 0, "nature", "gold_node",
                   "A vein of gold in the rock. A gold mine built beside it yields more gold, the coin that pays for troops and buildings.", {}});
    out.push_back({188, "Berries", 0, "nature", "berry_node",
                   "A bush heavy with wild berries. A windmill built beside berry bushes yields more food to feed the realm's people and troops.", {}});
    // The id jumps from 188 to 194 here, so ids are not a gapless run. Up to 188 an entry sits at
    // index id - 1, but Water is at index 188, so code that looks up an entry should compare ids
    // instead of computing a position.
    out.push_back({194, "Water", 0, "nature", "water",
                   "Open water: lakes, rivers and seas. It shapes the land and the roads between realms, and most troops must go around it.", {}});
    return out;
}

}  // namespace

// The way into the list from outside this anonymous namespace. Every call returns the same const
// object, so references to its entries stay valid for the rest of the run.
const std::vector<Entry>& catalog() {
    // Built on the first call and kept. C++ guarantees that a local static is initialised once
    // even if several threads arrive together, and that races() has finished its own tables before
    // build() reads them.
    static const std::vector<Entry> all = build();
    return all;
}

}  // namespace ag
