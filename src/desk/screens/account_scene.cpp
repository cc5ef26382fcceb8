/*
 * Shows the signed-in account and opens the forms that change it. The account itself lives in the
 * game as g.me, not in the scene, so a page opened again can draw the last known account while its
 * own load runs. reload fetches it on a worker and posts the result back; for a super admin it
 * then starts a second lookup for the persona. draw lays out the panel and handles the button
 * presses in the same pass, using the small rule methods to decide which buttons exist and which
 * are enabled.
 */
#include "desk/screens/account_scene.hpp"

#include <algorithm>
#include <chrono>

#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/devices_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/persona.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

using namespace std::chrono_literals;

// The load starts here and not in a constructor because reload calls weak_from_this, which yields
// a usable pointer only once a shared_ptr owns the scene.
std::shared_ptr<accountScene> newAccountScene(Game& g) {
    auto s = std::make_shared<accountScene>();
    s->reload(g);
    return s;
}

void backToAccount(Game& g) { g.show(newAccountScene(g)); }

bool accountScene::locked(const Game& g) const { return owesTwoFactor(g.me.get()); }
bool accountScene::canChangeCredentials(const Game& g) const { return g.me && !locked(g); }
// Blocks only turning it off. With two-factor login on and a lock reason set this is false; with
// it off this is true even if a reason is set, so an account that must enrol can still do so.
bool accountScene::canTurnOffOrOn(const Game& g) const {
    return g.me && !(g.me->TwoFactor && !g.me->TwoFactorLockedBy.empty());
}

// Any non-empty reason disables the button, but only these two have a sentence. Another reason
// gives an empty note, and panel then reserves no room for it.
std::string accountScene::twoFactorLockNote(const Game& g) const {
    if (!g.me || !g.me->TwoFactor) return "";
    if (g.me->TwoFactorLockedBy == "role")
        return "You cannot turn off two-factor login because of your role: staff accounts must keep it on.";
    if (g.me->TwoFactorLockedBy == "admin")
        return "You cannot turn off two-factor login: an administrator requires it for your account.";
    return "";
}

// Needs an answer that says there is no persona. While the lookup runs, or after it failed,
// personaIn is false and the button stays hidden.
bool accountScene::offersPersona(const Game& g) const {
    return g.me && g.me->Roles.SuperAdmin && personaIn && !persona;
}

// The worker gets copies of the session and client plus a weak pointer, so a slow request does not
// keep a closed page alive. The scene and the game are touched only in the posted callback.
void accountScene::reload(Game& g) {
    loading = true;
    const session sess = g.sess;
    const auth::Client c = g.client();
    auto post = g.poster();
    std::weak_ptr<accountScene> self = weak_from_this();
    Game* gp = &g;
    const latestSlot::ticket asked = g.accountLoads.start();
    auto st = platform::go([=] {
        auto res = auth::Me(c, platform::Context::background().withTimeout(30s), sess.Token);
        post([=, res = std::move(res)] {
            auto s = self.lock();
            // Cleared on success and on failure alike, because draw keeps the change buttons
            // disabled while it is set.
            if (s) s->loading = false;
            if (!res) {
                if (s) {
                    s->status = "Could not load your account: " + friendly(res.error());
                    s->statusBad = true;
                }
                return;
            }
            // The account is stored in any case, but only for the sign-in that asked and
            // while no later load was asked for (home's or another page's).
            if (asked.current() && gp->sess.Token == sess.Token) gp->me = std::make_shared<const auth::Account>(*res);
            if (s && res->Roles.SuperAdmin) s->loadPersona(*gp, sess.LoginURL, sess.Token);
        });
    });
    // The worker never started, so no callback will come to clear loading; it has to be done here.
    if (!st) {
        loading = false;
        status = "Could not load your account: " + friendly(st.error());
        statusBad = true;
    }
}

// Runs only after reload found a super admin. An answer without a persona still sets personaIn,
// which is how draw tells "none yet" from "...".
void accountScene::loadPersona(Game& g, const std::string& loginURL, const std::string& token) {
    auto post = g.poster();
    std::weak_ptr<accountScene> self = weak_from_this();
    auto st = platform::go([=] {
        auto res = game::GetPersona(platform::Context::background().withTimeout(20s), loginURL, token);
        if (!res) return;  // the row keeps its "..."
        post([=, res = std::move(res)] {
            if (auto s = self.lock()) {
                s->persona = *res;
                s->personaIn = true;
            }
        });
    });
    if (!st) {
        status = "Your persona could not be looked up: " + friendly(st.error());
        statusBad = true;
    }
}

void accountScene::update(Game& g) {
    if (platform::gfx::input().justPressed(platform::gfx::Key::Escape)) g.show(newHomeScene(g));
}

// The height must match what draw puts inside. Unlocked accounts have five buttons, locked ones
// three, as password and email are left out. A plain unlocked account gives 150 + 54 * 5 + 70 =
// 490; the super admin's extra row adds 26 and a note adds 60.
rect accountScene::panel(const Game& g) const {
    const bool lock = locked(g);
    const bool super = g.me && g.me->Roles.SuperAdmin;
    double buttons = lock ? 3 : 5;
    if (offersPersona(g)) buttons += 1;
    double h = 150 + 54 * buttons + 70;
    if (super) h += 26;
    if (lock || !twoFactorLockNote(g).empty()) h += 60;
    return {(g.w - 560) / 2.0, std::max(16.0, (g.h - h) / 2), 560, h};
}

// Repeats draw's layout arithmetic, so both must change together. For a plain account it is 82 +
// 52 + 38 = 172 below the panel's top, for a super admin 198.
double accountScene::firstButtonTop(const Game& g) const {
    const bool super = g.me && g.me->Roles.SuperAdmin;
    // Rows: (admin, player | username), email, two-factor; the buttons start 38 px below the last row's top.
    const double twoFactorRow = panel(g).y + 82 + 26.0 * (super ? 3 : 2);
    return twoFactorRow + 38;
}

void accountScene::draw(Game& g, Image& dst) {
    const rect p = panel(g);
    const double x = p.x;
    fillRect(dst, x, p.y, p.w, p.h, colPanel);
    strokeRect(dst, x, p.y, p.w, p.h, 1, colLine);
    centredText(dst, "Account settings", x, 560, p.y + 24, 30, colGold);
    if (!g.me) {
        drawText(dst, status.empty() ? "Loading your account..." : status, x + 30, p.y + 82, 15, colDim);
        if (buttonColored(dst, {x + 30, p.y + p.h - 70, 500, 42}, "Back", true, colButton, colButtonH))
            g.show(newHomeScene(g));
        return;
    }
    const auth::Account& a = *g.me;
    double ry = p.y + 82;
    auto row = [&](std::string_view label, std::string_view value, Color c) {
        drawText(dst, label, x + 30, ry, 14, colDim);
        drawText(dst, value, x + 190, ry, 15, c);
        ry += 26;
    };
    if (a.Roles.SuperAdmin) {
        row("Admin Username", a.Username, colText);
        if (!personaIn) row("Player Username", "...", colDim);
        else if (!persona) row("Player Username", "none yet", colDim);
        else row("Player Username", persona->Username, colText);
    } else {
        row("Username", a.Username, colText);
    }
    drawText(dst, "Email", x + 30, ry, 14, colDim);
    {
        // A long address is cut so that its state still stands inside the panel.
        const char* state = a.Verified ? "  (verified)" : "  (NOT verified)";
        // Values start at 190 and may be 340 wide, which ends them at 530, 30 short of the panel's
        // right edge. The state's width is taken off first, so only the address is cut.
        const std::string shown = fit(a.Email, 15, 340 - textWidth(state, 15));
        drawText(dst, shown, x + 190, ry, 15, colText);
        drawText(dst, state, x + 190 + textWidth(shown, 15), ry, 15, a.Verified ? colText : colBad);
        ry += 26;
    }
    const bool lock = locked(g);
    if (a.TwoFactor) row("Two-factor login", "ON", colGood);
    else if (lock) row("Two-factor login", "off  -  REQUIRED: you must enrol", colBad);
    else row("Two-factor login", "off", colText);

    // ry already points below the two-factor row, so one row is taken back before the 38 is added,
    // giving the same place as firstButtonTop.
    double by = ry - 26 + 38;
    auto next = [&] {
        rect r{x + 30, by, 500, 44};
        by += 54;
        return r;
    };
    // Each call uses up a button slot, even for a disabled button. A button that should not show
    // must therefore skip the call, as the offersPersona test below does, or it leaves a gap.
    auto press = [&](std::string_view label, bool enabled) {
        return buttonColored(dst, next(), label, enabled, colButton, colButtonH);
    };
    if (press(a.TwoFactor ? "Turn off two-factor login" : "Turn on two-factor login", !loading && canTurnOffOrOn(g))) {
        g.show(a.TwoFactor ? disableTwoFactorForm(g, a) : startTwoFactorForm(g, a));
        return;
    }
    if (canChangeCredentials(g)) {
        if (press("Change password", !loading)) {
            g.show(changePasswordForm(g, a));
            return;
        }
        if (press("Change email address", !loading)) {
            g.show(changeEmailForm(g, a));
            return;
        }
    }
    if (offersPersona(g) && press("Create your player account", !loading)) {
        personaForm(g);
        return;
    }
    if (press("Devices (remembered sign-ins)", !loading)) {
        g.show(newDevicesScene(g));
        return;
    }
    const rect back = next();
    if (buttonColored(dst, back, "Back", true, colButton, colButtonH)) {
        g.show(newHomeScene(g));
        return;
    }
    double ny = back.y + 62;
    auto note = [&](const std::string& text, Color c) {
        for (const auto& l : wrap(text, 14, 500)) {
            drawText(dst, l, x + 30, ny, 14, c);
            ny += 18;
        }
    };
    if (auto n = twoFactorLockNote(g); !n.empty()) note(n, colDim);
    if (lock)
        note("Two-factor login is required for your account. Turn it on first: changing your password or email, and "
             "the worlds, unlock after that.",
             colBad);
}

}  // namespace desk
