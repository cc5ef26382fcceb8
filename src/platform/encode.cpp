/*
 * Turns bytes into hex, Base64 and percent-encoded text and back, sharing nothing but constant
 * tables. Hex and percent encoding split a byte into two four-bit digits, and percent decoding
 * reads them back through hexValue in either case. Base64 decoding refuses a malformed text as a
 * whole, while percent decoding cannot fail and copies what it cannot read.
 */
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
    // Unsigned bytes keep the table index within 0 to 15; a negative char shifted right would stay
    // negative.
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
    // "." and ".." as a whole segment would be taken for a step in the path
    // ("/worlds/../state" is "/state"), so their dots are escaped.
    if (!query && (s == "." || s == "..")) return s.size() == 1 ? "%2E" : "%2E%2E";
    std::string out;
    out.reserve(s.size() * 3);
    // Works on bytes, not characters: a UTF-8 "é" (C3 A9) becomes "%C3%A9".
    for (unsigned char c : s) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep) keep = c == '-' || c == '.' || c == '_' || c == '~';
        // In a query value a literal "+" is escaped as "%2B", because a bare one stands for a
        // blank there.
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

namespace {

const char* b64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int b64Val(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encode(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The bound adds to i because in.size() - 2 would wrap around for input shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                     static_cast<unsigned char>(in[i + 2]);
        out += b64Alphabet[v >> 18];
        out += b64Alphabet[(v >> 12) & 63];
        out += b64Alphabet[(v >> 6) & 63];
        out += b64Alphabet[v & 63];
    }
    // One or two bytes are left. "M" (0x4D) gives v = 0x4D0000, indexes 19 and 16, and so "TQ==".
    if (std::size_t rest = in.size() - i) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += b64Alphabet[v >> 18];
        out += b64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? b64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        bool last = i + 4 == in.size();
        // Only the last group may be padded: an "=" in an earlier one reaches b64Val, gives -1 and
        // is refused.
        int pad = last ? (in[i + 3] == '=') + (in[i + 2] == '=') : 0;
        // A single "=" must be the fourth character, so "TQ=A" is refused here.
        if (pad == 1 && in[i + 2] == '=') return std::nullopt;
        int v[4] = {b64Val(in[i]), b64Val(in[i + 1]), pad >= 2 ? 0 : b64Val(in[i + 2]), pad >= 1 ? 0 : b64Val(in[i + 3])};
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) return std::nullopt;
        unsigned n = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
        out += static_cast<char>(n >> 16);
        // Each "=" drops one byte: "TQ==" gives n = 0x4D0000, and only "M" comes out.
        if (pad < 2) out += static_cast<char>((n >> 8) & 255);
        if (pad < 1) out += static_cast<char>(n & 255);
    }
    return out;
}

// Decodes in one pass and never rereads its output: "%2541" gives "%41", not "A".
std::string percentDecode(std::string_view s, UrlPart part) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && part == UrlPart::QueryValue) {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            // Skips the two digits; the loop's own step skips the "%".
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace platform
