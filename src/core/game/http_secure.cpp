// The secure-address rule: tokens travel only over https/wss, except to hosts
// that never leave this machine or the local network.
#include <boost/asio/ip/address_v6.hpp>
#include <cctype>

#include "core/game/http.hpp"
#include "platform/encode.hpp"

namespace game {

const platform::Error ErrInsecureURL = platform::Error::make(
    "this address does not use a secure connection (https), so the game will not send your sign-in over it");

namespace {

struct Parsed {
    std::string scheme;
    std::string host;  // without port and brackets
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hostChar(unsigned char c) {
    if (c >= 0x80 || std::isalnum(c)) return true;
    return std::string_view("-._~!$&'()*+,;=:[]%").find(static_cast<char>(c)) != std::string_view::npos;
}

// Percent-decodes a host; only bytes outside ASCII (and "%25") may be escaped there.
platform::Expect<std::string> unescapeHost(std::string_view h) {
    std::string out;
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (h[i] != '%') {
            out += h[i];
            continue;
        }
        if (i + 2 >= h.size() || platform::hexValue(h[i + 1]) < 0 || platform::hexValue(h[i + 2]) < 0)
            return platform::fail("invalid URL escape \"" + std::string(h.substr(i, 3)) + "\"");
        int v = platform::hexValue(h[i + 1]) * 16 + platform::hexValue(h[i + 2]);
        if (v < 0x80 && v != '%') return platform::fail("invalid URL escape \"" + std::string(h.substr(i, 3)) + "\"");
        out += static_cast<char>(v);
        i += 2;
    }
    return out;
}

platform::Expect<std::string> parseHost(std::string_view auth) {
    if (auto at = auth.rfind('@'); at != std::string_view::npos) auth.remove_prefix(at + 1);
    std::string_view host = auth, port;
    if (auth.starts_with('[')) {
        auto close = auth.rfind(']');
        if (close == std::string_view::npos) return platform::fail("missing ']' in host");
        host = auth.substr(1, close - 1);
        port = auth.substr(close + 1);
        if (!port.empty() && !port.starts_with(':'))
            return platform::fail("invalid port \"" + std::string(port) + "\" after host");
    } else if (auto colon = auth.rfind(':'); colon != std::string_view::npos) {
        host = auth.substr(0, colon);
        port = auth.substr(colon);
        if (host.find(':') != std::string_view::npos) return platform::fail("invalid host \"" + std::string(auth) + "\"");
    }
    if (!port.empty() && !allDigits(port.substr(1)))
        return platform::fail("invalid port \"" + std::string(port) + "\" after host");
    for (char c : host)
        if (!hostChar(static_cast<unsigned char>(c)))
            return platform::fail("invalid character \"" + std::string(1, c) + "\" in host name");
    return unescapeHost(host);
}

platform::Expect<Parsed> parseURL(std::string_view raw) {
    auto wrapped = [&](const platform::Error& e) {
        return platform::fail("parse \"" + std::string(raw) + "\": " + e.text());
    };
    for (char c : raw)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return wrapped(platform::Error::make("invalid control character in URL"));

    Parsed p;
    std::string_view rest = raw;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (std::isalpha(static_cast<unsigned char>(c))) continue;
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
            if (i == 0) break;
            continue;
        }
        if (c == ':') {
            if (i == 0) return wrapped(platform::Error::make("missing protocol scheme"));
            p.scheme = std::string(raw.substr(0, i));
            rest = raw.substr(i + 1);
        }
        break;
    }
    if (auto cut = rest.find_first_of("?#"); cut != std::string_view::npos) rest = rest.substr(0, cut);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto auth = rest.substr(0, rest.find('/'));
        auto h = parseHost(auth);
        if (!h) return wrapped(h.error());
        p.host = std::move(*h);
    }
    return p;
}

// 4 decimal parts without leading zeros.
bool parseIPv4(std::string_view s, unsigned char out[4]) {
    for (int i = 0; i < 4; ++i) {
        auto dot = s.find('.');
        if ((i < 3) != (dot != std::string_view::npos)) return false;
        auto part = s.substr(0, dot);
        if (part.empty() || part.size() > 3 || !allDigits(part) || (part.size() > 1 && part[0] == '0')) return false;
        int v = std::stoi(std::string(part));
        if (v > 255) return false;
        out[i] = static_cast<unsigned char>(v);
        if (i < 3) s.remove_prefix(dot + 1);
    }
    return true;
}

bool privateV4(const unsigned char a[4]) {
    return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168);
}

}  // namespace

bool privateHost(std::string_view h) {
    if (h.ends_with('.')) h.remove_suffix(1);
    const std::string s = lower(h);
    if (s == "localhost" || s.ends_with(".localhost") || s.ends_with(".test")) return true;

    unsigned char v4[4];
    if (parseIPv4(s, v4)) return privateV4(v4);
    if (s.find(':') == std::string::npos || s.find('%') != std::string::npos) return false;
    boost::system::error_code ec;
    auto v6 = boost::asio::ip::make_address_v6(s, ec);
    if (ec) return false;
    auto b = v6.to_bytes();
    if (v6.is_v4_mapped()) {
        unsigned char m[4] = {b[12], b[13], b[14], b[15]};
        return privateV4(m);
    }
    return v6.is_loopback() || (b[0] & 0xfe) == 0xfc;
}

platform::Status CheckSecureURL(std::string_view raw) {
    while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.front()))) raw.remove_prefix(1);
    while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.back()))) raw.remove_suffix(1);
    QV_TRY(auto u, parseURL(raw));
    const std::string scheme = lower(u.scheme);
    if (scheme == "https" || scheme == "wss") return {};
    if ((scheme == "http" || scheme == "ws") && privateHost(u.host)) return {};
    return platform::fail(ErrInsecureURL);
}

}  // namespace game
