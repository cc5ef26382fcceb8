// The fast reader of the state frames against the tree reader: the same
// frame wherever the fast one reads it, and the tree reader's answer (its
// leniencies and its refusals) wherever it hands over.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "common/files.hpp"
#include "core/game/model.hpp"
#include "core/game/state_frame.hpp"

using namespace game;

namespace {

// Every field of two entities.
bool sameEntity(const Entity& a, const Entity& b) {
    // Flattens the optional Move into a tuple led by a presence flag, so an entity without a move,
    // (false, 0, 0, 0), still differs from one moving to 0, 0 at time 0, (true, 0, 0, 0). The
    // int64_t(0) gives both branches of the ?: one tuple type.
    auto moveOf = [](const Entity& e) {
        return e.Move ? std::tuple{true, e.Move->ToX, e.Move->ToY, e.Move->ArrivesAt} : std::tuple{false, 0, 0, std::int64_t(0)};
    };
    // std::tie compares the fields by reference, pairwise and in order. A field added to Entity
    // must be put by hand at the same place in both lists, or a difference in it passes as equal.
    return std::tie(a.ID, a.Type, a.Class, a.Owner, a.X, a.Y, a.HP, a.MaxHP, a.Level, a.ReadyAt, a.Upkeep, a.Workers,
                    a.Queue, a.Energy, a.MaxEnergy, a.EnergyAt, a.EnergyRate, a.Bonus, a.Water, a.Techs, a.Researching,
                    a.Research, a.ResearchAt, a.Zone, a.Name) ==
               std::tie(b.ID, b.Type, b.Class, b.Owner, b.X, b.Y, b.HP, b.MaxHP, b.Level, b.ReadyAt, b.Upkeep, b.Workers,
                        b.Queue, b.Energy, b.MaxEnergy, b.EnergyAt, b.EnergyRate, b.Bonus, b.Water, b.Techs,
                        b.Researching, b.Research, b.ResearchAt, b.Zone, b.Name) &&
           moveOf(a) == moveOf(b);
}

// The ASSERT lines end only this helper, not the test that called it, so a caller runs on after a
// failure here.
void expectSameFrame(const StateFrame& a, const StateFrame& b) {
    EXPECT_EQ(int(a.kind), int(b.kind));
    EXPECT_EQ(a.ServerTime, b.ServerTime);
    EXPECT_EQ(a.Rect, b.Rect);
    EXPECT_EQ(a.Visible, b.Visible);
    EXPECT_EQ(a.Any, b.Any);
    // Equal sizes plus each id of a found in b prove the same set of ids. Without the size check
    // an extra entity in b would go unnoticed.
    ASSERT_EQ(a.Ents.size(), b.Ents.size());
    for (const auto& [id, e] : a.Ents) {
        auto it = b.Ents.find(id);
        ASSERT_NE(it, b.Ents.end()) << "id " << id;
        // An id can be present with an empty entity. Both sides must agree on that before either
        // is dereferenced below.
        ASSERT_EQ(bool(e), bool(it->second)) << "id " << id;
        if (e) {
            EXPECT_TRUE(sameEntity(*e, *it->second)) << "id " << id;
        }
    }
}

// Both readers on one frame: the combined reader gives the tree reader's
// answer, and the fast one, when it reads the frame at all, the same frame.
// The answer says whether the fast reader read it.
bool compareReaders(const std::string& typ, const std::string& raw) {
    auto tree = ReadStateFrameTree(typ, raw);
    auto both = ReadStateFrame(typ, raw);
    auto fast = ReadStateFrameFast(typ, raw);
    // EXPECT throughout, as gtest's ASSERT macros return void and do not compile in a function
    // that returns bool. The plain ifs below do the guarding instead.
    EXPECT_EQ(bool(tree), bool(both));
    if (!tree) {
        EXPECT_FALSE(fast) << "the fast reader took a frame the tree reader refuses";
        if (!both) {
            EXPECT_EQ(tree.error().text(), both.error().text());
        }
        return bool(fast);
    }
    // The tree reader has two levels of answer: the outer one fails when the text is refused, the
    // inner one is empty when the text was accepted but yields no frame. Both levels must match in
    // the combined reader.
    EXPECT_EQ(bool(*tree), bool(*both));
    if (*tree && both && *both) {
        expectSameFrame(**tree, **both);
    }
    if (fast && *tree) {
        expectSameFrame(*fast, **tree);
    }
    // An empty fast answer carries no reason and is no failure here. The caller decides whether
    // handing over was expected.
    return bool(fast);
}

// The recorded frames of a visit to the local world: type, then text.
std::vector<std::pair<std::string, std::string>> recordedFrames() {
    // The frames come back in the order of their file names, and the replay applies them in that
    // order, so the names must sort as the frames were received.
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::filesystem::path> files;
    // directory_iterator gives the files in no fixed order; the set of paths sorts them.
    for (const auto& f : std::filesystem::directory_iterator(QV_FRAMES_DIR)) files.insert(f.path());
    for (const auto& p : files) {
        std::string raw = qvtest::slurp(p);
        // With exceptions off, broken JSON gives a discarded value, which is not an object, so the
        // next line skips such a file instead of ending the test.
        auto j = nlohmann::json::parse(raw, nullptr, false);
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) continue;
        out.emplace_back(j["type"].get<std::string>(), std::move(raw));
    }
    return out;
}

// The whole model as the screens see it.
struct modelView {
    // Sorted by id, whatever order Each walks the map in, so two models filled in a different
    // order still compare equal.
    std::map<std::int64_t, Entity> ents;
    std::set<std::pair<int, int>> seen;
    bool fog = false;
    bool operator==(const modelView& o) const {
        // The loop below only looks up this side's ids, so the sizes must match first or extra
        // entities in o would be missed.
        if (seen != o.seen || fog != o.fog || ents.size() != o.ents.size()) return false;
        for (const auto& [id, e] : ents)
            if (auto it = o.ents.find(id); it == o.ents.end() || !sameEntity(e, it->second)) return false;
        return true;
    }
};
modelView viewOf(const Map& m) {
    modelView v;
    m.Each([&](const Entity& e) { v.ents.emplace(e.ID, e); });
    v.fog = m.Fog();
    // Visibility is sampled cell by cell over -5 to 80 on both axes, 86 by 86 cells with some
    // negative ones. A recording that sees farther needs a wider square, as cells outside it are
    // not compared.
    for (int x = -5; x <= 80; ++x)
        for (int y = -5; y <= 80; ++y)
            if (m.Visible(x, y)) v.seen.insert({x, y});
    return v;
}

// A map fed by the tree reader alone: each frame read that way and written
// back as the text the fast reader hands over at once (an escaped surrogate).
platform::Expect<bool> applyThroughTree(Map& m, const std::string& typ, const std::string& raw) {
    const std::string slow = raw.empty() || raw[0] != '{' ? raw : "{\"\\ud800\":0," + raw.substr(1);
    // Proves that the changed text really misses the fast path. If the fast reader learned to take
    // it, the two maps would be fed the same way and their comparison would show nothing.
    EXPECT_FALSE(ReadStateFrameFast(typ, slow));
    return m.Apply(typ, slow);
}

}  // namespace

TEST(StateFrames, RecordedVisitGivesTheSameModel) {
    const auto frames = recordedFrames();
    ASSERT_GE(frames.size(), 5u);
    // Both maps live through the whole visit, so changes build on the state that earlier frames
    // left, as in play.
    Map fast, tree;
    std::set<std::string> types;
    for (const auto& [typ, raw] : frames) {
        SCOPED_TRACE(typ + ": " + raw.substr(0, 80));
        types.insert(typ);
        EXPECT_TRUE(compareReaders(typ, raw)) << "a recorded frame went the slow way";
        auto a = fast.Apply(typ, raw);
        auto t = applyThroughTree(tree, typ, raw);
        ASSERT_TRUE(a) << a.error().text();
        ASSERT_TRUE(t) << t.error().text();
        // Compared after each frame and not just at the end, so the trace names the first frame at
        // which the models part.
        EXPECT_TRUE(viewOf(fast) == viewOf(tree));
    }
    // A recording that lacks one of these kinds would leave its reading untested without any other
    // sign.
    for (const char* want : {"snapshot", "region", "vision", "change", "change_batch"}) EXPECT_TRUE(types.count(want)) << want;
    // Two empty models are equal too, so the visit must leave some entities behind.
    EXPECT_GT(fast.Len(), 0u);
}

// Frames a server might send, well formed or not: every one gives the tree
// reader's answer; the ones marked fast are read without it.
TEST(StateFrames, LeniencyAndRefusalsAreTheTreeReaders) {
    // The object around the junk adds a level, so these reach 256 and 258 levels of nesting. Both
    // are marked as handed over; whether the tree reader then takes them is left to
    // compareReaders.
    const std::string deep256 = std::string(255, '[') + std::string(255, ']');
    const std::string deep257 = std::string(257, '[') + std::string(257, ']');
    struct Case {
        const char* typ;
        std::string raw;
        bool fast;
    };
    // A false mark only says that the fast reader hands over, not that the frame is bad. The table
    // does not state the tree reader's own verdict, only that the combined reader repeats it. Thus
    // an x of 1e30 is read fast, while a repeated x key goes to the tree.
    const std::vector<Case> cases = {
        {"snapshot", R"({"type":"snapshot","server_time":17,"entities":[{"id":1,"x":2,"y":3,"class":"unit","move":{"to_x":4,"to_y":5,"arrives_at":6}},null,{"id":1,"name":"again"}]})", true},
        {"snapshot", R"({"entities":[{"id":1,"x":1e30,"y":-1e30,"hp":-99999999999,"type":3.0,"techs":[1,null,4e12]}]})", true},
        {"snapshot", R"({"entities":[{"id":1,"hp":99999999999999999999999}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"upkeep":0.1000000000000000055511151231257827,"energy_rate":2.2250738585072011e-308}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"name":"\u00e9\n\"","upkeep":2,"energy_rate":-0,"water":true}]})", true},
        {"snapshot", R"({"entities":[{"id":1,"name":"\ud83d\ude00"}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"x":null,"move":null,"unknown":{"deep":[1,{"a":[true,false,null,"s"]}]}}]})", true},
        {"snapshot", R"({"entities":null,"server_time":null})", true},
        {"snapshot", "{\"entities\":[{\"id\":1,\"name\":\"bad \xff\xfe utf-8\"}]}", false},
        {"snapshot", R"({"entities":[{"id":1,"name":"lone \ud800 high"}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"name":"lone \udc00 low"}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"ID":2}]})", false},
        {"snapshot", R"({"Entities":[{"id":1}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"x":1,"x":2}]})", false},
        {"snapshot", R"({"entities":[{"id":1}],"junk":)" + deep256 + "}", false},
        {"snapshot", R"({"entities":[{"id":1}],"junk":)" + deep257 + "}", false},
        {"snapshot", R"({"entities":[{"id":1}],"junk":[1,tru]})", false},
        {"snapshot", R"({"entities":[{"id":1}]} x)", false},
        {"snapshot", R"({"entities":[{"id":1}])", false},
        {"snapshot", R"({"entities":[{"id":1.5}]})", false},
        {"snapshot", R"({"entities":[{"id":18446744073709551615}]})", false},
        {"snapshot", R"({"entities":[{"id":9.3e18}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"x":"far"}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"techs":[1.5]}]})", false},
        {"snapshot", R"({"entities":[{"id":1,"water":1}]})", false},
        {"snapshot", R"({"entities":{"id":1}})", false},
        {"snapshot", R"({"entities":[7]})", false},
        {"snapshot", R"({"entities":[],"server_time":"now"})", false},
        {"snapshot", R"([{"entities":[]}])", false},
        {"snapshot", "null", false},
        {"snapshot", "", false},
        {"region", R"({"rect":[0,null,9,9.0],"entities":[{"id":4,"x":12}]})", true},
        {"region", R"({"rect":"wide","entities":[]})", false},
        {"vision", R"({"rect":[0,0,9,9],"visible":[[0,0,1,1],null,[1,2,3],[4,null,6,7]]})", true},
        {"vision", R"({"rect":[0,0,9,9],"visible":[[0,0,"x",1]]})", false},
        {"vision", R"({"rect":[0,0,9,9],"visible":7})", false},
        {"change", R"({"kind":"add","entity":{"id":5,"x":2}})", true},
        {"change", R"({"kind":"remove","entity":{"id":5}})", true},
        {"change", R"({"kind":"add","entity":null})", true},
        {"change", R"({"kind":"add","entity":[1]})", false},
        {"change_batch", R"({"changes":[{"kind":"add","entity":{"id":6}},null,{"kind":"remove","entity":{"id":6}}]})", true},
        {"change_batch", R"({"changes":[]})", true},
        {"change_batch", R"({"changes":7})", false},
        {"change_batch", R"({"changes":[{"kind":3}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typ) + ": " + c.raw.substr(0, 120));
        // Fails in both directions: when the fast reader gives up a frame it used to read, and
        // when it starts to take one marked as handed over.
        EXPECT_EQ(compareReaders(c.typ, c.raw), c.fast);
    }
    EXPECT_FALSE(ReadStateFrameFast("weather", "{}"));
}
