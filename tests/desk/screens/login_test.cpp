/*
 * Drives the desktop sign-in screen with simulated keys, clicks and frames against a local login
 * server, and judges it by its status line, the focused box, the requests the server saw and the
 * scene that follows. A typical test makes a fresh screen, fills its boxes, submits, and then
 * waits with until or reach, because the answer arrives some frames after the submit. The server's
 * store, the key store and the directory for saved files are shared by the rows of a table within
 * one test, so such a test first undoes what an earlier row may have left there. Screens are made
 * anew instead of being reset.
 */
#include <ctime>

#include "core/auth/account.hpp"
#include "core/auth/password.hpp"
#include "core/game/http.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/stub_scene.hpp"
#include "platform/http.hpp"
#include "platform/url.hpp"
#include "common/road_rig.hpp"

using namespace roadtest;
using K = gfx::Key;

namespace {

// Adds to the shared rig what the sign-in tests repeat. The helpers keep no state of their own:
// the game, the server and the store belong to the base class.
class LoginTest : public Road {
protected:
    // Runs one frame after the swap, so the screen has been through the loop once before a test
    // changes it. Each call makes a new screen, so boxes, mode and focus set on an earlier one do
    // not carry over.
    std::shared_ptr<loginScene> showLogin() {
        g->scene = newLoginScene(*g);
        tick();
        return at<loginScene>();
    }
    // Writes the values straight into the boxes and so leaves the focus alone. Tests about where
    // keys land must use type or frameBurst instead. The server and e-mail boxes are not touched.
    void fill(loginScene& ls, std::string user, std::string pass) {
        ls.user.value = std::move(user);
        ls.pass.value = std::move(pass);
    }
    // Submits with Enter and waits for the answer.
    void submitAndWait(loginScene& ls) {
        tap(K::Enter);
        // ASSERT_TRUE in a void helper returns from the helper only: after a timeout the test is
        // marked as failed, but its next lines still run. A submit that is refused on the spot
        // leaves busy false, and then the wait is over at once.
        ASSERT_TRUE(until([&] { return !ls.busy; }));
    }
    // Lists the called paths in the order they arrived, so that a test can compare the whole
    // sequence. The prefix test is rfind with position 0; "/api/access/config" is dropped because
    // it is not a step of signing in.
    std::vector<std::string> apiPaths() {
        std::vector<std::string> out;
        for (const auto& r : srv.requests())
            if (r.path.rfind("/api/", 0) == 0 && r.path != "/api/access/config") out.push_back(r.path);
        return out;
    }
    // The code is computed from the clock at the moment of the call and is good for a short time
    // step only, so ask for it right before submitting.
    std::string codeFor(const std::string& secret) { return fake::totpCode(secret, std::time(nullptr)); }
};

TEST_F(LoginTest, EmptyBoxesAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        bool registering;
        std::string server, user, email, pass;
    };
    const std::string url = srv.url();
    // Each row leaves out one thing and has the rest valid, so the refusal can only come from that
    // one. Blanks count as empty for the user and the e-mail, and a server of " // " has nothing
    // left once blanks and slashes are gone.
    for (const auto& c : {
             Case{"no user", false, url, "", "", alicePassword},
             Case{"blank user", false, url, "   ", "", alicePassword},
             Case{"no password", false, url, "alice", "", ""},
             Case{"no server", false, "", "alice", "", alicePassword},
             Case{"server of blanks and slashes", false, " // ", "alice", "", alicePassword},
             Case{"registration without e-mail", true, url, "bob", " ", "a fine long secret"},
         }) {
        SCOPED_TRACE(c.name);
        // Without this the last check would also see requests from earlier rows.
        srv.clearRequests();
        auto ls = showLogin();
        ls->registering = c.registering;
        ls->server.value = c.server;
        ls->email.value = c.email;
        fill(*ls, c.user, c.pass);
        tap(K::Enter);
        // There is no wait here: the refusal must be on the screen after the very frame that took
        // the Enter, and busy must not have been set.
        EXPECT_EQ(ls->status, "Fill in every box.");
        EXPECT_TRUE(ls->statusBad);
        EXPECT_FALSE(ls->busy);
        EXPECT_TRUE(apiPaths().empty());
    }

    // A password of blanks counts as filled; the code box is never required.
    auto ls = showLogin();
    // Unlike the user name, the password is not trimmed before the check. The three blanks pass as
    // a password, go through the key derivation and are refused by the server, not by the screen.
    fill(*ls, "alice", "   ");
    tap(K::Enter);
    EXPECT_TRUE(ls->busy);
    EXPECT_EQ(ls->status, "Working... (the password is turned into a key on this computer first)");
    EXPECT_FALSE(ls->statusBad);
    ASSERT_TRUE(until([&] { return !ls->busy; }));
    EXPECT_EQ(ls->status, "That username/email or password is not right.");
    EXPECT_TRUE(ls->statusBad);
}

TEST_F(LoginTest, SignInSendsPreloginThenLoginAndOpensHome) {
    auto ls = showLogin();
    // The blanks around the address are there on purpose; the session's user name below must come
    // out without them.
    fill(*ls, "  alice@example.com ", alicePassword);
    clickIn(ls->layout(*g).main);
    EXPECT_TRUE(ls->busy) << "the button submits";
    shoot("03_sign_in_busy.png");
    ASSERT_TRUE(reach<homeScene>()) << ls->status;
    // Home opens before the account has been loaded, so g->me needs a wait of its own. Reading it
    // right after reach could meet a null pointer.
    ASSERT_TRUE(until([&] { return g->me != nullptr; }));
    // The password was turned into a key off the frame loop (the loop refuses to derive).
    EXPECT_EQ(apiPaths(), (std::vector<std::string>{"/api/prelogin", "/api/login", "/api/me"}));
    // The body must not have a "password" member at all, not even an empty one: what is typed
    // stays on this computer.
    EXPECT_FALSE(srv.requests("/api/login").back().json().contains("password"));
    EXPECT_EQ(g->sess.LoginURL, srv.url());
    EXPECT_FALSE(g->sess.Token.empty());
    EXPECT_EQ(g->sess.Username, "alice@example.com") << "the login as typed, trimmed";
    // The two names differ by design. The session keeps the login as typed, here the e-mail
    // address, while the account from /api/me carries the real user name.
    EXPECT_EQ(g->me->Username, "alice");
}

TEST_F(LoginTest, TwoFactorAccountGetsTheCodeBoxWithTheFocus) {
    const std::string secret = store->enableTwoFactor("alice");
    auto ls = showLogin();
    fill(*ls, "alice", alicePassword);
    // Measured before the code box exists, so that the check below sees how much the panel grows
    // by it: 62.
    const double before = ls->layout(*g).panel.h;
    // The password is right but no code was given. The screen takes this answer as a question, not
    // as an error, which is why statusBad stays false.
    submitAndWait(*ls);
    EXPECT_TRUE(ls->needCode);
    EXPECT_EQ(ls->status, "This account uses two-factor sign-in: enter the code from your authenticator app.");
    EXPECT_FALSE(ls->statusBad);
    EXPECT_TRUE(ls->code.focused);
    EXPECT_FALSE(ls->pass.focused);
    EXPECT_EQ(ls->fields().back(), &ls->code) << "under the password box";
    EXPECT_EQ(ls->layout(*g).panel.h, before + 62);
    shoot("05_two_factor.png");

    // Typed instead of assigned, because the point is that the focus really moved. Five digits are
    // too few for a valid code, but the screen sends them and leaves the verdict to the server.
    type(U"12345");
    EXPECT_EQ(ls->code.value, "12345") << "typing goes to the code box";
    submitAndWait(*ls);
    EXPECT_EQ(ls->status, "That authenticator code is not valid.");
    EXPECT_TRUE(ls->statusBad);

    // Replaces the rejected digits; the password box still holds its value, so a single Enter is
    // enough.
    ls->code.value = codeFor(secret);
    tap(K::Enter);
    ASSERT_TRUE(reach<homeScene>());
    EXPECT_EQ(srv.requests("/api/login").back().json().value("code", ""), codeFor(secret));
}

TEST_F(LoginTest, AccessRequiredSendsThePlayerBackToTheGateWithThePassForgotten) {
    store->with([](fake::LoginState& st) { return st.accessPassword = "let me in"; });
    // The outdated pass is put both on disk and in memory, since the refusal has to clear both.
    // Were one of them left, the checks on access.json or on AccessPass would fail.
    ASSERT_TRUE(auth::SaveAccess(dir.string(), srv.url(), "stale"));
    auth::SetAccessPass("stale");
    auto ls = showLogin();
    fill(*ls, "alice", alicePassword);
    tap(K::Enter);
    ASSERT_TRUE(reach<accessScene>());
    EXPECT_FALSE(std::filesystem::exists(dir / "access.json"));
    EXPECT_EQ(auth::AccessPass(), "");
    auto gate = at<accessScene>();
    // The gate first finds out whether a password is needed. Filling its box before checking is
    // over would test a screen that is not ready yet.
    ASSERT_TRUE(until([&] { return !gate->checking; })) << "the gate asks although a pass had been saved";

    gate->pass.value = "let me in";
    tap(K::Enter);
    ASSERT_TRUE(reach<loginScene>());
    // The test still holds the old screen through ls, so its address cannot have been reused and
    // different pointers do mean a different screen.
    EXPECT_NE(at<loginScene>(), ls);
    EXPECT_EQ(at<loginScene>()->user.value, "") << "a fresh sign-in screen";
    EXPECT_TRUE(std::filesystem::exists(dir / "access.json"));
    EXPECT_FALSE(auth::AccessPass().empty());
}

TEST_F(LoginTest, RememberOutcomesDecideTheSavedSignInAndTheNote) {
    // The first fields set up the account, the server and the key store; saved and note are the
    // expected outcome. A row passes all members in order, so the defaults matter only to rows
    // that stop early.
    struct Case {
        const char* name;
        bool remember, twoFactor, serverRemembersTwoFactor = true;
        std::int64_t twoFactorDays = 0;
        bool keyStoreDown = false;
        bool saved;
        std::string note;
    };
    for (const auto& c : {
             Case{"not remembering", false, false, true, 0, false, false, ""},
             Case{"remembered", true, false, true, 0, false, true, "This device is remembered for up to 30 days."},
             Case{"two-factor days", true, true, true, 7, false, true,
                  "This device is remembered for up to 30 days. You will not be asked for your authenticator code "
                  "for 7 days."},
             Case{"server would not remember", true, true, false, 0, false, false,
                  "This device could not be remembered (the server does not remember two-factor accounts here, or "
                  "the sign-in needs the authenticator code). You will sign in again next time."},
             Case{"cannot seal", true, false, true, 0, true, false,
                  "This device could not be remembered: the sign-in could not be saved on this computer."},
         }) {
        SCOPED_TRACE(c.name);
        // The key store must work while the earlier sign-in is written, even if the row before
        // left it down. Only afterwards is it put into the state this row asks for.
        keys->down = false;
        // A saved sign-in of an earlier visit.
        ASSERT_TRUE((auth::Saved{srv.url(), "old-token", "someone", 0}.Save(dir.string())));
        keys->down = c.keyStoreDown;
        std::string secret;
        // The account outlives a row, so the else branch has to switch two-factor off again. The
        // row "cannot seal", for example, follows two rows that turned it on and gives no code.
        if (c.twoFactor) secret = store->enableTwoFactor("alice");
        else store->editAccount("alice", [](fake::LoginAccount& a) { a.twoFactor = false; });
        store->with([&](fake::LoginState& st) {
            st.rememberTwoFactor = c.serverRemembersTwoFactor;
            return st.twoFactorDays = c.twoFactorDays;
        });

        auto ls = showLogin();
        fill(*ls, "alice", alicePassword);
        // With the code filled in beforehand one Enter reaches home, without the round in which
        // the screen asks for it.
        if (c.twoFactor) ls->code.value = codeFor(secret);
        ls->remember = c.remember;
        tap(K::Enter);
        ASSERT_TRUE(reach<homeScene>()) << ls->status;
        EXPECT_EQ(g->note, c.note);
        EXPECT_EQ(savedSignIn(), c.saved);
        auto login = srv.requests("/api/login").back().json();
        // The request carries the player's wish, not the outcome: "server would not remember" and
        // "cannot seal" send true as well, although nothing ends up saved.
        EXPECT_EQ(login.value("remember_device", false), c.remember);
        if (c.saved) {
            keys->down = false;
            auto s = auth::LoadSaved(dir.string());
            ASSERT_TRUE(s);
            // Comparing with the live session shows that the "old-token" seeded above was
            // replaced.
            EXPECT_EQ(s->Token, g->sess.Token);
            EXPECT_EQ(s->Username, "alice");
            EXPECT_TRUE(sameServer(s->LoginURL, srv.url()));
            EXPECT_GT(s->Expires, 0);
            EXPECT_EQ(login["device"].value("fp", "").size(), 24u);
        }
    }
}

TEST_F(LoginTest, AKeyStoreThatNeverAnswersLeavesTheFrameLoopFree) {
    // Silenced before the submit, so that saving the sign-in is the step that hangs. The frame
    // count below then shows that the loop went on drawing in the meantime.
    silenceKeyStore();
    auto ls = showLogin();
    fill(*ls, "alice", alicePassword);
    ls->remember = true;
    tap(K::Enter);
    // Each frame is drawn while the key store says nothing; then the player goes on, not remembered.
    EXPECT_GE(framesWhileTheKeyStoreIsSilent<homeScene>(), 10);
    EXPECT_EQ(g->note, "This device could not be remembered: the sign-in could not be saved on this computer.");
    // Only the remembering fails. The sign-in itself stands, and the session has its token.
    EXPECT_FALSE(g->sess.Token.empty());
    EXPECT_FALSE(savedSignIn());
}

TEST_F(LoginTest, FriendlyWordsEveryKindOfFailure) {
    using platform::Error;
    // Builds the error that a server's answer turns into. An empty code or message stands for an
    // answer that lacked it.
    auto api = [](int status, std::string code, std::string msg) {
        return Error::of<auth::APIError>(status, std::move(code), std::move(msg), "");
    };
    struct Case {
        Error err;
        std::string want;
    };
    // Codes the game knows have a sentence of their own that wins over the server's message:
    // "invalid_code" with "Wrong." does not show "Wrong.". For other codes the message is shown if
    // there is one, else the code and the status, and with both empty the status alone. Wrapping
    // must not hide the cause: "auth: sign-in" around a 409 still gives "That name is taken.".
    for (const auto& c : {
             Case{api(401, "invalid_code", "Wrong."), "That authenticator code is not valid."},
             Case{api(403, "account_banned", ""), "This account has been banned."},
             Case{api(401, "invalid_credentials", "Nope."), "That username/email or password is not right."},
             Case{Error::wrap("auth: sign-in", api(409, "username_taken", "That name is taken.")),
                  "That name is taken."},
             Case{Error::wrap("auth: register", auth::ErrWeak), auth::ErrWeak.text()},
             Case{auth::ErrPassword, "password must be 8-128 characters"},
             // The server answered: the sentence names what it said, not the connection.
             Case{api(409, "email_taken", ""), "The server refused the request (email_taken, status 409)."},
             Case{api(500, "", ""), "The server refused the request (status 500)."},
             // Nothing was sent: the address is named, not the connection.
             Case{Error::wrap("auth: sign-in", game::ErrInsecureURL),
                  "This address does not use a secure connection (https), so the game will not send your sign-in "
                  "over it."},
             Case{Error::of<platform::BadURL>("http://[::1", "Bad IPv6 address"),
                  "This address cannot be read (Bad IPv6 address), so nothing was sent to it."},
             Case{Error::of<platform::http::NetError>("connect: connection refused", false),
                  "Could not reach the server: the server is not answering. Check your internet connection and try "
                  "again."},
         })
        EXPECT_EQ(friendly(c.err), c.want) << c.err.text();
    // One day is the singular; 14 shows the plural form.
    EXPECT_EQ(daysWord(1), "1 day");
    EXPECT_EQ(daysWord(14), "14 days");
}

// An address the game refuses to send a sign-in to is named as such where the
// screen shows its errors: nothing was sent, so no connection is to blame.
TEST_F(LoginTest, AnAddressTheRuleRefusesIsNamedNotBlamedOnTheConnection) {
    const std::string port = std::to_string(srv.port());
    const std::string insecure =
        "This address does not use a secure connection (https), so the game will not send your sign-in over it.";
    struct Case {
        const char* name;
        std::string server, says;
    };
    for (const auto& c : {
             // Without a scheme the local server would be reached if anything guessed one.
             Case{"no scheme", "127.0.0.1:" + port, insecure},
             Case{"a name without scheme", "localhost:" + port, insecure},
             Case{"another scheme", "ftp://127.0.0.1:" + port, insecure},
             Case{"plain http to a public host", "http://example.com", insecure},
             Case{"unreadable", "http:///127.0.0.1:" + port,
                  "This address cannot be read (the scheme must be followed by \"//\" and a host), so nothing was "
                  "sent to it."},
         }) {
        // Signing in, registering and resending start from different actions, and each has to
        // apply the address rule. Five addresses times three actions make fifteen runs.
        for (const std::string how : {"sign in", "register", "resend"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + how);
            srv.clearRequests();
            auto ls = showLogin();
            ls->server.value = c.server;
            if (how == "resend") {
                // The user box needs an "@" here. Without it the resend link would stop at its own
                // hint and the address rule would not be reached.
                ls->user.value = "alice@example.com";
                // The resend link is not reached by Enter, so this clicks the point where it lies
                // below the panel's boxes in sign-in mode.
                clickAt(ls->layout(*g).mode.x + 200, ls->layout(*g).b + 124);
                ASSERT_TRUE(until([&] { return !ls->busy; }));
            } else {
                ls->registering = how == "register";
                ls->email.value = "bob@example.com";
                fill(*ls, "bob", "a fine long secret");
                submitAndWait(*ls);
            }
            EXPECT_EQ(ls->status, c.says);
            EXPECT_TRUE(ls->statusBad);
            // Looks at all requests and not at apiPaths, so a call for the server's configuration
            // would count too. The log was cleared before the screen was made, which means opening
            // it may not send anything either.
            EXPECT_TRUE(srv.requests().empty()) << "nothing was sent";
        }
    }

    // Spellings the rule accepts go through: the scheme in capitals, blanks and a slash around it.
    auto ls = showLogin();
    // The same server written in an untidy way. The rule must compare the scheme without regard to
    // case and trim blanks and the slash, otherwise the sign-in would not get home.
    ls->server.value = " HTTP://127.0.0.1:" + port + "/ ";
    fill(*ls, "alice", alicePassword);
    tap(K::Enter);
    ASSERT_TRUE(reach<homeScene>()) << ls->status;
}

TEST_F(LoginTest, ALateSignInResultLeavesTheScreenThePlayerMovedTo) {
    auto ls = showLogin();
    fill(*ls, "alice", alicePassword);
    tap(K::Enter);
    // The order is the test: the answer must be waiting but not yet applied when the scene is
    // swapped. If a frame took it first, the login screen would open home in the normal way.
    ASSERT_TRUE(queued()) << "the sign-in's answer waits for the frame loop";
    auto elsewhere = newStubScene(*g, "Elsewhere", "");
    g->scene = elsewhere;
    tick();
    EXPECT_EQ(g->scene, elsewhere);
    // The late answer must not sign the player in behind the new scene either, so the session
    // stays empty.
    EXPECT_EQ(g->sess.Token, "");
}

TEST_F(LoginTest, ModeSwitchServerBoxFocusAndTab) {
    auto ls = showLogin();
    EXPECT_TRUE(ls->user.focused);
    // Set by hand, without a server, to see which of the actions below keep this state and which
    // clear it.
    ls->needCode = true;
    ls->setStatus("something", true);

    // F9 shows the server box and gives the user box the focus; the two-factor state stays.
    tap(K::F9);
    // Server, user, password and code, in this order. The focus steps below follow from it: from
    // user Tab goes to password, code and round to server, and Shift+Tab from server goes back
    // round to code.
    ASSERT_EQ(ls->fields().size(), 4u);
    EXPECT_EQ(ls->fields().front(), &ls->server);
    EXPECT_TRUE(ls->user.focused);
    EXPECT_TRUE(ls->needCode);
    EXPECT_EQ(ls->status, "something");

    // Tab walks the boxes and wraps; from no focus it goes to the second box, Shift+Tab to the last.
    tap(K::Tab);
    EXPECT_TRUE(ls->pass.focused);
    tap(K::Tab);
    EXPECT_TRUE(ls->code.focused);
    tap(K::Tab);
    EXPECT_TRUE(ls->server.focused);
    tap(K::Tab, true);
    EXPECT_TRUE(ls->code.focused);
    for (auto* f : ls->fields()) f->focused = false;
    tap(K::Tab);
    EXPECT_TRUE(ls->user.focused);
    for (auto* f : ls->fields()) f->focused = false;
    tap(K::Tab, true);
    EXPECT_TRUE(ls->code.focused);

    // A click in a box focuses it; typing goes there only.
    clickIn(ls->layout(*g).boxes[1]);
    EXPECT_TRUE(ls->user.focused);
    EXPECT_FALSE(ls->code.focused);
    type(U"bob");
    EXPECT_EQ(ls->user.value, "bob");
    EXPECT_EQ(ls->pass.value, "");

    // The mode link clears the two-factor state and the status line.
    clickIn(ls->layout(*g).mode);
    EXPECT_TRUE(ls->registering);
    EXPECT_FALSE(ls->needCode);
    EXPECT_EQ(ls->status, "");
    // Registration puts the e-mail box between user and password, and the code box is gone.
    EXPECT_EQ(ls->fields(), (std::vector<field*>{&ls->server, &ls->user, &ls->email, &ls->pass}));
    EXPECT_EQ(ls->user.label, "Username (3 to 20 letters, digits, _ or -)");
    tap(K::F9);
    shoot("02_registration.png");

    // The resend link is hidden in registration mode.
    auto r = ls->layout(*g);
    // The point where the link lies in sign-in mode. If it still reacted here, the status would
    // change, because the user box holds "bob" and no address.
    clickAt(r.mode.x + 200, r.b + 124);
    EXPECT_EQ(ls->status, "");
    clickIn(r.mode);
    EXPECT_FALSE(ls->registering);
    // Called for its effect only: the labels follow the mode when the list of boxes is made, so
    // the result can be dropped.
    ls->fields();
    EXPECT_EQ(ls->user.label, "Username or email");
}

TEST_F(LoginTest, AModeSwitchGivesTheFirstShownBoxTheFocus) {
    struct Case {
        const char* name;
        bool showServer, registering, needCode;
        // Pointers to members let a row name a box before its screen exists; they are applied to
        // the screen made in the loop.
        field loginScene::*focused;  // before the switch
        field loginScene::*want;     // after it
    };
    for (const auto& c : {
             Case{"two-factor to registration", false, false, true, &loginScene::code, &loginScene::user},
             Case{"registration to sign-in", false, true, false, &loginScene::email, &loginScene::user},
             Case{"with the server box", true, false, true, &loginScene::code, &loginScene::server},
         }) {
        SCOPED_TRACE(c.name);
        auto ls = showLogin();
        ls->showServer = c.showServer;
        ls->registering = c.registering;
        ls->needCode = c.needCode;
        // All five boxes are cleared, the hidden ones included, because a new screen focuses a box
        // by itself and the row wants exactly one.
        for (field* f : {&ls->server, &ls->user, &ls->email, &ls->pass, &ls->code}) f->focused = false;
        ((*ls).*c.focused).focused = true;
        // The server box may already hold an address, so typing is checked as an addition to what
        // was there and not against "xy" alone.
        const std::string before = ((*ls).*c.want).value;
        clickIn(ls->layout(*g).mode);
        EXPECT_NE(ls->registering, c.registering);
        type(U"xy");
        EXPECT_TRUE(((*ls).*c.want).focused);
        EXPECT_EQ(((*ls).*c.want).value, before + "xy") << "typing reaches a box that is shown";
        // Hidden boxes are checked as well. A box that kept the focus while out of sight would
        // swallow the player's keys.
        for (field* f : {&ls->server, &ls->user, &ls->email, &ls->pass, &ls->code})
            if (f != &((*ls).*c.want)) {
                EXPECT_FALSE(f->focused) << f->label;
            }
    }
}

TEST_F(LoginTest, EveryClickOnTheLinksDoesOneThing) {
    // Row by row across the mode link and the resend link, in both modes:
    // a click switches the mode or asks for the e-mail, never both.
    for (bool registering : {false, true}) {
        auto ls = showLogin();
        ls->registering = registering;
        // Used only to find the range of rows. The loop starts two above the mode link and ends
        // two below the resend link, so misses on the outside are covered too.
        const auto r0 = ls->layout(*g);
        EXPECT_LE(r0.mode.y + r0.mode.h, r0.resend.y) << "the links do not overlap";
        for (double y = r0.mode.y - 2; y < r0.resend.y + r0.resend.h + 2; ++y) {
            // A click changes mode or status, so every row needs an untouched screen.
            ls = showLogin();
            ls->registering = registering;
            ls->user.value = "alice";  // no "@": the resend link only shows its hint
            tick();
            const auto r = ls->layout(*g);
            gfx::input().click(int(r.mode.x + 200), int(y));
            tick();
            const bool switched = ls->registering != registering;
            const bool resent = ls->status.rfind("Type the email address", 0) == 0;
            // Uses the same whole-number point as the click, so the expectation and the screen
            // judge the same pixel.
            const bool inMode = r.mode.has(int(r.mode.x + 200), int(y));
            // In registration mode the link is hidden, so its rows must do nothing at all.
            const bool inResend = !registering && r.resend.has(int(r.mode.x + 200), int(y));
            EXPECT_EQ(switched, inMode) << "row " << y - r.b << " registering " << registering;
            EXPECT_EQ(resent, inResend) << "row " << y - r.b << " registering " << registering;
            EXPECT_FALSE(switched && resent);
        }
    }
    EXPECT_TRUE(srv.requests("/api/resend-confirm").empty());
}

TEST_F(LoginTest, ResendConfirmationNeedsAnEmailAddress) {
    auto ls = showLogin();
    auto r = ls->layout(*g);
    ls->user.value = "alice";
    clickAt(r.mode.x + 200, r.b + 124);
    EXPECT_EQ(ls->status, "Type the email address you registered with in the first box, then choose this again.");
    EXPECT_TRUE(ls->statusBad);
    EXPECT_TRUE(srv.requests("/api/resend-confirm").empty());

    // An "@" makes it an address, and the blanks around it must not reach the server, as the last
    // check shows.
    ls->user.value = " alice@example.com ";
    clickAt(r.mode.x + 200, r.b + 124);
    EXPECT_TRUE(ls->busy);
    EXPECT_EQ(ls->status, "Asking for a new email...");
    ASSERT_TRUE(until([&] { return !ls->busy; }));
    EXPECT_EQ(ls->status, "If that address waits for confirmation, a new link is on its way.");
    EXPECT_FALSE(ls->statusBad);
    ASSERT_EQ(srv.requests("/api/resend-confirm").size(), 1u);
    EXPECT_EQ(srv.requests("/api/resend-confirm")[0].json().value("email", ""), "alice@example.com");
}

TEST_F(LoginTest, RegistrationChecksThePasswordFirstAndMayWaitForTheEmail) {
    // With this the server keeps a new account waiting for its e-mail, so registering gives no
    // session and the screen cannot go home.
    store->with([](fake::LoginState& st) { return st.confirmEmail = true; });
    auto ls = showLogin();
    ls->registering = true;
    ls->email.value = "bob@example.com";
    // Five characters, below the minimum of eight.
    fill(*ls, "bob", "short");
    submitAndWait(*ls);
    EXPECT_EQ(ls->status, "password must be 8-128 characters");
    EXPECT_TRUE(ls->statusBad);
    EXPECT_TRUE(srv.requests("/api/register").empty()) << "the policy is checked before anything is sent";

    ls->pass.value = "a fine long secret";
    submitAndWait(*ls);
    EXPECT_EQ(ls->status, "We sent a link to bob@example.com.");
    EXPECT_FALSE(ls->statusBad);
    EXPECT_FALSE(ls->registering) << "back to signing in";
    EXPECT_EQ(ls->pass.value, "");
    // No new screen is made: the same one goes back to sign-in mode, with the password cleared.
    EXPECT_EQ(g->scene, ls);
}

// A new player registers, sees home, signs out, signs in again with the device
// remembered, and the next start goes straight to home.
TEST_F(LoginTest, NewPlayerRegistersSignsOutAndIsRememberedNextTime) {
    g->scene = firstScene(*g);
    ASSERT_TRUE(reach<loginScene>());
    auto ls = at<loginScene>();
    shoot("01_sign_in.png");
    clickIn(ls->layout(*g).mode);
    ls->user.value = "bob";
    ls->email.value = "bob@example.com";
    ls->pass.value = "a fine long secret";
    clickIn(ls->layout(*g).main);
    ASSERT_TRUE(reach<homeScene>()) << ls->status;
    ASSERT_TRUE(until([&] { return g->me != nullptr; }));
    EXPECT_EQ(g->sess.Username, "bob");
    EXPECT_FALSE(g->me->Verified);
    // Kept as a copy, because after signing out the session no longer has it and the server is
    // still to be asked about it.
    const std::string firstToken = g->sess.Token;

    clickIn(homeRow(homeRows() - 1));  // Sign out
    ASSERT_TRUE(reach<loginScene>());
    ASSERT_TRUE(until([&] { return !sessionAlive(firstToken); })) << "the server's session ends too";

    ls = at<loginScene>();
    fill(*ls, "bob", "a fine long secret");
    clickIn(ls->layout(*g).remember);
    EXPECT_TRUE(ls->remember);
    shoot("01b_sign_in_remember.png");
    clickIn(ls->layout(*g).main);
    ASSERT_TRUE(reach<homeScene>()) << ls->status;
    EXPECT_EQ(g->note, "This device is remembered for up to 30 days.");
    EXPECT_TRUE(savedSignIn());
    const std::string token = g->sess.Token;

    // Replaces g, so nothing of the old game may be used from here on; the token was copied
    // beforehand. The saved files and the server stay, which is what makes it a restart.
    newGame();  // the next start
    g->scene = firstScene(*g);
    // The saved sign-in is sealed by the key store, so a screen has to bridge the time until it
    // answers.
    ASSERT_TRUE(reachBeforeTheKeyStoreAnswers<resumeScene>());
    ASSERT_TRUE(reach<homeScene>());
    EXPECT_EQ(g->sess.Token, token) << "the saved token, no new one";
    EXPECT_EQ(g->sess.Username, "bob");
    ASSERT_TRUE(g->me);
    EXPECT_EQ(g->me->Username, "bob");
    // The count adds up over the whole test: registering gave a session without this route,
    // signing in again made the one call, and the restart made none.
    EXPECT_TRUE(srv.requests("/api/login").size() == 1) << "no password was needed";
}

TEST_F(LoginTest, KeysTypedInOneFrameReachTheBoxesInTheOrderTheyCame) {
    using namespace qvtest;
    struct Case {
        const char* name;
        // A function, because the click row needs the place of the password box, which is known
        // only once the screen exists.
        std::function<burst(const rect& passBox)> keys;
        std::string user, pass;
    };
    const std::vector<Case> cases = {
        {"text, Tab, text", [](auto&) { return joined({typedKeys(U"alpha"), tapKey(K::Tab), typedKeys(U"bravo")}); },
         "alpha", "bravo"},
        {"Shift+Tab back",
         [](auto&) {
             // Going back must put the cursor's box back to the user: "alpha", then "bravo" in the
             // password box, then "x" gives "alphax".
             return joined({typedKeys(U"alpha"), tapKey(K::Tab), typedKeys(U"bravo"),
                            withKey(K::ShiftLeft, tapKey(K::Tab)), typedKeys(U"x")});
         },
         "alphax", "bravo"},
        {"Backspace, then text", [](auto&) { return joined({typedKeys(U"alpq"), tapKey(K::Backspace), typedKeys(U"ha")}); },
         "alpha", ""},
        {"a click on the other box between two texts",
         [](const rect& box) {
             return joined({typedKeys(U"alpha"), clickKeys(box.x + 20, box.y + 19), typedKeys(U"bravo")});
         },
         "alpha", "bravo"},
        {"multi-byte text around a Tab",
         [](auto&) { return joined({typedKeys(U"\u00e4\u6f22"), tapKey(K::Tab), typedKeys(U"\U0001F600\u00df")}); },
         "\u00e4\u6f22", "\U0001F600\u00df"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ls = showLogin();
        ASSERT_TRUE(ls->user.focused);
        // The server box is hidden on a new screen, so index 1 is the password box here.
        frameBurst(*g, screen, c.keys(ls->layout(*g).boxes.at(1)));
        EXPECT_EQ(ls->user.value, c.user);
        EXPECT_EQ(ls->pass.value, c.pass) << "the password's keys went astray";
    }

    // Enter signs in with exactly what was typed before it, though more keys came in the same frame; twelve
    // keys with two focus changes settle in a few frames.
    auto ls = showLogin();
    // The "zz" after the Enter must not get into the password. Were it added before the submit,
    // the server would refuse the sign-in and home would not be reached.
    const int frames = frameBurst(*g, screen,
                                  joined({typedKeys(U"alice"), tapKey(K::Tab), typedKeys(U"correct horse battery"),
                                          tapKey(K::Enter), typedKeys(U"zz")}));
    EXPECT_LE(frames, 5);
    ASSERT_TRUE(reach<homeScene>()) << ls->status;
    ASSERT_TRUE(until([&] { return g->me != nullptr; }));
    EXPECT_EQ(g->me->Username, "alice");
    EXPECT_EQ(srv.requests("/api/prelogin").back().json().value("login", ""), "alice");
}

}  // namespace
