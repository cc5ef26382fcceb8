/*
 * Searches counters upward from 0 until the hash of challenge and counter has enough leading zero
 * bits. solvePoW writes each counter with base36, hashes it from a saved prefix state and measures
 * the digest with leadingZeroBits. The search runs in the calling thread until it finds a proof,
 * fails or ctx ends.
 */
#include "core/auth/pow.hpp"

#include <openssl/evp.h>

#include <memory>

#include "core/auth/detail.hpp"

namespace auth {

std::string base36(std::uint64_t n) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The largest 64-bit value takes 13 digits in base 36, so 16 are enough.
    char buf[16];
    int i = sizeof buf;
    // Digits are filled in from the end, and the body runs at least once, so 0 gives "0" and 36
    // gives "10".
    do {
        buf[--i] = digits[n % 36];
        n /= 36;
    } while (n > 0);
    return std::string(buf + i, sizeof buf - i);
}

int leadingZeroBits(const unsigned char* digest, std::size_t len) {
    int bits = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (digest[i] == 0) {
            bits += 8;
            continue;
        }
        // The byte is not zero here, so the mask meets a set bit before it runs out. The bytes 00
        // 1F count 8 + 3 = 11.
        for (unsigned char mask = 0x80; (digest[i] & mask) == 0; mask >>= 1) ++bits;
        break;
    }
    return bits;
}

platform::Expect<std::string> solvePoW(const platform::Context& ctx, std::string_view challenge, std::int64_t bits) {
    std::string prefix(challenge);
    // No work is asked for, so counter 0 is sent without hashing.
    if (bits <= 0) return prefix + "~0";
    if (bits > MaxPoWBits)
        return platform::fail(withDetail(ErrPoWTooHard, std::to_string(bits) + " bits asked, at most " +
                                                            std::to_string(MaxPoWBits) + " solved"));

    using mdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
    mdCtx base(EVP_MD_CTX_new(), EVP_MD_CTX_free), work(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    auto broken = [] { return platform::fail("auth: SHA-256 is not available"); };
    if (!base || !work || EVP_DigestInit_ex(base.get(), EVP_sha256(), nullptr) != 1) return broken();
    // The challenge and ":" are hashed once; each counter continues from there.
    if (EVP_DigestUpdate(base.get(), challenge.data(), challenge.size()) != 1 ||
        EVP_DigestUpdate(base.get(), ":", 1) != 1)
        return broken();

    unsigned char digest[EVP_MAX_MD_SIZE];
    for (std::uint64_t n = 0;; ++n) {
        // Checked once in 4096 counters to keep the loop fast, and at n = 0, so an ended ctx stops
        // before any hashing.
        if ((n & 0xfff) == 0)
            if (auto e = ctx.err()) return platform::fail(e);
        std::string text = base36(n);
        unsigned int len = 0;
        // Finishing a hash uses up its state, so each try works on a copy and base stays as it
        // was.
        if (EVP_MD_CTX_copy_ex(work.get(), base.get()) != 1 ||
            EVP_DigestUpdate(work.get(), text.data(), text.size()) != 1 ||
            EVP_DigestFinal_ex(work.get(), digest, &len) != 1)
            return broken();
        if (leadingZeroBits(digest, len) >= bits) return prefix + "~" + text;
    }
}

}  // namespace auth
