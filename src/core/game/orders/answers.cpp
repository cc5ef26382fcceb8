// The answers of orders that are read here rather than by a record of
// core/game/answers.hpp: each one function, and none fails on a wrong shape
// but by saying so.
#include <limits>

#include "core/game/orders/navigation.hpp"
#include "core/game/orders/settlers.hpp"
#include "core/game/orders/social.hpp"
#include "core/game/orders/terrain.hpp"
#include "core/game/orders/works.hpp"

// The readers below decode through these mappings, so a key changed here changes what Marker::Read
// and Goto::Read take from the wire.
QV_JSON_FIELDS(game::MarkerInfo::who, field("handle", &game::MarkerInfo::who::Handle))
QV_JSON_FIELDS(game::MarkerInfo::empire, field("tag", &game::MarkerInfo::empire::Tag),
               field("name", &game::MarkerInfo::empire::Name))
QV_JSON_FIELDS(game::MarkerInfo::unit, field("id", &game::MarkerInfo::unit::ID),
               field("name", &game::MarkerInfo::unit::Name), saturated("hp", &game::MarkerInfo::unit::HP),
               saturated("max_hp", &game::MarkerInfo::unit::MaxHP))
QV_JSON_FIELDS(game::MarkerInfo::place, saturated("x", &game::MarkerInfo::place::X),
               saturated("y", &game::MarkerInfo::place::Y))
QV_JSON_FIELDS(game::MarkerInfo, field("tier", &game::MarkerInfo::Tier), saturated("x", &game::MarkerInfo::X),
               saturated("y", &game::MarkerInfo::Y), saturated("arrives_at", &game::MarkerInfo::ArrivesAt),
               field("eta_seconds", &game::MarkerInfo::EtaSeconds), field("owner", &game::MarkerInfo::Owner),
               field("empire", &game::MarkerInfo::Empire), field("unit", &game::MarkerInfo::Unit),
               field("from", &game::MarkerInfo::From), saturated("percent_done", &game::MarkerInfo::PercentDone))
QV_JSON_FIELDS(game::orders::Goto::Answer, saturated("x", &game::orders::Goto::Answer::X),
               saturated("y", &game::orders::Goto::Answer::Y), field("moved", &game::orders::Goto::Answer::Moved))

namespace game::orders {

namespace {

// Decodes data into T and passes a failure on, with what wrapped around its cause. readAnswer puts
// that text into Refusal::Cause, so "marker" or "goto" there tells which answer did not read.
template <class T>
platform::Expect<T> readOrderAnswer(const platform::json& data, const char* what) {
    auto r = platform::decode<T>(data);
    if (!r) return platform::fail(platform::Error::wrap(what, r.error()));
    return r;
}

}  // namespace

// Checks the outer shape alone and returns a copy of the data. An array, a string or null fails;
// what the keys hold is left to the caller.
platform::Expect<platform::json> ReadObject(const platform::json& data) {
    if (!data.is_object()) return platform::fail(platform::jsonTypeError("object", data));
    return data;
}

// Does not refuse: AnswerOf comes here only after r.OK, so the order has already succeeded. A
// missing entity, or one such as "12" or 12.5, leaves Entity at its default.
platform::Expect<Build::Answer> Build::Read(const platform::json& data) {
    Answer a;
    // Keys are matched without regard to case, as every answer's are.
    if (const auto* v = platform::findKey(data, "entity"); v && v->is_number_integer()) a.Entity = v->get<std::int64_t>();
    return a;
}

platform::Expect<DemolishQuote> DemolishInfo::Read(const platform::json& data) {
    return readOrderAnswer<DemolishQuote>(data, "demolish quote");
}

// For DemolishInfo the quote is the whole point, so there a bad one is an error. Here the order
// has gone through, and a quote that does not decode becomes a default DemolishQuote.
platform::Expect<DemolishQuote> Demolish::Read(const platform::json& data) {
    auto q = platform::decode<DemolishQuote>(data);
    return q ? std::move(*q) : DemolishQuote{};
}

// A failed parse comes back as a success holding an empty optional, so readAnswer builds no
// Unreadable refusal. Callers must test the optional before using it.
platform::Expect<SendSettler::Answer> SendSettler::Read(const platform::json& data) {
    auto at = ParseSettlerSent(data);
    if (!at) return Answer{};
    return Answer{std::move(*at)};
}

platform::Expect<game::TerrainInfo> TerrainInfo::Read(const platform::json& data) {
    return readOrderAnswer<game::TerrainInfo>(data, "terrain info");
}

platform::Expect<Goto::Answer> Goto::Read(const platform::json& data) {
    QV_TRY(auto got, readOrderAnswer<Answer>(data, "goto"));
    // Answer starts at X = 0, Y = 0, so after decoding a coordinate that was left out could not be
    // told from a real 0. Only the keys themselves show that the world named a place.
    if (!platform::findKey(data, "x") || !platform::findKey(data, "y"))
        return platform::fail("goto: no place to go to");
    return got;
}

platform::Expect<MarkerInfo> Marker::Read(const platform::json& data) {
    return readOrderAnswer<MarkerInfo>(data, "marker");
}

// The map is required, and a failure in ParseMinimap ends the read. The names come from the same
// data but are optional: without them ZoneNames is empty and the map still stands.
platform::Expect<MinimapOverview::Answer> MinimapOverview::Read(const platform::json& data) {
    QV_TRY(auto map, ParseMinimap(data));
    return Answer{std::move(map), MinimapZoneNames(data)};
}

std::vector<std::pair<int, std::string>> MinimapZoneNames(const platform::json& data) {
    std::vector<std::pair<int, std::string>> out;
    const platform::json* zones = platform::findKey(data, "zones");
    if (!zones || !zones->is_array()) return out;
    for (const auto& z : *zones) {
        const platform::json* n = platform::findKey(z, "number");
        const platform::json* name = platform::findKey(z, "name");
        // The range is tested on the 64-bit value before it is narrowed to int: 4294967297 is
        // skipped, where a bare cast would make it zone 1. Zero and negative numbers are skipped
        // too. Repeated numbers are all kept, in the order of the data.
        if (n && n->is_number_integer() && name && name->is_string() && n->get<std::int64_t>() > 0 &&
            n->get<std::int64_t>() <= std::numeric_limits<int>::max())
            out.emplace_back(int(n->get<std::int64_t>()), name->get<std::string>());
    }
    return out;
}

// Data that is no object fails, so that it cannot pass for a player with both switches off. Inside
// an object only a JSON true counts: a missing key, 1 or "true" gives false.
platform::Expect<PlayerSwitches> toPlayerOrder::Read(const platform::json& data) {
    QV_TRY(auto obj, ReadObject(data));
    auto on = [&](const char* key) {
        const platform::json* v = platform::findKey(obj, key);
        return v && v->is_boolean() && v->get<bool>();
    };
    return PlayerSwitches{on("muted"), on("blocked")};
}

platform::Expect<Announce::Answer> Announce::Read(const platform::json& data) {
    Answer a;
    if (const platform::json* v = platform::findKey(data, "to")) {
        std::int64_t n = 0;
        // The number is read into a local and copied only on success, so a failed read leaves To
        // at 0. A 0 may therefore mean no players or a count that did not read.
        if (platform::readWhole<std::int64_t, true>(*v, n)) a.To = n;
    }
    return a;
}

// Data that fails Welcome::Read gives an empty optional here, because the text has been accepted
// by then and an error would look like a refused order.
platform::Expect<WelcomeSet::Answer> WelcomeSet::Read(const platform::json& data) {
    auto doc = ParseWelcome(data);
    if (!doc) return Answer{};
    return Answer{std::move(*doc)};
}

}  // namespace game::orders
