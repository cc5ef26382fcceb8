// The Worlds tab's texts and checks, without a server.
#include <gtest/gtest.h>

#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/palette.hpp"
#include "desk/ui/context.hpp"

using namespace desk;

namespace {

// Feeds one JSON object per row to capText, worldFill and worldMeterColour, so the text, the
// fraction and the colour are checked from the same input. The colour is derived from worldFill's
// result, which means a wrong fraction can fail two checks.
TEST(WorldsWords, CapTextFillAndMeterColour) {
    struct row {
        json m;
        std::string text;
        double pct;
        Color meter;
    };
    // A cap that is zero, absent or not a number counts as unreported: the fill is then 0 and the
    // colour stays colGood. The fill isn't clamped, so 130 of 100 gives 1.3. The text drops
    // fractions but the fill keeps them: 84.9 of 100 reads "84 / 100" yet fills 0.849, just under
    // the change to colGold at 0.85. colBad is already due at exactly 1.
    const row rows[] = {
        {{{"registered", 12}, {"cap", 500}}, "12 / 500", 0.024, colGood},
        {{{"registered", 12}, {"cap", 0}}, "12 (no cap reported)", 0, colGood},
        {{{"registered", 7}}, "7 (no cap reported)", 0, colGood},
        {{{"registered", 85}, {"cap", 100}}, "85 / 100", 0.85, colGold},
        {{{"registered", 84.9}, {"cap", 100}}, "84 / 100", 0.849, colGood},
        {{{"registered", 100}, {"cap", 100}}, "100 / 100", 1, colBad},
        {{{"registered", 130}, {"cap", 100}}, "130 / 100", 1.3, colBad},
        {{{"registered", "x"}, {"cap", "y"}}, "0 (no cap reported)", 0, colGood},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(capText(r.m), r.text) << r.m;
        EXPECT_NEAR(worldFill(r.m), r.pct, 1e-9) << r.m;
        const Color c = worldMeterColour(worldFill(r.m));
        // Compares red, green and blue only, so a change in alpha would go unnoticed here.
        EXPECT_TRUE(c.r == r.meter.r && c.g == r.meter.g && c.b == r.meter.b) << r.m;
    }
}

TEST(WorldsWords, KnownAndQueueOff) {
    struct row {
        json m;
        bool known, qOff;
    };
    // A world is known only when "online" is the boolean true and "closed" is a boolean of either
    // value; the string "yes" doesn't pass. The queue counts as off when a non-empty queue object
    // has "enabled" false or lacks it, as with {"gateways": 1}. An empty object, a string or no
    // queue at all is not reported as off.
    const row rows[] = {
        {{{"online", true}, {"closed", false}, {"queue", {{"enabled", true}}}}, true, false},
        {{{"online", true}, {"closed", true}, {"queue", {{"enabled", false}}}}, true, true},
        {{{"online", true}, {"closed", nullptr}}, false, false},  // closed not reported
        {{{"online", true}}, false, false},
        {{{"online", false}, {"closed", false}, {"queue", {{"gateways", 1}}}}, false, true},
        {{{"online", "yes"}, {"closed", false}, {"queue", json::object()}}, false, false},
        {{{"online", true}, {"closed", false}, {"queue", "on"}}, true, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(worldKnown(r.m), r.known) << r.m;
        EXPECT_EQ(worldQueueOff(r.m), r.qOff) << r.m;
    }
}

TEST(WorldsWords, SettingsInWords) {
    EXPECT_EQ(accessWords(json::object()), "open to all players");
    // The fractional phase 1.9 must come out as stage 1, and a change time of 0 must read as "-"
    // instead of a date in 1970.
    const json running = {{"access_words", "premium 7+ for 12 hours, then open to all players"},
                          {"access_now", {{"phase", 1.9}, {"level", 7}, {"changes_at_ms", 0}}}};
    EXPECT_EQ(accessWords(running),
              "premium 7+ for 12 hours, then open to all players  (now: stage 1, premium 7+ until -)");

    struct qrow {
        json q;
        std::string words;
    };
    // With 0 gateways the scale-up state is unknown even if scaler_ready is true, because none
    // reported it. With at least one, a missing scaler_ready reads the same as false. The rows
    // also pin the thousands comma in 12,345 and the singular "1 gateway".
    const qrow qs[] = {
        {{{"enabled", false}, {"gateways", 2}, {"scaler_ready", true}},
         "OFF (new players are never held back)  -  2 gateways reporting, scale-up system in place"},
        {{{"enabled", false}, {"gateways", 0}, {"scaler_ready", true}},
         "OFF (new players are never held back)  -  0 gateways reporting, scale-up unknown"},
        {{{"enabled", true}, {"active", true}, {"waiting", 12345}, {"gateways", 1}},
         "ON  -  HOLDING PLAYERS BACK NOW (12,345 waiting)  -  1 gateway reporting, NO scale-up system"},
        {{{"enabled", true}, {"gateways", 3}, {"scaler_ready", false}},
         "ON  -  not needed right now  -  3 gateways reporting, NO scale-up system"},
    };
    for (const auto& r : qs) EXPECT_EQ(queueWords(r.q), r.words) << r.q;

    EXPECT_EQ(dormantText(30), "warned after 30 days away; towns reclaimed 14 days after the warning");
    EXPECT_EQ(dormantText(0), "never (off)");
    EXPECT_EQ(dormantText(-2), "never (off)");
    EXPECT_EQ(castlesText(5), "5");
    EXPECT_EQ(castlesText(0), "no limit");
}

// The id must be percent-encoded before it joins the path: a raw "/" would add a segment, and a
// raw "?" or "#" would end the path early. A space becomes %20, not "+".
TEST(WorldsWords, WorldIdIsOnePathSegment) {
    EXPECT_EQ(worldPath("a/b"), "/api/admin/worlds/a%2Fb");
    EXPECT_EQ(worldPath("local"), "/api/admin/worlds/local");
    EXPECT_EQ(worldPath("x y?#"), "/api/admin/worlds/x%20y%3F%23");
}

// An empty optional means the entry is refused. It has to stay distinct from 0, which is a valid
// value for the inactivity and castle limits.
TEST(WorldsWords, LimitEntries) {
    struct row {
        std::string typed;
        std::int64_t lo, hi;
        bool commas;
        std::optional<std::int64_t> out;
    };
    // Both bounds are inclusive, outer blanks are trimmed and a leading plus is accepted. The
    // twenty-digit entry exceeds a 64-bit integer and must be refused, not wrapped into range.
    const row rows[] = {
        // Max players: 1 to 50,000, commas allowed.
        {"5,000", 1, 50000, true, 5000},
        {"  4200 ", 1, 50000, true, 4200},
        {"0", 1, 50000, true, std::nullopt},
        {"50,001", 1, 50000, true, std::nullopt},
        {"-3", 1, 50000, true, std::nullopt},
        {"+12", 1, 50000, true, 12},
        {"", 1, 50000, true, std::nullopt},
        {"   ", 1, 50000, true, std::nullopt},
        {"12a", 1, 50000, true, std::nullopt},
        {"99999999999999999999", 1, 50000, true, std::nullopt},
        // Inactivity: 0 to 3,650, no commas.
        {"0", 0, 3650, false, 0},
        {"3650", 0, 3650, false, 3650},
        {"3,650", 0, 3650, false, std::nullopt},
        {"3651", 0, 3650, false, std::nullopt},
        {"-1", 0, 3650, false, std::nullopt},
        // Castles: 0 to 1,000.
        {"0", 0, 1000, false, 0},
        {"1000", 0, 1000, false, 1000},
        {"1001", 0, 1000, false, std::nullopt},
        {"1.5", 0, 1000, false, std::nullopt},
    };
    // The quotes in the failure message make blank and padded entries visible.
    for (const auto& r : rows) EXPECT_EQ(limitEntry(r.typed, r.lo, r.hi, r.commas), r.out) << "\"" << r.typed << "\"";
}

TEST(WorldsWords, RuleTextKeepsValuesAndCutsWholeCharacters) {
    EXPECT_EQ(ruleText(json(40)), "40");
    // This is 2^53 + 1, the first positive integer a double can't hold; a conversion would print
    // ...992.
    EXPECT_EQ(ruleText(json::parse("9007199254740993")), "9007199254740993") << "no detour through a double";
    EXPECT_EQ(ruleText(json::parse(R"({"b":1,"a":"<&>"})")), R"({"a":"\u003c\u0026\u003e","b":1})");
    // 46 letters and two quotes make 48 bytes, the longest text shown whole. One more letter gives
    // 49, so the text is cut to 45 bytes, the opening quote and 44 letters, and the three dots
    // bring it back to 48.
    const std::string exactly48 = "\"" + std::string(46, 'x') + "\"";
    EXPECT_EQ(ruleText(json(std::string(46, 'x'))), exactly48);
    EXPECT_EQ(ruleText(json(std::string(47, 'x'))), "\"" + std::string(44, 'x') + "...");
    // "é" is two bytes; byte 45 falls inside the 23rd one, which is left out whole.
    std::string accents;
    for (int i = 0; i < 30; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(ruleText(json(accents)), "\"" + accents.substr(0, 44) + "...");
}

TEST(WorldsWords, AccessBodyKeepsTheRunningStartOnlyForTheSameStages) {
    // The fractions are deliberate: 12.7 hours must still match the "12" typed in the editor, or
    // an untouched schedule would look changed.
    const json current = {{"min_level", 0},
                          {"phases", {{{"min_level", 7}, {"hours", 12.7}}, {{"min_level", 4}, {"hours", 12}}}},
                          {"start_ms", 1700000000123.9}};
    struct row {
        const char* what;
        json access;
        std::vector<accPhase> stages;
        std::string end;
        bool keeps;
    };
    const std::vector<accPhase> same{{"7", "12"}, {"4", "12"}};
    // Stages are compared in order, by level and hours; the end level plays no part, so "3"
    // against the running 0 keeps the start. Two empty lists count as the same. Even with equal
    // stages, a start that is 0 or absent isn't sent.
    const row rows[] = {
        {"end level alone", current, same, "3", true},
        {"hours changed", current, {{"7", "13"}, {"4", "12"}}, "0", false},
        {"a stage added", current, {{"7", "12"}, {"4", "12"}, {"1", "12"}}, "0", false},
        {"a stage removed", current, {{"7", "12"}}, "0", false},
        {"stages swapped", current, {{"4", "12"}, {"7", "12"}}, "0", false},
        {"no stages on either side", {{"phases", json::array()}, {"start_ms", 5}}, {}, "2", true},
        {"no running schedule", {{"phases", current["phases"]}, {"start_ms", 0}}, same, "0", false},
        {"no start at all", {{"phases", current["phases"]}}, same, "0", false},
        {"no access object", nullptr, {}, "0", false},
    };
    for (const auto& r : rows) {
        accessEditor e = newAccessEditor("t.acc");
        e.phases = r.stages;
        e.level = r.end;
        const json body = accessBody(e, r.access);
        EXPECT_EQ(body.contains("start_ms"), r.keeps) << r.what;
        // The body is const, so reading a key it lacks is not allowed; the value is compared only
        // where it is expected.
        if (r.keeps) {
            EXPECT_EQ(body["start_ms"], ji(r.access, "start_ms")) << r.what;
        }
        EXPECT_TRUE(body["phases"].is_array()) << r.what;
    }
    EXPECT_EQ(phasesOf(json::object()), json::array());
    // Malformed stages become zero stages instead of being dropped, so the count and the positions
    // of the others hold.
    EXPECT_EQ(phasesOf({{"phases", {1, {{"hours", "x"}}}}}),
              json::parse(R"([{"hours":0,"min_level":0},{"hours":0,"min_level":0}])"));
}

TEST(WorldsWords, AccessEditorWordsPolicySchedule) {
    struct row {
        std::vector<accPhase> stages;
        std::string end, words, policy, schedule;
    };
    // The editor holds typed text, which is turned into numbers on output: "abc" and "x" become 0
    // and " 12 " becomes 12. The schedule joins level:hours pairs with commas and leaves out the
    // end level, so it is empty without stages.
    const row rows[] = {
        {{}, "0", "open to all players.", R"({"min_level":0,"phases":[]})", ""},
        {{}, "5", "premium 5+ only.", R"({"min_level":5,"phases":[]})", ""},
        {{{"7", "1"}}, "0", "premium 7+ for 1 hour, then open to all players.",
         R"({"min_level":0,"phases":[{"hours":1,"min_level":7}]})", "7:1"},
        {{{"7", "abc"}}, "x", "premium 7+ for 0 hours, then open to all players.",
         R"({"min_level":0,"phases":[{"hours":0,"min_level":7}]})", "7:0"},
        {{{"7", "12"}, {"4", " 12 "}, {"1", "24"}}, "0",
         "premium 7+ for 12 hours, then premium 4+ for 12 hours, then premium 1+ for 24 hours, then open to all "
         "players.",
         R"({"min_level":0,"phases":[{"hours":12,"min_level":7},{"hours":12,"min_level":4},{"hours":24,"min_level":1}]})",
         "7:12,4:12,1:24"},
    };
    for (const auto& r : rows) {
        accessEditor e = newAccessEditor("t.acc");
        e.phases = r.stages;
        e.level = r.end;
        EXPECT_EQ(e.words(), r.words);
        EXPECT_EQ(e.policy().dump(), r.policy);
        EXPECT_EQ(e.schedule(), r.schedule);
    }
}

TEST(WorldsWords, AccessEditorSetWritesTheWidgets) {
    // The widget state is shared through ui(), so it is cleared before and after to keep entries
    // under "t.set" from leaking between tests.
    ui().kit = kitState{};
    accessEditor e = newAccessEditor("t.set");
    e.set(3, json::parse(R"([{"min_level":7,"hours":12.7},"odd",{"min_level":12,"hours":6}])"));
    // Stops the test here on a wrong count, since the checks below index up to phases[2].
    ASSERT_EQ(e.phases.size(), 3u);
    EXPECT_EQ(e.phases[0].level, "7");
    EXPECT_EQ(e.phases[0].hours, "12");
    EXPECT_EQ(e.phases[1].level, "0");
    EXPECT_EQ(e.phases[1].hours, "0");
    EXPECT_EQ(e.phases[2].level, "12") << "a level outside 1 to 10 stays as loaded";
    // set() must fill both the editor's phases and the widgets. Widget keys are the editor's
    // prefix plus a zero-based stage number, so "lv2" is the third stage's level and "h1" the
    // hours of the "odd" entry.
    EXPECT_EQ(ui().kit.choice("t.set.end"), "3");
    EXPECT_EQ(ui().kit.choice("t.set.lv2"), "12");
    EXPECT_EQ(ui().kit.value("t.set.h1"), "0");
    ui().kit = kitState{};
}

}  // namespace
