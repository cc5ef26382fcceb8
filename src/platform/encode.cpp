#include "platform/encode.hpp"

namespace platform {

namespace {
constexpr char lowerDigits[] = "0123456789abcdef";
constexpr char upperDigits[] = "0123456789ABCDEF";
}  // namespace

std::string hexEncode(const unsigned char* bytes, std::size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += lowerDigits[bytes[i] >> 4];
        out += lowerDigits[bytes[i] & 15];
    }
    return out;
}

std::string hexEncode(std::string_view bytes) {
    return hexEncode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentEncode(std::string_view s, UrlPart part) {
    const bool query = part == UrlPart::QueryValue;
    std::string out;
    out.reserve(s.size() * 3);
    for (unsigned char c : s) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep) keep = c == '-' || c == '.' || c == '_' || c == '~';
        if (!keep && !query) keep = c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
        if (keep) {
            out += char(c);
        } else if (query && c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += upperDigits[c >> 4];
            out += upperDigits[c & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view s, UrlPart part) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && part == UrlPart::QueryValue) {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace platform
