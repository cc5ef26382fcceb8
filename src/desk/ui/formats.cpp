/*
 * Turns numbers, byte counts, durations and instants into short display texts. The number
 * formatters choose a printf pattern by the value's size and print into a fixed local buffer,
 * where snprintf cuts an overlong result instead of writing past the end. No state is kept between
 * calls, but the two instant formatters depend on the process's local time zone.
 */
#include "desk/ui/formats.hpp"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace desk {

// The format has to consume exactly one double; any other conversion in it would be undefined
// behaviour.
std::string numFmt(const char* f, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

namespace {

std::string fmtUnit(const char* f, double v, const char* unit) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, v, unit);
    return buf;
}

bool localTime(double ms, std::tm& out) {
    // Integer division drops the milliseconds, so 1999 ms falls in second 1.
    std::time_t t = std::time_t(platform::truncInt64(ms) / 1000);
    return localtime_r(&t, &out) != nullptr;
}

}  // namespace

std::string fmtMs(double ms) {
    std::tm t{};
    // The negated test also catches NaN, and it runs first, so such values never reach the
    // conversion.
    if (!(ms > 0) || !localTime(ms, t)) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
    return buf;
}

std::string dayMs(double ms) {
    std::tm t{};
    if (!(ms > 0) || !localTime(ms, t)) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

std::string plural(std::int64_t n, std::string_view one, std::string_view many) {
    if (n == 1) return "1 " + std::string(one);
    return std::to_string(n) + " " + std::string(many);
}

std::string withArticle(std::string_view noun) {
    // By the first letter's sound: vowels take "an", except a "u" said as "you".
    auto lowerAt = [&](std::size_t i) { return i < noun.size() ? char(std::tolower((unsigned char)noun[i])) : '\0'; };
    const char c = lowerAt(0);
    bool an = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
    // Only a word of three letters or more is tested: "unit" has the head "ni" and becomes "a
    // unit", while "umbrella" has "mb" and keeps "an".
    if (c == 'u' && lowerAt(1) != '\0' && lowerAt(2) != '\0') {
        const std::string head{lowerAt(1), lowerAt(2)};
        if (head == "ni" || head == "se" || head == "su" || head == "ti" || head == "ra") an = false;
    }
    return (an ? "an " : "a ") + std::string(noun);
}

std::string bytesFmt(double n) {
    if (!(n > 0)) return "0";
    static const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    // Stops at the last unit, so 2048 TiB stays "2048 TiB"; 1536 bytes take one step and print as
    // "1.5 KiB".
    while (n >= 1024 && u < 4) {
        n /= 1024;
        ++u;
    }
    if (u == 0 || n >= 100) return fmtUnit("%.0f %s", n, units[u]);
    return fmtUnit("%.1f %s", n, units[u]);
}

std::string num1(double v) {
    if (v >= 100) return numFmt("%.0f", v);
    if (v >= 10) return numFmt("%.1f", v);
    return numFmt("%.2f", v);
}

std::string msFmt(double v) {
    if (v >= 1000) return numFmt("%.2f s", v / 1000);
    if (v >= 100) return numFmt("%.0f ms", v);
    if (v >= 1) return numFmt("%.1f ms", v);
    if (v > 0) return numFmt("%.2f ms", v);
    return "-";
}

std::string rateFmt(double v) {
    if (v >= 100) return numFmt("%.0f", v);
    if (v >= 10) return numFmt("%.1f", v);
    if (v >= 0.01) return numFmt("%.2f", v);
    if (v > 0) return "<0.01";
    return "0";
}

std::string durationText(std::int64_t s, durStyle style) {
    if (s < 0) s = 0;
    // For 93784 s this gives d=1, h=2, m=3 and rest=4.
    const long long d = s / 86400, h = (s % 86400) / 3600, m = (s % 3600) / 60, rest = s % 60;
    const bool pad = style == durStyle::padded;
    char buf[96];
    // The largest nonzero unit picks the pair and smaller ones are dropped: 93784 s prints "1d
    // 02h" padded. A zero second unit still shows, as in "1h 00m".
    if (d > 0) std::snprintf(buf, sizeof buf, pad ? "%lldd %02lldh" : "%lldd %lldh", d, h);
    else if (h > 0) std::snprintf(buf, sizeof buf, pad ? "%lldh %02lldm" : "%lldh %lldm", h, m);
    else if (m > 0) std::snprintf(buf, sizeof buf, pad ? "%lldm %02llds" : "%lldm %llds", m, rest);
    else std::snprintf(buf, sizeof buf, "%llds", rest);
    return buf;
}

std::int64_t nearestSecond(double sec) { return platform::truncInt64(sec + 0.5); }

}  // namespace desk
