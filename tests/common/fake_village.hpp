// The local world's village as plain state, for the tests of the world's
// order handlers: no server, no socket, just the records an order reads and
// changes.
#pragma once
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fake/world_works.hpp"
#include "fake/world_ws.hpp"

namespace qvtest {

// The world clock the order tests start at.
inline constexpr std::int64_t villageT0 = 1'700'000'000'000;

struct fakeVillage {
    nlohmann::json ents = fake::villageJSON(), me = fake::playerJSON();
    std::int64_t next = 5000;
    nlohmann::json cat = fake::villageCatalogJSON(), rules = fake::villageRulesJSON();
    fake::Works works;

    fake::WorksWorld world() { return {ents, me, next, cat, rules}; }
    // The first entity of type owned by owner (7 is the village's player).
    nlohmann::json* of(int type, std::int64_t owner = 7) {
        for (auto& e : ents)
            if (e["type"] == type && e["owner"] == owner) return &e;
        return nullptr;
    }
    std::int64_t id(int type, std::int64_t owner = 7) { return of(type, owner)->at("id").get<std::int64_t>(); }
};

}  // namespace qvtest
