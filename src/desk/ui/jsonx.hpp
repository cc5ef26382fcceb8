// Loose reading of server JSON that a screen only shows, and the short texts
// the screens format numbers, sizes, durations and instants into. Nothing here
// fails: a missing or odd value reads as the zero value of the wanted kind.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"

namespace desk {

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

// Local "YYYY-MM-DD HH:MM" of milliseconds since 1970, "-" for 0 or less.
std::string fmtMs(double ms);
// Local "YYYY-MM-DD", "-" for 0 or less.
std::string dayMs(double ms);
// Whole part with thousands separators: 1,234.
std::string commas(double n);
// "1 one" or "n many".
std::string plural(std::int64_t n, std::string_view one, std::string_view many);
// The noun after its indefinite article: "a Warden Hall", "an Elven Sawmill".
std::string withArticle(std::string_view noun);
// A byte count in B, KiB, MiB, GiB or TiB.
std::string bytesFmt(double n);
// A number with 0, 1 or 2 decimals by its size.
std::string num1(double v);
// Milliseconds as "1.25 s", "150 ms", "2.5 ms", "0.25 ms" or "-".
std::string msFmt(double v);
// A rate with 0, 1 or 2 decimals, "<0.01" or "0".
std::string rateFmt(double v);
// Seconds as "2d 3h", "3h 4m", "4m 5s" or "5s".
std::string durFmt(double sec);

}  // namespace desk
