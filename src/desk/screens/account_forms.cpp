// The account's forms: two-factor login on and off, password, e-mail, and
// forgetting a device. Each builder fills a form page and captures in its
// actions what the work needs.
#include <chrono>

#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "core/auth/qr.hpp"
#include "core/auth/secrets.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/devices_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "desk/screens/login_scene.hpp"

namespace desk {

namespace {

// Every form here starts from this base, so a cancel button leads back to a fresh account page
// unless a builder replaces onCancel. The builder adds the fields, the lines and an onSubmit
// afterwards.
std::shared_ptr<formScene> newForm(std::string title, std::string intro, std::string submit, std::string cancel) {
    auto f = std::make_shared<formScene>();
    f->title = std::move(title);
    f->intro = std::move(intro);
    f->submit = std::move(submit);
    f->cancel = std::move(cancel);
    f->onCancel = [](Game& g) { backToAccount(g); };
    return f;
}

// Puts the cursor in the first field. It has to run after the fields are pushed, since on a form
// without fields it does nothing.
void focusFirst(formScene& f) {
    if (!f.fields.empty()) f.fields[0].focused = true;
}

// Shows a failed work's sentence; true when there was a failure.
bool failed(formScene& f, const platform::Error& err) {
    if (!err) return false;
    f.setStatus(accountError(err), true);
    return true;
}

}  // namespace

// First of three pages: the password is taken here, confirmTwoFactorForm shows the secret and
// checks a code, and recoveryCodesForm ends the chain. Each page opens the next one only after its
// own request succeeded, so stopping early never reaches the recovery codes.
std::shared_ptr<formScene> startTwoFactorForm(Game& g, const auth::Account& a) {
    auto f = newForm("Turn on two-factor login",
                     "Two-factor login protects your account with a code from an authenticator app on your phone. You "
                     "will need that code to sign in and to change your password or email. Enter your password to "
                     "begin.",
                     "Continue", "Back");
    f->fields.push_back(passwordBox("Your password"));
    focusFirst(*f);
    const std::string user = a.Username;
    // Copied because the actions run long after this builder has returned, when the caller's
    // reference may no longer be valid.
    const auth::Account acct = a;
    f->onSubmit = [user, acct](Game& g, formScene& form) {
        const std::string pw = form.fields[0].value;
        if (pw.empty()) return form.setStatus("Enter your password.", true);
        // Client and token are copied out of the game when the button is pressed, so the work
        // below holds its own values and needs no reference to g.
        const auth::Client c = g.client();
        const std::string token = g.sess.Token;
        // Carries the result from the work to the completion action. Both lambdas hold the same
        // pointer, so the object outlives whichever of them ends first.
        auto setup = std::make_shared<auth::TwoFactorSetup>();
        form.run(
            g, "Working... (the password is turned into a key on this computer first)",
            [c, token, user, pw, setup](const platform::Context& ctx) -> platform::Status {
                QV_TRY(auto s, auth::StartTwoFactor(c, ctx, token, user, pw));
                *setup = std::move(s);
                return {};
            },
            [setup, acct](Game& g, formScene& form, const platform::Error& err) {
                // Must come before setup is read: after a failure it still holds the empty
                // default, and the form stays up with the error so the user can try again.
                if (failed(form, err)) return;
                g.show(confirmTwoFactorForm(g, acct, *setup));
            });
    };
    return f;
}

// Second page. The secret comes from the request startTwoFactorForm made, so leaving this page and
// beginning again asks for a new setup.
std::shared_ptr<formScene> confirmTwoFactorForm(Game& g, const auth::Account& a, const auth::TwoFactorSetup& setup) {
    // An SVG that cannot be turned into modules leaves grid empty. The form then has no picture,
    // and the intro tells the user to type the key instead.
    auto grid = auth::QRModules(setup.QRSVG);
    auto f = newForm("Scan this in your authenticator app",
                     grid ? "Scan the picture with an authenticator app (Google Authenticator, Microsoft Authenticator, "
                            "Aegis ...), then type the 6-digit code it shows."
                          : "Open an authenticator app, add an account by typing the key shown below, then type the "
                            "6-digit code the app shows.",
                     "Turn on", "Cancel");
    if (grid) f->qr = qrImage(*grid, 4);
    // Set with or without the picture, because it is the only way in when grid is empty and a
    // fallback when the camera does not work.
    f->secret = setup.Secret;
    f->fields.push_back(codeBox("Code from the app"));
    focusFirst(*f);
    f->onSubmit = [](Game& g, formScene& form) {
        const std::string code = form.value(0);
        if (code.empty()) return form.setStatus("Type the code from the app.", true);
        const auth::Client c = g.client();
        const std::string token = g.sess.Token;
        // Shared between the work and the completion action in the same way as the setup on the
        // page before. It is filled only when the code was accepted.
        auto codes = std::make_shared<std::vector<std::string>>();
        form.run(
            g, "Checking the code...",
            [c, token, code, codes](const platform::Context& ctx) -> platform::Status {
                QV_TRY(auto r, auth::FinishTwoFactor(c, ctx, token, code));
                *codes = std::move(r);
                return {};
            },
            [codes](Game& g, formScene& form, const platform::Error& err) {
                if (failed(form, err)) return;
                g.show(recoveryCodesForm(g, *codes));
            });
    };
    return f;
}

std::shared_ptr<formScene> recoveryCodesForm(Game&, const std::vector<std::string>& codes) {
    auto f = newForm("Two-factor login is on",
                     "Save these recovery codes somewhere safe (a password manager, or on paper). Each works once if you "
                     "lose your phone. They are shown only now.",
                     "", "I have saved them");
    // The form gets its own copy, as the caller's vector belongs to the finished request.
    f->lines = codes;
    f->setStatus("Next time you sign in, the program asks for the code from your app.", false);
    return f;
}

// Asks for both proofs at once and sends them in one request. The account page disables the button
// that leads here when the account has two-factor login on and a lock reason set.
std::shared_ptr<formScene> disableTwoFactorForm(Game&, const auth::Account& a) {
    auto f = newForm("Turn off two-factor login",
                     "This makes your account less safe. Enter your password and a current code from your "
                     "authenticator app. (A staff account cannot turn it off.)",
                     "Turn off", "Back");
    f->fields.push_back(codeBox("Code from the app"));
    f->fields.push_back(passwordBox("Your password"));
    focusFirst(*f);
    const std::string user = a.Username;
    f->onSubmit = [user](Game& g, formScene& form) {
        // The indexes follow the push order above: 0 is the code, 1 the password. The password is
        // taken straight from the field, while the code goes through value().
        const std::string code = form.value(0), pw = form.fields[1].value;
        if (code.empty() || pw.empty()) return form.setStatus("Enter the code and your password.", true);
        const auth::Client c = g.client();
        const std::string token = g.sess.Token;
        form.runThenDone(
            g, "Working...",
            [c, token, user, pw, code](const platform::Context& ctx) {
                return auth::DisableTwoFactor(c, ctx, token, user, pw, code);
            },
            "Two-factor login is off.");
    };
    return f;
}

// The form has three fields, or four when two-factor login is on. That state is fixed when the
// form is built, and the same flag is captured by onSubmit, so the fields and the indexes that
// read them cannot disagree.
std::shared_ptr<formScene> changePasswordForm(Game&, const auth::Account& a) {
    const bool twoFactor = a.TwoFactor;
    auto f = newForm("Change password",
                     twoFactor ? "Two-factor login is on: first verify with the code from your authenticator app. "
                                 "Then choose a new password. Your other sessions are signed out when it changes."
                               : "Choose a new password. Your other sessions are signed out when it changes.",
                     "Change password", "Back");
    // The code field goes first, which moves every later field up by one; onSubmit makes up for
    // this with its offset.
    if (twoFactor) f->fields.push_back(codeBox("Code from the app (required)"));
    f->fields.push_back(passwordBox("Current password"));
    f->fields.push_back(passwordBox("New password"));
    f->fields.push_back(passwordBox("New password again"));
    focusFirst(*f);
    const auth::Account acct = a;
    f->onSubmit = [acct, twoFactor](Game& g, formScene& form) {
        // Index of the current password. With two-factor login the fields are code 0, current 1,
        // new 2, again 3, so o is 1 and the new password is read from fields[2]; without it o is 0
        // and the new password is in fields[1].
        const std::size_t o = twoFactor ? 1 : 0;
        const std::string code = twoFactor ? form.value(0) : std::string();
        const std::string cur = form.fields[o].value, next = form.fields[o + 1].value,
                          again = form.fields[o + 2].value;
        // These checks run before any request, from missing input to contradictory input, and each
        // returns after setting its own sentence, so the user sees one problem at a time.
        if (twoFactor && code.empty())
            return form.setStatus("Verify with the code from your authenticator app first.", true);
        if (cur.empty() || next.empty()) return form.setStatus("Fill in the current and the new password.", true);
        if (next != again) return form.setStatus("The two new passwords are not the same.", true);
        if (next == cur) return form.setStatus("The new password is the same as the old one.", true);
        const auth::Client c = g.client();
        const std::string token = g.sess.Token;
        form.runThenDone(
            g, "Working... (passwords are turned into keys on this computer first)",
            [c, token, acct, cur, next, code](const platform::Context& ctx) {
                // The whole account was captured because this call takes the email address as well
                // as the username.
                return auth::ChangePassword(c, ctx, token, acct.Username, cur, next, code, acct.Username, acct.Email);
            },
            "Your password is changed. Your other sessions were signed out.");
    };
    return f;
}

// Success here does not change the address yet: the request only has a link sent, and the account
// shows the old address until that link is opened.
std::shared_ptr<formScene> changeEmailForm(Game&, const auth::Account& a) {
    const bool twoFactor = a.TwoFactor;
    auto f = newForm("Change email address",
                     twoFactor ? "Two-factor login is on: first verify with the code from your authenticator app. We "
                                 "then send a link to the NEW address; your address changes when you open it."
                               : "We send a link to the NEW address; your address changes when you open it. The old "
                                 "address gets a notice.",
                     "Change email", "Back");
    if (twoFactor) f->fields.push_back(codeBox("Code from the app (required)"));
    f->fields.push_back(passwordBox("Your password"));
    field mail;
    mail.label = "New email address";
    mail.max = 254;
    f->fields.push_back(std::move(mail));
    focusFirst(*f);
    const std::string user = a.Username;
    f->onSubmit = [user, twoFactor](Game& g, formScene& form) {
        const std::size_t o = twoFactor ? 1 : 0;
        const std::string code = twoFactor ? form.value(0) : std::string();
        // With two-factor login the password is field 1 and the address field 2; without it they
        // are 0 and 1. The password is read as typed, the address through value().
        const std::string pw = form.fields[o].value, addr = form.value(o + 1);
        if (twoFactor && code.empty())
            return form.setStatus("Verify with the code from your authenticator app first.", true);
        if (pw.empty() || addr.empty()) return form.setStatus("Enter your password and the new email address.", true);
        // A rough test that only catches text without an @, such as a name typed by mistake; "a@b"
        // passes and goes into the request.
        if (addr.find('@') == std::string::npos) return form.setStatus("That does not look like an email address.", true);
        const auth::Client c = g.client();
        const std::string token = g.sess.Token;
        form.runThenDone(
            g, "Working... (the password is turned into a key on this computer first)",
            [c, token, user, pw, addr, code](const platform::Context& ctx) {
                return auth::ChangeEmail(c, ctx, token, user, pw, addr, code);
            },
            "We sent a link to " + addr + ". Open it to finish; until then your address is unchanged.");
    };
    return f;
}

// Confirmation page for one row of the devices list. What happens after success depends on whether
// the row is the session this program itself is using.
std::shared_ptr<formScene> forgetDeviceForm(Game&, const auth::DeviceSession& d) {
    auto f = newForm("Forget this device?",
                     "This will completely log this device off of your account. If you do not recognize this device "
                     "login, it is strongly recommended you enable 2FA",
                     "Log this device off", "Cancel");
    f->lines = {d.Name()};
    // Replaces newForm's route to the account page, because this form is opened from the devices
    // list and should return there.
    f->onCancel = [](Game& g) { g.show(newDevicesScene(g)); };
    // A copy, since d refers to an element of the devices page's list, which can go away with that
    // page while this form is still open.
    const auth::DeviceSession dev = d;
    f->onSubmit = [dev](Game& g, formScene& form) {
        const auth::Client c = g.client();
        const std::string token = g.sess.Token;
        form.run(
            g, "Working...",
            [c, token, dev](const platform::Context& ctx) { return auth::ForgetDevice(c, ctx, token, dev.ID); },
            [dev](Game& g, formScene& form, const platform::Error& err) {
                if (failed(form, err)) return;
                // Another device was logged off, so this session still works, and a new devices
                // page loads the list without it.
                if (!dev.Current) {
                    g.show(newDevicesScene(g));
                    return;
                }
                // This program's own session is gone: back to signing in, without a
                // logout request and without the access gate.
                auth::ClearSaved(g.cfg.StateDir);
                // Emptying the token also shuts out an account load still under way:
                // accountScene::reload stores its answer only if the game's token equals the one
                // it asked with, so g.me stays empty after the reset below.
                g.sess.Token.clear();
                g.sess.Username.clear();
                g.me.reset();
                g.note.clear();
                auto login = newLoginScene(g);
                login->setStatus("This device was logged off your account. Sign in again to continue.", false);
                g.show(login);
            });
    };
    return f;
}

}  // namespace desk
