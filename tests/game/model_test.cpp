/*
 * Drives game::Map only through its public calls: frames go in as JSON text through Apply, and the
 * outcome is read back through lookups, walks and the visibility and clock queries. Apply gives
 * two separate answers, whether the frame decoded and, if so, whether it counts as a change, and
 * the tests check both. Entities, seen cells and the server clock are separate state, so a
 * snapshot replaces the entities but leaves fog and seen cells alone. Later tests cover hostile
 * sizes, callbacks that re-enter the map, and readers running beside a writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <set>
#include <thread>

#include "common/fake_clock.hpp"
#include "common/hostile.hpp"
#include "core/game/model.hpp"

using namespace game;
using nlohmann::json;

namespace {

json ent(std::int64_t id, int x, int y, const char* cls = "unit", int type = 0) {
    return {{"id", id}, {"x", x}, {"y", y}, {"class", cls}, {"type", type}};
}

// Collecting into a set makes the result independent of the order in which Each visits. It also
// merges repeated ids, so a test that cares about the number of stored entities has to ask Len.
std::set<std::int64_t> ids(const Map& m) {
    std::set<std::int64_t> out;
    m.Each([&](const Entity& e) { out.insert(e.ID); });
    return out;
}

// The cells seen inside a box, as (x, y) pairs.
std::set<std::pair<int, int>> seen(const Map& m, int x0, int y0, int x1, int y1) {
    // Both ends of the box are inclusive: -5 to 15 on each axis asks about 21 x 21 = 441 cells.
    // While fog is off every cell counts as visible, so the result would be the whole box; call
    // this after a vision frame.
    std::set<std::pair<int, int>> out;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            if (m.Visible(x, y)) out.insert({x, y});
    return out;
}

// For frames that must decode. The assertion returns from this helper only, so after a failure the
// calling test still runs on. The change flag is dropped; tests that need it call Apply
// themselves.
void apply(Map& m, const char* typ, const json& frame) {
    auto r = m.Apply(typ, frame.dump());
    ASSERT_TRUE(r) << typ << ": " << r.error().text();
}

// ServerNow depends on wall time, so tests with exact times derive from this fixture. GoogleTest
// builds a new fixture for each test, and SetUp puts the clock at 1,000,000 ms before the body
// runs.
struct FixedClock : ::testing::Test {
    qvtest::FakeClock clock;
    void SetUp() override { clock.setWallMillis(1'000'000); }
};

}  // namespace

// Every frame type against a model holding entities 1 at (1,1), 2 at (9,9) and 3 at (10,5).
TEST(MapApply, FrameTable) {
    struct Case {
        const char* name;
        const char* typ;
        json frame;
        bool changed;
        std::set<std::int64_t> after;
    };
    // Expected ids follow from the three seeded entities. For the region 0,0 to 9,9, entity 1 at
    // (1,1) and entity 2 at (9,9) go because edges count, entity 3 stays because its x is 10, and
    // entity 4 is stored although (12,12) lies outside the rectangle.
    const std::vector<Case> cases = {
        {"snapshot replaces all, later id wins", "snapshot",
         {{"entities", {ent(7, 0, 0), ent(8, 1, 1), ent(7, 5, 5, "building")}}}, true, {7, 8}},
        {"empty snapshot clears", "snapshot", {{"entities", json::array()}}, true, {}},
        {"region clears its rectangle, edges included, and stores every listed entity", "region",
         {{"rect", {0, 0, 9, 9}}, {"entities", {ent(4, 12, 12)}}}, true, {3, 4}},
        {"region with a reversed rectangle removes nothing", "region",
         {{"rect", {9, 9, 0, 0}}, {"entities", json::array()}}, true, {1, 2, 3}},
        {"change stores", "change", {{"kind", "add"}, {"entity", ent(5, 2, 2)}}, true, {1, 2, 3, 5}},
        {"change replaces whole", "change", {{"kind", "update"}, {"entity", ent(1, 4, 4)}}, true, {1, 2, 3}},
        {"change removes", "change", {{"kind", "remove"}, {"entity", {{"id", 2}}}}, true, {1, 3}},
        {"removing an unknown id still reports a change", "change",
         {{"kind", "remove"}, {"entity", {{"id", 99}}}}, true, {1, 2, 3}},
        {"batch in list order", "change_batch",
         {{"changes",
           {{{"kind", "add"}, {"entity", ent(6, 0, 0)}},
            {{"kind", "remove"}, {"entity", {{"id", 6}}}},
            {{"kind", "remove"}, {"entity", {{"id", 1}}}}}}},
         true, {2, 3}},
        {"batch: the last change of an id wins", "change_batch",
         {{"changes",
           {{{"kind", "remove"}, {"entity", {{"id", 1}}}},
            {{"kind", "add"}, {"entity", ent(1, 0, 0)}},
            {{"kind", "add"}, {"entity", ent(2, 0, 0)}},
            {{"kind", "remove"}, {"entity", {{"id", 2}}}}}}},
         true, {1, 3}},
        {"empty batch", "change_batch", {{"changes", json::array()}}, false, {1, 2, 3}},
        {"unknown type", "chat", {{"whatever", 1}}, false, {1, 2, 3}},
        {"empty type", "", json::object(), false, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map for each row keeps one case's frame from affecting the next.
        Map m;
        apply(m, "snapshot", {{"entities", {ent(1, 1, 1), ent(2, 9, 9), ent(3, 10, 5)}}});
        auto r = m.Apply(c.typ, c.frame.dump());
        ASSERT_TRUE(r) << r.error().text();
        // Success and change differ: an empty batch or an unknown type succeeds with false, while
        // removing an id that was not there gives true.
        EXPECT_EQ(*r, c.changed);
        EXPECT_EQ(ids(m), c.after);
    }
}

TEST(MapApply, FramesThatDoNotDecodeLeaveTheModel) {
    struct Case {
        const char* typ;
        std::string raw;
    };
    // Several rows put a good entity 5 before the broken part, so a model that stored entities
    // while still reading would be caught holding 5. The row with 150,000 open brackets nests
    // deeply enough to exhaust the stack of a parser that recurses once per level.
    const std::vector<Case> cases = {
        {"snapshot", R"({"entities":{"id":1}})"},
        {"snapshot", "not json"},
        {"region", R"({"rect":"wide","entities":[]})"},
        {"vision", R"({"rect":[0,0,1,1],"visible":[[0,0,"x",1]]})"},
        {"change", R"({"kind":"add","entity":[1]})"},
        {"change_batch", R"({"changes":7})"},
        // 2^63 written as a float is past every id, not the smallest one.
        {"snapshot", R"({"entities":[{"id":9.223372036854775807e18}]})"},
        {"snapshot", R"({"entities":[{"id":18446744073709551615}]})"},
        {"snapshot", R"({"entities":[{"id":5},{"id":6,"x":"far"}]})"},
        {"snapshot", R"({"entities":[{"id":5}],"server_time":"now"})"},
        {"snapshot", R"({"entities":[{"id":5},)"},
        {"snapshot", R"({"entities":[{"id":5,"move":)" + std::string(150000, '[') + "}]}"},
        {"region", R"({"rect":[0,0,9,9],"entities":[{"id":5},{"id":"six"}]})"},
        {"change_batch", R"({"changes":[{"kind":"add","entity":{"id":5}},{"kind":3}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        Map m;
        apply(m, "snapshot", {{"entities", {ent(1, 1, 1)}}});
        auto r = m.Apply(c.typ, c.raw);
        EXPECT_FALSE(r);
        // Exactly the old entity must remain: neither cleared by the failed snapshot or region,
        // nor joined by entity 5.
        EXPECT_EQ(ids(m), std::set<std::int64_t>{1});
        // The vision row fails inside its visible list, and even then fog must not have been
        // switched on.
        EXPECT_FALSE(m.Fog());
    }
    // A type the model does not know is not even decoded.
    Map m;
    // The same text fails as a snapshot but succeeds here with false, so the type has to be
    // checked before the text is parsed.
    auto r = m.Apply("weather", "not json");
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
}

TEST(MapApply, EntityKeysAndCopies) {
    Map m;
    // The times are in milliseconds and do not fit in 32 bits, and y is negative, so a field that
    // is too narrow or unsigned would show up below.
    json e = {{"id", 42}, {"type", 12}, {"class", "building"}, {"owner", 7}, {"x", 3}, {"y", -4},
              {"hp", 80}, {"max_hp", 100}, {"level", 2}, {"ready_at", 1700000000123LL}, {"upkeep", 1.5},
              {"workers", 3}, {"queue", 2}, {"energy", 9}, {"max_energy", 20}, {"energy_at", 1700000000000LL},
              {"energy_rate", 0.25}, {"bonus", 4}, {"water", true}, {"techs", {1, 2}}, {"researching", {3}},
              {"research", 3}, {"research_at", 1700000009999LL},
              {"move", {{"to_x", 5}, {"to_y", 6}, {"arrives_at", 1700000001000LL}}}, {"zone", 11},
              {"name", "Keep"}};
    apply(m, "change", {{"kind", "add"}, {"entity", e}});
    auto got = m.Get(42);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Type, 12);
    EXPECT_EQ(got->Class, "building");
    EXPECT_EQ(got->Owner, 7);
    EXPECT_EQ(got->X, 3);
    EXPECT_EQ(got->Y, -4);
    EXPECT_EQ(got->HP, 80);
    EXPECT_EQ(got->MaxHP, 100);
    EXPECT_EQ(got->Level, 2);
    EXPECT_EQ(got->ReadyAt, 1700000000123LL);
    EXPECT_DOUBLE_EQ(got->Upkeep, 1.5);
    EXPECT_EQ(got->Workers, 3);
    EXPECT_EQ(got->Queue, 2);
    EXPECT_EQ(got->Energy, 9);
    EXPECT_EQ(got->MaxEnergy, 20);
    EXPECT_EQ(got->EnergyAt, 1700000000000LL);
    EXPECT_DOUBLE_EQ(got->EnergyRate, 0.25);
    EXPECT_EQ(got->Bonus, 4);
    EXPECT_TRUE(got->Water);
    EXPECT_EQ(got->Techs, (std::vector<int>{1, 2}));
    EXPECT_EQ(got->Researching, (std::vector<int>{3}));
    EXPECT_EQ(got->Research, 3);
    EXPECT_EQ(got->ResearchAt, 1700000009999LL);
    // Move is optional, so it must be known to be present before the lines below look inside it.
    ASSERT_TRUE(got->Move);
    EXPECT_EQ(got->Move->ToX, 5);
    EXPECT_EQ(got->Move->ToY, 6);
    EXPECT_EQ(got->Move->ArrivesAt, 1700000001000LL);
    EXPECT_EQ(got->Zone, 11);
    EXPECT_EQ(got->Name, "Keep");

    // A copy changed by its holder leaves the model as it was.
    got->Techs.push_back(9);
    got->HP = 1;
    EXPECT_EQ(m.Get(42)->Techs.size(), 2u);
    EXPECT_EQ(m.Get(42)->HP, 80);
    EXPECT_FALSE(m.Get(43));
    EXPECT_EQ(m.Len(), 1u);
}

TEST(MapApply, AtOrdersByClass) {
    Map m;
    apply(m, "snapshot", {{"entities",
                           {ent(1, 4, 4, "building"), ent(2, 4, 4, "reservation"), ent(3, 4, 4, "nature", 1),
                            ent(4, 4, 4, "unit"), ent(5, 4, 5, "unit")}}});
    auto at = m.At(4, 4);
    std::vector<std::int64_t> got;
    for (auto& e : at) got.push_back(e.ID);
    // The order is unit, building, nature, reservation. The ids are dealt so that neither id order
    // nor the order in the frame gives the same list, and entity 5 is left out because it stands
    // at (4,5).
    EXPECT_EQ(got, (std::vector<std::int64_t>{4, 1, 3, 2}));
    EXPECT_TRUE(m.At(0, 0).empty());
}

// One wild number is cut to its field's range, or kept whole where the field
// is 64 bits wide; the frame and the other entities stand.
TEST(MapApply, WideNumbersDoNotCostTheFrame) {
    Map m;
    // Written as raw text because the JSON library's dump throws by default on invalid UTF-8, and
    // the name ends in the lone byte E9. It also lets the numbers keep their exponent spelling.
    auto r = m.Apply("snapshot", "{\"entities\":[{\"id\":1,\"x\":3000000000,\"y\":-3e9,\"hp\":3000000000,"
                                 "\"max_hp\":4e9,\"level\":1e300,\"techs\":[1,9999999999],\"name\":\"Keep \xe9\"},"
                                 "{\"id\":2,\"x\":4,\"y\":5}]}");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(ids(m), (std::set<std::int64_t>{1, 2}));
    auto e = m.Get(1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->X, INT_MAX);
    EXPECT_EQ(e->Y, INT_MIN);
    EXPECT_EQ(e->HP, 3'000'000'000LL);
    EXPECT_EQ(e->MaxHP, 4'000'000'000LL);
    // 1e300 must be compared with the range before it is converted, since converting a double that
    // does not fit into an int is undefined in C++.
    EXPECT_EQ(e->Level, INT_MAX);
    EXPECT_EQ(e->Techs, (std::vector<int>{1, INT_MAX}));
    // The bad byte became U+FFFD, which no name may hold.
    EXPECT_EQ(e->Name, "Keep \uFFFD");
    EXPECT_EQ(e->DisplayName(), "");
    EXPECT_EQ(m.Get(2)->X, 4);
}

TEST_F(FixedClock, ServerTimeAtTheTopDoesNotWrap) {
    Map m;
    apply(m, "snapshot", {{"server_time", INT64_MAX}, {"entities", json::array()}});
    // The model keeps an offset to the wall clock, here INT64_MAX - 1,000,000, and adds it back
    // when asked, which lands exactly on the top.
    EXPECT_EQ(m.ServerNow(), INT64_MAX - 0);
    clock.setWallMillis(2'000'000);
    // The wall clock is now 1,000,000 ms further on, so the plain sum would pass the top by that
    // much; it is held at the limit.
    EXPECT_EQ(m.ServerNow(), INT64_MAX);
    m.SetSkew(INT64_MIN);
    clock.setWallMillis(-5);
    // The same at the other end: INT64_MIN plus -5 would wrap to a large positive time.
    EXPECT_EQ(m.ServerNow(), INT64_MIN);
}

TEST_F(FixedClock, SnapshotSetsTheServerClockOnlyWhenGiven) {
    Map m;
    EXPECT_EQ(m.ServerNow(), 1'000'000);
    apply(m, "snapshot", {{"server_time", 0}, {"entities", json::array()}});
    // A server_time of 0 counts as not given. Taken literally it would move the clock back to 0.
    EXPECT_EQ(m.ServerNow(), 1'000'000);
    apply(m, "snapshot", {{"server_time", 1'700'000'000'000LL}, {"entities", json::array()}});
    EXPECT_EQ(m.ServerNow(), 1'700'000'000'000LL);
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(m.ServerNow(), 1'700'000'000'500LL);
    m.SetSkew(-1'000'000);
    // SetSkew replaces the offset from the snapshot instead of adding to it: 1,000,500 - 1,000,000
    // = 500.
    EXPECT_EQ(m.ServerNow(), 500);
}

TEST(MapVision, FogAndSeenCells) {
    Map m;
    EXPECT_FALSE(m.Fog());
    // Until the first vision frame arrives there is no fog, and any cell counts as visible.
    EXPECT_TRUE(m.Visible(123, -456));

    apply(m, "vision", {{"rect", {0, 0, 9, 9}}, {"visible", {{2, 2, 3, 3}}}});
    EXPECT_TRUE(m.Fog());
    using cells = std::set<std::pair<int, int>>;
    EXPECT_EQ(seen(m, -5, -5, 15, 15), (cells{{2, 2}, {2, 3}, {3, 2}, {3, 3}}));

    // A later frame clears only its own rectangle; its visible rectangle is cut to it.
    apply(m, "vision", {{"rect", {3, 0, 6, 9}}, {"visible", {{5, 5, 20, 5}}}});
    // The frame covers x 3 to 6, so (3,2) and (3,3) are cleared while the two cells at x 2 stay.
    // The visible strip from x 5 to 20 is cut at 6, leaving (5,5) and (6,5).
    EXPECT_EQ(seen(m, -5, -5, 25, 15), (cells{{2, 2}, {2, 3}, {5, 5}, {6, 5}}));

    // A frame without visible rectangles only clears; fog never goes back off.
    apply(m, "vision", {{"rect", {0, 0, 9, 9}}});
    EXPECT_TRUE(seen(m, -5, -5, 25, 15).empty());
    EXPECT_TRUE(m.Fog());

    // A snapshot leaves fog and seen cells alone.
    apply(m, "vision", {{"rect", {0, 0, 1, 1}}, {"visible", {{0, 0, 0, 0}}}});
    apply(m, "snapshot", {{"entities", json::array()}});
    EXPECT_EQ(seen(m, -2, -2, 3, 3), (cells{{0, 0}}));
}

// The seen set is started afresh only when it holds more than 500,000 cells.
TEST(MapVision, FiveHundredThousandCellBoundary) {
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        Map m;
        json visible = {{0, 0, 999, 499}};  // 500,000 cells
        // The rectangle above holds 1000 x 500 cells, exactly the bound; this single cell makes
        // 500,001.
        if (extra) visible.push_back({0, 500, 0, 500});
        apply(m, "vision", {{"rect", {0, 0, 999, 999}}, {"visible", visible}});
        // Holds in both rounds: going over the bound does not drop cells at once, it only makes
        // the next frame start afresh.
        ASSERT_TRUE(m.Visible(999, 499));
        // This rectangle lies far from the old cells, so its own clearing cannot touch them. If
        // they vanish, it is because the set was started afresh.
        apply(m, "vision", {{"rect", {2000, 2000, 2001, 2001}}, {"visible", {{2000, 2000, 2000, 2000}}}});
        EXPECT_TRUE(m.Visible(2000, 2000));
        EXPECT_EQ(m.Visible(0, 0), extra == 0);
        EXPECT_EQ(m.Visible(999, 499), extra == 0);
    }
}

// Hostile rectangles end quickly: the work follows what is stored, not the area.
TEST(MapVision, HostileRectanglesAreBounded) {
    // 2^40 does not fit in an int, so these corners also test that coordinates are cut to the int
    // range and not wrapped.
    const std::int64_t huge = std::int64_t(1) << 40;
    Map m;
    apply(m, "vision", {{"rect", {0, 0, 9, 9}}, {"visible", {{5, 5, 5, 5}}}});
    apply(m, "vision", {{"rect", {100, 100, 100, 100}}, {"visible", {{100, 100, 100, 100}}}});

    // Clearing the whole plane walks the few stored cells.
    apply(m, "vision", {{"rect", {-huge, -huge, huge, huge}}, {"visible", json::array()}});
    EXPECT_FALSE(m.Visible(5, 5));
    EXPECT_FALSE(m.Visible(100, 100));

    // Adding the whole plane, many times over, stops at the bound.
    json many = json::array();
    for (int i = 0; i < 50; ++i) many.push_back({-huge, -huge, huge, huge});
    apply(m, "vision", {{"rect", {-huge, -huge, huge, huge}}, {"visible", many}});
    // The lowest corner of the cut rectangle is among the cells stored before the bound ends the
    // filling.
    EXPECT_TRUE(m.Visible(INT_MIN, INT_MIN));

    // The set is over the bound now, so the next frame starts afresh.
    apply(m, "vision", {{"rect", {0, 0, 9, 9}}, {"visible", {{1, 1, 1, 1}}}});
    EXPECT_TRUE(m.Visible(1, 1));
    // This cell lies outside the new frame's rectangle, so only the fresh start can have removed
    // it.
    EXPECT_FALSE(m.Visible(INT_MIN, INT_MIN));
    EXPECT_FALSE(m.Visible(2, 1));

    // Rectangles of the wrong length hold no cell.
    apply(m, "vision", {{"rect", {0, 0, 9}}, {"visible", {{3, 3, 3, 3}}}});
    // A three-number rect clears nothing, so the old cell stays, and the visible rectangle has
    // nothing to be cut to, so it adds nothing. The frame itself still succeeds.
    EXPECT_TRUE(m.Visible(1, 1));
    EXPECT_FALSE(m.Visible(3, 3));
}

// A walk's function may use the map, writes included, without blocking it.
TEST(MapWalk, FunctionMayUseTheMap) {
    Map m;
    apply(m, "snapshot", {{"entities", {ent(1, 0, 0), ent(2, 1, 1, "nature", 187)}}});
    int seenCount = 0;
    // Each must not hold a lock that these calls need while it runs the function, or the Apply
    // inside would wait for its own walk to end.
    m.Each([&](const Entity& e) {
        ++seenCount;
        EXPECT_EQ(m.Len(), 2u);
        EXPECT_TRUE(m.Get(e.ID));
        EXPECT_TRUE(m.Visible(e.X, e.Y));
        m.ServerNow();
        m.NatureNear(0, 0, 1);
        m.Each([](const Entity&) {});
        auto r = m.Apply("change", json{{"kind", "update"}, {"entity", ent(e.ID, 5, 5)}}.dump());
        EXPECT_TRUE(r);
    });
    // Both entities were rewritten during the walk, yet each is visited once.
    EXPECT_EQ(seenCount, 2);
    EXPECT_EQ(m.At(5, 5).size(), 2u);
}

TEST(MapWalk, NatureNearKeepsOneTypePerCellAndSkipsTheCentre) {
    Map m;
    apply(m, "snapshot", {{"entities",
                           {ent(1, 5, 5, "nature", 187), ent(2, 6, 5, "nature", 187), ent(3, 7, 7, "nature", 194),
                            ent(4, 8, 5, "nature", 1), ent(5, 4, 4, "building", 187)}}});
    auto near = m.NatureNear(5, 5, 2);
    // Distance is taken per axis: (7,7) is two away on both and counts, while (8,5) is three away.
    // Entity 1 sits on the centre and entity 5 is a building, so both are left out.
    EXPECT_EQ(near, (std::map<std::pair<int, int>, int>{{{6, 5}, 187}, {{7, 7}, 194}}));
}

// Readers and the frame reader at once; run under the thread sanitizer.
TEST(MapConcurrency, ApplyAgainstReaders) {
    Map m;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Each turn ends with id 200 present, because the region frame stores it after the
        // snapshot has cleared everything, and the batch removes only id 3. That makes the final
        // check hold whatever the timing.
        for (int i = 0; i < 400; ++i) {
            json ents = json::array();
            for (int k = 0; k < 20; ++k) ents.push_back(ent(k, k, i % 7, k % 2 ? "unit" : "nature", 187));
            (void)m.Apply("snapshot", json{{"server_time", 1000 + i}, {"entities", ents}}.dump());
            (void)m.Apply("change", json{{"kind", "add"}, {"entity", ent(100 + i, 1, 1)}}.dump());
            (void)m.Apply("region", json{{"rect", {0, 0, 3, 3}}, {"entities", {ent(200, 2, 2)}}}.dump());
            (void)m.Apply("vision", json{{"rect", {0, 0, 9, 9}}, {"visible", {{i % 5, 0, 9, 9}}}}.dump());
            (void)m.Apply("change_batch",
                          json{{"changes", {{{"kind", "remove"}, {"entity", {{"id", 3}}}}}}}.dump());
            m.SetSkew(i);
        }
        // Set only after the last frame, so readers can overlap the whole run.
        stop = true;
    });
    std::vector<std::thread> readers;
    std::atomic<long> work{0};
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            // Readers assert nothing about what they see, since a read may fall between any two
            // frames; they only touch each kind of state.
            while (!stop) {
                long n = 0;
                m.Each([&](const Entity& e) { n += e.X + static_cast<long>(e.Techs.size()); });
                n += static_cast<long>(m.At(1, 1).size() + m.Len());
                n += m.Visible(2, 2) + m.Fog();
                n += m.Get(200) ? 1 : 0;
                n += static_cast<long>(m.NatureNear(2, 2, 3).size());
                n += m.ServerNow() > 0;
                work += n;
            }
        });
    // The writer goes first because it sets the flag that ends the readers' loops.
    writer.join();
    for (auto& t : readers) t.join();
    EXPECT_TRUE(m.Fog());
    EXPECT_TRUE(m.Get(200));
}

// A huge vision frame is built aside: while it is being built, readers (the
// drawing among them) take the lock at once and see the set before the frame.
TEST(MapVision, ReadersDoNotWaitWhileAHugeFrameIsBuilt) {
    Map m;
    apply(m, "vision", {{"rect", {0, 0, 9, 9}}, {"visible", {{1, 1, 1, 1}}}});
    apply(m, "snapshot", {{"entities", {ent(1, 1, 1)}}});
    int calls = 0;
    bool readersRan = false;
    // The hook is shared by the whole program, so its old value is kept to be put back.
    auto saved = visionBuilding;
    visionBuilding = [&] {
        ++calls;
        // From another thread, as the frame loop would: a writer holding the
        // lock here would keep these from returning until the frame is in.
        auto reader = std::async(std::launch::async, [&] {
            std::size_t n = 0;
            m.Each([&](const Entity&) { ++n; });
            // Four facts add up to 4: one entity walked, (1,1) still seen although the new frame
            // covers it, (500,500) not yet seen, and fog on.
            return n + m.Visible(1, 1) + !m.Visible(500, 500) + m.Fog();
        });
        // The result is fetched only once it is ready, so a reader that is stuck is not mistaken
        // for one that finished.
        readersRan = reader.wait_for(std::chrono::seconds(20)) == std::future_status::ready && reader.get() == 4;
    };
    // 90 bytes that ask for a million cells.
    auto frame = json{{"type", "vision"}, {"rect", {0, 0, 999, 999}}, {"visible", {{0, 0, 999, 999}}}}.dump();
    EXPECT_LT(frame.size(), 100u);
    auto r = m.Apply("vision", frame);
    // Put back before the assertions: a failed ASSERT leaves the test at once, and the hook would
    // then still refer to local variables that are gone.
    visionBuilding = saved;
    ASSERT_TRUE(r);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(readersRan);
    EXPECT_TRUE(m.Visible(500, 500));
    EXPECT_TRUE(m.Visible(999, 999));
}

// Rectangles with no rows across the whole x range (as a hostile world sent
// them) cost nothing: before, each walked four billion empty columns.
TEST(MapVision, EmptyRectanglesAcrossTheWorldCostNothing) {
    for (const char* name : {"vision-empty-rows-1rect.json", "vision-empty-rows-10rects.json"}) {
        SCOPED_TRACE(name);
        Map m;
        auto raw = qvtest::hostile(name);
        ASSERT_FALSE(raw.empty());
        auto r = m.Apply("vision", raw);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_TRUE(m.Fog());
        EXPECT_FALSE(m.Visible(0, 5));
    }
    // Thousands of them: each would cost seconds on its own.
    json many = json::array();
    // Rows run from 5 down to 4, so there is no cell in them, but the columns span about 4.3
    // billion values. Walking those for 2000 rectangles would take over 8 trillion steps.
    for (int i = 0; i < 2000; ++i) many.push_back({INT_MIN, 5, INT_MAX, 4});
    // Placed last, so it is reached only after all the empty ones have been dealt with.
    many.push_back({3, 3, 4, 4});
    Map m;
    apply(m, "vision", {{"rect", {INT_MIN, 0, INT_MAX, 10}}, {"visible", many}});
    EXPECT_TRUE(m.Visible(4, 4));
    // Also shows that reversed rows are not swapped: read as 4 to 5, they would have made this
    // cell visible.
    EXPECT_FALSE(m.Visible(5, 5));
}
