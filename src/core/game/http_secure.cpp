// The secure-address rule: tokens travel only over https/wss, except to hosts
// that never leave this machine or the local network.
#include <boost/asio/ip/address_v6.hpp>
#include <algorithm>
#include <cctype>

#include "core/game/http.hpp"
#include "platform/encode.hpp"

namespace game {

const platform::Error ErrInsecureURL = platform::Error::make(
    "this address does not use a secure connection (https), so the game will not send your sign-in over it");

namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative values, which a
// plain char holding a non-ASCII byte can have.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 4 decimal parts without leading zeros.
bool parseIPv4(std::string_view s, unsigned char out[4]) {
    for (int i = 0; i < 4; ++i) {
        auto dot = s.find('.');
        // The first three parts must be followed by a dot and the last must not, so both "10.1"
        // and "1.2.3.4.5" fail here.
        if ((i < 3) != (dot != std::string_view::npos)) return false;
        auto part = s.substr(0, dot);
        // The limit of three digits also keeps std::stoi below from throwing; "010" is refused for
        // its leading zero.
        if (part.empty() || part.size() > 3 || !allDigits(part) || (part.size() > 1 && part[0] == '0')) return false;
        int v = std::stoi(std::string(part));
        if (v > 255) return false;
        out[i] = static_cast<unsigned char>(v);
        if (i < 3) s.remove_prefix(dot + 1);
    }
    return true;
}

// The mask keeps the upper half of the second byte, so 172.16 to 172.31 match: 20 & 0xf0 is 16,
// while 32 & 0xf0 is 32.
bool privateV4(const unsigned char a[4]) {
    return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168);
}

}  // namespace

bool privateHost(std::string_view h) {
    // One closing dot is dropped, so "localhost." is judged like "localhost".
    if (h.ends_with('.')) h.remove_suffix(1);
    const std::string s = lower(h);
    if (s == "localhost" || s.ends_with(".localhost") || s.ends_with(".test")) return true;

    unsigned char v4[4];
    if (parseIPv4(s, v4)) return privateV4(v4);
    // Text that is neither a full IPv4 address nor holds a colon is an ordinary name and counts as
    // public; so does an IPv6 address with a zone after "%".
    if (s.find(':') == std::string::npos || s.find('%') != std::string::npos) return false;
    boost::system::error_code ec;
    auto v6 = boost::asio::ip::make_address_v6(s, ec);
    if (ec) return false;
    auto b = v6.to_bytes();
    if (v6.is_v4_mapped()) {
        unsigned char m[4] = {b[12], b[13], b[14], b[15]};
        return privateV4(m);
    }
    // Besides ::1, the mask accepts first bytes 0xfc and 0xfd, the unique local range fc00::/7.
    return v6.is_loopback() || (b[0] & 0xfe) == 0xfc;
}

platform::Expect<platform::URL> SecureURL(std::string_view raw) {
    auto u = platform::parseURL(raw);
    if (!u) {
        // Without "scheme://" no reading of the text is secure (libcurl would even guess "http").
        if (raw.find("://") == std::string_view::npos) return platform::fail(ErrInsecureURL);
        return platform::fail(u.error());
    }
    if (u->scheme == "https" || u->scheme == "wss") return u;
    if ((u->scheme == "http" || u->scheme == "ws") && privateHost(u->host)) return u;
    return platform::fail(ErrInsecureURL);
}

platform::Status CheckSecureURL(std::string_view raw) {
    QV_TRY_STATUS(SecureURL(raw));
    return {};
}

}  // namespace game
