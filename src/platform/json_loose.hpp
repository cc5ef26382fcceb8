// Loose reading of server JSON that a screen only shows. Nothing here fails:
// a missing or odd value reads as the zero value of the wanted kind.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"

namespace platform {

using json = nlohmann::json;

// The value itself when it is an object, else an empty object.
const json& jm(const json& v);
// The value itself when it is a list, else an empty list.
const json& ja(const json& v);
// Text of a value: numbers in plain shortest decimal, flags as true/false, null as "".
std::string js(const json& v);
// A number; texts are parsed (0 when not a number), anything else is 0.
double jn(const json& v);
// jn truncated toward zero (saturating outside the 64-bit range).
std::int64_t ji(const json& v);
// True only for the JSON flag true.
bool jb(const json& v);

// The same, of the member key of an object (a missing member reads as null).
const json& jat(const json& v, std::string_view key);
inline const json& jm(const json& v, std::string_view key) { return jm(jat(v, key)); }
inline const json& ja(const json& v, std::string_view key) { return ja(jat(v, key)); }
inline std::string js(const json& v, std::string_view key) { return js(jat(v, key)); }
inline double jn(const json& v, std::string_view key) { return jn(jat(v, key)); }
inline std::int64_t ji(const json& v, std::string_view key) { return ji(jat(v, key)); }
inline bool jb(const json& v, std::string_view key) { return jb(jat(v, key)); }

// The keys of an object, sorted by their bytes.
std::vector<std::string> jkeys(const json& m);
// Sorts texts ascending by their bytes.
void sortStrings(std::vector<std::string>& s);

// d truncated toward zero, saturating outside the 64-bit range; NaN gives 0.
std::int64_t truncInt64(double d);

}  // namespace platform
