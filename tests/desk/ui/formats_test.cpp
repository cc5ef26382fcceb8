/*
 * Checks the text formatters by exact string comparison, mostly through tables of input and wanted
 * output. Counts, articles, sizes, rates and durations depend on their arguments alone. The date
 * formatters also read the process's time zone, so their test sets TZ itself and puts the caller's
 * value back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "desk/ui/formats.hpp"

using namespace desk;

namespace {

TEST(JsonxTest, NumberFormatters) {
    struct Case {
        std::string got, want;
    };
    const double KiB = 1024, TiB = KiB * KiB * KiB * KiB;
    // Decimals shrink as values grow: num1 gives 3.14, 12.3, then 150. A negative takes the
    // two-decimal form. 1536 bytes is 1536 / 1024 = 1.5 KiB, and TiB is the largest unit reached
    // here, so 2000 TiB stays as it is. A tiny rate reads "<0.01" to stay distinct from zero.
    for (const auto& c : std::vector<Case>{
             {plural(1, "world", "worlds"), "1 world"},
             {plural(0, "world", "worlds"), "0 worlds"},
             {plural(-1, "world", "worlds"), "-1 worlds"},
             {plural(12, "world", "worlds"), "12 worlds"},
             {withArticle("Warden Hall"), "a Warden Hall"},
             {withArticle("Elven Sawmill"), "an Elven Sawmill"},
             {withArticle("archer"), "an archer"},
             {withArticle("Ogre Keep"), "an Ogre Keep"},
             {withArticle("Iron Mine"), "an Iron Mine"},
             {withArticle("unit"), "a unit"},
             {withArticle("Undead Raider"), "an Undead Raider"},
             {withArticle("lumberjack"), "a lumberjack"},
             {withArticle(""), "a "},
             {bytesFmt(0), "0"},
             {bytesFmt(-5), "0"},
             {bytesFmt(1), "1 B"},
             {bytesFmt(1023), "1023 B"},
             {bytesFmt(1024), "1.0 KiB"},
             {bytesFmt(1536), "1.5 KiB"},
             {bytesFmt(99.5 * KiB), "99.5 KiB"},
             {bytesFmt(200 * KiB), "200 KiB"},
             {bytesFmt(5 * KiB * KiB * KiB), "5.0 GiB"},
             {bytesFmt(2000 * TiB), "2000 TiB"},
             {num1(150), "150"},
             {num1(12.34), "12.3"},
             {num1(3.14159), "3.14"},
             {num1(-5), "-5.00"},
             {msFmt(1234), "1.23 s"},
             {msFmt(150), "150 ms"},
             {msFmt(2.5), "2.5 ms"},
             {msFmt(0.004), "0.00 ms"},
             {msFmt(0), "-"},
             {msFmt(-1), "-"},
             {rateFmt(150), "150"},
             {rateFmt(12.34), "12.3"},
             {rateFmt(0.5), "0.50"},
             {rateFmt(0.004), "<0.01"},
             {rateFmt(0), "0"},
             {rateFmt(-3), "0"},
         })
        EXPECT_EQ(c.got, c.want);
}

TEST(JsonxTest, Durations) {
    struct Case {
        double sec;
        const char* want;
    };
    // Rounding comes before the split into units, so 59.5 becomes 60 and carries into "1m 0s".
    // Negatives end at "0s". 1e300 is held to the largest 64-bit count of seconds, about
    // 106751991167300 days.
    for (auto c : {Case{0, "0s"}, Case{5, "5s"}, Case{0.4, "0s"}, Case{0.5, "1s"}, Case{59.5, "1m 0s"},
                   Case{61.49, "1m 1s"}, Case{3725, "1h 2m"}, Case{86399.6, "1d 0h"}, Case{90061, "1d 1h"},
                   Case{-5, "0s"}, Case{-0.6, "0s"}, Case{1e300, "106751991167300d 15h"}})
        EXPECT_EQ(durationText(nearestSecond(c.sec), durStyle::plain), c.want) << c.sec;
}

TEST(JsonxTest, InstantsInLocalTime) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards old serves only
    // as a null test.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // The C library caches the zone, so each change of TZ needs a tzset before the next
    // conversion.
    tzset();
    EXPECT_EQ(fmtMs(1700000000000.0), "2023-11-14 22:13");
    // The instant is 22:13:20 UTC, so almost a second more leaves the minute unchanged.
    EXPECT_EQ(fmtMs(1700000000999.9), "2023-11-14 22:13");
    EXPECT_EQ(dayMs(1700000000000.0), "2023-11-14");
    for (double bad : {0.0, -1.0}) {
        EXPECT_EQ(fmtMs(bad), "-");
        EXPECT_EQ(dayMs(bad), "-");
    }
    // POSIX offsets count westward: -9 means nine hours ahead of UTC, which moves 22:13 to 07:13
    // the next day.
    setenv("TZ", "JST-9", 1);  // a POSIX rule: no zone files needed
    tzset();
    EXPECT_EQ(fmtMs(1700000000000.0), "2023-11-15 07:13");
    // An unset TZ is not the same as an empty one, so it is removed again instead of being set to
    // "".
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
