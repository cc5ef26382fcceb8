/*
 * Drives the start of the program up to the login or home screen: the access gate first, then a
 * saved sign-in if there is one. firstScene picks the opening screen, and the tests run frames
 * until the expected scene is in place, then check its fields, the requests the server got and the
 * files kept on disk. Replies arrive in the background and are taken up by later frames, so a
 * state is waited for, not read straight after a scene is set. The access pass lives outside the
 * game object and outlasts newGame, so a test of a fresh start has to clear it itself.
 */
#include "desk/screens/stub_scene.hpp"
#include "common/road_rig.hpp"
#include "common/refused_url.hpp"

using namespace roadtest;
using K = gfx::Key;

namespace {

class AccessTest : public Road {
protected:
    // The address of a server that is not there (connections are refused).
    std::string deadURL() { return qvtest::refusedURL(); }
    // Sets the server's password before the first scene asks about it, then waits until the check
    // is over and the form can be used. The checks here don't stop the test, since a function that
    // returns a value cannot use ASSERT; callers test the pointer themselves.
    std::shared_ptr<accessScene> formOfTheGate() {
        store->with([](fake::LoginState& st) { return st.accessPassword = "let me in"; });
        g->scene = firstScene(*g);
        auto gate = at<accessScene>();
        EXPECT_TRUE(gate);
        EXPECT_TRUE(until([&] { return gate && !gate->checking; }));
        return gate;
    }
    rect continueButton() { return accessScene::continueButton(*g); }
};

TEST_F(AccessTest, AServerWithoutAGateOrOutOfReachLetsThePlayerThrough) {
    fake::Server bare;  // answers 404 to everything
    ASSERT_TRUE(bare.start());
    struct Case {
        const char* name;
        std::string url;
    };
    // A gate that is off, a server without the address and a refused connection must all end at
    // the login screen, so a failed check does not lock the player out.
    for (const auto& c : {Case{"gate off", srv.url()}, Case{"404", bare.url()}, Case{"unreachable", deadURL()}}) {
        SCOPED_TRACE(c.name);
        newGame(c.url);
        g->scene = firstScene(*g);
        auto gate = at<accessScene>();
        ASSERT_TRUE(gate);
        // Read before a frame has run, so the answer cannot have been taken up yet.
        EXPECT_TRUE(gate->checking);
        if (std::string(c.name) == "gate off") shoot("09_access_connecting.png");
        ASSERT_TRUE(reach<loginScene>());
    }
}

TEST_F(AccessTest, NoGateInTheTourOrWithoutALoginAddress) {
    for (bool tour : {true, false}) {
        SCOPED_TRACE(tour ? "tour" : "no address");
        // A new game for each round keeps the first round's ShotDir out of the second.
        newGame();
        if (tour) g->cfg.ShotDir = dir.string();
        else g->sess.LoginURL.clear();
        // The next screen is passed as a function, so it is built when it is due. Here that is
        // within the call itself, with no gate in between.
        auto s = withAccessGate(*g, [&] { return scenePtr(newLoginScene(*g)); });
        EXPECT_TRUE(std::dynamic_pointer_cast<loginScene>(s)) << "the next screen at once";
    }
    EXPECT_TRUE(srv.requests("/api/access/config").empty());
}

TEST_F(AccessTest, TheGateAsksOnceAndKeepsThePassForTheNextStart) {
    auto gate = formOfTheGate();
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->pass.focused);

    // Blanks keep Continue disabled and Enter does nothing.
    type(U"   ");
    // Tells the disabled state by the fill colour of a pixel just inside the button's corner.
    EXPECT_EQ(g->canvas.at(int(continueButton().x) + 4, int(continueButton().y) + 4), colPanel2);
    tap(K::Enter);
    EXPECT_FALSE(gate->busy);
    EXPECT_TRUE(srv.requests("/api/access").empty());

    // Set directly, which replaces the blanks typed above.
    gate->pass.value = "wrong";
    clickIn(continueButton());
    // No frame is waited for: the click itself must mark the gate busy, before the server's reply.
    EXPECT_TRUE(gate->busy);
    EXPECT_EQ(gate->status, "Checking...");
    ASSERT_TRUE(until([&] { return !gate->busy; }));
    EXPECT_EQ(gate->status, "That access password is not right.");
    EXPECT_TRUE(gate->statusBad);
    EXPECT_EQ(gate->pass.value, "") << "the field is emptied for a new try";
    shoot("09_access_gate.png");

    // Typed without a click on the field, so the refusal must have left it focused as well as
    // empty.
    type(U"let me in");
    tap(K::Enter);
    ASSERT_TRUE(reach<loginScene>());
    const std::string pass = auth::AccessPass();
    EXPECT_FALSE(pass.empty());
    // The pass is filed under the server's address, so the same address finds it again.
    EXPECT_EQ(auth::LoadAccess(dir.string(), srv.url()), pass);

    // The next start, the address written with a trailing "/": no question, and the check carries the pass.
    auth::SetAccessPass("");
    newGame(srv.url() + "/");
    // Drops the requests of the first start, so that entry 0 below belongs to this one.
    srv.clearRequests();
    g->scene = firstScene(*g);
    // The pointer keeps the gate alive after the login scene replaces it, so that checking can be
    // read below.
    gate = at<accessScene>();
    ASSERT_TRUE(reach<loginScene>());
    EXPECT_EQ(auth::AccessPass(), pass) << "opened in the background, in the holder before the check is sent";
    EXPECT_TRUE(gate->checking) << "the form never showed";
    ASSERT_FALSE(srv.requests("/api/access/config").empty());
    EXPECT_EQ(srv.requests("/api/access/config")[0].header("X-QV-Access"), pass);
}

TEST_F(AccessTest, ALateCheckForAGateThatWasLeftIsDropped) {
    store->with([](fake::LoginState& st) { return st.accessPassword = "let me in"; });
    g->scene = firstScene(*g);
    // The reply has to be waiting before the scene is swapped. The tick then delivers it while
    // another scene is showing, and that scene must stay.
    ASSERT_TRUE(queued());
    auto elsewhere = newStubScene(*g, "Elsewhere", "");
    g->scene = elsewhere;
    tick();
    EXPECT_EQ(g->scene, elsewhere);
}

TEST_F(AccessTest, ResumeOfASavedSignIn) {
    // A session is tied to a device fingerprint: the first row uses this computer's, the third
    // another one and is refused with 403.
    const std::string fp = auth::ThisDevice().FP;
    const std::string dead = deadURL();
    struct Case {
        const char* name;
        std::string server;  // the configured login address
        std::string token;
        // Two separate results: whether the player reaches home, and whether the saved file
        // remains. A refusal (401 or 403) removes the file, while a server out of reach keeps it
        // for a later try.
        bool home, keptFile;
        std::string status;
    };
    const std::string notVerified =
        "Your saved sign-in could not be verified (it has expired, this computer changed, or it was signed off from "
        "another device). Please sign in again.";
    for (const auto& c : {
             Case{"remembered here", srv.url(), sessionFor("alice", true, fp), true, true, ""},
             Case{"token unknown (401)", srv.url(), "no-such-token", false, false, notVerified},
             Case{"another computer's (403)", srv.url(), sessionFor("alice", true, "0123456789abcdef01234567"), false,
                  false, notVerified},
             Case{"server out of reach", dead, "any", false, true,
                  "Could not reach the server to check your saved sign-in (Could not reach the server: the server "
                  "is not answering. Check your internet connection and try again.). You can sign in with your "
                  "password, or close the program and try again later."},
         }) {
        SCOPED_TRACE(c.name);
        // Configured with the address written differently: the same server all the same.
        ASSERT_TRUE((auth::Saved{c.server, c.token, "Alice", 0}.Save(dir.string())));
        newGame(c.server + "/");
        g->scene = firstScene(*g);
        // The resume screen must already show while the saved token is still being opened, so a
        // slow key store does not hold up the first picture.
        ASSERT_TRUE(reachBeforeTheKeyStoreAnswers<resumeScene>([&] {
            if (c.home) shoot("07_resume.png");
        }));
        if (c.home) {
            ASSERT_TRUE(reach<homeScene>());
            EXPECT_EQ(g->sess.Token, c.token);
            // The address comes from the saved file, without the "/" the game was configured with.
            EXPECT_EQ(g->sess.LoginURL, c.server);
            EXPECT_EQ(g->sess.Username, "Alice") << "as typed at the remembered sign-in";
            ASSERT_TRUE(g->me);
            // The server's own spelling goes into the account, while the session keeps the typed
            // "Alice".
            EXPECT_EQ(g->me->Username, "alice");
        } else {
            ASSERT_TRUE(reach<loginScene>());
            auto ls = at<loginScene>();
            EXPECT_EQ(ls->status, c.status);
            EXPECT_TRUE(ls->statusBad);
            EXPECT_EQ(g->sess.Token, "");
            if (c.keptFile) {
                EXPECT_EQ(ls->server.value, c.server) << "the saved address";
            }
        }
        EXPECT_EQ(savedSignIn(), c.keptFile);
    }
}

TEST_F(AccessTest, AKeyStoreThatNeverAnswersFallsBackToSigningIn) {
    // Both secrets are stored while the key store still answers; silencing it first would leave
    // nothing to open.
    ASSERT_TRUE(auth::SaveAccess(dir.string(), srv.url(), "a pass"));
    ASSERT_TRUE((auth::Saved{srv.url(), sessionFor("alice", true, auth::ThisDevice().FP), "Alice", 0}.Save(
        dir.string())));
    silenceKeyStore();
    // The gate, then the saved sign-in: neither can be opened, and no frame waits for them.
    g->scene = firstScene(*g);
    // At least ten frames must run before the login screen appears, which shows that the frame
    // loop was not blocked by the wait.
    EXPECT_GE(framesWhileTheKeyStoreIsSilent<loginScene>(), 10);
    // The token could not be opened, so there was nothing to send.
    EXPECT_TRUE(srv.requests("/api/session/resume").empty());
    EXPECT_EQ(g->sess.Token, "");
    EXPECT_TRUE(savedSignIn()) << "kept for a start when the key store answers";
}

TEST_F(AccessTest, ASavedSignInForAnotherServerIsIgnored) {
    // The saved address differs from the configured one, so the token must not be sent to this
    // server, and the file stays for the server it belongs to.
    ASSERT_TRUE((auth::Saved{"https://elsewhere.example", "t", "alice", 0}.Save(dir.string())));
    g->scene = firstScene(*g);
    ASSERT_TRUE(reach<loginScene>());
    EXPECT_TRUE(srv.requests("/api/session/resume").empty());
    EXPECT_TRUE(savedSignIn());
}

}  // namespace
