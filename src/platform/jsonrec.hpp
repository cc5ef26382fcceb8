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
#include <map>
#include <nlohmann/json.hpp>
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

// Parses text; a syntax error becomes an Error value.
Expect<json> parseJSON(std::string_view text);

template <class T, class M>
struct Field {
    const char* key;
    M T::*ptr;
};
template <class T, class M>
constexpr Field<T, M> field(const char* key, M T::*ptr) { return {key, ptr}; }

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

template <class T>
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
                auto r = readJSON(*v, out.*(fl.ptr));
                if (!r) st = fail(Error::wrap(std::string("field \"") + fl.key + "\"", r.error()));
            };
            (one(f), ...);
        },
        JsonFields<T>::list());
    return st;
}

template <class T>
Status readJSON(const json& j, T& out) {
    if constexpr (std::is_same_v<T, json>) {
        out = j;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return fail(jsonTypeError("bool", j));
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            if (j.is_number_unsigned()) {
                auto u = j.get<std::uint64_t>();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    return fail(jsonTypeError("smaller number", j));
                out = static_cast<T>(u);
            } else {
                auto v = j.get<std::int64_t>();
                if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                    return fail(jsonTypeError("smaller number", j));
                out = static_cast<T>(v);
            }
        } else if (j.is_number_float()) {
            double d = j.get<double>();
            if (d != std::floor(d) || !std::isfinite(d) || d < static_cast<double>(std::numeric_limits<T>::min()) ||
                d > static_cast<double>(std::numeric_limits<T>::max()))
                return fail(jsonTypeError("whole number", j));
            out = static_cast<T>(d);
        } else {
            return fail(jsonTypeError("number", j));
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return fail(jsonTypeError("number", j));
        out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return fail(jsonTypeError("string", j));
        out = j.get_ref<const std::string&>();
    } else if constexpr (isOptional<T>::value) {
        typename T::value_type v{};
        if (auto r = readJSON(j, v); !r) return r;
        out = std::move(v);
    } else if constexpr (isVector<T>::value) {
        if (!j.is_array()) return fail(jsonTypeError("array", j));
        T v;
        v.reserve(j.size());
        for (const auto& e : j) {
            typename T::value_type x{};
            if (!e.is_null())
                if (auto r = readJSON(e, x); !r) return r;
            v.push_back(std::move(x));
        }
        out = std::move(v);
    } else if constexpr (isStringMap<T>::value) {
        if (!j.is_object()) return fail(jsonTypeError("object", j));
        T m;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type x{};
            if (!it.value().is_null())
                if (auto r = readJSON(it.value(), x); !r) return r;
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
    if (auto r = readJSON(j, out); !r) return fail(r.error());
    return out;
}

// Decodes from text.
template <class T>
Expect<T> decodeText(std::string_view text) {
    auto j = parseJSON(text);
    if (!j) return fail(j.error());
    return decode<T>(*j);
}

}  // namespace platform

#define QV_JSON_FIELDS(Type, ...)                                                   \
    template <>                                                                     \
    struct platform::JsonFields<Type> {                                             \
        static constexpr auto list() { using platform::field; return std::make_tuple(__VA_ARGS__); } \
    };
