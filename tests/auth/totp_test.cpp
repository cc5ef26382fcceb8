#include "core/auth/totp.hpp"

#include <gtest/gtest.h>

namespace {

// The SHA-1 seed of RFC 6238's appendix B ("12345678901234567890") in base32.
const char* rfcKey = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

TEST(Totp, MatchesTheRfcVectors) {
    struct {
        std::int64_t at;
        const char* code;
    } cases[] = {{59, "287082"},         {1111111109, "081804"}, {1111111111, "050471"},
                 {1234567890, "005924"}, {2000000000, "279037"}, {20000000000, "353130"}};
    for (auto c : cases) EXPECT_EQ(auth::totpCode(rfcKey, c.at), c.code) << c.at;
}

TEST(Totp, KeysAreNormalised) {
    const std::string want = auth::totpCode(rfcKey, 59);
    // Grouped, lower-case, padded: the same key as an app shows it.
    EXPECT_EQ(auth::totpCode("gezd gnbv gy3t qojq gezd gnbv gy3t qojq", 59), want);
    EXPECT_EQ(auth::totpCode("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ==", 59), want);
    // The step changes every 30 seconds, not in between.
    EXPECT_EQ(auth::totpCode(rfcKey, 30), auth::totpCode(rfcKey, 59));
    EXPECT_NE(auth::totpCode(rfcKey, 60), auth::totpCode(rfcKey, 59));
}

TEST(Totp, KeysThatDoNotDecodeGiveNoCode) {
    for (const char* bad : {"", "====", "GEZDGNBV1", "GEZDG!BV", "G", "GEZ", "GEZDGN"})
        EXPECT_EQ(auth::totpCode(bad, 59), "") << bad;
}

TEST(Totp, StepsFloorTowardsThePast) {
    EXPECT_EQ(auth::totpStep(0), 0);
    EXPECT_EQ(auth::totpStep(29), 0);
    EXPECT_EQ(auth::totpStep(30), 1);
    EXPECT_EQ(auth::totpStep(-1), -1);
}

}  // namespace
