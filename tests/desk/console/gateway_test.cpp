/*
 * Checks the one way the console talks to the login server: console->call sends a request, raises
 * the pending count and hands the answer to a callback during a later frame. The tests follow an
 * answer through its possible ends: given to the callback as a value or an error, taken by the
 * session's end on a 401, or dropped because the console is gone. They also cover the addresses
 * that the token may be sent to and the words an error is shown with.
 */
#include "core/auth/client.hpp"
#include "core/auth/secrets.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "common/console_rig.hpp"

using namespace consoletest;

namespace {

class GatewayTest : public Console {
protected:
    // One request through the console's gateway; what done got, if it ran.
    struct heard {
        // Tells an answer that never came from one that did, since res alone holds a value from
        // the start.
        bool ran = false;
        adminResult res;
    };
    // The callback holds its own share of the record, so the test can still read it after the
    // console and the callback are gone.
    std::shared_ptr<heard> send(const std::string& path) {
        auto h = std::make_shared<heard>();
        console->call("GET", path, std::nullopt, [h](const adminResult& r) {
            h->ran = true;
            h->res = r;
        });
        return h;
    }
};

TEST_F(GatewayTest, AnswersReachDoneOnTheFrameLoopAndPendingFallsBack) {
    open();
    struct Case {
        const char* name;
        fake::Reply reply;
        bool ok;
        json answer;     // when ok
        int status = 0;  // when refused
        std::string words;
    };
    // A JSON null counts as success and reads as an empty object, while an array is an error with
    // status 0, as no refusal came from the server. A refusal without a message is worded by its
    // code. Empty words mean that the wording is not checked.
    const Case cases[] = {
        {"object", fake::Reply::json(200, {{"a", 1}, {"b", {{"c", "d"}}}}), true, {{"a", 1}, {"b", {{"c", "d"}}}}},
        {"null", fake::Reply::text(200, "null", "application/json"), true, json::object()},
        {"403", fake::refuse(403, "forbidden", "Only a super admin may do this."), false, {}, 403,
         "Only a super admin may do this."},
        {"409 without a message", fake::refuse(409, "busy_world"), false, {}, 409, "busy_world"},
        {"not an object", fake::Reply::text(200, "[1,2]", "application/json"), false, {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login.reply("GET", "/t/gateway", c.reply);
        auto h = send("/t/gateway");
        // The count rises within the call itself. No frame has run since, so the callback cannot
        // have run either, however fast the server was.
        EXPECT_EQ(console->pending, 1);
        EXPECT_FALSE(h->ran) << "only on the frame loop";
        ASSERT_TRUE(until([&] { return h->ran; }));
        EXPECT_EQ(console->pending, 0);
        ASSERT_EQ(bool(h->res), c.ok);
        if (c.ok) {
            EXPECT_EQ(*h->res, c.answer);
            continue;
        }
        EXPECT_EQ(adminStatus(h->res.error()), c.status);
        if (!c.words.empty()) {
            EXPECT_EQ(adminError(h->res.error()), c.words);
        }
    }
    EXPECT_TRUE(at<adminScene>()) << "no refusal but 401 leaves the console";
}

TEST_F(GatewayTest, A401WhileCurrentEndsTheSessionAndForgetsTheSavedSignIn) {
    open();
    // A sign-in is saved first so that its absence at the end means it was deleted and not that it
    // was never there.
    const auth::Saved saved{login.url(), g->sess.Token, fake::superUser, 0};
    ASSERT_TRUE(saved.Save(dir.string()));
    login.reply("GET", "/t/gone", fake::refuse(401, "unauthorized"));
    auto h = send("/t/gone");
    ASSERT_TRUE(until([&] { return at<loginScene>() != nullptr; }));
    EXPECT_FALSE(h->ran) << "the session's end takes the answer";
    EXPECT_EQ(console->pending, 0);
    auto l = at<loginScene>();
    EXPECT_EQ(l->status, "Your session ended. Please sign in again.");
    EXPECT_TRUE(l->statusBad);
    // The address is kept so that the user can sign in again at the same server; only what
    // belonged to the ended session is cleared.
    EXPECT_EQ(g->sess.LoginURL, login.url());
    EXPECT_EQ(g->sess.Token, "");
    EXPECT_EQ(g->sess.Username, "");
    EXPECT_FALSE(g->me);
    EXPECT_FALSE(auth::HasSaved(dir.string())) << "a dead sign-in is not tried again at the next start";
    shoot("console_401.png");
}

TEST_F(GatewayTest, A401AfterBackIsAnOrdinaryErrorAndAGoneConsoleHearsNothing) {
    open();
    clickIn(console->backButton());
    ASSERT_TRUE(at<homeScene>());
    // The console is still held (here by the test), but no longer current.
    login.reply("GET", "/t/late401", fake::refuse(401, "unauthorized"));
    auto late = send("/t/late401");
    ASSERT_TRUE(until([&] { return late->ran; }));
    // The same 401 now reaches the callback like any other refusal, and the session keeps its
    // token, because the scene that asked is no longer the current one.
    EXPECT_EQ(adminStatus(late->res.error()), 401);
    EXPECT_TRUE(at<homeScene>()) << "the scene stays";
    EXPECT_NE(g->sess.Token, "");

    // A console nobody holds any more: its answers are dropped unheard.
    std::weak_ptr<adminScene> weak = console;
    login.reply("GET", "/t/after", fake::Reply::json(200, {{"x", 1}}));
    auto after = send("/t/after");
    console.reset();
    // Holds only if the request still under way does not keep the console alive.
    ASSERT_TRUE(weak.expired());
    // Waits until the server has seen the request, then gives its answer twenty frames to arrive.
    // Without the wait, the callback might be unheard merely because nothing had been asked yet.
    ASSERT_TRUE(qvtest::until([&] { return login.requests("/t/after").size() == 1; }));
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_FALSE(after->ran);
}

TEST_F(GatewayTest, TheTokenGoesOnlyToASecureLoginAddress) {
    open();
    // The addresses below are a plain http name, a plain http address that is not loopback,
    // another scheme and one without a scheme. Each still ends in the callback, with status 0, but
    // the server's request count must not move.
    const std::size_t before = login.requestCount();
    for (const char* addr :
         {"http://quorvane.example.com", "http://203.0.113.7:8080", "ftp://127.0.0.1", "login.quorvane.example.com"}) {
        SCOPED_TRACE(addr);
        g->sess.LoginURL = addr;
        auto h = send("/api/admin/alerts");
        ASSERT_TRUE(until([&] { return h->ran; }));
        ASSERT_FALSE(h->res);
        EXPECT_EQ(adminStatus(h->res.error()), 0);
        EXPECT_TRUE(at<adminScene>());
    }
    EXPECT_EQ(login.requestCount(), before) << "nothing was sent";
    g->sess.LoginURL = login.url();  // plain http to a loopback address is allowed
    auto h = send("/api/admin/alerts");
    ASSERT_TRUE(until([&] { return h->ran; }));
    EXPECT_TRUE(h->res);
}

TEST(AdminErrorTest, WordsARefusalByItsMessageThenItsCodeElseAsAConnectionFailure) {
    using platform::Error;
    // Builds a refusal with status 409. One case wraps it in a further error, which asAPI must
    // look through to find the code.
    auto api = [](std::string code, std::string msg) { return Error::of<auth::APIError>(409, code, msg, ""); };
    const Error transport = Error::make("dial tcp: connection refused");
    struct Case {
        Error err;
        std::string words;
        int status;
    } cases[] = {
        {api("name_taken", "That name is taken."), "That name is taken.", 409},
        {Error::wrap("admin", api("name_taken", "")), "name_taken", 409},
        {api("", ""), friendly(api("", "")), 409},
        {transport, friendly(transport), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err.text());
        EXPECT_EQ(adminError(c.err), c.words);
        // Starts at status 0, so the one comparison below fits both outcomes: 409 copied out of a
        // refusal, or 0 left as it was for a connection failure.
        auth::APIError out(0, "", "", "");
        EXPECT_EQ(asAPI(c.err, out), c.status != 0);
        EXPECT_EQ(out.Status, c.status);
    }
    EXPECT_EQ(adminError(transport).rfind("Could not reach the server: ", 0), 0u);
}

}  // namespace
