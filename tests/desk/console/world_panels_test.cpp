// The world panels' texts, forms and geometry, without a server.
#include <gtest/gtest.h>

#include "desk/console/staff_picker.hpp"
#include "desk/console/world_panels.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/palette.hpp"
#include "desk/ui/context.hpp"

using namespace desk;

namespace {

// Compares the red, green and blue channels and nothing else, so two colours that differ in
// another member still count as the same.
bool sameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Each row pairs a world's hunger record with the complete sentence it must produce, so a change
// to wording, spacing or number grouping in hungerWords fails here. Most rows leave keys out: a
// missing switch reads as off and a missing amount as 0.
TEST(WorldPanels, HungerWords) {
    const json countFree = {{"enabled", true},
                            {"upkeep_food", 1},
                            {"upkeep_hp", 100},
                            {"energy_uses_food", false},
                            {"exempt", {{"mode", "count"}, {"count", 10}, {"tier_min", 1}, {"tier_max", 3}}}};
    struct row {
        json h;
        std::string words;
    };
    // The rows pin the special cases. A food amount of 2.7 is shown as 2, and 12500 is grouped as
    // 12,500. Tiers 1 to 3 read "tier 1-3", while 2 to 2 reads "tier 2" and the reversed 3 to 1
    // reads "tier 3", so the upper tier is named when it is above the lower one. Free troops are
    // left out while upkeep is off. An exempt value that is the text "none" means no free troops,
    // and a record that is no object reads as everything off.
    const row rows[] = {
        {countFree, "daily upkeep ON (1 food per 100 max HP)  -  energy consumes food off  -  free troops: 10 of "
                    "tier 1-3 (most HP)"},
        {{{"enabled", true}, {"upkeep_food", 2.7}, {"upkeep_hp", 12500},
          {"exempt", {{"mode", "count"}, {"count", 10}, {"tier_min", 2}, {"tier_max", 2}}}},
         "daily upkeep ON (2 food per 12,500 max HP)  -  energy consumes food off  -  free troops: 10 of tier 2 (most "
         "HP)"},
        {{{"enabled", true}, {"exempt", {{"mode", "count"}, {"count", 1}, {"tier_min", 3}, {"tier_max", 1}}}},
         "daily upkeep ON (0 food per 0 max HP)  -  energy consumes food off  -  free troops: 1 of tier 3 (most HP)"},
        {{{"enabled", false}, {"exempt", {{"mode", "type"}, {"type", "siege"}}}},
         "daily upkeep off  -  energy consumes food off"},
        {{{"enabled", true}, {"exempt", {{"mode", "type"}, {"type", "race_unique"}}}},
         "daily upkeep ON (0 food per 0 max HP)  -  energy consumes food off  -  free troops: all race-unique"},
        {{{"enabled", true}, {"exempt", {{"mode", "type"}, {"type", "attack"}}}},
         "daily upkeep ON (0 food per 0 max HP)  -  energy consumes food off  -  free troops: all Attack (infantry)"},
        {{{"energy_uses_food", true}, {"food_per_energy", 3}, {"energy_exempt", {{"mode", "type"}, {"type", "cavalry"}}}},
         "daily upkeep off  -  energy consumes food ON (3 food per energy; free recharge: Cavalry)"},
        {{{"energy_uses_food", true}, {"energy_exempt", {{"mode", "race_unique"}}}},
         "daily upkeep off  -  energy consumes food ON (0 food per energy; free recharge: race unique)"},
        {{{"enabled", true}, {"energy_uses_food", true}, {"exempt", "none"}},
         "daily upkeep ON (0 food per 0 max HP)  -  energy consumes food ON (0 food per energy; free recharge: none)  "
         "-  no free troops"},
        {"not an object", "daily upkeep off  -  energy consumes food off"},
    };
    // The record is printed on failure because the rows carry no name of their own.
    for (const auto& r : rows) EXPECT_EQ(hungerWords(r.h), r.words) << r.h;
}

// The form's boxes, choices and ticks live in the global ui().kit and not in an object of the
// test. Replacing the kit before and after each test keeps typed text from leaking into the next
// one, whatever the order they run in.
class HungerForm : public ::testing::Test {
protected:
    void SetUp() override { ui().kit = kitState{}; }
    void TearDown() override { ui().kit = kitState{}; }
};

// Fills the form from a record and builds the request body from the boxes, first untouched and
// then with one edit at a time.
TEST_F(HungerForm, FillAndReadBackKeepsWhatWasNotChanged) {
    // Two values are chosen to be awkward. The period of 5400 seconds is an hour and a half, which
    // a box of whole hours cannot show, and protect_from_hits holds the text "false" and not the
    // boolean.
    const json h = {{"enabled", true},
                    {"upkeep_food", 1},
                    {"upkeep_hp", 100},
                    {"period_seconds", 5400},
                    {"energy_uses_food", false},
                    {"food_per_energy", 2},
                    {"exempt", {{"mode", "count"}, {"count", 10}, {"tier_min", 1}, {"tier_max", 3},
                                {"protect_from_hits", "false"}}},
                    {"energy_exempt", {{"mode", "type"}, {"type", "siege"}}}};
    fillHungerBoxes(h);
    EXPECT_EQ(ui().kit.value("h.hours"), "1") << "whole hours shown";
    EXPECT_TRUE(ui().kit.checks["h.xprot"]) << "only the flag false turns it off";
    // The original record goes in beside the boxes, which lets an untouched hours box keep its
    // exact period. Read from the box alone, "1" would become 3600 seconds and a save would
    // shorten the period unasked.
    auto body = hungerBody(h);
    ASSERT_TRUE(body) << body.error();
    // The body is flat where the record is nested: exempt.count becomes exempt_count, and
    // energy_exempt.type becomes energy_exempt_type. The record's exempt part has no type, so the
    // form's default race_unique is sent for it.
    const json want = {{"enabled", true},          {"energy_uses_food", false}, {"upkeep_food", 1},
                       {"upkeep_hp", 100},         {"food_per_energy", 2},      {"period_seconds", 5400},
                       {"exempt_mode", "count"},   {"exempt_count", 10},        {"exempt_tier_min", 1},
                       {"exempt_tier_max", 3},     {"exempt_type", "race_unique"}, {"exempt_protect", true},
                       {"energy_exempt_mode", "type"}, {"energy_exempt_type", "siege"}};
    EXPECT_EQ(*body, want) << "the period that was not touched stays 5,400 s";
    // hungerPreview turns the flat body back into a shape hungerWords can read, so an unedited
    // form must describe the world in the same sentence as its record.
    EXPECT_EQ(hungerWords(hungerPreview(*body)), hungerWords(h));

    struct edit {
        const char* id;
        std::string text;
        const char* key;
        json sent;  // null: refused
    };
    // Hours are sent as seconds, so 24 becomes 86400, and " 2 " is trimmed and becomes 7200. A
    // fraction, a word and an empty box are refused. The -3 goes through, which shows that the
    // form checks that a number is whole and leaves its range alone. The tier box counts because
    // the record's mode is "count", which puts it on screen.
    const edit edits[] = {
        {"h.hours", "24", "period_seconds", 86400},
        {"h.hours", " 2 ", "period_seconds", 7200},
        {"h.hours", "1.5", "period_seconds", nullptr},
        {"h.food", "-3", "upkeep_food", -3},
        {"h.food", "abc", "upkeep_food", nullptr},
        {"h.hp", "", "upkeep_hp", nullptr},
        {"h.xmax", "x", "exempt_tier_max", nullptr},
    };
    for (const auto& e : edits) {
        // Filling again before each edit removes the previous one, so a refusal or a changed key
        // can come from this edit alone.
        fillHungerBoxes(h);
        ui().kit.setValue(e.id, e.text);
        auto b = hungerBody(h);
        if (e.sent.is_null()) {
            ASSERT_FALSE(b) << e.id << "=" << e.text;
            EXPECT_NE(b.error().find("Enter a whole number in"), std::string::npos) << b.error();
            continue;
        }
        ASSERT_TRUE(b) << b.error();
        EXPECT_EQ((*b)[e.key], e.sent) << e.id << "=" << e.text;
        // An edit to another box must leave the period at 5400. The key is a plain char pointer,
        // so one side is made a std::string to compare the text and not the addresses.
        EXPECT_EQ((*b)["period_seconds"], e.key == std::string("period_seconds") ? e.sent : json(5400));
    }

    // An empty world record fills the defaults.
    fillHungerBoxes(json::object());
    // With no record to read, both type lists still need a valid choice: free troops fall back to
    // race_unique and free recharge to cavalry.
    EXPECT_EQ(ui().kit.choice("h.xmode"), "off");
    EXPECT_EQ(ui().kit.choice("h.xtype"), "race_unique");
    EXPECT_EQ(ui().kit.choice("h.etype"), "cavalry");
    EXPECT_EQ(ui().kit.value("h.hours"), "0");
}

// A world may leave settings out: those fields open as the missing value's
// reading and save unchanged; only the fields on screen are checked.
TEST_F(HungerForm, MissingSettingsSaveAndOnlyShownFieldsAreChecked) {
    struct row {
        const char* what;
        json h;
        const char* id;  // a field to type into, or null
        std::string text;
        json want;  // the keys the body must carry; null: refused
    };
    // Mode "off" hides the count and tier boxes, while the "count" record below shows them. Both
    // leave out the count, the tiers and the food per energy.
    const json countOff = {{"enabled", true}, {"upkeep_food", 1}, {"upkeep_hp", 100}, {"period_seconds", 86400},
                           {"exempt", {{"mode", "off"}}}};
    const json countOn = {{"enabled", true}, {"upkeep_food", 1}, {"upkeep_hp", 100}, {"period_seconds", 86400},
                          {"exempt", {{"mode", "count"}}}};
    // The same kind of mistake has two outcomes. "ten" in the count box is ignored while mode
    // "off" hides it, and the body carries 0, but "x" in a tier box is refused once mode "count"
    // shows it. The food per energy box is checked even though neither record switches that use of
    // food on.
    const row rows[] = {
        {"free troops off, no count or tiers", countOff, nullptr, "",
         {{"exempt_count", 0}, {"exempt_tier_min", 0}, {"exempt_tier_max", 0}, {"food_per_energy", 0}}},
        {"no food per energy", countOn, nullptr, "",
         {{"food_per_energy", 0}, {"exempt_count", 0}, {"exempt_tier_max", 0}}},
        {"an empty hunger object", json::object(), nullptr, "",
         {{"upkeep_food", 0}, {"upkeep_hp", 0}, {"period_seconds", 0}, {"exempt_count", 0}}},
        {"a hidden field left unreadable", countOff, "h.xcount", "ten", {{"exempt_count", 0}}},
        {"a shown tier typed wrong", countOn, "h.xmin", "x", nullptr},
        {"a shown field typed wrong", countOn, "h.fpe", "two", nullptr},
        {"a shown count typed", countOn, "h.xcount", "12", {{"exempt_count", 12}, {"exempt_tier_min", 0}}},
    };
    for (const auto& r : rows) {
        // Starts from an empty kit so that text typed for an earlier row cannot be taken for this
        // row's.
        ui().kit = kitState{};
        fillHungerBoxes(r.h);
        // Typing has to follow the fill, which writes the boxes from the record.
        if (r.id) ui().kit.setValue(r.id, r.text);
        auto b = hungerBody(r.h);
        if (r.want.is_null()) {
            ASSERT_FALSE(b) << r.what;
            EXPECT_NE(b.error().find("Enter a whole number in"), std::string::npos) << r.what;
            continue;
        }
        ASSERT_TRUE(b) << r.what << ": " << b.error();
        // Compares the listed keys and ignores the rest of the body, so a row names just the
        // values it is about.
        for (const auto& [k, v] : r.want.items()) EXPECT_EQ((*b)[k], v) << r.what << ": " << k;
    }
}

TEST(WorldPanels, InactiveRowsPagesAndMeter) {
    struct row {
        json r;
        std::string text;
        Color c;
    };
    // An exempt player is reported as such even when the state says "due", so exemption is looked
    // at first. A warned player whose times are 0 gets dashes in place of dates, and a record
    // without a state reads like "not_warned".
    const row rows[] = {
        {{{"exempt", true}, {"state", "due"}}, "premium: exempt", colGood},
        {{{"state", "due"}}, "grace over: towns go at the next sweep", colBad},
        {{{"state", "warned"}, {"warned", 0}, {"deadline", 0}}, "warned -; towns go -", colGold},
        {{{"state", "not_warned"}}, "not warned yet", colDim},
        {json::object(), "not warned yet", colDim},
    };
    for (const auto& r : rows) {
        const cell c = inactiveStatus(r.r);
        EXPECT_EQ(c.t, r.text) << r.r;
        // The colour may be absent from a cell, so its presence is asserted before it is
        // dereferenced.
        ASSERT_TRUE(c.c);
        EXPECT_TRUE(sameColour(*c.c, r.c)) << r.r;
    }
    // A page holds 50 rows and the range ends at the total if that comes sooner: offset 100 of 120
    // gives 101 to 120, not 150. An empty list gives "1-0 of 0".
    EXPECT_EQ(inactiveRange(100, 120), "101-120 of 120");
    EXPECT_EQ(inactiveRange(0, 0), "1-0 of 0");
    EXPECT_EQ(inactiveRange(0, 1234), "1-50 of 1,234");
    // The slash in the id is escaped so that it stays one path segment. The last argument chooses
    // between a page of 50 rows and a request with limit 1.
    EXPECT_EQ(inactivePath("ember/2", 50, true), "/api/admin/worlds/ember%2F2/inactive?limit=50&offset=50");
    EXPECT_EQ(inactivePath("local", 0, false), "/api/admin/worlds/local/inactive?limit=1&offset=0");
    EXPECT_TRUE(sameColour(inactiveMeterColour(0), colGood));
    EXPECT_TRUE(sameColour(inactiveMeterColour(0.3), colGold));
    EXPECT_TRUE(sameColour(inactiveMeterColour(0.5), colBad));
}

TEST(WorldPanels, PickerQueryAndTexts) {
    // The whole string is compared, so the order of the parameters counts, and an empty search
    // still sends q.
    EXPECT_EQ(pickerSearchPath("local", ""), "/api/admin/users?limit=50&q=&sort=name&world=local");
    // Text in the query is form encoded: the ampersand becomes %26, which keeps it from starting a
    // new parameter, and the blank becomes a plus sign.
    EXPECT_EQ(pickerSearchPath("ember/2", "a&b c"), "/api/admin/users?limit=50&q=a%26b+c&sort=name&world=ember%2F2");
    const json on = {{"username", "ranger"}, {"two_factor", true}};
    const json off = {{"username", "idle"}, {"two_factor", false}};
    struct row {
        json player;
        std::string current, role, text;
    };
    // An existing title adds the "They are now" paragraph. Two-factor login that is off adds the
    // warning that the request will be refused, but the question is still asked. The role "none"
    // means removal, which names the current title and says nothing about two-factor login.
    const row rows[] = {
        {on, "", "server_moderator",
         "Make ranger Server Moderator of \"Local World\"?\n\nStaff must have two-factor login on."},
        {on, "server_moderator", "server_admin",
         "Make ranger Server Admin of \"Local World\"?\n\nThey are now Server Moderator.\n\nStaff must have "
         "two-factor login on."},
        {off, "", "server_admin",
         "Make idle Server Admin of \"Local World\"?\n\nStaff must have two-factor login on and idle has not turned "
         "it on, so this will be refused."},
        {on, "server_admin", "none",
         "Remove ranger's title (Server Admin) in \"Local World\"?\n\nThey stay in the world as an ordinary player."},
    };
    for (const auto& r : rows) EXPECT_EQ(pickerConfirmText("Local World", r.player, r.current, r.role), r.text);
    EXPECT_EQ(pickerInactiveText("ranger has never logged in.", "server_admin"),
              "WARNING: ranger has never logged in.\n\nThe account may not be watched by anyone any more, and Server "
              "Admin is a position of trust.");
}

TEST(WorldPanels, ZoneGridStaysBounded) {
    // Takes places as JSON values and not as numbers, so that a row can hold text or a huge value
    // as a server's answer might.
    auto zonesAt = [](std::initializer_list<std::pair<json, json>> xy) {
        json out = json::array();
        for (const auto& [x, y] : xy) out.push_back({{"x", x}, {"y", y}});
        return out;
    };
    struct row {
        const char* what;
        json zones;
        double width;
        std::int64_t maxX, maxY;
        double side;
    };
    // With a gap of 3 between cells, twenty columns in a width of 400 leave (400 - 19 * 3) / 20 =
    // 17.15 a side. Ten columns in 500 would give 47.3 and are held at 46. A zone with a negative
    // or huge coordinate does not stretch the grid. Text is read as a number where it can be, so
    // "3" counts as 3 and "x" as 0. The widest grid does not fit its width, so its side stops at
    // zoneMinSide.
    const row rows[] = {
        {"ten columns", zonesAt({{0, 0}, {9, 1}}), 500, 9, 1, 46},
        {"twenty columns", zonesAt({{19, 0}}), 400, 19, 0, 17.15},
        {"one zone", zonesAt({{0, 0}}), 500, 0, 0, 46},
        {"no zones", json::array(), 500, 0, 0, 46},
        {"a huge x", zonesAt({{0, 0}, {1e12, 0}}), 500, 0, 0, 46},
        {"a huge y", zonesAt({{1, 0}, {0, 9e18}}), 500, 1, 0, 46},
        {"negative places", zonesAt({{-4, -2}, {1, 1}}), 500, 1, 1, 46},
        {"the widest grid", zonesAt({{zoneGridMax, zoneGridMax}}), 100, zoneGridMax, zoneGridMax, zoneMinSide},
        {"a text place", zonesAt({{"3", "x"}}), 500, 3, 0, 46},
    };
    for (const auto& r : rows) {
        const zoneGrid g = zoneGridOf(r.zones, r.width);
        EXPECT_EQ(g.maxX, r.maxX) << r.what;
        EXPECT_EQ(g.maxY, r.maxY) << r.what;
        EXPECT_NEAR(g.side, r.side, 1e-9) << r.what;
        EXPECT_NEAR(g.step, r.side + 3, 1e-9) << r.what;
        EXPECT_GT(g.side, 0) << r.what;
        // The largest step is 46 + 3 = 49, and there are at most zoneGridMax + 1 rows, which
        // bounds the height whatever places the zones claim.
        EXPECT_LE(g.height(), double(zoneGridMax + 1) * 49) << r.what;
    }
    const zoneGrid g = zoneGridOf(zonesAt({{0, 0}, {2, 1}}), 500);
    // Screen y grows downwards while zone y grows upwards. With maxY 1 and a step of 49, a zone at
    // y 0 is drawn at (1 - 0) * 49 = 49 and one at y 1 is drawn at 0.
    EXPECT_EQ(zoneCellAt(g, {{"x", 0}, {"y", 0}}), (std::pair<double, double>{0, 49})) << "row 0 at the bottom";
    EXPECT_EQ(zoneCellAt(g, {{"x", 2}, {"y", 1}}), (std::pair<double, double>{98, 0}));
    // A place outside the grid yields no cell, so a caller has to test the result before using it.
    EXPECT_FALSE(zoneCellAt(g, {{"x", 3}, {"y", 0}}));
    EXPECT_FALSE(zoneCellAt(g, {{"x", -1}, {"y", 0}}));
}

TEST(WorldPanels, ZoneCellsAndTexts) {
    struct row {
        const char* what;
        json zone;
        bool online;
        std::string text;
        bool button;
        std::string kind;
    };
    // The threshold is 80 percent and counts as reached at exactly 80. A closed zone that has
    // reached it reads "full" without a button, but an open one at 95 keeps its button so that it
    // can still be closed. Zone 1 reads "never" whatever its flag says. Offline, the state is
    // shown without a button.
    const row rows[] = {
        {"zone 1", {{"number", 1}, {"new_players", true}}, true, "never", false, ""},
        {"at the threshold", {{"number", 2}, {"percent", 80}}, true, "full", false, ""},
        {"just below", {{"number", 2}, {"percent", 79.5}}, true, "Off", true, ""},
        {"open past the threshold", {{"number", 2}, {"percent", 95}, {"new_players", true}}, true, "On", true, "good"},
        {"offline, open", {{"number", 3}, {"new_players", true}}, false, "On", false, ""},
        {"offline, closed", {{"number", 3}}, false, "Off", false, ""},
    };
    for (const auto& r : rows) {
        const cell c = zoneNewPlayersCell(r.zone, 80, r.online);
        EXPECT_EQ(c.t, r.text) << r.what;
        EXPECT_EQ(c.btn, r.button) << r.what;
        EXPECT_EQ(c.kind, r.kind) << r.what;
    }
    // Percentages are rounded to one decimal and lose a trailing zero, so 99.96 becomes 100% and
    // not 100.0%.
    EXPECT_EQ(pctText(12.34), "12.3%");
    EXPECT_EQ(pctText(50), "50%");
    EXPECT_EQ(pctText(99.96), "100%");
    EXPECT_EQ(pctText(0.05), "0.1%");
    // The record has no new_players flag, and a missing flag reads as closed.
    EXPECT_EQ(zoneDetail({{"number", 4}, {"percent", 12.34}, {"empty", 1234}, {"nature_percent", 5}, {"players", 3}}),
              "Zone 4: 12.3% full (1,234 empty sites), nature 5%, 3 player castles; closed to new players");
    EXPECT_TRUE(sameColour(zoneColour("full"), colZoneFull));
    EXPECT_TRUE(sameColour(zoneColour("open"), colZoneOpen));
    EXPECT_TRUE(sameColour(zoneColour("closed"), colZoneOther));

    struct spawn {
        const char *fewest, *most, *full;
        std::int64_t sites;
        bool ok;
    };
    // The fewest may not exceed the most, and the full percentage may not exceed 100. The most may
    // not exceed the number of sites either, so 40 fails against 30 sites, but a count of 0 sites
    // sets no such limit and 40 passes. Blanks around a number are trimmed; a minus sign, a
    // fraction and an empty box are refused.
    const spawn spawns[] = {
        {"5", "3", "0", 0, false},  {"0", "0", "0", 0, true},    {"0", "10", "101", 0, false},
        {"0", "40", "0", 30, false}, {"0", "40", "0", 0, true},  {" 2 ", "30", "100", 30, true},
        {"-1", "3", "0", 0, false}, {"1.5", "3", "0", 0, false}, {"", "3", "0", 0, false},
    };
    for (const auto& s : spawns)
        EXPECT_EQ(zoneSpawnOf(s.fewest, s.most, s.full, s.sites).has_value(), s.ok)
            << s.fewest << " " << s.most << " " << s.full << " " << s.sites;
}

}  // namespace
