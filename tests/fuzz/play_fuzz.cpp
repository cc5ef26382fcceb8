// The play screen's readings of a world's answers to its orders: training
// queues and their lines, settler zones and their map, troop markers, move
// and attack quotes, terrain, and the numbers the side panel works out from
// them (costs still needed, energy now, times left). Input: parts separated
// by 0x1E, one answer's data each: queue, settler zones, marker, move quote,
// attack check, terrain, a player with a cost, an entity with a clock.
#include <climits>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/game/answers.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/move_orders.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/settlers.hpp"
#include "desk/play/terrain_orders.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/formats.hpp"
#include "fuzz_util.hpp"
#include "platform/jsonrec.hpp"
#include "platform/sat.hpp"

namespace {

using json = nlohmann::json;

json playDoc(std::string_view part) {
    auto doc = platform::parseJSON(part);
    return doc ? std::move(*doc) : json();
}

void playQueue(const json& d) {
    auto q = game::ParseQueue(d);
    if (!q) return;
    for (std::size_t i = 0; i < q->Items.size() && i < 64; ++i) (void)desk::queueLine(nullptr, q->Items[i], i, q->Now);
}

void playZones(const json& d) {
    auto z = game::ParseSettlerZones(d);
    if (!z) return;
    (void)desk::settlerZonesWhy(*z);
    auto m = desk::makeSettlerMap(game::Entity{}, *z);
    int cols = 1, rows = 1;
    for (const auto& zone : m.list.Zones) {
        cols = std::max(cols, platform::satAdd(zone.GX, 1));
        rows = std::max(rows, platform::satAdd(zone.GY, 1));
    }
    for (const auto& mark : m.list.Marks)
        if (const auto* zone = m.zoneAt(mark.Zone)) {
            auto cell = desk::zoneTileRect({0, 0, 800, 600}, cols, rows, zone->GX, zone->GY);
            (void)desk::zoneMarkAt(cell.x, cell.y, cell.w, m.list.Size, mark.Col, mark.Row);
        }
    for (const auto& zone : m.list.Zones) (void)desk::settlerNotes("NR", zone);
}

void playQuotes(const json& move, const json& attack) {
    if (auto q = game::ParseMoveQuote(move)) (void)desk::lowEnergy(q->UnitEnergy, q->UnitEnergy);
    if (auto a = game::ParseAttackCheck(attack)) (void)a;
}

void playTerrain(const json& d) {
    auto t = platform::decode<game::TerrainInfo>(d);
    if (!t) return;
    (void)desk::terrainSectionsFor(*t, int(std::clamp<std::int64_t>(desk::ji(d, "nature"), INT_MIN, INT_MAX)),
                                   int(std::clamp<std::int64_t>(desk::ji(d, "x"), INT_MIN, INT_MAX)),
                                   int(std::clamp<std::int64_t>(desk::ji(d, "y"), INT_MIN, INT_MAX)));
}

void playNumbers(const json& costDoc, const json& clockDoc) {
    auto me = platform::decode<game::Player>(desk::jm(costDoc, "player"));
    auto cost = platform::decode<game::Resources>(desk::jm(costDoc, "cost"));
    if (me && cost) (void)desk::need(&*me, *cost);
    auto e = platform::decode<game::Entity>(desk::jm(clockDoc, "entity"));
    if (!e) return;
    const std::int64_t now = desk::ji(clockDoc, "now");
    const int energy = desk::energyAt(*e, now);
    if (energy < 0 || energy > std::max(e->MaxEnergy, 0)) fuzz::broken("energy outside 0 to its most");
    (void)desk::secondsUntil(e->ReadyAt, now);
    (void)desk::energyWarning(desk::ji(clockDoc, "after"), e->MaxEnergy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto p = fuzz::parts(data, size, 8);
    p.resize(8);
    playQueue(playDoc(p[0]));
    playZones(playDoc(p[1]));
    (void)desk::decodeMarker(playDoc(p[2]));
    playQuotes(playDoc(p[3]), playDoc(p[4]));
    playTerrain(playDoc(p[5]));
    playNumbers(playDoc(p[6]), playDoc(p[7]));
    return 0;
}
