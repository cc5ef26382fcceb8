/*
 * Plays through the game's screens by itself, taking pictures and logging what it does. Each call
 * of update counts one tick and passes the current scene to its handler, which acts at set ticks:
 * sign in, check the home screen, choose and join a world, then select a castle and zoom out on
 * the map. The ticks start again when the type of scene changes, and marks in flags keep steps
 * from running twice. A run ends through finish, with 0 for a completed tour, 40 when the sign-in
 * or the world list takes too long, 41 for the map and 42 for the account.
 */
#include "desk/tour.hpp"

#include "platform/utf8.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "core/auth/account.hpp"
#include "core/auth/totp.hpp"
#include "desk/chain.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/screens/worlds_scene.hpp"

namespace desk {

// The tour's log lines go through this variable, so replacing it redirects them. It must hold a
// function: calling an empty std::function throws.
std::function<void(const std::string&)> tourOut = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    // A run that is killed still shows how far it got.
    std::fflush(stdout);
};

std::function<std::int64_t()> tourNow = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
};

void tourLog(const std::string& text) { tourOut("auto: " + text + "\n"); }

// A race outside 1 to 5 becomes 1, so 0 and 6 both join as race 1.
int tourRace(int configured) { return configured >= 1 && configured <= 5 ? configured : 1; }

std::string quotedText(std::string_view s) { return platform::utf8::quote(s); }

namespace {
std::string flag(bool b) { return b ? "true" : "false"; }
}  // namespace

autoRun::autoRun(std::string d, AutoCredentials c) : dir(std::move(d)), cred(std::move(c)) {}

std::unique_ptr<autoRun> newAutoRun(std::string dir, AutoCredentials cred) {
    if (cred.AccountTour)
        tourLog("the account tour is not available in this version yet: going on with the ordinary tour");
    auto a = std::make_unique<autoRun>(std::move(dir), std::move(cred));
    // The account pages come later; until then the flag changes nothing.
    a->cred.AccountTour = false;
    return a;
}

// True only on the first call with a mark. The mark stays in flags, where onPlay also reads it to
// see that an earlier step has run.
bool autoRun::once(const std::string& mark) { return flags.insert(mark).second; }

// Handlers call this again on each tick until quit is set. Only the first call sets the code, so a
// later one with another status changes nothing. Called first at tick 231, it sets the code there
// and quits at 232.
void autoRun::finish(Game& g, int status) {
    if (once("finish")) {
        if (status != 0) tourLog("failed with code " + std::to_string(status));
        g.quitCode = status;
    }
    // Ending on an even count gives a picture asked for on the odd tick before it its frame.
    if (wait % 2 == 0) g.quit = true;
}

// An empty result means that no new code is due yet and the caller has to ask again later. A code
// given at second 59 belongs to step 1, so the next one comes from second 60 on. A clock that
// steps back gives none either.
std::string autoRun::nextCode() {
    const std::int64_t now = tourNow();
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
    // Compares the type and not the object: a new scene of the same type goes on with the old
    // count.
    if (k != kind) {
        kind = std::move(k);
        wait = 0;
        loadedAt_ = -1;
    }
    ++wait;
    // The cast makes a second owner, so the scene outlives a handler that replaces g.scene while
    // still using it.
    if (auto s = std::dynamic_pointer_cast<loginScene>(g.scene)) return onLogin(g, *s);
    if (auto s = std::dynamic_pointer_cast<homeScene>(g.scene)) return onHome(g, *s);
    if (auto s = std::dynamic_pointer_cast<worldsScene>(g.scene)) return onWorlds(g, *s);
    if (auto s = std::dynamic_pointer_cast<playScene>(g.scene)) return onPlay(g, *s);
    // Only the account screen the tour opened itself is handled here. The weak pointer does not
    // keep that screen alive once the game drops it.
    if (auto locked = lockedAccount_.lock(); locked && locked == g.scene) return onLockedAccount(g);
}

// Ticks since the scene was first seen loaded, starting at 1. If that happens at wait 37,
// loadedAt_ becomes 36 and step 10 falls on wait 46, so slow loading does not use up the steps.
int autoRun::loadedStep() {
    if (loadedAt_ < 0) loadedAt_ = wait - 1;
    return wait - loadedAt_;
}

void autoRun::onLogin(Game& g, loginScene& s) {
    if (wait == 10) g.shot("01_login.png");
    if (wait == 12 && cred.Register) {
        s.registering = true;
        s.user.value = cred.Login;
        s.email.value = cred.Email;
        s.pass.value = cred.Password;
        g.shot("01b_register.png");
    }
    // Sets the name and password again because tick 12 fills them only when registering.
    if (wait == 16) {
        s.user.value = cred.Login;
        s.pass.value = cred.Password;
        s.submit(g);
        tourLog("signing in as " + cred.Login + " (registering: " + flag(cred.Register) + ")");
    }
    // There is no test for success: once another scene has replaced the login, this handler is no
    // longer called.
    if (wait > tourPatience) {
        tourLog("the sign-in did not finish: " + quotedText(s.status));
        g.shot("01_login_stuck.png");
        finish(g, 40);
    }
}

void autoRun::onHome(Game& g, homeScene& s) {
    if (s.loading || !g.me) {
        if (wait > tourPatience) {
            tourLog("the account did not load: " + quotedText(s.status));
            finish(g, 42);
        }
        return;
    }
    const int step = loadedStep();
    if (step == 10) g.shot("02_home.png");
    const bool open = worldsGate(g.me.get(), cred.AllowUnverified);
    if (step == 16) {
        if (open) {
            tourLog("opening the world list");
            g.scene = newWorldsScene(g);
            return;
        }
        tourLog("the worlds are locked for this account (email not verified, or two-factor login still owed), as "
                "they should be");
        g.shot("02b_home_locked.png");
    }
    // A locked world list is an expected end with code 0. If two-factor login is owed, the account
    // screen is shown first and onLockedAccount ends the run.
    if (step >= 24 && !open) {
        if (owesTwoFactor(g.me.get()) && !cred.AccountTour) {
            // Its locked state is pictured on the account screen too.
            if (step == 24) {
                auto acc = openAccount(g);
                lockedAccount_ = acc;
                g.scene = acc;
            }
            return;
        }
        finish(g, 0);
    }
}

void autoRun::onLockedAccount(Game& g) {
    if (wait == 10) {
        tourLog("the settings of an account that owes two-factor login");
        g.shot("02c_account_locked.png");
    }
    // The count began again with this scene, and 16 is even, so the first call already quits.
    if (wait >= 16) finish(g, 0);
}

void autoRun::onWorlds(Game& g, worldsScene& s) {
    // Choosing a world sets pick without changing the scene, so wait runs on; the steps here use
    // marks because their tick may have passed.
    if (s.pick) {
        if (once("race")) g.shot("03_race.png");
        if (wait >= 13 && once("join")) {
            const int race = tourRace(cred.Race);
            tourLog("joining as race " + std::to_string(race));
            // A copy, so the argument does not refer into s.pick while join works on the scene.
            const game::World w = *s.pick;
            s.join(g, w, race, 0);
        }
        return;
    }
    // Step 0 matches none of the tests below, and loadedStep starts counting only once the list is
    // there.
    const int step = s.loading ? 0 : loadedStep();
    // An empty list counts as final only after 60 steps without a status text; with one, the time
    // limit below ends the run with 40.
    if (!s.loading && s.worlds.empty() && s.status.empty() && step > 60) {
        tourLog("the server has no worlds: the tour ends here");
        g.shot("02_worlds_empty.png");
        finish(g, 0);
    }
    if (!s.loading && !s.worlds.empty()) {
        if (step == 20) g.shot("02_worlds.png");
        if (step == 24) {
            tourLog("choosing " + s.worlds.front().Name);
            const game::World w = s.worlds.front();
            s.choose(g, w);
        }
    }
    if (wait > tourPatience) {
        tourLog("the world list did not finish: " + quotedText(s.status));
        finish(g, 40);
    }
}

// Each step needs the mark of the one before and a minimum tick, so late map data holds back the
// whole chain. With data there by tick 91, the map is pictured at 91, the castle selected at 101
// and pictured at 131, and the zooms of 141 and 186 are pictured at 176 and 216.
void autoRun::onPlay(Game& g, playScene& s) {
    const std::size_t n = s.m ? s.m->Len() : 0;
    const std::string objects = std::to_string(n);
    if (n > 0 && once("known")) tourLog("map data arrived: " + objects + " objects");
    if (n > 0 && wait > 90 && once("map")) g.shot("04_map.png");
    if (flags.contains("map") && wait > 100 && once("select")) {
        auto me = s.player();
        // Without a castle nothing is selected, but the mark is already set and the tour goes on.
        if (me && !me->Castles.empty()) {
            const auto c = me->Castles.front();
            const rect mr = s.mapRect(g);
            auto [px, py] = s.screenOf(mr, c.X, c.Y);
            // floor and not a plain cast, which would round negative positions towards zero and so
            // to the next pixel.
            s.selectAt(mr, int(std::floor(px)), int(std::floor(py)));
            tourLog("selected the castle at " + std::to_string(c.X) + "," + std::to_string(c.Y) + ": id " +
                    std::to_string(s.sel));
        }
    }
    if (flags.contains("select") && wait > 130 && once("sel_shot")) g.shot("05_selected.png");
    if (flags.contains("sel_shot") && wait > 140 && once("zoom")) s.cell = 24;
    if (flags.contains("zoom") && wait > 175 && once("zoom_shot")) g.shot("06_zoomed_out.png");
    if (flags.contains("zoom_shot") && wait > 185 && once("far")) s.cell = 14;
    if (flags.contains("far") && wait > 215 && once("far_shot")) g.shot("07_far.png");
    if (flags.contains("far_shot") && wait > 230) {
        std::string status;
        {
            // Holds the lock only while copying the status, so logging and finish run without it.
            std::lock_guard l(s.mu);
            status = s.status;
        }
        tourLog("done: " + objects + " objects known, status " + quotedText(status));
        finish(g, 0);
    }
    if (wait > tourPatience) {
        std::string status;
        {
            std::lock_guard l(s.mu);
            status = s.status;
        }
        tourLog("no map data: status " + quotedText(status));
        g.shot("04_map_timeout.png");
        finish(g, 41);
    }
}

}  // namespace desk
