// The local world's village as plain state, for the tests of the world's
// order handlers: no server, no socket, just the records an order reads and
// changes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// One order tried on a fresh village: what to change first (may be empty),
// the order, and the code the world refuses it with ("" when it succeeds).
template <class V>
struct orderCase {
    const char* name;
    std::function<void(V&)> setUp;
    std::function<nlohmann::json(V&)> order;
    const char* code;
};

// Runs each case on a village of its own through V::order, the result frame.
template <class V>
void expectOrderCodes(const std::vector<orderCase<V>>& cases) {
    for (const auto& k : cases) {
        V v;
        if (k.setUp) k.setUp(v);
        const nlohmann::json r = v.order(k.order(v));
        EXPECT_EQ(r.value("ok", false), std::string(k.code).empty()) << k.name << ": " << r.dump();
        EXPECT_EQ(r.value("error", ""), k.code) << k.name;
    }
}

}  // namespace qvtest
