// The short texts the screens format numbers, sizes, durations and instants
// into, beside the loose JSON accessors (platform/json_loose.hpp) they read
// what they show with.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json_loose.hpp"

namespace desk {

using json = nlohmann::json;
using platform::ja;
using platform::jat;
using platform::jb;
using platform::ji;
using platform::jkeys;
using platform::jm;
using platform::jn;
using platform::js;
using platform::sortStrings;

// One number through a printf format: numFmt("%.1f%%", 12.34) is "12.3%".
std::string numFmt(const char* format, double v);
// Local "YYYY-MM-DD HH:MM" of milliseconds since 1970, "-" for 0 or less.
std::string fmtMs(double ms);
// Local "YYYY-MM-DD", "-" for 0 or less.
std::string dayMs(double ms);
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
// How durationText writes the second unit: "4m 5s", or "4m 05s" as the play screen's timers do.
enum class durStyle { plain, padded };
// Seconds as "2d 3h", "3h 4m", "4m 5s" or "5s" (padded: "2d 03h", "3h 04m", "4m 05s"); less than 0 as "0s".
std::string durationText(std::int64_t sec, durStyle style = durStyle::padded);
// Seconds rounded to the nearest whole one, cut to the 64-bit range.
std::int64_t nearestSecond(double sec);

}  // namespace desk
