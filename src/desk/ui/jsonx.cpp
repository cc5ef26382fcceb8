/*
 * Reads JSON of uncertain shape and formats the results as short texts. Lookups and conversions
 * chain: jat yields a member or a shared null, jm and ja swap a value of the wrong kind for a
 * shared empty one, and js, jn, ji and jb turn what is left into plain C++ values. Callers can
 * therefore walk nested members without testing each step. Conversions to whole numbers go through
 * one saturating helper, which the instant and duration formatters use as well.
 */
#include "desk/ui/jsonx.hpp"

#include "core/game/entity.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace desk {

namespace {

// jm, ja and jat return references, so their fallbacks need storage that outlives the call. These
// function-local statics provide it, are built on first use and are shared by all callers.
const json& emptyObject() {
    static const json o = json::object();
    return o;
}
const json& emptyList() {
    static const json l = json::array();
    return l;
}
const json& nullValue() {
    static const json n;
    return n;
}

// Plain decimal, never an exponent, with the fewest digits that read back.
std::string shortest(double d) {
    // Without this test, to_chars would write negative zero as "-0".
    if (d == 0) return "0";  // also negative zero
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
    char buf[400];  // the largest double in fixed notation has 309 digits
    // Small values need the most room: 5e-324 takes 326 characters. to_chars writes no terminating
    // null, so the text's end comes from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// Saturating double to int64 (NaN gives 0).
std::int64_t toInt64(double d) {
    if (std::isnan(d)) return 0;
    // As a double this literal rounds up to 2^63, the first value that does not fit. Casting an
    // out-of-range double is undefined behaviour, so both ends are settled before the cast.
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(d);
}

// Accepts a text only when all of it is one number. White space is not skipped, so " 5" gives 0,
// while the words "inf" and "nan" do parse, which is why toInt64 must cope with both.
double parseNumber(const std::string& s) {
    std::string_view t = s;
    // from_chars takes no plus sign; one may stand before the digits, but not before a minus.
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-') return 0;
    }
    if (t.empty()) return 0;
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    // Parsing has to reach the end: "12px" stops at the p and gives 0, as does a text with no
    // number at its start.
    if (r.ptr != t.data() + t.size()) return 0;
    if (r.ec == std::errc::result_out_of_range) {
        // Too large: an infinity of its sign; too small: whatever strtod rounds to.
        std::string z(t);
        // from_chars leaves d untouched on a range error, so returning d would turn "1e999" into
        // 0. strtod needs a terminated string, hence the copy.
        return std::strtod(z.c_str(), nullptr);
    }
    if (r.ec != std::errc()) return 0;
    return d;
}

std::string fmt(const char* f, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

std::string fmtUnit(const char* f, double v, const char* unit) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, v, unit);
    return buf;
}

bool localTime(double ms, std::tm& out) {
    std::time_t t = std::time_t(toInt64(ms) / 1000);
    return localtime_r(&t, &out) != nullptr;
}

}  // namespace

// The result refers either to v itself or to a static, so it must not be kept longer than v lives.
const json& jm(const json& v) { return v.is_object() ? v : emptyObject(); }
const json& ja(const json& v) { return v.is_array() ? v : emptyList(); }

// Missing members and non-objects both give the shared null, which the other readers accept, so a
// lookup can be applied straight to the result of another.
const json& jat(const json& v, std::string_view key) {
    if (!v.is_object()) return nullValue();
    auto it = v.find(key);
    return it == v.end() ? nullValue() : *it;
}

std::string js(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
        case json::value_t::discarded: return "";
        case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case json::value_t::string: return v.get_ref<const std::string&>();
        case json::value_t::number_float: return shortest(v.get<double>());
        case json::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
        case json::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
        // Lists and objects become JSON on a single line. The replace handler substitutes invalid
        // UTF-8, where the default one would throw.
        default: return v.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

double jn(const json& v) {
    switch (v.type()) {
        case json::value_t::number_float: return v.get<double>();
        case json::value_t::number_integer: return double(v.get<std::int64_t>());
        case json::value_t::number_unsigned: return double(v.get<std::uint64_t>());
        case json::value_t::string: return parseNumber(v.get_ref<const std::string&>());
        default: return 0;
    }
}

std::int64_t ji(const json& v) {
    // Whole numbers keep every digit; a double would round those above 2^53.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    // The library counts unsigned values as integers too, which is why the test above excludes
    // them. Converted directly, 18446744073709551615 would come out as -1; here it is held at the
    // int64 maximum.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                            : std::int64_t(u);
    }
    // Floats and texts pass through a double: "-12.9" gives -12, and the text "9007199254740993"
    // loses its last digit's accuracy and gives 9007199254740992.
    return toInt64(jn(v));
}

// No other kind counts as true: the number 1 and the text "true" both give false.
bool jb(const json& v) { return v.is_boolean() && v.get<bool>(); }

std::vector<std::string> jkeys(const json& m) {
    std::vector<std::string> out;
    if (!m.is_object()) return out;
    out.reserve(m.size());
    for (auto it = m.begin(); it != m.end(); ++it) out.push_back(it.key());
    // Sorting here keeps the order independent of how the JSON object stores its members.
    sortStrings(out);
    return out;
}

void sortStrings(std::vector<std::string>& s) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    std::sort(s.begin(), s.end());
}

std::string fmtMs(double ms) {
    std::tm t{};
    // NaN fails the comparison as well and gives "-" without a conversion.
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

// The fraction is cut, not rounded, before grouping: 1999.9 counts as 1999, and NaN as 0.
std::string commas(double n) { return game::Num(toInt64(n)); }

std::string plural(std::int64_t n, std::string_view one, std::string_view many) {
    if (n == 1) return "1 " + std::string(one);
    return std::to_string(n) + " " + std::string(many);
}

std::string withArticle(std::string_view noun) {
    // By the first letter's sound: vowels take "an", except a "u" said as "you".
    auto lowerAt = [&](std::size_t i) { return i < noun.size() ? char(std::tolower((unsigned char)noun[i])) : '\0'; };
    const char c = lowerAt(0);
    bool an = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
    // The two letters after the "u" decide: "user" gives "se" and takes "a", "uncle" gives "nc"
    // and takes "an". Shorter words keep "an".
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
    // Each step divides by 1024 and moves one unit up; 5242880 takes two and prints "5.0 MiB". The
    // bound on u keeps the index inside the table.
    while (n >= 1024 && u < 4) {
        n /= 1024;
        ++u;
    }
    if (u == 0 || n >= 100) return fmtUnit("%.0f %s", n, units[u]);
    return fmtUnit("%.1f %s", n, units[u]);
}

std::string num1(double v) {
    if (v >= 100) return fmt("%.0f", v);
    if (v >= 10) return fmt("%.1f", v);
    return fmt("%.2f", v);
}

std::string msFmt(double v) {
    if (v >= 1000) return fmt("%.2f s", v / 1000);
    if (v >= 100) return fmt("%.0f ms", v);
    if (v >= 1) return fmt("%.1f ms", v);
    if (v > 0) return fmt("%.2f ms", v);
    return "-";
}

std::string rateFmt(double v) {
    if (v >= 100) return fmt("%.0f", v);
    if (v >= 10) return fmt("%.1f", v);
    // Smaller positive rates get their own text below, since two decimals could show them as
    // "0.00".
    if (v >= 0.01) return fmt("%.2f", v);
    if (v > 0) return "<0.01";
    return "0";
}

std::string durFmt(double sec) {
    // Rounding comes before the split into units, so 59.6 becomes 60 and prints "1m 0s", not
    // "60s".
    std::int64_t s = toInt64(sec + 0.5);
    if (s < 0) s = 0;
    std::int64_t d = s / 86400, h = (s % 86400) / 3600, m = (s % 3600) / 60;
    char buf[96];
    // Two units at most are shown and the rest is cut: 90061 s is 1 day, 1 hour, 1 minute and 1
    // second, but prints "1d 1h".
    if (d > 0) std::snprintf(buf, sizeof buf, "%lldd %lldh", (long long)d, (long long)h);
    else if (h > 0) std::snprintf(buf, sizeof buf, "%lldh %lldm", (long long)h, (long long)m);
    else if (m > 0) std::snprintf(buf, sizeof buf, "%lldm %llds", (long long)m, (long long)(s % 60));
    else std::snprintf(buf, sizeof buf, "%llds", (long long)s);
    return buf;
}

}  // namespace desk
