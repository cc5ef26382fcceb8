/*
 * Drives the home screen through real clicks and frames against a local login server and compares
 * its button faces, notes and status text with what the account should give. A test first edits
 * the account in the store, then signs alice in and waits for the load, because the screen works
 * from the account it fetched and not from the store. Button faces are read as pixels from the
 * last drawn frame, so a change must be ticked before it can be checked. Later tests follow the
 * session through sign-out, including a persona's session and an answer that arrives late.
 */
#include <atomic>

#include "core/auth/password.hpp"
#include "desk/friendly.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/screens/stub_scene.hpp"
#include "common/road_rig.hpp"

using namespace roadtest;
using K = gfx::Key;

namespace {

// Compared letter for letter after notes() has joined the wrapped lines, so a change of wording on
// the screen must be made here too.
const std::string unverifiedNote =
    "Your email address is not verified yet, so the worlds are locked. Open the link in the email sent to "
    "alice@example.com (look in the spam folder too), then press Check again.";
// Expected only while two-factor is required and still off; the case with both flags set expects
// no note.
const std::string twoFactorNote =
    "Two-factor login is required for your account (an admin made it so, or your account has a staff role). The "
    "worlds stay locked until you turn it on in Account settings.";

// The helpers read whatever scene g holds, so notes() and faces() need a home scene in place and,
// for faces(), a drawn frame.
class HomeTest : public Road {
protected:
    // The home screen of a signed-in alice, with her account loaded.
    std::shared_ptr<homeScene> homeForAlice() {
        // Edits to alice's account must come before this call, since the load started by the new
        // scene reads the account as it is then.
        g->sess = session{srv.url(), sessionFor("alice"), "alice"};
        g->scene = newHomeScene(*g);
        // Waiting for loading to end is not enough: a failed load ends it too, but leaves g->me
        // empty. The tick after it draws the loaded account for faces() to read.
        EXPECT_TRUE(until([&] { return !at<homeScene>()->loading && g->me; }));
        tick();
        return at<homeScene>();
    }
    // The notes as shown: wrapped lines joined again, split at the empty line after each.
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        std::string cur;
        // The lines "a", "b" and an empty one become the single note "a b", so the expected texts
        // do not depend on where the wrapping falls.
        for (const auto& l : at<homeScene>()->noteLines(*g)) {
            if (l.empty()) {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += cur.empty() ? l : " " + l;
            }
        }
        // A last note without its closing empty line would stay in cur and be missing from the
        // result; this names that cause.
        EXPECT_EQ(cur, "") << "every note ends with an empty line";
        return out;
    }
    // The face of each button row: 'G' green, 'B' plain, '-' disabled; '.' for no button.
    std::string faces(int rows) {
        std::string out;
        // The bound is inclusive: faces(3) samples rows 0 to 3 and returns four characters.
        // Callers use the last one to check that no further button is drawn.
        for (int i = 0; i <= rows; ++i) {
            rect r = homeRow(i);
            Color c = g->canvas.at(int(r.x + r.w) - 5, int(r.y) + 4);  // clear of any text
            // A colour that matches none of the known faces gives '?', so it shows up in the
            // comparison instead of passing for another face.
            out += c == colGreenButton ? 'G' : c == colButton ? 'B' : c == colPanel2 ? '-' : c == colPanel ? '.' : '?';
        }
        return out;
    }
};

TEST_F(HomeTest, ButtonRowsAndNotesFollowTheAccount) {
    // The defaults describe a verified account that owes nothing, so each case names only what
    // differs from that.
    struct Case {
        const char* name;
        bool verified = true, twoFactorRequired = false, twoFactor = false, superAdmin = false;
        bool allowUnverified = false;
        std::string note;
        std::vector<std::string> notes;
        std::string faces;  // Play, Account settings, [Admin], [Send, Check again], Sign out, then nothing
        const char* shot = nullptr;
    };
    // Handed to the screen through g->note. The last case fixes its place: after the verification
    // note and before the two-factor one.
    const std::string carried = "This device is remembered for up to 30 days.";
    for (const auto& c : {
             Case{.name = "verified", .faces = "GBB.", .shot = "04_home.png"},
             Case{.name = "unverified",
                  .verified = false,
                  .notes = {unverifiedNote},
                  .faces = "-BBBB.",
                  .shot = "04_home_unverified.png"},
             Case{.name = "unverified but allowed", .verified = false, .allowUnverified = true, .faces = "GBB."},
             Case{.name = "owes two-factor",
                  .twoFactorRequired = true,
                  .notes = {twoFactorNote},
                  .faces = "-BB.",
                  .shot = "04_home_two_factor.png"},
             Case{.name = "two-factor required and on", .twoFactorRequired = true, .twoFactor = true, .faces = "GBB."},
             Case{.name = "super admin", .superAdmin = true, .faces = "GBBB.", .shot = "04_home_super_admin.png"},
             Case{.name = "every note",
                  .verified = false,
                  .twoFactorRequired = true,
                  .note = carried,
                  .notes = {unverifiedNote, carried, twoFactorNote},
                  .faces = "-BBBB."},
         }) {
        SCOPED_TRACE(c.name);
        // All four flags are written each time, because the cases share one account and a flag
        // left out would carry over from the case before.
        store->editAccount("alice", [&](fake::LoginAccount& a) {
            a.verified = c.verified;
            a.twoFactorRequired = c.twoFactorRequired;
            a.twoFactor = c.twoFactor;
            a.superAdmin = c.superAdmin;
        });
        g->cfg.Auto.AllowUnverified = c.allowUnverified;
        g->note = c.note;
        // Without this the account of the previous case would already satisfy the wait for g->me
        // in homeForAlice().
        g->me.reset();
        auto home = homeForAlice();
        EXPECT_EQ(notes(), c.notes);
        // faces() takes the index of the last row, not a count: "GBB." has four characters, so 3
        // is passed and rows 0 to 3 are read.
        EXPECT_EQ(faces(int(c.faces.size()) - 1), c.faces);
        EXPECT_EQ(home->worldsOpen(*g), c.faces[0] == 'G');
        if (c.shot) shoot(c.shot);
    }
}

TEST_F(HomeTest, WhileTheAccountLoadsOnlySignOutWorksAndAFailedLoadSaysWhy) {
    // The answer is held back, so the scene stays in its loading state for the checks below.
    srv.reply("GET", "/api/me", fake::Reply::held());
    g->sess = session{srv.url(), sessionFor("alice"), "alice"};
    g->scene = newHomeScene(*g);
    tick();
    EXPECT_TRUE(at<homeScene>()->loading);
    EXPECT_EQ(notes(), (std::vector<std::string>{"Loading your account..."}));
    // With no account known there are three rows: Play and Account settings disabled, and Sign out
    // working.
    EXPECT_EQ(faces(3), "--B.");
    shoot("04_home_loading.png");

    // A session the server no longer knows.
    srv.stop();
    // A second server on the same store answers the account route normally, where the first one
    // was told to hold it.
    fake::Server other;
    fake::loginRoutes(other, store);
    ASSERT_TRUE(other.start());
    g->sess = session{other.url(), "unknown-token", "alice"};
    g->scene = newHomeScene(*g);
    auto home = at<homeScene>();
    // Only the end of loading can be awaited here; homeForAlice() also waits for an account, which
    // this load never brings.
    ASSERT_TRUE(until([&] { return !home->loading; }));
    EXPECT_EQ(home->status, "Could not load your account: Sign in again.");
    EXPECT_TRUE(home->statusBad);
    EXPECT_FALSE(g->me);
    EXPECT_EQ(notes(), std::vector<std::string>{});
    EXPECT_EQ(faces(3), "--B.");
}

TEST_F(HomeTest, ResendPressedTwiceQuicklySendsOneRequest) {
    store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = false; });
    auto home = homeForAlice();
    // The server holds its answer until both presses are made.
    std::atomic<bool> answer{false};
    // The handler waits on the server's side, so both presses fall inside one running request. The
    // wait is bounded, so a test that never releases it does not hang.
    srv.route("POST", "/api/resend-verification", [&](const fake::Request&) {
        qvtest::until([&] { return answer.load(); }, std::chrono::seconds(10));
        return fake::Reply::json(200, {{"already_verified", false}});
    });
    // An unverified account has Play, Account settings, Send, Check again and Sign out as rows 0
    // to 4.
    const rect resend = homeRow(2);
    clickIn(resend);
    clickIn(resend);
    tick();
    answer = true;
    // No tick runs between the release and these checks, so the screen is still busy even if the
    // server has already answered.
    EXPECT_TRUE(home->busy);
    EXPECT_EQ(home->status, "Asking for a new email...");
    EXPECT_EQ(faces(5), "-----.") << "every button waits while the request runs";
    ASSERT_TRUE(until([&] { return !home->busy; }));
    EXPECT_EQ(srv.requests("/api/resend-verification").size(), 1u);
    EXPECT_EQ(home->status, "A new email is on its way. Look in your inbox and in the spam folder.");
    EXPECT_FALSE(home->statusBad);

    // Confirmed meanwhile: the server says so, and Check again opens the worlds.
    fake::loginRoutes(srv, store);
    // The store now says verified while the screen still holds the older account, so the resend
    // button is still there to press.
    store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = true; });
    clickIn(resend);
    ASSERT_TRUE(until([&] { return !home->busy; }));
    EXPECT_EQ(home->status, "Your email address is already verified. Press Check again.");
    // Only this reload brings the verified account to the screen; the resend answer changed just
    // the status text.
    clickIn(homeRow(3));
    ASSERT_TRUE(until([&] { return !home->loading; }));
    tick();
    EXPECT_EQ(faces(3), "GBB.");
}

TEST_F(HomeTest, CheckAgainSaysWhatItFound) {
    store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = false; });
    auto home = homeForAlice();
    EXPECT_EQ(home->status, "") << "the first load says nothing beyond the note";
    // The place stays right for both presses, since the screen goes on showing the unverified
    // account's rows until the second load is answered.
    const rect checkAgain = homeRow(3);
    clickIn(checkAgain);
    ASSERT_TRUE(until([&] { return !home->loading; }));
    EXPECT_EQ(home->status, "Still not verified. Open the link in the email, then press Check again.");
    EXPECT_FALSE(home->statusBad);
    tick();
    EXPECT_EQ(faces(5), "-BBBB.");

    store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = true; });
    clickIn(checkAgain);
    ASSERT_TRUE(until([&] { return !home->loading; }));
    EXPECT_EQ(home->status, "Your email address is verified. The worlds are open.");
    tick();
    EXPECT_EQ(faces(3), "GBB.");
}

TEST_F(HomeTest, AFailedResendIsWordedAsAnAccountError) {
    store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = false; });
    auto home = homeForAlice();
    // The code, not the message, picks the wording: "slow down" must not reach the player.
    srv.reply("POST", "/api/resend-verification",
              fake::Reply::json(400, {{"error", "rate_limited"}, {"message", "slow down"}}));
    clickIn(homeRow(2));
    ASSERT_TRUE(until([&] { return !home->busy; }));
    EXPECT_EQ(home->status, "Too many tries. Wait a few minutes and try again.");
    EXPECT_TRUE(home->statusBad);
    EXPECT_EQ(faces(5), "-BBBB.") << "the buttons work again";
}

TEST(AccountError, WordsTheAccountAnswersAndLeavesTheRestToFriendly) {
    using platform::Error;
    // Builds the kind of error the login server's refusals become, from the status, the code and
    // the server's own message.
    auto api = [](int status, std::string code, std::string msg) {
        return Error::of<auth::APIError>(status, std::move(code), std::move(msg), "");
    };
    struct Case {
        Error err;
        std::string want;
    };
    // The three 401 cases get three different sentences, so the status alone cannot decide. A
    // wrapped error is still recognised, email_taken keeps the server's message, and an error that
    // is no server answer keeps its own text.
    for (const auto& c : {
             Case{api(401, "invalid_code", "bad code"),
                  "That authenticator code is not valid. Check the code and your phone's clock, and try again."},
             Case{Error::wrap("auth: resend", api(429, "rate_limited", "slow down")),
                  "Too many tries. Wait a few minutes and try again."},
             Case{api(401, "invalid_credentials", "no"), "That password is not right."},
             Case{api(401, "two_factor_required", ""), "Enter the code from your authenticator app."},
             Case{api(409, "email_taken", "That address is in use."), "That address is in use."},
             Case{api(403, "account_banned", ""), "This account has been banned."},
             Case{auth::ErrWeak, auth::ErrWeak.text()},
         })
        EXPECT_EQ(accountError(c.err), c.want) << c.err.text();
}

TEST_F(HomeTest, SignOutEndsTheServerSessionRemovesTheSavedSignInAndPassesTheGate) {
    auto home = homeForAlice();
    // Copied first, because signing out clears g->sess and the token is needed below to ask the
    // server about it.
    const std::string token = g->sess.Token;
    ASSERT_TRUE((auth::Saved{srv.url(), token, "alice", 0}.Save(dir.string())));
    clickIn(homeRow(2));
    EXPECT_FALSE(savedSignIn());
    // The server's address outlives the sign-out, while the token and the name are cleared.
    EXPECT_EQ(g->sess.LoginURL, srv.url());
    EXPECT_EQ(g->sess.Token, "");
    EXPECT_EQ(g->sess.Username, "");
    EXPECT_FALSE(g->me);
    EXPECT_TRUE(at<accessScene>()) << "back behind the access gate";
    // The world link's reason, set after the sign-out, becomes the sign-in screen's error.
    g->note = "Your sign-in is no longer valid. Please sign in again.";
    ASSERT_TRUE(reach<loginScene>());
    EXPECT_EQ(at<loginScene>()->status, "Your sign-in is no longer valid. Please sign in again.");
    EXPECT_TRUE(at<loginScene>()->statusBad);
    EXPECT_EQ(g->note, "");
    // The local state is gone at once, but the server session ends through a request of its own,
    // so this has to be waited for.
    ASSERT_TRUE(until([&] { return !sessionAlive(token); }));
    shoot("06_sign_in_after_sign_out.png");
}

TEST_F(HomeTest, SignOutWhilePlayingAPersonaEndsTheAdminsOwnSession) {
    store->editAccount("alice", [](fake::LoginAccount& a) { a.superAdmin = true; });
    homeForAlice();
    const std::string admin = g->sess.Token;
    // A second live session lets the end of the test tell which of the two the sign-out ended.
    const std::string persona = sessionFor("alice");
    g->superSess = g->sess;
    g->superMe = g->me;
    // The address differs from the login server's, so finding srv.url() again after the sign-out
    // proves that the admin's session was put back first.
    g->sess = session{"http://persona.invalid", persona, "persona"};
    g->signOut();
    EXPECT_EQ(g->sess.LoginURL, srv.url());
    EXPECT_FALSE(g->superSess);
    EXPECT_FALSE(g->superMe);
    ASSERT_TRUE(reach<loginScene>());
    EXPECT_EQ(at<loginScene>()->server.value, srv.url());
    ASSERT_TRUE(until([&] { return !sessionAlive(admin); }));
    // Asked only after the admin's session is seen to be gone, when the sign-out request has done
    // its work.
    EXPECT_TRUE(sessionAlive(persona));
}

TEST_F(HomeTest, ALateAccountLoadAfterSignOutDoesNotBringTheAccountBack) {
    g->sess = session{srv.url(), sessionFor("alice"), "alice"};
    g->scene = newHomeScene(*g);
    // The answer has arrived but is not applied yet, which is the moment the sign-out must fall
    // into.
    ASSERT_TRUE(queued()) << "the account's answer waits for the frame loop";
    g->signOut();
    // This tick takes the queued answer, which must now be dropped because its session is no
    // longer the current one.
    tick();
    EXPECT_FALSE(g->me);
    EXPECT_EQ(g->sess.Token, "");
}

TEST_F(HomeTest, AdminLeadsToTheConsoleAndBackHome) {
    store->editAccount("alice", [](fake::LoginAccount& a) { a.superAdmin = true; });
    homeForAlice();
    // For a verified super admin row 2 is Admin and Sign out moves down to row 3; for a plain
    // account row 2 is Sign out.
    clickIn(homeRow(2));
    EXPECT_TRUE(at<adminScene>());
    shoot("08_admin_console.png");
    tap(K::Escape);
    ASSERT_TRUE(at<homeScene>());
}

}  // namespace
