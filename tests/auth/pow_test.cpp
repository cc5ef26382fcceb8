/*
 * Checks the proof-of-work solver and its two helpers, base 36 text and the count of leading zero
 * bits. A solution reads as the challenge, a tilde and a base 36 counter, while the hash covers
 * the challenge, a colon and that counter. The search test cuts the counter out of the solution
 * and hashes it again through OpenSSL, so the solver's own bit count is not what vouches for it.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <string>

#include "core/auth/pow.hpp"

using platform::Context;

namespace {

// Leading zero bits of SHA-256(challenge ":" counter), computed here on its own.
int zeroBits(const std::string& challenge, const std::string& counter) {
    std::string in = challenge + ":" + counter;
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(in.data(), in.size(), d, &len, EVP_sha256(), nullptr);
    int bits = 0;
    for (unsigned int i = 0; i < len; ++i) {
        // Walks down from the top bit to the first one set: 0x10 stops at b = 4 and adds 3. A zero
        // byte runs to b = -1, adds 8 and lets the loop go on to the next byte.
        int b = 7;
        while (b >= 0 && !(d[i] >> b & 1)) --b;
        bits += 7 - b;
        if (b >= 0) break;
    }
    return bits;
}

TEST(PoW, Base36) {
    struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {{0, "0"}, {9, "9"}, {10, "a"}, {35, "z"}, {36, "10"}, {1295, "zz"}, {1296, "100"},
                 {UINT64_MAX, "3w5e11264sgsf"}};
    for (const auto& tc : cases) EXPECT_EQ(auth::base36(tc.n), tc.text) << tc.n;
}

TEST(PoW, LeadingZeroBits) {
    struct {
        std::vector<unsigned char> d;
        int bits;
    } cases[] = {{{0xff, 0}, 0}, {{0x80}, 0}, {{0x01, 0xff}, 7}, {{0x00, 0x80}, 8},
                 {{0x00, 0x00, 0x10}, 19}, {{0x00, 0x00}, 16}};
    for (const auto& tc : cases) EXPECT_EQ(auth::leadingZeroBits(tc.d.data(), tc.d.size()), tc.bits);
}

TEST(PoW, ZeroBitsNeedNoSearch) {
    for (std::int64_t bits : {0, -3}) {
        auto p = auth::solvePoW(Context::background(), "chal", bits);
        ASSERT_TRUE(p);
        EXPECT_EQ(*p, "chal~0");
    }
}

TEST(PoW, SixteenBitsFindTheFirstCounterThatVerifies) {
    const std::string challenge = "quorvane-challenge-7";
    auto p = auth::solvePoW(Context::background(), challenge, 16);
    ASSERT_TRUE(p) << p.error().text();
    ASSERT_EQ(p->rfind(challenge + "~", 0), 0u);
    std::string counter = p->substr(challenge.size() + 1);
    EXPECT_GE(zeroBits(challenge, counter), 16);
    // No smaller counter would have done.
    std::uint64_t n = std::stoull(counter, nullptr, 36);
    // A 16-bit target takes about 65,536 hashes on average, so this full recount stays quick.
    for (std::uint64_t i = 0; i < n; ++i) ASSERT_LT(zeroBits(challenge, auth::base36(i)), 16) << i;
}

TEST(PoW, RefusesTheImpossibleAndStopsWithTheContext) {
    // 41 is the first value refused; the calls below pass 40 and get as far as the context's
    // error.
    for (std::int64_t bits : {41, 256, 1000}) {
        auto p = auth::solvePoW(Context::background(), "c", bits);
        ASSERT_FALSE(p);
        EXPECT_TRUE(p.error().is(auth::ErrPoWTooHard)) << bits;
    }
    auto ended = Context::background().withCancel();
    ended.cancel();
    auto p = auth::solvePoW(ended, "c", 40);
    ASSERT_FALSE(p);
    EXPECT_TRUE(p.error().is(platform::ErrCanceled));

    // A search already under way ends when the time limit passes.
    p = auth::solvePoW(Context::background().withTimeout(std::chrono::milliseconds(20)), "c", 40);
    ASSERT_FALSE(p);
    EXPECT_TRUE(p.error().is(platform::ErrDeadlineExceeded));
}

}  // namespace
