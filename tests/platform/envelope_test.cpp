/*
 * Checks that readEnvelope takes what it can use from a reply body and leaves the rest empty or
 * zero.
 */
#include <gtest/gtest.h>

#include "platform/envelope.hpp"

TEST(Envelope, ReadsWhatItCanOfAnyBody) {
    auto e = platform::readEnvelope(
        R"({"error":"busy","Message":"Try later.","field":7,"ticket":"t1","position":3,"eta_seconds":"soon",)"
        R"("retry_after":30.0,"challenge":null,"difficulty":12})");
    EXPECT_EQ(e.error, "busy");
    EXPECT_EQ(e.message, "Try later.");  // keys match without regard to case
    EXPECT_EQ(e.field, "");              // a number where a string belongs stays empty
    EXPECT_EQ(e.ticket, "t1");
    EXPECT_EQ(e.position, 3);
    // Text where a number belongs reads as zero, while the 30.0 below is whole and is taken as 30.
    EXPECT_EQ(e.eta, 0);
    EXPECT_EQ(e.retryAfter, 30);
    EXPECT_EQ(e.challenge, "");
    EXPECT_EQ(e.difficulty, 12);

    for (const char* body : {"", "not json", "[1,2]", "\"busy\"", "{\"error\":", "null"}) {
        auto none = platform::readEnvelope(body);
        EXPECT_EQ(none.error, "") << body;
        EXPECT_EQ(none.retryAfter, 0) << body;
    }
}
