// Typed records from JSON: keys match fields without regard to letter case
// (underscores count), unknown keys are ignored, null leaves a field as it is,
// and a value of the wrong type fails the decode with the field's name.
//
//   struct World { std::string ID; int64_t Players = 0; };
//   QV_JSON_FIELDS(World, field("id", &World::ID), field("players", &World::Players))
//   auto w = platform::decode<World>(j);
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include "platform/json.hpp"
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/error.hpp"

namespace platform {

using json = nlohmann::json;

// The value under key in an object, matched exactly first, then without
// regard to ASCII letter case; null when absent or when j is no object.
const json* findKey(const json& j, std::string_view key);

// The deepest nesting of arrays and objects read from outside; a protocol
// document needs a handful of levels, and copying or freeing a value recurses
// once per level.
inline constexpr int MaxJSONDepth = 256;
// A document nested deeper than MaxJSONDepth.
extern const Error ErrJSONTooDeep;

// Outside text made fit for the strict parser: every byte that is not part of
// valid UTF-8 and every lone surrogate escape ("\uD800") becomes U+FFFD, and a
// document nested deeper than MaxJSONDepth is refused. The answer is text
// itself when nothing needed mending, else a view of buf. One linear pass.
Expect<std::string_view> mendJSON(std::string_view text, std::string& buf);

// Parses outside text leniently (mendJSON first); a syntax error becomes an
// Error value.
Expect<json> parseJSON(std::string_view text);

// The same for a large object whose one array holds most of it: the
// elements of the array under key (at the top level, letters in any case)
// are handed to each as they are read and not kept, so the memory used is
// that of one element at a time. The rest of the object is the answer, the
// array left empty. An error from each stops the parse and is the answer.
Expect<json> parseJSONEach(std::string_view text, std::string_view key, const std::function<Status(json&)>& each);

template <class T, class M, bool Sat = false>
struct Field {
    const char* key;
    M T::*ptr;
    static constexpr bool saturate = Sat;
};
template <class T, class M>
constexpr Field<T, M> field(const char* key, M T::*ptr) { return {key, ptr}; }
// A field whose whole numbers (also inside a list or an optional) are cut to
// the range of its type instead of failing the record: for amounts and
// places where one wild value must not cost the whole frame, never for ids.
template <class T, class M>
constexpr Field<T, M, true> saturated(const char* key, M T::*ptr) { return {key, ptr}; }

template <class T>
struct JsonFields;  // specialised by QV_JSON_FIELDS

template <class T, class = void>
struct isRecord : std::false_type {};
template <class T>
struct isRecord<T, std::void_t<decltype(JsonFields<T>::list())>> : std::true_type {};

template <class T>
struct isOptional : std::false_type {};
template <class T>
struct isOptional<std::optional<T>> : std::true_type {};
template <class T>
struct isVector : std::false_type {};
template <class T, class A>
struct isVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct isStringMap : std::false_type {};
template <class V, class C, class A>
struct isStringMap<std::map<std::string, V, C, A>> : std::true_type {};

Error jsonTypeError(std::string_view want, const json& got);

template <class T, bool Sat = false>
Status readJSON(const json& j, T& out);

template <class T>
Status readRecord(const json& j, T& out) {
    if (!j.is_object()) return fail(jsonTypeError("object", j));
    Status st;
    std::apply(
        [&](auto... f) {
            auto one = [&](auto fl) {
                if (!st) return;
                const json* v = findKey(j, fl.key);
                if (!v || v->is_null()) return;
                using M = std::remove_cvref_t<decltype(out.*(fl.ptr))>;
                auto r = readJSON<M, decltype(fl)::saturate>(*v, out.*(fl.ptr));
                if (!r) st = fail(Error::wrap(std::string("field \"") + fl.key + "\"", r.error()));
            };
            (one(f), ...);
        },
        JsonFields<T>::list());
    return st;
}

// A whole number of a JSON value in T's range; too wide a number fails,
// or is cut to the range when Sat.
template <class T, bool Sat>
Status readWhole(const json& j, T& out) {
    using lim = std::numeric_limits<T>;
    auto tooWide = [&](bool high) -> Status {
        if constexpr (!Sat) return fail(jsonTypeError("smaller number", j));
        out = high ? lim::max() : lim::min();
        return {};
    };
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(lim::max())) return tooWide(true);
        out = static_cast<T>(u);
    } else if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if (v < 0 && (!lim::is_signed || v < static_cast<std::int64_t>(lim::min()))) return tooWide(false);
        if (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(lim::max())) return tooWide(true);
        out = static_cast<T>(v);
    } else if (j.is_number_float()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) return fail(jsonTypeError("whole number", j));
        // 2^digits is the first value past the top (exact as a double, unlike
        // the top itself for 64 bits); the bottom is exact.
        if (d >= std::ldexp(1.0, lim::digits)) return tooWide(true);
        if (d < static_cast<double>(lim::min())) return tooWide(false);
        out = static_cast<T>(d);
    } else {
        return fail(jsonTypeError("number", j));
    }
    return {};
}

template <class T, bool Sat>
Status readJSON(const json& j, T& out) {
    if constexpr (std::is_same_v<T, json>) {
        out = j;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return fail(jsonTypeError("bool", j));
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        return readWhole<T, Sat>(j, out);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return fail(jsonTypeError("number", j));
        out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return fail(jsonTypeError("string", j));
        out = j.get_ref<const std::string&>();
    } else if constexpr (isOptional<T>::value) {
        typename T::value_type v{};
        QV_TRY_STATUS((readJSON<typename T::value_type, Sat>(j, v)));
        out = std::move(v);
    } else if constexpr (isVector<T>::value) {
        if (!j.is_array()) return fail(jsonTypeError("array", j));
        T v;
        // Reserved only for small elements: a long list of empty objects is
        // cheap to send and dear to hold.
        if constexpr (sizeof(typename T::value_type) <= 32) v.reserve(j.size());
        for (const auto& e : j) {
            typename T::value_type x{};
            if (!e.is_null())
                QV_TRY_STATUS((readJSON<typename T::value_type, Sat>(e, x)));
            v.push_back(std::move(x));
        }
        out = std::move(v);
    } else if constexpr (isStringMap<T>::value) {
        if (!j.is_object()) return fail(jsonTypeError("object", j));
        T m;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type x{};
            if (!it.value().is_null())
                QV_TRY_STATUS((readJSON<typename T::mapped_type, Sat>(it.value(), x)));
            m.emplace(it.key(), std::move(x));
        }
        out = std::move(m);
    } else if constexpr (isRecord<T>::value) {
        return readRecord(j, out);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reader for this type");
    }
    return {};
}

// Decodes a whole record (or any supported type) from a JSON value.
template <class T>
Expect<T> decode(const json& j) {
    T out{};
    QV_TRY_STATUS(readJSON(j, out));
    return out;
}

// Decodes from text.
template <class T>
Expect<T> decodeText(std::string_view text) {
    QV_TRY(auto j, parseJSON(text));
    return decode<T>(j);
}

}  // namespace platform

#define QV_JSON_FIELDS(Type, ...)                                                   \
    template <>                                                                     \
    struct platform::JsonFields<Type> {                                             \
        static constexpr auto list() { using platform::field; using platform::saturated; return std::make_tuple(__VA_ARGS__); } \
    };
