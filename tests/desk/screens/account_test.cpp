// The account screen, its forms and the devices screen against the local
// login server, which checks passwords, authenticator codes and sessions as a
// real one would.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/road_rig.hpp"
#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "core/auth/secrets.hpp"
#include "core/auth/totp.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/devices_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "fake/util.hpp"

namespace {

using namespace roadtest;
using nlohmann::json;

// Starts with alice already signed in: the session is made on the test server and put straight
// into g->sess, so neither the gate nor the login screen takes part. Tests place the scene they
// need in g->scene and wait for its background work.
class AccountPages : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        token = sessionFor("alice");
        g->sess = {srv.url(), token, "alice"};
    }
    void TearDown() override {
        // The shift is global and nextCode() keeps adding to it, so it must return to zero or
        // later tests would run with a moved clock.
        fake::clockShiftMs = 0;
        Road::TearDown();
    }

    // The account screen once its load has come back.
    std::shared_ptr<accountScene> openAccountPage() {
        // The load also fills g->me, which the form builders take as their account, so tests open
        // this page before they make a form from *g->me.
        g->scene = newAccountScene(*g);
        auto s = at<accountScene>();
        EXPECT_TRUE(until([&] { return !s->loading; }));
        return s;
    }
    std::shared_ptr<formScene> form() { return at<formScene>(); }
    // Fills the form's fields in order and submits it; waits for its work to end.
    void submitForm(const std::vector<std::string>& values) {
        auto f = form();
        ASSERT_TRUE(f);
        // A form shows a different number of fields depending on two-factor login, so a wrong
        // count stops here before fields[i] could run past the end.
        ASSERT_EQ(f->fields.size(), values.size()) << f->title;
        for (std::size_t i = 0; i < values.size(); ++i) f->fields[i].value = values[i];
        f->onSubmit(*g, *f);
        // Waits on the form that was submitted, because success may already have put another scene
        // in g->scene. A form that refuses its input without sending is not busy, and the wait
        // ends at once. Call form() again afterwards to see what is on screen.
        ASSERT_TRUE(until([&] { return !f->busy; }));
    }
    // Reads the secret out of the server's store, so codes can be worked out as the phone would.
    // It is empty until the server has given the account one.
    std::string secretOf(const std::string& login) {
        std::string secret;
        store->editAccount(login, [&](fake::LoginAccount& a) { secret = a.totpSecret; });
        return secret;
    }
    // A code of the server's next 30-second step: each code is used in its own step.
    std::string nextCode(const std::string& login) {
        // Moves the clock 30,000 ms further on every call, so two calls put it 60 seconds ahead
        // and their codes fall in different steps. The code is computed from the same shifted
        // clock, in seconds.
        fake::clockShiftMs += 30'000;
        return auth::totpCode(secretOf(login), fake::nowMs() / 1000);
    }
    // Off the test's thread, which stands for the frame loop (no derivation runs there).
    bool signsIn(const std::string& password, const std::string& code = "") {
        // Any failure counts as false, a timeout included. The thread is joined before ok is read,
        // so the plain bool needs no lock.
        bool ok = false;
        std::thread([&] {
            auth::Client c{.BaseURL = srv.url()};
            ok = bool(auth::LoginWith(c, platform::Context::background().withTimeout(std::chrono::seconds(30)),
                                      "alice", password, code, false));
        }).join();
        return ok;
    }

    std::string token;
};

TEST_F(AccountPages, TheRulesOfThePageFollowTheAccountsTwoFactorState) {
    struct Case {
        const char* name;
        bool twoFactor, required;
        std::string lockedBy;
        bool locked, canChange, canToggle;
        std::string note;
    };
    // The note depends on who holds the lock, but the ban on switching does not: "policy" has no
    // text of its own and still cannot be turned off. An account that owes two-factor login is the
    // opposite case: it may switch it on but change nothing else first.
    const std::vector<Case> cases = {
        {"ordinary", false, false, "", false, true, true, ""},
        {"owes two-factor login", false, true, "", true, false, true, ""},
        {"kept on by an admin", true, true, "admin", false, true, false,
         "You cannot turn off two-factor login: an administrator requires it for your account."},
        {"kept on by a role", true, true, "role", false, true, false,
         "You cannot turn off two-factor login because of your role: staff accounts must keep it on."},
        {"kept on for another reason", true, true, "policy", false, true, false, ""},
    };
    for (const auto& c : cases) {
        // Changed on the server before the page opens, since the page takes its rules from the
        // account it loads.
        store->editAccount("alice", [&](fake::LoginAccount& a) {
            a.twoFactor = c.twoFactor;
            a.twoFactorRequired = c.required;
            a.twoFactorLockedBy = c.lockedBy;
        });
        auto s = openAccountPage();
        ASSERT_TRUE(g->me) << c.name;
        EXPECT_EQ(s->locked(*g), c.locked) << c.name;
        EXPECT_EQ(s->canChangeCredentials(*g), c.canChange) << c.name;
        EXPECT_EQ(s->canTurnOffOrOn(*g), c.canToggle) << c.name;
        EXPECT_EQ(s->twoFactorLockNote(*g), c.note) << c.name;
        // Three or five buttons, and room for the notes under "Back".
        const double buttons = c.locked ? 3 : 5;
        const double notes = (c.locked || !c.note.empty()) ? 60 : 0;
        // The ordinary page is 150 + 54 * 5 + 70 = 490 high, and a note makes it 550. The locked
        // page has two buttons fewer but has the note: 150 + 54 * 3 + 70 + 60 = 442.
        EXPECT_EQ(s->panel(*g).h, 150 + 54 * buttons + 70 + notes) << c.name;
        if (c.name == std::string("owes two-factor login")) shoot("account_locked.png");
    }
}

TEST_F(AccountPages, EscapeAndBackReturnHomeAndTheFirstButtonOpensTheTwoFactorForm) {
    auto s = openAccountPage();
    shoot("account.png");
    // The click area is worked out from the scene's own layout, so it follows the panel when its
    // height changes.
    clickIn({s->panel(*g).x + 30, s->firstButtonTop(*g), 500, 44});
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->title, "Turn on two-factor login");
    tap(gfx::Key::Escape);
    ASSERT_TRUE(at<accountScene>());
    // The first Escape closes the form and this one leaves the account page, so one key press goes
    // back one screen.
    tap(gfx::Key::Escape);
    EXPECT_TRUE(at<homeScene>());
}

TEST_F(AccountPages, EachFormChecksItsFieldsBeforeSendingAnything) {
    ASSERT_TRUE(until([&] { return openAccountPage() && g->me; }));
    auth::Account a = *g->me;
    // A changed copy is enough to get the forms with a code field; on the server alice still has
    // two-factor login off. No request may be sent, so the difference does not matter.
    auth::Account on = a;
    on.TwoFactor = true;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<formScene>()> make;
        std::vector<std::string> values;
        std::string status;
    };
    // Values are listed in field order. With two-factor login on, the code comes first and the
    // password form has four fields instead of three. Blanks count as empty, as the "  " code and
    // the " " address show.
    const std::vector<Case> cases = {
        {"2fa start, no password", [&] { return startTwoFactorForm(*g, a); }, {""}, "Enter your password."},
        {"2fa code empty", [&] { return confirmTwoFactorForm(*g, a, {.Secret = "ABC"}); }, {"  "},
         "Type the code from the app."},
        {"2fa off, no code", [&] { return disableTwoFactorForm(*g, on); }, {"", "pw"},
         "Enter the code and your password."},
        {"password, 2fa on, no code", [&] { return changePasswordForm(*g, on); }, {"", "a", "b", "b"},
         "Verify with the code from your authenticator app first."},
        {"password, empty new", [&] { return changePasswordForm(*g, a); }, {"a", "", ""},
         "Fill in the current and the new password."},
        {"password, repetition differs", [&] { return changePasswordForm(*g, a); }, {"a", "b", "c"},
         "The two new passwords are not the same."},
        {"password, same as old", [&] { return changePasswordForm(*g, a); }, {"a", "a", "a"},
         "The new password is the same as the old one."},
        {"email, 2fa on, no code", [&] { return changeEmailForm(*g, on); }, {"", "pw", "x@y.test"},
         "Verify with the code from your authenticator app first."},
        {"email, no address", [&] { return changeEmailForm(*g, a); }, {"pw", " "},
         "Enter your password and the new email address."},
        {"email, no @", [&] { return changeEmailForm(*g, a); }, {"pw", "example.test"},
         "That does not look like an email address."},
    };
    for (const auto& c : cases) {
        // Clears what loading the account page sent, and keeps the count of one case apart from
        // the next.
        srv.clearRequests();
        g->scene = c.make();
        submitForm(c.values);
        EXPECT_EQ(form()->status, c.status) << c.name;
        EXPECT_TRUE(form()->bad) << c.name;
        EXPECT_EQ(srv.requestCount(), 0u) << c.name;
    }
}

TEST_F(AccountPages, TwoFactorLoginGoesOnWithItsCodesAndOffAgain) {
    openAccountPage();
    g->scene = startTwoFactorForm(*g, *g->me);
    // A wrong password leaves this form in place, so the next submit goes to the same one.
    submitForm({"not my password"});
    EXPECT_EQ(form()->status, "That password is not right.");
    submitForm({alicePassword});
    // Held on its own because the right code replaces the scene, while the messages below still
    // read this form's status.
    auto scan = form();
    ASSERT_EQ(scan->title, "Scan this in your authenticator app") << scan->status;
    ASSERT_TRUE(scan->qr.has_value()) << "the server's QR drawing is shown";
    // The secret offered for typing by hand must be the one the server will check codes against.
    EXPECT_EQ(scan->secret, secretOf("alice"));
    shoot("form_qr.png");
    submitForm({"000000"});
    EXPECT_EQ(scan->status,
              "That authenticator code is not valid. Check the code and your phone's clock, and try again.");
    // The spaces around the code must be trimmed before it is sent.
    submitForm({"  " + nextCode("alice") + " "});
    auto codes = form();
    ASSERT_EQ(codes->title, "Two-factor login is on") << scan->status;
    EXPECT_EQ(codes->lines.size(), 8u);
    EXPECT_TRUE(codes->submit.empty());
    shoot("form_codes.png");
    // Enter does nothing without a submit; the cancel button leads back to a fresh account page.
    tap(gfx::Key::Enter);
    // Compares the pointers: it must still be the same form, not a new one with the same title.
    EXPECT_EQ(at<formScene>(), codes);
    codes->onCancel(*g);
    auto page = at<accountScene>();
    ASSERT_TRUE(until([&] { return !page->loading; }));
    EXPECT_TRUE(g->me->TwoFactor);

    // The reloaded page has brought g->me up to date with TwoFactor on, so this form asks for the
    // code first and then the password.
    g->scene = disableTwoFactorForm(*g, *g->me);
    submitForm({nextCode("alice"), alicePassword});
    EXPECT_EQ(form()->status, "Two-factor login is off.");
    EXPECT_FALSE(form()->bad);
    // After success the form stays up as a plain message with nothing left to fill in.
    EXPECT_TRUE(form()->fields.empty());
    EXPECT_TRUE(signsIn(alicePassword)) << "no code is asked any more";
}

TEST_F(AccountPages, APasswordChangeEndsOtherSessionsAndOnlyTheNewPasswordWorks) {
    // A second session of the same account, opened before the change so that there is one to end.
    const std::string other = sessionFor("alice");
    openAccountPage();
    g->scene = changePasswordForm(*g, *g->me);
    ASSERT_EQ(form()->fields.size(), 3u);
    // A refusal by the server, not by the form: the new passwords match and differ from the old
    // one, so the local checks pass.
    submitForm({"wrong old one", "lantern quay 77 harbour", "lantern quay 77 harbour"});
    EXPECT_EQ(form()->status, "That password is not right.");
    submitForm({alicePassword, "lantern quay 77 harbour", "lantern quay 77 harbour"});
    EXPECT_EQ(form()->status, "Your password is changed. Your other sessions were signed out.");
    // Tried as real sign-ins, since the message on the form does not prove that the server took
    // the new password.
    EXPECT_FALSE(signsIn(alicePassword));
    EXPECT_TRUE(signsIn("lantern quay 77 harbour"));
    EXPECT_FALSE(sessionAlive(other));
    // The session that made the change is spared, so the player is not thrown out by it.
    EXPECT_TRUE(sessionAlive(token));
}

TEST_F(AccountPages, AnEmailChangeSendsTheTrimmedAddress) {
    openAccountPage();
    g->scene = changeEmailForm(*g, *g->me);
    submitForm({alicePassword, "  alice.new@example.test "});
    EXPECT_EQ(form()->status,
              "We sent a link to alice.new@example.test. Open it to finish; until then your address is unchanged.");
    // Looks at the request itself: the address must be trimmed in what is sent, not just in the
    // message, and it must be sent once.
    auto sent = srv.requests("/api/email");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["new_email"], "alice.new@example.test");
}

TEST_F(AccountPages, TheDevicesListScrollsAndForgetsADevice) {
    // The fixture's own session makes the ninth, and it is the one marked Current.
    for (int i = 0; i < 8; ++i) sessionFor("alice");  // nine in all
    g->scene = newDevicesScene(*g);
    auto d = at<devicesScene>();
    ASSERT_TRUE(until([&] { return !d->loading; }));
    ASSERT_EQ(d->list.size(), 9u);
    tick();
    // Six rows fit, so with nine devices the list can start at row 4 at the latest.
    EXPECT_EQ(d->rangeText(), "1-6 of 9 (scroll with the mouse wheel)");
    // Three steps down move the range from 1-6 to 4-9. The same turn again changes nothing, and
    // ten steps up stop at the first row instead of going past it.
    gfx::input().wheelY = -3;
    tick();
    EXPECT_EQ(d->rangeText(), "4-9 of 9 (scroll with the mouse wheel)");
    gfx::input().wheelY = -3;
    tick();
    EXPECT_EQ(d->rangeText(), "4-9 of 9 (scroll with the mouse wheel)");
    gfx::input().wheelY = 10;
    tick();
    EXPECT_EQ(d->rangeText(), "1-6 of 9 (scroll with the mouse wheel)");
    shoot("devices.png");

    // Another device: back to a fresh list without it.
    auto victim = std::find_if(d->list.begin(), d->list.end(), [](const auto& s) { return !s.Current; });
    // The iterator points into d->list. The local d keeps that list alive after the form replaces
    // the scene, so victim can still be read below.
    ASSERT_NE(victim, d->list.end());
    g->scene = forgetDeviceForm(*g, *victim);
    EXPECT_EQ(form()->lines, std::vector<std::string>{victim->Name()});
    // This form has no fields, so submitting it is just the confirmation.
    submitForm({});
    auto again = at<devicesScene>();
    ASSERT_TRUE(again);
    ASSERT_TRUE(until([&] { return !again->loading; }));
    EXPECT_EQ(again->list.size(), 8u);

    // This program's own session: signed out to the sign-in screen, the saved sign-in gone.
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "signin.json") << "{}"; }
    // Searched in the reloaded list, since the first one still holds the device that was
    // forgotten.
    auto mine = std::find_if(again->list.begin(), again->list.end(), [](const auto& s) { return s.Current; });
    ASSERT_NE(mine, again->list.end());
    g->scene = forgetDeviceForm(*g, *mine);
    submitForm({});
    auto login = at<loginScene>();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, "This device was logged off your account. Sign in again to continue.");
    EXPECT_FALSE(login->statusBad);
    // The signin.json written above must be gone. This fixture signs in without saving, so without
    // that file the check would pass with nothing removed.
    EXPECT_FALSE(savedSignIn());
    EXPECT_TRUE(g->sess.Token.empty());
    // The token is cleared but the address stays, so the player can sign in again to the same
    // server.
    EXPECT_EQ(g->sess.LoginURL, srv.url());
    EXPECT_FALSE(sessionAlive(token));
}

TEST(DeviceDates, LocalDatesAsThePageShowsThem) {
    const char* savedTZ = std::getenv("TZ");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The time is in milliseconds: 1,741,132,800 seconds is midnight on 5 March 2025 in UTC, and
    // the remaining 32,820 are 9 hours and 7 minutes. These are local dates, so the zone is fixed
    // first. The day has no leading zero but the hour does.
    EXPECT_EQ(localDate(1'741'165'620'000), "5 Mar 2025");
    EXPECT_EQ(localDateTime(1'741'165'620'000), "5 Mar 2025 09:07");
    if (savedTZ) ::setenv("TZ", savedTZ, 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST(FormPictures, AQrPictureHasItsQuietZoneAndCrispModules) {
    // A 21 by 21 grid is the smallest QR size. Two dark modules in opposite corners are enough to
    // show both the offset and the scale.
    auth::QRGrid grid(21, std::vector<bool>(21, false));
    grid[0][0] = true;
    grid[20][20] = true;
    Image img = qrImage(grid, 4);
    // Four light modules on either side make 21 + 8 = 29 across, drawn at 4 pixels each: 116.
    ASSERT_EQ(img.width(), 4 * 29);
    ASSERT_EQ(img.height(), 4 * 29);
    // Reads the red channel alone and wants exactly 0, so a blurred grey edge would not count as
    // dark.
    auto dark = [&](int x, int y) { return img.at(x, y).r == 0; };
    // The first module begins at 4 * 4 = 16 and covers pixels 16 to 19. Pixel 15 is therefore
    // still margin, and 20 belongs to the light module beside it.
    EXPECT_FALSE(dark(15, 15));  // quiet zone
    EXPECT_TRUE(dark(16, 16));
    EXPECT_TRUE(dark(19, 19));
    EXPECT_FALSE(dark(20, 16));
    // Module 20 begins 20 * 4 = 80 pixels after the first, at 96.
    EXPECT_TRUE(dark(16 + 80, 16 + 80));
}

}  // namespace
