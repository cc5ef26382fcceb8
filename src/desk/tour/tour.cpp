/*
 * Drives the program through its screens one tick at a time. On each tick update() checks which
 * screen is shown, restarts the tick count if it changed, gives the queued input its turn and
 * passes control to the handler for that screen. Handlers time their pictures and actions by that
 * count, while the marks in flags outlive a screen and carry the order of stages across screens.
 * The login, account and form steps fill in and submit the scene objects directly; on the play
 * screen clicks, keys and wheel turns are queued as acts that run one after another over later
 * ticks. A run ends through finish(), which must be reached on an even tick to take effect.
 */
#include "desk/tour/tour.hpp"

#include "platform/utf8.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <typeinfo>

#include "core/auth/account.hpp"
#include "core/auth/totp.hpp"
#include "desk/chain.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "core/game/orders/works.hpp"
#include "desk/play/move_orders.hpp"
#include "desk/play/camera.hpp"
#include "desk/ui/context.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/social/social_state.hpp"
#include "desk/social/social_window.hpp"
#include "core/game/model.hpp"
#include "platform/gfx/input.hpp"
#include "desk/screens/worlds_scene.hpp"
#include "platform/clock.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

std::function<void(const std::string&)> tourOut = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    // A run that is killed still shows how far it got.
    std::fflush(stdout);
};

void tourLog(const std::string& text) { tourOut("auto: " + text + "\n"); }

int tourRace(int configured) { return configured >= 1 && configured <= 5 ? configured : 1; }

std::string quotedText(std::string_view s) { return platform::utf8::quote(s); }

namespace {
std::string flag(bool b) { return b ? "true" : "false"; }

// The player's first unit on the map and the nearest other player's unit
// that the rule book knows, for the tour's move and fight.
std::pair<std::optional<game::Entity>, std::optional<game::Entity>> tourSides(playScene& s) {
    auto me = s.player();
    std::optional<game::Entity> unit, enemy;
    // The catalog is dereferenced in the enemy search below, so without one there is nothing to
    // pick. The pair then comes back with both halves empty.
    if (!me || !playPeek::session(s)->catalog()) return {};
    // Units are gathered first because the search for an enemy measures from the player's unit,
    // which is known only after a full pass over them.
    std::vector<game::Entity> units;
    playPeek::session(s)->map().Each([&](const game::Entity& e) {
        if (e.Class == "unit") units.push_back(e);
    });
    // The lowest ID wins, so the choice does not depend on the order in which the map hands out
    // its entities, and a later call picks the same unit while it lives.
    for (const auto& e : units)
        if (e.Owner == me->ID && (!unit || e.ID < unit->ID)) unit = e;
    if (!unit) return {};
    // Distance is the larger of the two axis differences, so a diagonal step counts as one: from
    // (10,10) to (13,5) it is max(3, 5) = 5.
    auto reach = [&](const game::Entity& e) { return std::max(std::abs(e.X - unit->X), std::abs(e.Y - unit->Y)); };
    // Being strictly nearer is required to replace the candidate, so of two enemies equally far
    // away the one visited first stays.
    for (const auto& e : units)
        if (e.Owner != me->ID && playPeek::session(s)->catalog()->Object(e.Type) && (!enemy || reach(e) < reach(*enemy))) enemy = e;
    // The enemy half may still be empty here; a caller that needs a fight has to test both.
    return {unit, enemy};
}
// The title of the play screen's dialog, or "none".
std::string dialogTitle(const playScene& s) {
    const playDialog& d = playPeek::dlg(s);
    return d.isOpen() ? d.shown()->title : std::string("none");
}
}  // namespace

// The cell is turned into window pixels when the act runs, not when it is queued, so a zoom or
// recentring made in the meantime is taken into account. If the play screen is gone by then, the
// act counts as done and clicks nothing.
void autoRun::clickCell(int x, int y, platform::gfx::MouseButton b) {
    then("a click on " + std::to_string(x) + "," + std::to_string(y), [this, x, y, b](Game& g) {
        auto p = std::dynamic_pointer_cast<playScene>(g.scene);
        if (!p) return true;
        auto [px, py] = playPeek::cam(*p).screenOf(p->mapRect(g), x, y);
        clickAt(int(std::floor(px)), int(std::floor(py)), b);
        return true;
    });
}

void autoRun::zoomTo(double cell) {
    then("the zoom to " + std::to_string(cell), [this, cell](Game& g) {
        auto p = std::dynamic_pointer_cast<playScene>(g.scene);
        if (!p) return true;
        const rect mr = p->mapRect(g);
        // The notches are worked out from the zoom at the moment the act runs, so the target is a
        // cell size to arrive at and not a change added to whatever came before.
        wheelAt(int(mr.x + mr.w / 2), int(mr.y + mr.h / 2), camera::wheelFor(playPeek::cam(*p).cell(), cell));
        return true;
    });
}

// Whether a dialog is open is asked only when the act's turn comes. With none open no key is sent,
// since Escape would then go to whatever else listens for it.
void autoRun::closeDialog() {
    then("Escape on the dialog", [this](Game& g) {
        auto p = std::dynamic_pointer_cast<playScene>(g.scene);
        if (p && playPeek::dlg(*p).isOpen()) tap(platform::gfx::Key::Escape);
        return true;
    });
}

// One act that is tried again until the wanted tab shows. A try makes at most one click and
// returns false: the first opens the window, a later one clicks the tab, and the one that finds
// the tab already showing returns true. So it works from a closed window, from another tab or from
// the right one.
void autoRun::socialTab(int tab) {
    then("the social window's tab " + std::to_string(tab), [this, tab](Game& g) {
        auto p = std::dynamic_pointer_cast<playScene>(g.scene);
        if (!p) return true;
        const socialWindow& sw = *playPeek::social(*p);
        if (!sw.isOpen()) {
            clickButton("Soc", true);
            return false;
        }
        if (sw.viewNow().tab == tab) return true;
        // The tab's button in the window's top band (a tab may show a button of the same word).
        const rect win = sw.socialRect(g);
        // tab indexes the labels without a check, so it must be a valid position in the list that
        // socTabLabels() returns.
        const std::string label = sw.socTabLabels()[std::size_t(tab)];
        // Only buttons lying wholly in the window's top 52 pixels count. With the window at y 100
        // the band ends at 152: a button at y 110 and 30 high ends at 140 and is taken, one at y
        // 130 ends at 160 and is passed over.
        for (const auto& [l, r] : ui().paneButtons.last)
            if (l == label && r.y >= win.y && r.y + r.h <= win.y + 52) {
                clickAt(int(std::floor(r.x + r.w / 2)), int(std::floor(r.y + r.h / 2)));
                break;
            }
        return false;
    });
}

// The click itself does not complete the act. It returns false, and a later try that finds the
// window closed ends it, so acts queued behind it do not start while the window still covers the
// map.
void autoRun::closeSocial() {
    then("the social window closed", [this](Game& g) {
        auto p = std::dynamic_pointer_cast<playScene>(g.scene);
        if (!p || !playPeek::social(*p)->isOpen()) return true;
        clickButton("Close");
        return false;
    });
}

void autoRun::selectNothing() {
    then("nothing selected", [this](Game& g) {
        auto p = std::dynamic_pointer_cast<playScene>(g.scene);
        if (!p) return true;
        const camera& cam = playPeek::cam(*p);
        // Both kinds of selection must be gone: an entity (sel() is 0 for none) and a bare cell.
        if (cam.sel() == 0 && !cam.selCell().ok) return true;
        // Clear of the navigation bar along the map's foot.
        const rect mr = p->mapRect(g);
        const game::Map& map = playPeek::session(*p)->map();
        // Points 12 pixels apart are tried from the top left, 20 pixels in from the edges and 60
        // up from the foot. The first suitable one is clicked, and the next try checks whether the
        // selection really went. If none suits, the act stays pending and the search is repeated.
        for (int py = int(mr.y) + 20; py < int(mr.y + mr.h) - 60; py += 12)
            for (int px = int(mr.x) + 20; px < int(mr.x + mr.w) - 20; px += 12) {
                const auto [x, y] = cam.cellAt(mr, px, py);
                // A cell out of sight selects nothing, nor an empty one off the grid.
                if (!map.Visible(x, y) || ((x < 0 || y < 0) && map.At(x, y).empty())) {
                    clickAt(px, py);
                    return false;
                }
            }
        return false;
    });
}

void autoRun::retype(const std::string& text) {
    then("text typed", [this, text](Game&) {
        namespace gfx = platform::gfx;
        auto& in = gfx::input();
        // Control has to be down before A and released before the text, or the letters that follow
        // would arrive as shortcuts instead of replacing the selection.
        in.queue(gfx::InputEvent::keyDown(gfx::Key::ControlLeft));
        tap(gfx::Key::A);
        in.queue(gfx::InputEvent::keyUp(gfx::Key::ControlLeft));
        std::size_t from = 0;
        // Splits the text at line breaks, as typed text and the Enter key are separate input.
        // "a\n\nb" gives "a", Enter, Enter, "b": on the second pass the break sits right at from,
        // so no empty piece is typed between the two Enters.
        for (;;) {
            const std::size_t nl = text.find('\n', from);
            if (nl != from) typeText(std::string_view(text).substr(from, nl == std::string::npos ? nl : nl - from));
            if (nl == std::string::npos) break;
            tap(gfx::Key::Enter);
            from = nl + 1;
        }
        return true;
    });
}

autoRun::autoRun(std::string d, AutoCredentials c) : dir(std::move(d)), cred(std::move(c)) {}

std::unique_ptr<autoRun> newAutoRun(std::string dir, AutoCredentials cred) {
    return std::make_unique<autoRun>(std::move(dir), std::move(cred));
}

bool autoRun::once(const std::string& mark) { return flags.insert(mark).second; }

// Callers keep their condition true and call this again on the next tick. Called first at wait 25
// it records the code but does not quit; the call at wait 26 does. Because of the mark, a
// different status passed on the second call changes nothing.
void autoRun::finish(Game& g, int status) {
    if (once("finish")) {
        if (status != 0) tourLog("failed with code " + std::to_string(status));
        g.quitCode = status;
    }
    // Ending on an even count gives a picture asked for on the odd tick before it its frame.
    if (wait % 2 == 0) g.quit = true;
}

// Needs secret set beforehand. The login and all the account forms share lastStep, so a form that
// follows soon after another gets "" and has to ask again on later ticks. For example, a code
// given at second 61 blocks second 75, and second 90 starts a new step.
std::string autoRun::nextCode() {
    const std::int64_t now = platform::unixSeconds();
    const std::int64_t step = auth::totpStep(now);
    // One code per 30-second step: the server takes each code once.
    if (step <= lastStep) return "";
    lastStep = step;
    return auth::totpCode(secret, now);
}

void autoRun::update(Game& g) {
    if (!g.scene) return;
    const scene& cur = *g.scene;
    std::string k = typeid(cur).name();
    // All forms have the same type, so the title is added to tell them apart. Without it, moving
    // from the two-factor password form straight to the QR form would not restart wait, and the
    // second form's fixed ticks would already have passed.
    if (auto f = std::dynamic_pointer_cast<formScene>(g.scene)) k += ":" + f->title;
    if (k != kind) {
        kind = std::move(k);
        wait = 0;
        loadedAt_ = -1;
        // Acts queued for the old screen are dropped so that their clicks do not land on the new
        // one. flags is deliberately left alone, because it records progress across screens.
        acts_.clear();
    }
    ++wait;
    // The hand moves before the screen's step, so an act queued by the step has to wait for a
    // later tick, after the step's changes have had a chance to be drawn.
    moveHand(g);
    step(g);
    // A picture's frame moves on to the next fixed point of the tick count,
    // as ticks slept through would: water, mist and carets then stand at the
    // same phase in every run, however long the servers took before it.
    if (!g.shotName.empty()) g.idled(int(tourPhase - g.frame % tourPhase));
}

// At most one handler runs in a tick. A screen of a kind not listed here gets no step, and the
// tour waits until another is shown.
void autoRun::step(Game& g) {
    if (auto s = std::dynamic_pointer_cast<loginScene>(g.scene)) return onLogin(g, *s);
    if (auto s = std::dynamic_pointer_cast<homeScene>(g.scene)) return onHome(g, *s);
    if (auto s = std::dynamic_pointer_cast<worldsScene>(g.scene)) return onWorlds(g, *s);
    if (auto s = std::dynamic_pointer_cast<playScene>(g.scene)) return onPlay(g, *s);
    if (auto s = std::dynamic_pointer_cast<accountScene>(g.scene)) return onAccount(g, *s);
    if (auto s = std::dynamic_pointer_cast<formScene>(g.scene)) return formTour(g, *s);
    if (auto s = std::dynamic_pointer_cast<adminScene>(g.scene)) return onConsole(g, *s);
}

// Call it only once the data is in, as the first call fixes the starting point. If that happens at
// wait 50, loadedAt_ becomes 49 and the result is 1, and at wait 59 it is 10. update() resets the
// start when the screen changes.
int autoRun::loadedStep() {
    if (loadedAt_ < 0) loadedAt_ = wait - 1;
    return wait - loadedAt_;
}

void autoRun::onLogin(Game& g, loginScene& s) {
    if (wait == 10) g.shot("01_login.png");
    // The registering switch stays on until the submit at tick 16, which is what makes that submit
    // a registration. The e-mail address is set only here, while login and password are written
    // again there.
    if (wait == 12 && cred.Register) {
        s.registering = true;
        s.user.value = cred.Login;
        s.email.value = cred.Email;
        s.pass.value = cred.Password;
        g.shot("01b_register.png");
    }
    // wait grows by exactly one each tick, so a test for equality fires once per visit to the
    // screen.
    if (wait == 16) {
        s.user.value = cred.Login;
        s.pass.value = cred.Password;
        s.submit(g);
        tourLog("signing in as " + cred.Login + " (registering: " + flag(cred.Register) + ")");
    }
    // An account with two-factor login on: the code from its authenticator key.
    if (wait > 16 && s.needCode && !s.busy && !cred.AuthKey.empty()) {
        secret = cred.AuthKey;
        if (auto code = nextCode(); !code.empty()) {
            s.code.value = code;
            s.submit(g);
            tourLog("entering the authenticator code");
        }
    }
    // Reached only if the login screen is still up, since a successful sign-in shows another
    // screen and restarts wait.
    if (wait > patience) {
        tourLog("the sign-in did not finish: " + quotedText(s.status));
        g.shot("01_login_stuck.png");
        finish(g, 40);
    }
}

void autoRun::onHome(Game& g, homeScene& s) {
    if (s.loading || !g.me) {
        if (wait > patience) {
            tourLog("the account did not load: " + quotedText(s.status));
            finish(g, 42);
        }
        return;
    }
    const int step = loadedStep();
    if (step == 10) g.shot("02_home.png");
    // A super admin tours the administration console instead of a world.
    if (g.isSuperAccount()) {
        if (step == 14) {
            tourLog("opening the administration console");
            g.show(newAdminScene(g));
        }
        return;
    }
    // onAccount sets tour_done before it returns here, so the first visit to the home screen leads
    // to the account settings and the second goes on to the worlds.
    if (cred.AccountTour && !flags.contains("tour_done")) {
        if (step == 14) {
            tourLog("account tour: opening the account settings");
            g.show(newAccountScene(g));
        }
        return;
    }
    const bool open = worldsGate(g.me.get(), cred.AllowUnverified);
    if (step == 16) {
        if (open) {
            tourLog("opening the world list");
            g.show(newWorldsScene(g));
            return;
        }
        tourLog("the worlds are locked for this account (email not verified, or two-factor login still owed), as "
                "they should be");
        g.shot("02b_home_locked.png");
    }
    // An account that owes two-factor login is sent to its settings, and onAccount ends the run
    // there. The return on later ticks keeps this screen from ending it first. Other locked
    // accounts finish here with status 0, since being locked out is the expected result.
    if (step >= 24 && !open) {
        if (owesTwoFactor(g.me.get()) && !cred.AccountTour) {
            // Its locked state is pictured on the account screen too.
            if (step == 24) g.show(newAccountScene(g));
            return;
        }
        finish(g, 0);
    }
}

void autoRun::onAccount(Game& g, accountScene& s) {
    if (s.loading || !g.me) return;
    // Counted from the tick the account arrived, as on the home screen.
    const int step = loadedStep();
    if (owesTwoFactor(g.me.get()) && !cred.AccountTour) {
        if (step == 10) {
            tourLog("the settings of an account that owes two-factor login");
            g.shot("02c_account_locked.png");
        }
        if (step >= 16) finish(g, 0);
        return;
    }
    if (!cred.AccountTour) return;
    const auth::Account a = *g.me;
    // The account screen is visited once per stage. Each stage sets its mark just before showing
    // its form, so when the form leads back here the next block takes over: two-factor login, then
    // password, then e-mail, then home.
    if (!flags.contains("twofa_started")) {
        if (step == 10) g.shot("03_account.png");
        if (step == 14) {
            flags.insert("twofa_started");
            g.show(startTwoFactorForm(g, a));
        }
        return;
    }
    if (!flags.contains("pw_started")) {
        // By now the two-factor form has been left, so an account still without it means the
        // change did not take, and the remaining stages would have no codes to enter.
        if (!a.TwoFactor) {
            tourLog("two-factor login did not turn on");
            finish(g, 43);
            return;
        }
        if (step == 10) g.shot("07_account_2fa_on.png");
        if (step == 14) {
            flags.insert("pw_started");
            g.show(changePasswordForm(g, a));
        }
        return;
    }
    if (!flags.contains("email_started")) {
        if (step == 10) g.shot("10_account_after_password.png");
        if (step == 14) {
            flags.insert("email_started");
            g.show(changeEmailForm(g, a));
        }
        return;
    }
    if (step == 10) {
        tourLog("account tour done: back to the home screen");
        // The mark must be set before the home screen is shown again, or onHome would start the
        // account tour over.
        flags.insert("tour_done");
        g.show(newHomeScene(g));
    }
}

// Forms are recognised by their exact titles, so a title reworded in the program must be reworded
// here too; otherwise the form matches no branch and the tour stays on it.
void autoRun::formTour(Game& g, formScene& f) {
    if (!cred.AccountTour) return;
    // Returns true for as long as the form reports an error, so the branch stops there on each
    // tick and finish() gets the second call it may need.
    auto failing = [&](const char* what) {
        if (!f.bad) return false;
        tourLog(std::string(what) + ": " + quotedText(f.status));
        g.shot("99_form_failed.png");
        finish(g, 44);
        return true;
    };
    auto submit = [&] {
        if (f.onSubmit) f.onSubmit(g, f);
    };
    auto leave = [&] {
        if (f.onCancel) f.onCancel(g);
    };
    // A change form that finished: no submit left and a status shown.
    auto finished = [&] { return f.submit.empty() && !f.status.empty(); };

    if (f.title == "Turn on two-factor login") {
        if (failing("turning on two-factor login failed")) return;
        if (wait == 10) g.shot("04_2fa_start.png");
        if (wait == 14 && !f.fields.empty()) {
            f.fields[0].value = cred.Password;
            submit();
        }
    } else if (f.title == "Scan this in your authenticator app") {
        if (failing("the first code was refused")) return;
        if (wait == 12) {
            // The key is taken from the form before any code is computed. From here on nextCode()
            // works with it, in the password and e-mail forms as well.
            secret = f.secret;
            tourLog("the setup key is " + std::to_string(platform::utf8::count(secret)) +
                    " characters and the QR picture is shown: " + flag(f.qr.has_value()));
            g.shot("05_2fa_qr.png");
        }
        // Not tied to one tick, since nextCode() may have nothing to give until the next time
        // step. The mark is set only once a code is in hand, so an empty answer just means another
        // try.
        if (wait > 20 && !flags.contains("enable_sent") && !f.fields.empty()) {
            if (auto code = nextCode(); !code.empty()) {
                flags.insert("enable_sent");
                f.fields[0].value = code;
                submit();
            }
        }
    } else if (f.title == "Two-factor login is on") {
        if (wait == 10) {
            tourLog("recovery codes shown: " + std::to_string(f.lines.size()));
            g.shot("06_recovery_codes.png");
        }
        if (wait == 16) leave();
    } else if (f.title == "Change password") {
        if (failing("changing the password failed")) return;
        if (finished()) {
            if (once("pw_done_shot")) {
                tourLog("password changed");
                g.shot("09_password_changed.png");
            }
            // The title stays the same after the change succeeds, so wait still counts from when
            // the form opened. The pw_back mark keeps the form from being left twice.
            if (wait > 6 && flags.contains("pw_done_shot") && once("pw_back")) leave();
            return;
        }
        if (wait == 10) g.shot("08_change_password.png");
        if (wait > 14 && !flags.contains("pw_sent") && f.fields.size() == 4) {
            if (auto code = nextCode(); !code.empty()) {
                flags.insert("pw_sent");
                const std::string next = cred.Password + "Kp7";
                f.fields[0].value = code;
                f.fields[1].value = cred.Password;
                f.fields[2].value = next;
                f.fields[3].value = next;
                // The e-mail form asks for the current password later, so the new one is
                // remembered here. If the server refuses it, failing() ends the run before the
                // value is used again.
                cred.Password = next;
                submit();
            }
        }
    } else if (f.title == "Change email address") {
        if (failing("changing the email failed")) return;
        if (finished()) {
            if (once("email_done_shot")) {
                tourLog("email change requested");
                g.shot("12_email_requested.png");
            }
            if (wait > 6 && flags.contains("email_done_shot") && once("email_back")) leave();
            return;
        }
        if (wait == 10) g.shot("11_change_email.png");
        if (wait > 14 && !flags.contains("email_sent") && f.fields.size() == 3) {
            if (auto code = nextCode(); !code.empty()) {
                flags.insert("email_sent");
                f.fields[0].value = code;
                f.fields[1].value = cred.Password;
                f.fields[2].value = tourNewEmail;
                submit();
            }
        }
    }
}

void autoRun::onWorlds(Game& g, worldsScene& s) {
    // Picking a world does not change the screen kind, so wait and loadedAt_ run on from the list.
    // That is why the race step uses marks and a minimum tick instead of exact ones.
    if (s.pick) {
        if (once("race")) g.shot("03_race.png");
        if (wait >= 13 && once("join")) {
            const int race = tourRace(cred.Race);
            tourLog("joining as race " + std::to_string(race));
            const game::World w = *s.pick;
            s.join(g, w, race, 0);
        }
        return;
    }
    const int step = s.loading ? 0 : loadedStep();
    // Ends with 0 only if the list loaded with no status message. An empty list that comes with a
    // message is left to the patience limit below and ends with 40.
    if (!s.loading && s.worlds.empty() && s.status.empty() && step > 60) {
        tourLog("the server has no worlds: the tour ends here");
        g.shot("02_worlds_empty.png");
        finish(g, 0);
    }
    if (!s.loading && !s.worlds.empty()) {
        if (step == 20) g.shot("02_worlds.png");
        if (step == 24) {
            tourLog("choosing " + s.worlds.front().Name);
            // A copy, so the world passed on stays valid even if choose() changes the list it came
            // from.
            const game::World w = s.worlds.front();
            s.choose(g, w);
        }
    }
    if (wait > patience) {
        tourLog("the world list did not finish: " + quotedText(s.status));
        finish(g, 40);
    }
}

// A chain of stages, each needing the mark of the one before and a minimum step. The marks keep
// the order and make each stage run once; the step numbers leave time for input and drawing in
// between. A stage that finds nothing to act on still sets its mark, so a world without, say, a
// workplace does not stop the tour.
void autoRun::onPlay(Game& g, playScene& s) {
    if (welcomePopupTour(g, s)) return;
    const std::size_t n = playPeek::session(s)->map().Len();
    const std::string objects = std::to_string(n);
    if (n > 0 && once("known")) tourLog("map data arrived: " + objects + " objects");
    // The steps count from the tick the map data arrived, so a slow server or a
    // reconnect before the first map does not make them fire all at once.
    const int step = n > 0 ? loadedStep() : 0;
    if (n > 0 && step > 90 && once("map")) g.shot("04_map.png");
    // The same at the smallest window the program allows, then back.
    if (flags.contains("map") && step > 91 && once("smallest")) platform::gfx::setWindowSize(900, 600);
    if (flags.contains("smallest") && step > 94 && once("smallest_shot")) g.shot("04b_map_smallest.png");
    if (flags.contains("smallest_shot") && step > 95 && once("smallest_done")) platform::gfx::setWindowSize(1280, 720);
    if (flags.contains("map") && step > 100 && once("select")) {
        auto me = s.player();
        if (me && !me->Castles.empty()) {
            const auto c = me->Castles.front();
            clickCell(c.X, c.Y);
            // Queued behind the click, so the selection is read after the window has taken it. The
            // castle is captured by value because the player record it came from is gone by then.
            then("say what was selected", [c](Game& g) {
                if (auto p = std::dynamic_pointer_cast<playScene>(g.scene))
                    tourLog("selected the castle at " + std::to_string(c.X) + "," + std::to_string(c.Y) + ": id " +
                            std::to_string(playPeek::cam(*p).sel()));
                return true;
            });
        }
    }
    if (flags.contains("select") && step > 130 && once("sel_shot")) g.shot("05_selected.png");
    if (flags.contains("sel_shot") && step > 140 && once("zoom")) zoomTo(24);
    if (flags.contains("zoom") && step > 175 && once("zoom_shot")) g.shot("06_zoomed_out.png");
    if (flags.contains("zoom_shot") && step > 185 && once("far")) zoomTo(14);
    if (flags.contains("far") && step > 215 && once("far_shot")) g.shot("07_far.png");
    // The buildings at work: a castle training a farmer, a workplace's
    // production, a building still going up.
    if (flags.contains("far_shot") && step > 230 && once("works")) {
        const auto& session = *playPeek::session(s);
        // The castle click may have missed or selected something else, so the selection is looked
        // up again. Anything but a castle skips the training and the tour goes on.
        if (auto castle = session.map().Get(playPeek::cam(s).sel());
            castle && session.catalog() && session.catalog()->Role(castle->Type) == "castle") {
            // The castle's card of farmers in the side panel, named with their count.
            then("train a farmer", [this, id = castle->ID](Game&) {
                // The label goes on with a count after the bracket, hence the match by prefix.
                // Until such a button is drawn the act returns false and is tried again.
                if (!clickButton(std::string(game::Workers[0].Name) + " (", true)) return false;
                tourLog("training a farmer at " + std::to_string(id));
                return true;
            });
        }
    }
    // An own building: a workplace, or one not finished yet.
    auto ownBuilding = [&](bool workplace) {
        const auto& session = *playPeek::session(s);
        std::optional<game::Entity> found;
        const std::int64_t me = session.myID(), now = session.map().ServerNow();
        session.map().Each([&](const game::Entity& e) {
            if (e.Owner != me || e.Class != "building" || !session.catalog()) return;
            // A building is finished from the moment ReadyAt is reached: with ReadyAt 500 it is
            // going up at server time 499 and ready at 500. When several match, the last one
            // visited is clicked.
            if (workplace ? game::IsWorkSite(session.catalog()->Role(e.Type)) && e.ReadyAt <= now : e.ReadyAt > now)
                found = e;
        });
        if (found) clickCell(found->X, found->Y);
    };
    if (flags.contains("works") && step > 260 && once("queue_shot")) g.shot("08_castle_queue.png");
    if (flags.contains("queue_shot") && step > 265 && once("workplace")) ownBuilding(true);
    if (flags.contains("workplace") && step > 285 && once("workplace_shot")) g.shot("09_workplace.png");
    if (flags.contains("workplace_shot") && step > 290 && once("going_up")) ownBuilding(false);
    if (flags.contains("going_up") && step > 310 && once("going_up_shot")) g.shot("10_construction.png");
    // A move asked about (and not made) and a fight, each with its dialog: the
    // unit selected with a click, each order with a right-click on its place.
    if (flags.contains("going_up_shot") && step > 320 && once("move_ask")) {
        if (auto [unit, enemy] = tourSides(s); unit) {
            // The map is centred at once while the clicks wait their turn, so both cells should be
            // in view when they are worked out. The left click must come first, since the
            // right-click gives its order to the selected unit.
            s.centreOn(unit->X, unit->Y);
            clickCell(unit->X, unit->Y);
            clickCell(unit->X + 1, unit->Y + 2, platform::gfx::MouseButton::Right);
        }
    }
    if (flags.contains("move_ask") && step > 350 && once("move_shot")) {
        tourLog("move dialog: " + dialogTitle(s));
        g.shot("11_move.png");
    }
    // The picture is saved as this frame is drawn, so the dialog closes a step later.
    if (flags.contains("move_shot") && step > 355 && once("fight")) {
        closeDialog();
        // The sides are looked up afresh, as units may have moved since the move was asked about.
        // The attack relies on the unit selected for the move still being selected, and on the
        // dialog having been closed by the act queued before.
        if (auto [unit, enemy] = tourSides(s); unit && enemy) {
            tourLog("attacking unit " + std::to_string(enemy->ID) + " with unit " + std::to_string(unit->ID));
            clickCell(enemy->X, enemy->Y, platform::gfx::MouseButton::Right);
            // The world is asked first: its question, and a second one when the attack needs more.
            then("attack", [this](Game& g) {
                auto p = std::dynamic_pointer_cast<playScene>(g.scene);
                if (!p) return true;
                const std::string title = dialogTitle(*p);
                // The act is tried again through up to two questions, and only the fight's own
                // dialog completes it. Each question is answered by the button labelled exactly
                // "Attack", and the next try looks at the title again.
                if (title == "The fight") return true;
                if (title == "Attack?" || title == "Attack anyway?") clickButton("Attack");
                return false;
            });
        }
    }
    // The report unfolds a line each half second; the picture's frame, moved on
    // to the next fixed point of the tick count, shows it whole.
    if (flags.contains("fight") && step > 390 && !handBusy() && once("fight_shot")) {
        tourLog("fight dialog: " + dialogTitle(s));
        g.shot("12_fight.png");
    }
    // A moderator goes on to the staff's report queue first, a player to the mailbox and the rankings.
    if (flags.contains("fight_shot") && step > 395 &&
        (playPeek::social(s)->isModerator() ? staffTour(g, s, step) : mailTour(g, s, step) && rankTour(g, s, step))) {
        closeDialog();
        // finish() may need a second tick, so this block can run twice; the mark keeps the summary
        // line from being printed again.
        if (once("done")) {
            const std::string status = playPeek::session(s)->status().text;
            tourLog("done: " + objects + " objects known, status " + quotedText(status));
        }
        finish(g, 0);
    }
    // Applies only while no map object has ever arrived. Once "known" is set, this limit no longer
    // ends the run.
    if (wait > patience && !flags.contains("known")) {
        const std::string status = playPeek::session(s)->status().text;
        tourLog("no map data: status " + quotedText(status));
        g.shot("04_map_timeout.png");
        finish(g, 41);
    }
}

}  // namespace desk
