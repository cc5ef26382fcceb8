/*
 * Covers the layer beneath the orders: framing a request, turning a reply's text into a Result,
 * wording that Result for the player and decoding its payload. ParseResult checks the frame but
 * leaves data, detail and raise_to as JSON. The record parsers then turn such JSON into typed
 * values, or into an error that starts with the record's name and keeps the underlying cause.
 */
#include <gtest/gtest.h>

#include "core/game/answers.hpp"
#include "core/game/result.hpp"

using namespace game;
using nlohmann::json;

// The message is used whenever it is not empty, and the code only otherwise. So "world: " gives
// just "." even with a known code beside it: the lead-in is removed and the full stop added to
// what is left. Capitalising works on a whole character, not a byte, as "élan" needs.
TEST(ResultSentence, Table) {
    struct Case {
        std::string message, code, want;
    };
    const std::vector<Case> cases = {
        {"world: not enough gold", "", "Not enough gold."},
        {"world: world: twice", "", "World: twice."},  // the lead-in goes once
        {"see world: here", "", "See world: here."},   // only at the very start
        {"World: capitals kept", "", "World: capitals kept."},
        {"are you sure?", "", "Are you sure?"},
        {"stop!", "", "Stop!"},
        {"done.", "forbidden", "Done."},
        {"élan lost", "", "Élan lost."},
        {"ǆemal", "", "Ǆemal."},  // upper case, not title case
        {"world: ", "rate_limited", "."},
        {"", "", "The server refused."},
        {"", "forbidden", "That is not yours to command."},
        {"", "not_found", "That is not here any more."},
        {"", "rate_limited", "Slow down: too many orders at once."},
        {"", "unauthorized", "Your session has ended. Sign in again."},
        {"", "connection_lost", "The server refused (connection_lost)."},
    };
    for (const auto& c : cases) {
        Result r;
        r.Message = c.message;
        r.Error = c.code;
        EXPECT_EQ(r.Sentence(), c.want) << "message \"" << c.message << "\" code " << c.code;
        r.OK = true;  // the flag is not consulted
        EXPECT_EQ(r.Sentence(), c.want);
    }
}

TEST(OrderFrame, IdAndOpCannotBeOverridden) {
    json two = OrderFrame(9, "build", {{"x", 3}, {"role", "barn"}});
    EXPECT_EQ(two, (json{{"id", 9}, {"op", "build"}, {"x", 3}, {"role", "barn"}}));
    EXPECT_EQ(OrderFrame(1, "me", {}), (json{{"id", 1}, {"op", "me"}}));
    // The 99 and "demolish" among the fields give way to the frame's own 5 and "move", while "to"
    // passes through untouched.
    json forged = OrderFrame(5, "move", {{"id", 99}, {"op", "demolish"}, {"to", 1}});
    EXPECT_EQ(forged, (json{{"id", 5}, {"op", "move"}, {"to", 1}}));
}

TEST(ParseResult, KeepsRawPartsAndRefusesBadFrames) {
    auto r = ParseResult(
        R"({"type":"result","ID":12,"ok":false,"error":"outside_attack_tier","message":"m",)"
        R"("raise_to":3,"detail":{"a":[1]},"data":{"items":[]}})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->ID, 12);
    EXPECT_FALSE(r->OK);
    EXPECT_EQ(r->Error, "outside_attack_tier");
    // raise_to stays raw JSON here; whether it is a usable tier is decided later, when the refusal
    // is read.
    EXPECT_EQ(r->RaiseTo, json(3));
    EXPECT_EQ(r->Detail, (json{{"a", {1}}}));
    EXPECT_EQ(r->Data, (json{{"items", json::array()}}));

    // Broken JSON inside data refuses the whole frame, even though the id before it is readable.
    EXPECT_FALSE(ParseResult(R"({"type":"result","id":1,"data":{oops}})"));
    EXPECT_FALSE(ParseResult(R"({"id":"one"})"));
    EXPECT_FALSE(ParseResult("[]"));
}

// Copying or freeing a value recurses once per level, so depth is bounded
// where the text is read; a bad byte in the message costs only itself.
TEST(ParseResult, DeepDataIsRefusedAndBadBytesAreMended) {
    auto deep = [](int levels) {
        return R"({"type":"result","id":3,"ok":true,"data":)" + std::string(levels, '[') + std::string(levels, ']') +
               "}";
    };
    auto refused = ParseResult(deep(150000));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is(platform::ErrJSONTooDeep));
    // The frame's own object counts as one level, so MaxJSONDepth - 1 nested lists reach the limit
    // without passing it.
    auto fits = ParseResult(deep(platform::MaxJSONDepth - 1));
    ASSERT_TRUE(fits) << fits.error().text();
    EXPECT_TRUE(fits->OK);

    // The bytes fc and df are not valid UTF-8, and each becomes its own U+FFFD. The escaped D800
    // is half of a surrogate pair with no partner and becomes one more.
    auto r = ParseResult("{\"id\":4,\"ok\":false,\"error\":\"x\",\"message\":\"gr\xfc\xdf \\uD800\"}");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->ID, 4);
    EXPECT_EQ(r->Message, "gr\uFFFD\uFFFD \uFFFD");
}

TEST(AnswerDecoders, FailuresNameTheRecord) {
    auto q = ParseQueue(json::array());
    ASSERT_FALSE(q);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(q.error().text().rfind("queue: ", 0), 0u) << q.error().text();

    struct Case {
        std::string lead;
        platform::Status got;
    };
    // One object holds a wrong type for each of the parsers: "zones" for the minimap and the
    // settler zones, "lines" for the activity, "set" for the welcome and "x" for the settler sent.
    json bad = json{{"zones", "x"}, {"lines", 1}, {"set", 2}, {"x", "y"}};
    // The parsers return different types, so only success or the error is kept, which lets the
    // rows share one column.
    auto st = [](auto r) { return r ? platform::Status{} : platform::fail(r.error()); };
    const std::vector<Case> cases = {
        {"welcome: ", st(ParseWelcome(bad))},
        {"activity: ", st(ParseActivity(bad))},
        {"settler zones: ", st(ParseSettlerZones(bad))},
        {"settler sent: ", st(ParseSettlerSent(bad))},
        {"minimap: ", st(ParseMinimap(bad))},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.got) << c.lead;
        EXPECT_EQ(c.got.error().text().rfind(c.lead, 0), 0u) << c.got.error().text();
        // The lead must wrap the decoding error, not replace it, so the reason stays reachable.
        EXPECT_NE(c.got.error().get()->cause(), nullptr);
    }
}

TEST(AnswerDecoders, Records) {
    auto w = ParseWelcome(json{{"text", "hi"}});
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Set);
    EXPECT_EQ(w->Text, "hi");

    auto q = ParseQueue(json::parse(
        R"({"items":[{"kind":"worker","type":3,"ready_at":1700000000000}],"now":1699999999000,"ready_settlers":2})"));
    ASSERT_TRUE(q);
    ASSERT_EQ(q->Items.size(), 1u);
    EXPECT_EQ(q->Items[0].Type, 3);
    EXPECT_EQ(q->Now, 1699999999000);

    auto m = ParseMinimap(json::parse(
        R"({"zones":[{"number":1,"gx":0,"gy":1}],"span_x":100,"span_y":80,"owners":{"42":{"handle":"Ana","empire":"X"}},)"
        R"("visible":[[0,0,9,9],[20,20,29,29]],"box":[0,0,99,79],"tiles":{"block":4,"w":25,"h":20,"data":"AAE="}})"));
    ASSERT_TRUE(m) << m.error().text();
    // JSON object keys are text, so an owner is looked up by "42" and not by the number.
    EXPECT_EQ(m->Owners.at("42").Handle, "Ana");
    EXPECT_EQ(m->Visible.size(), 2u);
    ASSERT_TRUE(m->Tiles);
    EXPECT_EQ(m->Tiles->Block, 4);
    auto noTiles = ParseMinimap(json::object());
    ASSERT_TRUE(noTiles);
    // An empty object is a valid minimap; missing tiles leave the optional empty.
    EXPECT_FALSE(noTiles->Tiles);

    auto quote = platform::decode<MoveQuote>(json::parse(
        R"({"plain":{"Distance":4,"duration":9000,"energyCost":2,"instant":false},"plain_ok":true,)"
        R"("teleport":{"teleporter":18446744073709551615,"seconds":1.5,"energy_cost":3},"bunker_risk":{"message":"m"}})"));
    ASSERT_TRUE(quote) << quote.error().text();
    EXPECT_EQ(quote->Plain.Distance, 4);
    EXPECT_EQ(quote->Plain.Duration, 9000);
    EXPECT_EQ(quote->Plain.EnergyCost, 2);
    ASSERT_TRUE(quote->Teleport);
    // This is the largest unsigned 64-bit value, so a signed or floating-point field could not
    // carry it exactly.
    EXPECT_EQ(quote->Teleport->Teleporter, 18446744073709551615ULL);
    ASSERT_TRUE(quote->BunkerRisk);
    EXPECT_EQ(quote->BunkerRisk->Message, "m");

    auto report = platform::decode<AttackReport>(
        json::parse(R"({"damage":5,"stolen":{"gold":7},"fight":{"attacker_hp_before":30,"ratio":1.25}})"));
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->Stolen);
    EXPECT_EQ(report->Stolen->Gold, 7);
    ASSERT_TRUE(report->Fight);
    // The key is "attacker_hp_before" although the field is called AttackerHP, so renaming either
    // one alone must not break this link.
    EXPECT_EQ(report->Fight->AttackerHP, 30);
}
