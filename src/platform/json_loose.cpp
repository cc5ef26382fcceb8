/*
 * Reads JSON values of unexpected kinds without failing, by falling back to an empty or zero
 * value. Lookups return references, either into the caller's document or to constants that live as
 * long as the process, so they can be chained without checks. Numbers go through jn, which also
 * parses texts; ji adds an exact path for whole numbers and leaves the rest to jn and truncInt64.
 */
#include "platform/json_loose.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// This constant and the two after it are static because their references are handed out to
// callers.
const json& looseEmptyObject() {
    static const json o = json::object();
    return o;
}
const json& looseEmptyList() {
    static const json l = json::array();
    return l;
}
const json& looseNull() {
    static const json n;
    return n;
}

// Plain decimal, never an exponent, with the fewest digits that read back.
std::string looseShortest(double d) {
    if (d == 0) return "0";  // also negative zero
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
    // Small values need room too: 5e-324 takes 326 characters.
    char buf[400];  // the largest double in fixed notation has 309 digits
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// The whole text must be a number: "+5" gives 5, while "+-5", "12px" and " 5" give 0.
double looseNumber(const std::string& s) {
    std::string_view t = s;
    // from_chars takes no plus sign; one may stand before the digits, but not before a minus.
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-') return 0;
    }
    if (t.empty()) return 0;
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ptr != t.data() + t.size()) return 0;
    if (r.ec == std::errc::result_out_of_range) {
        // Too large: an infinity of its sign; too small: whatever strtod rounds to.
        std::string z(t);
        return std::strtod(z.c_str(), nullptr);
    }
    if (r.ec != std::errc()) return 0;
    return d;
}

}  // namespace

// NaN goes first because it fails both comparisons, and casting it or a value out of range is
// undefined. The upper constant rounds to 2^63 as a double, so >= catches the first value that
// does not fit.
std::int64_t truncInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(d);
}

const json& jm(const json& v) { return v.is_object() ? v : looseEmptyObject(); }
const json& ja(const json& v) { return v.is_array() ? v : looseEmptyList(); }

// The key must match exactly, case included. The result points into v, so v must outlive it.
const json& jat(const json& v, std::string_view key) {
    if (!v.is_object()) return looseNull();
    auto it = v.find(key);
    return it == v.end() ? looseNull() : *it;
}

std::string js(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
        case json::value_t::discarded: return "";
        case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case json::value_t::string: return v.get_ref<const std::string&>();
        case json::value_t::number_float: return looseShortest(v.get<double>());
        case json::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
        case json::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
        // Lists and objects become compact JSON; broken UTF-8 inside them is replaced, where the
        // default handler would throw.
        default: return v.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

double jn(const json& v) {
    switch (v.type()) {
        case json::value_t::number_float: return v.get<double>();
        case json::value_t::number_integer: return double(v.get<std::int64_t>());
        case json::value_t::number_unsigned: return double(v.get<std::uint64_t>());
        case json::value_t::string: return looseNumber(v.get_ref<const std::string&>());
        default: return 0;
    }
}

// The library counts unsigned values as integers too, so they are excluded first and then capped
// at the largest int64. Texts and fractions go through a double: "12.9" gives 12.
std::int64_t ji(const json& v) {
    // Whole numbers keep every digit; a double would round those above 2^53.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                            : std::int64_t(u);
    }
    return truncInt64(jn(v));
}

// The number 1 and the text "true" both read as false.
bool jb(const json& v) { return v.is_boolean() && v.get<bool>(); }

std::vector<std::string> jkeys(const json& m) {
    std::vector<std::string> out;
    if (!m.is_object()) return out;
    out.reserve(m.size());
    for (auto it = m.begin(); it != m.end(); ++it) out.push_back(it.key());
    sortStrings(out);
    return out;
}

void sortStrings(std::vector<std::string>& s) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    std::sort(s.begin(), s.end());
}

}  // namespace platform
