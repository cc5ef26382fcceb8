// The client over the real transport against a local server.
#include <gtest/gtest.h>

#include "auth/fixture.hpp"
#include "core/auth/client.hpp"
#include "fake/server.hpp"

using platform::Context;

namespace {

// Puts the curl transport in place after the base fixture has set itself up, so requests go over
// real HTTP to the local server. A server that fails to start is a fatal failure, which keeps the
// test body from running.
class ClientOverTheWire : public authtest::LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        platform::http::setTransport(platform::http::curlTransport());
        ASSERT_TRUE(srv.start());
    }
    fake::Server srv;
};

TEST_F(ClientOverTheWire, RetriesCarryTheHeadersAndLongAnswersAreCut) {
    // The text passes the limit by more than 4096 bytes, so the cut falls inside the string and
    // leaves unfinished JSON.
    const std::string big = R"({"message":")" + std::string(auth::MaxAnswerBytes + 4096, 'x') + R"("})";
    srv.script("GET", "/api/me",
               {fake::Reply::json(429, {{"retry_after", 2}}),
                fake::Reply::text(202, "", "application/json").with("X-QV-Ticket", "line-7"),
                fake::Reply::text(200, big, "application/json")});
    auth::SetAccessPass("pass");
    auth::Client c{.BaseURL = srv.url() + "/", .Version = 21};

    // Without a destination a cut answer is still a success.
    ASSERT_TRUE(c.Do(Context::background(), "GET", "/api/me", std::nullopt, "tok"));
    // Three requests have two waits between them: one after the 429, one after the 202.
    EXPECT_EQ(sleeps.size(), 2u);
    auto reqs = srv.requests("/api/me");
    ASSERT_EQ(reqs.size(), 3u);
    for (const auto& r : reqs) {
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.header("X-QV-Access"), "pass");
        EXPECT_EQ(r.header("X-QV-Client-Version"), "21");
        EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    }
    // The ticket arrives with the answer to the second request, so the third is the first that can
    // carry it.
    EXPECT_FALSE(reqs[1].has("X-QV-Ticket"));
    EXPECT_EQ(reqs[2].header("X-QV-Ticket"), "line-7");

    // With one, the cut answer does not decode.
    platform::json out;
    EXPECT_FALSE(c.Do(Context::background(), "GET", "/api/me", std::nullopt, "tok", out));
}

}  // namespace
