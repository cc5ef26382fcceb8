// The play connection's frames, dispatched as the play screen's link does:
// "me" to the player decoder, "result" to the result decoder (and its data
// to every answer decoder), everything else to the map model. One input is
// up to 8 frames separated by 0x1E, applied in turn to one map. The map reads
// state frames in place; each is also read through the tree reader, and the
// two must agree wherever the fast one takes the frame.
#include <cstddef>
#include <cstdint>

#include "platform/clock.hpp"
#include "core/game/answers.hpp"
#include "core/game/conn.hpp"
#include "core/game/entity.hpp"
#include "core/game/minimap.hpp"
#include "core/game/model.hpp"
#include "core/game/result.hpp"
#include "core/game/state_frame.hpp"
#include "fuzz_util.hpp"

namespace {

// Everything the world map works out from one answer.
void minimap(const game::Minimap& mm) {
    const game::MmBox sq{14, 62, 900, 480};
    game::MmCamera cam;
    auto size = game::MmWorld(mm);
    auto v = game::MmLayout(sq, size, cam);
    game::MmZoomAt(sq, size, cam, 1.5, 300, 200);
    v = game::MmLayout(sq, size, cam);
    (void)game::DetailFields(game::WantDetail(sq, v, cam));
    (void)game::MmCounts(mm, sq, v);
    (void)game::NearestCastle(mm, 0, sq, v, 300, 200);
    (void)game::ZoneAt(mm, (300 - v.ox) / v.scale, (v.oy - 200) / v.scale);
    for (const auto& c : mm.Castles) {
        (void)game::TipName(mm, c);
        (void)game::TipDetail(mm, c);
    }
    if (!mm.Tiles) return;
    if (auto raw = game::DecodeRaster(*mm.Tiles)) {
        (void)game::GroundPixels(*raw, mm.Tiles->W, mm.Tiles->H);
        (void)game::OccupantPixels(*raw, mm.Tiles->W, mm.Tiles->H, 1u << game::MmEnemy, game::MmAlly);
    }
}

void result(std::string_view raw) {
    auto r = game::ParseResult(raw);
    if (!r) {
        (void)r.error().text();
        return;
    }
    (void)r->Sentence();
    const auto& d = r->Data;
    auto texts = [](const auto& e) {
        if (!e) (void)e.error().text();
    };
    texts(game::ParseQueue(d));
    texts(game::ParseWelcome(d));
    texts(game::ParseActivity(d));
    texts(game::ParseSettlerZones(d));
    texts(game::ParseSettlerSent(d));
    auto mm = game::ParseMinimap(d);
    texts(mm);
    if (mm) minimap(*mm);
    texts(game::ParseMoveQuote(d));
    texts(game::ParseAttackCheck(d));
    (void)game::ReadMoveDone(d);
    (void)game::ReadAttackReport(d);
}

void player(const platform::Expect<game::PlayerPtr>& p) {
    if (!p) {
        (void)p.error().text();
        return;
    }
    game::Resources cost{1, 2, 3, 4};
    (void)game::CanAfford(p->get(), cost);
    (void)game::Missing(p->get(), cost);
    for (int k = 0; k <= 5; ++k) (void)game::WorkersOfKind(p->get(), k);
}

// Asks the model what the screens ask of it.
void look(const game::Map& m) {
    (void)m.Len();
    (void)m.Fog();
    (void)m.ServerNow();
    std::vector<game::Entity> some;
    m.Each([&](const game::Entity& e) {
        if (some.size() < 4) some.push_back(e);
        (void)e.DisplayName();
    });
    for (const auto& e : some) {
        (void)m.Get(e.ID);
        auto x = static_cast<int>(e.X), y = static_cast<int>(e.Y);
        (void)m.At(x, y);
        (void)m.NatureNear(x, y, 3);
        (void)m.Visible(x, y);
    }
    (void)m.Visible(0, 0);
}

bool sameEntities(const game::StateFrame& a, const game::StateFrame& b) {
    if (a.Ents.size() != b.Ents.size()) return false;
    for (const auto& [id, e] : a.Ents) {
        auto it = b.Ents.find(id);
        if (it == b.Ents.end() || bool(e) != bool(it->second)) return false;
        if (e) {
            const game::Entity &x = *e, &y = *it->second;
            if (x.ID != y.ID || x.Type != y.Type || x.Class != y.Class || x.Owner != y.Owner || x.X != y.X ||
                x.Y != y.Y || x.HP != y.HP || x.MaxHP != y.MaxHP || x.Level != y.Level || x.ReadyAt != y.ReadyAt ||
                x.Upkeep != y.Upkeep || x.Workers != y.Workers || x.Queue != y.Queue || x.Energy != y.Energy ||
                x.MaxEnergy != y.MaxEnergy || x.EnergyAt != y.EnergyAt || x.EnergyRate != y.EnergyRate ||
                x.Bonus != y.Bonus || x.Water != y.Water || x.Techs != y.Techs || x.Researching != y.Researching ||
                x.Research != y.Research || x.ResearchAt != y.ResearchAt || x.Zone != y.Zone || x.Name != y.Name ||
                bool(x.Move) != bool(y.Move) ||
                (x.Move && (x.Move->ToX != y.Move->ToX || x.Move->ToY != y.Move->ToY ||
                            x.Move->ArrivesAt != y.Move->ArrivesAt)))
                return false;
        }
    }
    return true;
}

// The fast reader never takes a frame the tree reader refuses, and reads the same frame.
void bothReaders(const std::string& type, std::string_view raw) {
    auto fast = game::ReadStateFrameFast(type, raw);
    if (!fast) return;
    auto tree = game::ReadStateFrameTree(type, raw);
    if (!tree || !*tree) __builtin_trap();
    const game::StateFrame& t = **tree;
    if (int(fast->kind) != int(t.kind) || fast->ServerTime != t.ServerTime || fast->Rect != t.Rect ||
        fast->Visible != t.Visible || fast->Any != t.Any || !sameEntities(*fast, t))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::clock.wall = [] { return platform::WallClock::time_point(std::chrono::milliseconds(1765000000000)); };
    game::Map m;
    for (auto raw : fuzz::parts(data, size, 8)) {
        std::string type = game::FrameType(raw);
        if (type == "me") {
            player(game::MeMessage(raw));
        } else if (type == "result") {
            result(raw);
        } else {
            bothReaders(type, raw);
            if (auto r = m.Apply(type, raw); !r) (void)r.error().text();
        }
    }
    // The who-am-I answer's player record reaches the same decoder.
    player(game::ParsePlayer(std::string_view(reinterpret_cast<const char*>(data), size)));
    look(m);
    return 0;
}
