/*
 * Turns the JSON data of order answers into typed records in two ways. The Parse functions go
 * through parseData, which either returns the whole record or an error wrapped with the record's
 * name. The Read functions go through readLoosely, which cannot fail and keeps whatever it could
 * read. Both rest on the per-type field lists declared beside the records, and no state is kept
 * between calls.
 */
#include "core/game/answers.hpp"

#include <tuple>
#include <type_traits>

namespace game {

template <class T>
static platform::Expect<T> parseData(const platform::json& data, const char* what) {
    auto r = platform::decode<T>(data);
    if (!r) return platform::fail(platform::Error::wrap(what, r.error()));
    return r;
}

platform::Expect<Queue> ParseQueue(const platform::json& data) { return parseData<Queue>(data, "queue"); }
platform::Expect<Welcome> ParseWelcome(const platform::json& data) { return parseData<Welcome>(data, "welcome"); }
platform::Expect<Activity> ParseActivity(const platform::json& data) { return parseData<Activity>(data, "activity"); }
platform::Expect<SettlerZones> ParseSettlerZones(const platform::json& data) {
    return parseData<SettlerZones>(data, "settler zones");
}
platform::Expect<SettlerSent> ParseSettlerSent(const platform::json& data) {
    return parseData<SettlerSent>(data, "settler sent");
}
platform::Expect<Minimap> ParseMinimap(const platform::json& data) { return parseData<Minimap>(data, "minimap"); }
platform::Expect<MoveQuote> ParseMoveQuote(const platform::json& data) {
    return parseData<MoveQuote>(data, "move quote");
}
platform::Expect<AttackCheck> ParseAttackCheck(const platform::json& data) {
    return parseData<AttackCheck>(data, "attack check");
}

// Field by field: a field of the wrong type stays zero, and the fields after
// it are still read.
template <class T>
static T readLoosely(const platform::json& data) {
    // Data that is no object, such as null or an array, gives this zero record back unchanged.
    T out{};
    if (!data.is_object()) return out;
    std::apply(
        [&](auto... f) {
            auto one = [&](auto fl) {
                const platform::json* v = platform::findKey(data, fl.key);
                if (!v || v->is_null()) return;
                using M = std::remove_cvref_t<decltype(out.*(fl.ptr))>;
                M got{};
                // The value is read into got first, so one that fails halfway never reaches the
                // record. With {"damage":"x","recoil":5}, Damage stays 0 and Recoil becomes 5.
                if (platform::readJSON<M, decltype(fl)::saturate>(*v, got)) out.*(fl.ptr) = std::move(got);
            };
            (one(f), ...);
        },
        platform::JsonFields<T>::list());
    return out;
}

MoveDone ReadMoveDone(const platform::json& data) { return readLoosely<MoveDone>(data); }
AttackReport ReadAttackReport(const platform::json& data) { return readLoosely<AttackReport>(data); }

}  // namespace game
