#include "core/auth/totp.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace auth {
namespace {

// RFC 4648 base32 without padding; none on a character outside the alphabet
// or a length that no whole number of bytes has.
std::optional<std::vector<unsigned char>> unbase32(std::string_view s) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::vector<unsigned char> out;
    unsigned buf = 0;
    int bits = 0;
    for (char c : s) {
        auto at = alphabet.find(c);
        if (at == std::string_view::npos) return std::nullopt;
        buf = (buf << 5 | static_cast<unsigned>(at)) & 0xffff;
        bits += 5;
        if (bits >= 8) {
            out.push_back(static_cast<unsigned char>(buf >> (bits - 8)));
            bits -= 8;
        }
    }
    // 1, 3 or 6 characters over a group of 8 encode no whole byte.
    if (bits >= 5) return std::nullopt;
    return out;
}

}  // namespace

std::int64_t totpStep(std::int64_t unixSeconds) {
    // Floor division: a time before 1970 belongs to a negative step.
    return unixSeconds >= 0 ? unixSeconds / 30 : -((-unixSeconds + 29) / 30);
}

std::string totpCode(std::string_view key, std::int64_t unixSeconds) {
    // Setup keys are shown in groups, in either case, sometimes padded.
    std::string norm;
    auto end = key.find_last_not_of('=');
    key = end == std::string_view::npos ? std::string_view() : key.substr(0, end + 1);
    for (char c : key) {
        if (c == ' ') continue;
        norm += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    auto secret = unbase32(norm);
    if (!secret || secret->empty()) return "";
    auto counter = static_cast<std::uint64_t>(totpStep(unixSeconds));
    unsigned char msg[8];
    for (int i = 7; i >= 0; --i, counter >>= 8) msg[i] = static_cast<unsigned char>(counter & 255);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha1(), secret->data(), static_cast<int>(secret->size()), msg, sizeof msg, mac, &len) || len < 20)
        return "";
    const int off = mac[len - 1] & 15;
    const std::uint32_t v = static_cast<std::uint32_t>(mac[off] & 0x7f) << 24 |
                            static_cast<std::uint32_t>(mac[off + 1]) << 16 |
                            static_cast<std::uint32_t>(mac[off + 2]) << 8 | mac[off + 3];
    char out[8];
    std::snprintf(out, sizeof out, "%06u", static_cast<unsigned>(v % 1000000));
    return out;
}

}  // namespace auth
