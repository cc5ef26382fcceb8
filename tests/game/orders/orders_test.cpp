/*
 * Pins both directions of the order records: the fields that Wire() puts in a request, and what
 * AnswerOf makes of the Result that comes back. The tests build their results in memory with
 * okWith() and refused(), so they need no connection. AnswerOf yields either the order's own
 * answer type or a Refusal, which carries a code, a sentence for the player and the details that
 * belong to certain codes. The last test goes one layer up, to Guarded, which joins that reading
 * to a callback and to an owner that may be gone by the time the result arrives.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game/orders/admin.hpp"
#include "core/game/orders/navigation.hpp"
#include "core/game/orders/research.hpp"
#include "core/game/orders/settlers.hpp"
#include "core/game/orders/social.hpp"
#include "core/game/orders/terrain.hpp"
#include "core/game/orders/troops.hpp"
#include "core/game/orders/works.hpp"

using namespace game;
using namespace game::orders;
using nlohmann::json;

namespace {

// One row of the wire table. The name doubles as the op the row expects, and op is a view of the
// record type's static Op, so it owns no text.
struct wireCase {
    std::string name;
    std::string_view op;
    json fields;
    json want;
};

// Gathers the pairs from Wire() into one JSON object. Objects compare by key, so the order in
// which a record lists its fields does not matter to the rows.
template <Order O>
wireCase wire(std::string name, const O& o, json want) {
    // Starting from an empty object matters for records without fields, such as Welcome: a default
    // json value is null and would not equal the expected json::object().
    json got = json::object();
    for (const auto& [k, v] : o.Wire()) got[k] = v;
    return {std::move(name), O::Op, std::move(got), std::move(want)};
}

// A success whose payload sits in Data, ready for AnswerOf to read.
Result okWith(json data) {
    Result r;
    r.OK = true;
    r.Data = std::move(data);
    return r;
}

// OK is left at its default, and the tests rely on that being false. An empty message makes
// Sentence() fall back to the code.
Result refused(std::string code, std::string message = "") {
    Result r;
    r.Error = std::move(code);
    r.Message = std::move(message);
    return r;
}

}  // namespace

// The world reads these names; a renamed key is an order it ignores.
TEST(Orders, RecordsGoOnTheWireAsTheWorldReadsThem) {
    // The minimap rows take their expected value from DetailFields and OverviewFields themselves.
    // They prove that the record passes those fields on unchanged, not what the fields are.
    MmWant want;
    want.box = {1, 2, 30, 40};
    want.block = 4;
    // Several rows differ only in what is left out. Move sends teleport and confirm_bunker only
    // when they are true, while Attack sends both of its flags even when false. AdminFinish sends
    // n for "train" but drops the 3 given with "energy". Profile sends to_id when the id is not 0
    // and then ignores the name; with id 0 it sends the name as "to". CastleName sends an empty
    // text instead of omitting it.
    const std::vector<wireCase> cases = {
        wire("build", Build{7, 3, 4}, {{"type", 7}, {"x", 3}, {"y", 4}}),
        wire("upgrade", Upgrade{9}, {{"entity", 9}}),
        wire("train", Train{9, 12}, {{"entity", 9}, {"type", 12}}),
        wire("train_worker", TrainWorker{9, 2}, {{"entity", 9}, {"type", 2}}),
        wire("train_settler", TrainSettler{9}, {{"entity", 9}}),
        wire("workers", Workers{9, 5}, {{"entity", 9}, {"n", 5}}),
        wire("queue", orders::Queue{9}, {{"entity", 9}}),
        wire("castle_name", CastleName{9, "Oakhold"}, {{"entity", 9}, {"text", "Oakhold"}}),
        wire("castle_name", CastleName{9, ""}, {{"entity", 9}, {"text", ""}}),
        wire("demolish_info", DemolishInfo{9}, {{"entity", 9}}),
        wire("demolish", Demolish{9}, {{"entity", 9}}),
        wire("research", Research{9, 21}, {{"entity", 9}, {"type", 21}}),
        wire("move_options", MoveOptions{5, 1, 2}, {{"entity", 5}, {"x", 1}, {"y", 2}}),
        wire("move", orders::Move{5, 1, 2}, {{"entity", 5}, {"x", 1}, {"y", 2}}),
        wire("move", orders::Move{5, 1, 2, true, true},
             {{"entity", 5}, {"x", 1}, {"y", 2}, {"teleport", true}, {"confirm_bunker", true}}),
        wire("attack_check", orders::AttackCheck{5, 6}, {{"entity", 5}, {"target", 6}}),
        wire("attack", Attack{5, 6}, {{"entity", 5}, {"target", 6}, {"confirm", false}, {"confirm_marked", false}}),
        wire("attack", Attack{5, 6, true, true}, {{"entity", 5}, {"target", 6}, {"confirm", true}, {"confirm_marked", true}}),
        wire("settler_zones", orders::SettlerZones{9}, {{"entity", 9}}),
        wire("send_settler", SendSettler{9, 4}, {{"entity", 9}, {"n", 4}}),
        wire("send_settler", SendSettler{9, 4, true}, {{"entity", 9}, {"n", 4}, {"confirm_far", true}}),
        wire("terrain_info", orders::TerrainInfo{3, 4}, {{"x", 3}, {"y", 4}}),
        wire("terrain", Terrain{"clear_tree", 3, 4}, {{"text", "clear_tree"}, {"x", 3}, {"y", 4}}),
        wire("admin_finish", AdminFinish{9, "train", 2}, {{"entity", 9}, {"text", "train"}, {"n", 2}}),
        wire("admin_finish", AdminFinish{9, "move", std::nullopt}, {{"entity", 9}, {"text", "move"}}),
        wire("admin_finish", AdminFinish{9, "energy", 3}, {{"entity", 9}, {"text", "energy"}}),
        wire("admin_grant", AdminGrant{"gold", 500}, {{"resources", {{"gold", 500}}}}),
        wire("goto", Goto{10, 20}, {{"x", 10}, {"y", 20}}),
        wire("marker", Marker{77}, {{"entity", 77}}),
        wire("minimap", MinimapOverview{{}}, json(OverviewFields({}))),
        wire("minimap", MinimapOverview{{4, 8}}, json(OverviewFields({4, 8}))),
        wire("minimap", MinimapDetail{want}, json(DetailFields(want))),
        wire("activity", orders::Activity{9}, {{"entity", 9}}),
        wire("report", Report{{{"kind", "player_name"}, {"ref", "Mira"}}}, {{"kind", "player_name"}, {"ref", "Mira"}}),
        wire("chat_delete", ChatDelete{"18446744073709551615"}, {{"ref", "18446744073709551615"}}),
        wire("chat", Chat{"global", "hi", std::nullopt}, {{"channel", "global"}, {"text", "hi"}}),
        wire("chat", Chat{"zone", "hi", 3}, {{"channel", "zone"}, {"text", "hi"}, {"to_id", 3}}),
        wire("profile", Profile{12, "ignored"}, {{"to_id", 12}}),
        wire("profile", Profile{0, "Mira"}, {{"to", "Mira"}}),
        wire("mute", Mute{{12}}, {{"to_id", 12}}),
        wire("unmute", Unmute{{12}}, {{"to_id", 12}}),
        wire("block", Block{{12}}, {{"to_id", 12}}),
        wire("unblock", Unblock{{12}}, {{"to_id", 12}}),
        wire("sanction", Sanction{12, "mute", "global", 60}, {{"to_id", 12}, {"kind", "mute"}, {"channel", "global"}, {"n", 60}}),
        wire("sanction_lift", SanctionLift{18446744073709551615ULL}, {{"sanction", 18446744073709551615ULL}}),
        wire("reports", Reports{"open"}, {{"status", "open"}, {"n", 100}}),
        wire("report_action", ReportAction{(1ULL << 60) + 1, "dismiss"}, {{"report", (1ULL << 60) + 1}, {"action", "dismiss"}}),
        wire("report_context", ReportContext{5, 0}, {{"report", 5}, {"before", 0}}),
        wire("announce", Announce{"News", "Hello"}, {{"title", "News"}, {"text", "Hello"}}),
        wire("welcome", orders::Welcome{}, json::object()),
        wire("welcome_set", WelcomeSet{"Hi"}, {{"text", "Hi"}}),
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.op, c.name);
        // Signed and unsigned JSON integers compare by value, so the literal's type in a row is
        // not important. The large ids guard precision: a double keeps 53 significant bits, so an
        // id of 2^60 + 1 cast through one would come back as 2^60.
        EXPECT_EQ(c.fields, c.want) << c.name;
        // The pipeline owns these two.
        EXPECT_FALSE(c.fields.contains("id")) << c.name;
        // OrderFrame sets id and op over fields of the same name, so a record that used either key
        // would silently lose its value.
        EXPECT_FALSE(c.fields.contains("op")) << c.name;
    }
}

// Codes are matched exactly, case included: "forbidden" is known, but "Forbidden" and the empty
// code both become Unknown.
TEST(Orders, RefusalCodesAreReadInOnePlace) {
    struct Case {
        std::string error;
        RefusalCode want;
    };
    const std::vector<Case> cases = {
        {"connection_lost", RefusalCode::ConnectionLost}, {"not_connected", RefusalCode::NotConnected},
        {"send_failed", RefusalCode::SendFailed},         {"forbidden", RefusalCode::Forbidden},
        {"not_found", RefusalCode::NotFound},             {"rate_limited", RefusalCode::RateLimited},
        {"unauthorized", RefusalCode::Unauthorized},      {"bad_name", RefusalCode::BadName},
        {"settler_far", RefusalCode::SettlerFar},         {"bunker_risk", RefusalCode::BunkerRisk},
        {"marked_target", RefusalCode::MarkedTarget},     {"outside_attack_tier", RefusalCode::OutsideAttackTier},
        {"no_gold_left", RefusalCode::Unknown},           {"Forbidden", RefusalCode::Unknown},
        {"", RefusalCode::Unknown},
    };
    for (const auto& c : cases) {
        // Upgrade accepts any data, so a failure here can come only from the refusal itself and
        // not from reading the answer.
        auto a = AnswerOf<Upgrade>(refused(c.error));
        ASSERT_FALSE(a) << c.error;
        EXPECT_EQ(a.error().Code, c.want) << c.error;
        EXPECT_EQ(a.error().Error, c.error) << "the code as it came is kept";
        // For known codes the mapping must go back to the same text. Unknown covers many texts, so
        // it has no single one to return; the Error field keeps the original instead.
        if (c.want != RefusalCode::Unknown) {
            EXPECT_EQ(CodeText(c.want), c.error);
        }
    }
    // The sentence is the one every refusal had before.
    EXPECT_EQ(AnswerOf<Upgrade>(refused("no_gold_left")).error().Sentence(), "The server refused (no_gold_left).");
    EXPECT_EQ(AnswerOf<Upgrade>(refused("forbidden")).error().Sentence(), "That is not yours to command.");
    // A message takes precedence over the code: "world: not enough gold" loses its lead-in, gains
    // a capital and a full stop, and the code "x" is not mentioned.
    EXPECT_EQ(AnswerOf<Upgrade>(refused("x", "world: not enough gold")).error().Sentence(), "Not enough gold.");
}

// A detail that is missing or has the wrong shape leaves its fields empty or 0, and the refusal
// keeps its code and remains usable.
TEST(Orders, RefusalDetailsReadAsFarAsTheyGo) {
    struct Case {
        std::string name;
        std::string error;
        // Both are raw JSON because the rows need shapes that a typed field could not hold, such
        // as a number where text belongs. Null means that nothing was sent.
        json detail, raiseTo;
        std::string bunker, mark, handle;
        std::int64_t tier;
    };
    // The tier must be an integer that fits signed 64 bits. 9223372036854775807 is kept, while
    // 18446744073709551615 gives 0 rather than wrapping to -1, and 2.5 gives 0 rather than 2. A
    // marked detail is taken whole or not at all: with the number 3 as its empire, even the valid
    // mark "war" is dropped.
    const std::vector<Case> cases = {
        {"bunker", "bunker_risk", {{"message", "Two bunkers"}}, nullptr, "Two bunkers", "", "", 0},
        {"bunker, wrong shape", "bunker_risk", {{"message", 5}}, nullptr, "", "", "", 0},
        {"bunker, no detail", "bunker_risk", nullptr, nullptr, "", "", "", 0},
        {"marked", "marked_target", {{"mark", "do_not_attack"}, {"handle", "Mira"}, {"empire", "N/S"}}, nullptr, "",
         "do_not_attack", "Mira", 0},
        {"marked, bad empire", "marked_target", {{"mark", "war"}, {"empire", 3}}, nullptr, "", "", "", 0},
        {"tier", "outside_attack_tier", nullptr, 4, "", "", "", 4},
        {"tier, widest", "outside_attack_tier", nullptr, 9223372036854775807LL, "", "", "", 9223372036854775807LL},
        {"tier, beyond 64 bits", "outside_attack_tier", nullptr, 18446744073709551615ULL, "", "", "", 0},
        {"tier, fraction", "outside_attack_tier", nullptr, 2.5, "", "", "", 0},
        {"tier, text", "outside_attack_tier", nullptr, "3", "", "", "", 0},
        // A detail belongs to its own code only.
        {"bunker text on another code", "forbidden", {{"message", "x"}}, nullptr, "", "", "", 0},
    };
    for (const auto& c : cases) {
        Result r = refused(c.error);
        r.Detail = c.detail;
        r.RaiseTo = c.raiseTo;
        const Refusal got = RefusalOf(r);
        // All four fields are compared in each row, so a detail that ends up under the wrong code
        // is caught as well as one that is lost.
        EXPECT_EQ(got.BunkerMessage, c.bunker) << c.name;
        EXPECT_EQ(got.Mark, c.mark) << c.name;
        EXPECT_EQ(got.Handle, c.handle) << c.name;
        EXPECT_EQ(got.RaiseTo, c.tier) << c.name;
    }
}

// Good answers, missing keys and wrong types: each answer type read by its one
// function, and an answer that cannot be read a refusal of its own.
TEST(Orders, AnswersAreReadOrSaySoWithoutLosingAnything) {
    struct Case {
        std::string name;
        std::function<bool(const Result&)> read;  // true when the answer came through
        json data;
        bool want;
    };
    // The parameter exists only to deduce O; its value is unused. Answer types differ from order
    // to order, so the result is reduced to has_value(), which lets all the rows share one
    // std::function type.
    auto through = []<Order O>(O) { return [](const Result& r) { return AnswerOf<O>(r).has_value(); }; };
    // The strictness depends on the order. demolish_info and demolish get the same bad "busy"
    // text: the question becomes a refusal, but the demolition still counts as done, because an
    // unreadable answer does not undo it. send_settler and welcome_set follow the same rule. Goto
    // needs both coordinates as numbers, since there is no place to go without them, whereas Build
    // succeeds even when the entity is missing.
    const std::vector<Case> cases = {
        {"build", through(Build{}), {{"entity", 5}}, true},
        {"build without entity", through(Build{}), json::object(), true},
        {"build, entity text", through(Build{}), {{"entity", "5"}}, true},
        {"upgrade, any data", through(Upgrade{}), "junk", true},
        {"queue", through(orders::Queue{}), {{"items", json::array()}, {"now", 5}}, true},
        {"queue, items not a list", through(orders::Queue{}), {{"items", 3}}, false},
        {"queue, no object", through(orders::Queue{}), json::array(), false},
        {"demolish_info", through(DemolishInfo{}), {{"percent", 50}}, true},
        {"demolish_info, busy text", through(DemolishInfo{}), {{"busy", "yes"}}, false},
        {"demolish, unreadable still done", through(Demolish{}), {{"busy", "yes"}}, true},
        {"move_options", through(MoveOptions{}), {{"plain_ok", true}}, true},
        {"move_options, wrong type", through(MoveOptions{}), {{"plain_ok", "yes"}}, false},
        {"move, loose", through(orders::Move{}), {{"distance", "far"}}, true},
        {"attack, loose", through(Attack{}), "nothing", true},
        {"attack_check, wrong type", through(orders::AttackCheck{}), {{"marked", 3}}, false},
        {"settler_zones, zones not a list", through(orders::SettlerZones{}), {{"zones", {}}}, true},
        {"settler_zones, zone not an object", through(orders::SettlerZones{}), {{"zones", {1}}}, false},
        {"send_settler, unreadable still done", through(SendSettler{}), {{"zone", "x"}}, true},
        {"terrain_info, wrong type", through(orders::TerrainInfo{}), {{"can_dig", 1}}, false},
        {"goto", through(Goto{}), {{"x", 1}, {"y", 2}}, true},
        {"goto, y missing", through(Goto{}), {{"x", 1}}, false},
        {"goto, x text", through(Goto{}), {{"x", "1"}, {"y", 2}}, false},
        {"marker", through(Marker{}), {{"tier", "own"}}, true},
        {"marker, tier a number", through(Marker{}), {{"tier", 3}}, false},
        {"minimap", through(MinimapOverview{}), {{"zones", json::array()}}, true},
        {"minimap, castles not a list", through(MinimapOverview{}), {{"castles", "x"}}, false},
        {"activity, lines not a list", through(orders::Activity{}), {{"lines", 2}}, false},
        {"profile", through(Profile{}), {{"id", 1}}, true},
        {"profile, no object", through(Profile{}), json::array(), false},
        {"mute, no object", through(Mute{}), 5, false},
        {"announce, loose", through(Announce{}), "x", true},
        {"welcome, wrong type", through(orders::Welcome{}), {{"set", "yes"}}, false},
        {"welcome_set, unreadable still saved", through(WelcomeSet{}), {{"set", "yes"}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(okWith(c.data)), c.want) << c.name;

    auto q = AnswerOf<orders::Queue>(okWith({{"items", 3}}));
    ASSERT_FALSE(q);
    // The result itself said OK, so this refusal is made while reading the answer. Unreadable is
    // therefore a code that the server did not send.
    EXPECT_EQ(q.error().Code, RefusalCode::Unreadable);
    EXPECT_EQ(q.error().Sentence(), "The answer could not be read.");
    // The sentence stays general for the player, and the field at fault is kept apart in Cause.
    EXPECT_NE(q.error().Cause.find("items"), std::string::npos) << "the cause names the field: " << q.error().Cause;
}

TEST(Orders, AnswerValues) {
    EXPECT_EQ(AnswerOf<Build>(okWith({{"Entity", 41}}))->Entity, 41) << "keys in any case";
    // A fraction is not cut down to 4: the entity reads as 0 and the answer still comes through.
    EXPECT_EQ(AnswerOf<Build>(okWith({{"entity", 4.5}}))->Entity, 0);
    // 1e12 arrives as a floating-point number far above the largest int, so X stops at that limit,
    // while -3 fits and is kept.
    auto g = AnswerOf<Goto>(okWith({{"x", 1e12}, {"y", -3}, {"moved", true}}));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->X, std::numeric_limits<int>::max()) << "a wild place is cut, not wrapped";
    EXPECT_EQ(g->Y, -3);
    EXPECT_TRUE(g->Moved);
    // A field of the wrong type reads as false and leaves its neighbour alone. An answer that is
    // no object at all is refused, as the mute row above shows.
    auto sw = AnswerOf<Block>(okWith({{"muted", "yes"}, {"blocked", true}}));
    ASSERT_TRUE(sw);
    EXPECT_FALSE(sw->Muted);
    EXPECT_TRUE(sw->Blocked);
    EXPECT_EQ(AnswerOf<Announce>(okWith({{"to", 12}}))->To, 12);
    EXPECT_EQ(AnswerOf<Announce>(okWith({{"to", "many"}}))->To, 0);
    // Of three zones only number 3 is kept: number 4 has a name that is not text, and -1 is not a
    // usable number. The bad entries are skipped one by one without failing the answer.
    auto m = AnswerOf<MinimapOverview>(okWith(
        {{"zones", {{{"number", 3}, {"name", "North"}}, {{"number", 4}, {"name", 7}}, {{"number", -1}, {"name", "x"}}}}}));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->ZoneNames.size(), 1u);
    EXPECT_EQ(m->ZoneNames[0], (std::pair<int, std::string>{3, "North"}));
    auto sent = AnswerOf<SendSettler>(okWith({{"zone", 2}, {"x", 5}, {"y", 6}}));
    // There are two layers to test. The outer one says whether the order was accepted, the inner
    // one whether its details could be read. The "junk" case below has the first without the
    // second.
    ASSERT_TRUE(sent && *sent);
    EXPECT_EQ((*sent)->Zone, 2);
    EXPECT_FALSE(*AnswerOf<SendSettler>(okWith("x")));
}

namespace {
// Guarded reports refusals by calling sayBad on the owner. This one stores the sentences in order,
// so a test can compare the whole list.
struct ordersTestOwner {
    std::vector<std::string> bad;
    void sayBad(std::string s) { bad.push_back(std::move(s)); }
};
}  // namespace

// The sender's callback: nothing once the owner is gone, the default sentence
// unless the callback meets the refusal itself.
TEST(Orders, GuardedCallbackSaysRefusalsAndOutlivesNoOwner) {
    auto owner = std::make_shared<ordersTestOwner>();
    int successes = 0, seen = 0;
    // This callback takes a plain Done, so it runs only on success, and the refusal below goes to
    // sayBad instead. The empty last argument selects the default of saying every refusal.
    auto onSuccess = Guarded<Upgrade>(std::weak_ptr<ordersTestOwner>(owner),
                                      [&](ordersTestOwner&, const Done&) { ++successes; }, {});
    onSuccess(okWith(nullptr));
    onSuccess(refused("forbidden"));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(owner->bad, std::vector<std::string>{"That is not yours to command."});

    // Taking Answered<Done> makes the callback run for refusals too. SayAllBut only silences the
    // sentence: bad_name reaches the callback unsaid, while rate_limited is both said and passed
    // on, which makes seen 2.
    auto own = Guarded<CastleName>(std::weak_ptr<ordersTestOwner>(owner),
                                   [&](ordersTestOwner&, Answered<Done> a) { seen += a ? 0 : 1; },
                                   SayAllBut({RefusalCode::BadName}));
    // Drops the sentence from the first callback, so the comparison below covers these two calls
    // alone.
    owner->bad.clear();
    own(refused("bad_name", "too long"));
    own(refused("rate_limited"));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(owner->bad, std::vector<std::string>{"Slow down: too many orders at once."});

    // Quietly keeps even an unreadable answer from being said. The callback still gets it, and
    // seen goes from 2 to 3.
    auto quiet = Guarded<orders::Queue>(std::weak_ptr<ordersTestOwner>(owner),
                                        [&](ordersTestOwner&, Answered<game::Queue>) { ++seen; }, Quietly());
    owner->bad.clear();
    quiet(okWith({{"items", 3}}));
    EXPECT_TRUE(owner->bad.empty());
    EXPECT_EQ(seen, 3);

    // This is the sole shared_ptr, so the owner dies here; the weak pointers inside the callbacks
    // do not keep it alive. Later results must then be dropped, successes included, so both counts
    // stay as they were.
    owner.reset();
    onSuccess(okWith(nullptr));
    quiet(okWith(json::object()));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(seen, 3);
}
