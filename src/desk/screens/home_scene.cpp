/*
 * Shows the signed-in player's start page and decides whether the worlds may be entered. Loading
 * the account, asking for a new email and looking for updates each run in the background with
 * copies of what they need, and post their answer back to the frame loop. The loaded account goes
 * into the shared Game, from which the gates, the notes and the row of buttons are worked out
 * afresh in each frame. layout and drawPanel must agree on which buttons exist, since the rows are
 * handed out by position.
 */
#include "desk/screens/home_scene.hpp"

#include <algorithm>
#include <chrono>

#include "core/auth/account.hpp"
#include "desk/chain.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/update_scene.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"
#include "platform/clock.hpp"
#include "desk/ui/context.hpp"

namespace desk {

using namespace std::chrono_literals;

namespace {
// The status while "Check again" runs; the answer replaces it with what was found.
const std::string checkingText = "Checking your account...";
}  // namespace


// A null account owes nothing here; worldsGate refuses it by its own check.
bool owesTwoFactor(const auth::Account* a) { return a && a->TwoFactorRequired && !a->TwoFactor; }

// allowUnverified lifts only the email rule: an account that must turn on two-factor login and has
// not done so is refused either way.
bool worldsGate(const auth::Account* a, bool allowUnverified) {
    return a && (a->Verified || allowUnverified) && !owesTwoFactor(a);
}

bool updatesOn(const Game& g) {
    return g.cfg.ShotDir.empty() && !g.cfg.NoUpdate && !g.cfg.Server.empty() && !updateKeys().empty();
}

// The calls come after make_shared because both take weak_from_this, which would be empty inside a
// constructor, and the answers would then find no screen.
std::shared_ptr<homeScene> newHomeScene(Game& g) {
    auto s = std::make_shared<homeScene>();
    s->reload(g);
    if (updatesOn(g)) s->checkForUpdate(g);
    return s;
}

void homeScene::setStatus(std::string msg, bool bad) {
    status = std::move(msg);
    statusBad = bad;
}

bool homeScene::worldsOpen(const Game& g) const { return worldsGate(g.me.get(), g.cfg.Auto.AllowUnverified); }

bool homeScene::unverified(const Game& g) const {
    return g.me && !g.me->Verified && !g.cfg.Auto.AllowUnverified;
}

// The session is copied, so the request and the later comparison use the sign-in as it was when
// asked. The answer has two separate uses: the status goes to this screen if it still exists, and
// the account goes to the Game even if the screen is gone, provided the sign-in is unchanged. The
// status must still hold checkingText at that point for "Check again" to get its own reply.
void homeScene::reload(Game& g) {
    loading = true;
    const session sess = g.sess;
    auto post = g.poster();
    std::weak_ptr<homeScene> self = weak_from_this();
    Game* gp = &g;
    const latestSlot::ticket asked = g.accountLoads.start();
    auto st = platform::go([=] {
        auth::Client c{.BaseURL = sess.LoginURL, .Version = clientVersion};
        auto res = auth::Me(c, platform::Context::background().withTimeout(30s), sess.Token);
        post([=, res = std::move(res)] {
            // The result belongs to the screen that asked, current or not.
            if (auto s = self.lock()) {
                s->loading = false;
                if (!res) s->setStatus("Could not load your account: " + friendly(res.error()), true);
                // "Check again" says what it found: the note alone looks the same whether or not
                // anything was looked at.
                else if (s->status == checkingText && !res->Verified)
                    s->setStatus("Still not verified. Open the link in the email, then press Check again.", false);
                else if (s->status == checkingText)
                    s->setStatus("Your email address is verified. The worlds are open.", false);
                else s->setStatus("", false);
            }
            // The account is only kept for the sign-in that asked: a late answer after a
            // sign-out (or another sign-in) must not bring the earlier account back, nor
            // one asked before another screen's load replace what that load found.
            if (res && asked.current() && gp->sess.Token == sess.Token && gp->sess.LoginURL == sess.LoginURL)
                gp->me = std::make_shared<const auth::Account>(*res);
        });
    });
    if (!st) {
        loading = false;
        setStatus("Could not load your account: " + friendly(st.error()), true);
    }
}

// busy also disables the other buttons of the panel, Sign out included, until the answer arrives.
// A successful answer carries a flag: true means the address was verified already, false that an
// email was sent.
void homeScene::resend(Game& g) {
    if (busy) return;
    busy = true;
    setStatus("Asking for a new email...", false);
    const session sess = g.sess;
    auto post = g.poster();
    std::weak_ptr<homeScene> self = weak_from_this();
    auto st = platform::go([=] {
        auth::Client c{.BaseURL = sess.LoginURL, .Version = clientVersion};
        auto res = auth::ResendVerification(c, platform::Context::background().withTimeout(30s), sess.Token);
        post([=, res = std::move(res)] {
            auto s = self.lock();
            if (!s) return;
            s->busy = false;
            if (!res) s->setStatus(accountError(res.error()), true);
            else if (*res) s->setStatus("Your email address is already verified. Press Check again.", false);
            else s->setStatus("A new email is on its way. Look in your inbox and in the spam folder.", false);
        });
    });
    if (!st) {
        busy = false;
        setStatus(accountError(st.error()), true);
    }
}

// The time is noted when the check starts, not when it ends, so a check that fails after 8 seconds
// is repeated about 592 seconds later. A failed answer leaves the status alone; only a check that
// could not start is reported.
void homeScene::checkForUpdate(Game& g) {
    checking = true;
    checkedAt = platform::steadyNow();
    auto keys = updateKeys();
    const std::int64_t build = BuildNumber();
    const std::string base = g.cfg.Server;
    auto post = g.poster();
    std::weak_ptr<homeScene> self = weak_from_this();
    Game* gp = &g;
    auto latest = updateLatest;
    auto st = platform::go([=] {
        auto res = latest(platform::Context::background().withTimeout(8s), base, keys);
        post([=, res = std::move(res)] {
            // The answer belongs to the screen that asked, current or not; the
            // out-of-date notice may still go up after that screen was left.
            auto s = self.lock();
            if (s) s->checking = false;
            if (!res || !res->Newer(build)) return;
            if (s) s->newer = *res;
            if (res->Mandatory(build)) gp->showOutdated();
        });
    });
    // Asked again after the usual wait, as after a failed check; the player hears why none ran.
    if (!st) {
        checking = false;
        setStatus("Could not look for a newer version: " + friendly(st.error()), true);
    }
}

// Once a newer release is found, this screen stops asking.
void homeScene::update(Game& g) {
    if (updatesOn(g) && !checking && !newer && platform::steadyNow() - checkedAt > 600s) checkForUpdate(g);
}

// The width has 4 pixels more than the text; drawUpdateLink takes them off again for the
// underline.
rect updateLinkRect(const Game& g) { return {14, g.h - 48.0, textWidth("Update available", 13) + 4, 18}; }

void homeScene::drawUpdateLink(Game& g, Image& dst) {
    if (!newer) return;
    const rect r = updateLinkRect(g);
    auto [mx, my] = ui().cursorPos();
    const bool hover = mx >= r.x && mx < r.x + r.w && my >= r.y && my < r.y + r.h;
    const Color c = hover ? Color{0xff, 0xd8, 0x84, 0xff} : colGold;
    drawText(dst, "Update available", r.x, r.y, 13, c);
    fillRect(dst, r.x, r.y + 17, r.w - 4, 1, c);
    if (clicked(r)) g.show(withUpdateConfirmed(g, [&g] { return newHomeScene(g); }));
}

// a may be null here: unverified is true only with an account present, which is why a->Email can
// be read in that branch. During a reload the earlier account still counts, so the loading note
// appears only before the first one has arrived.
std::vector<std::string> homeScene::noteLines(const Game& g) const {
    std::vector<std::string> notes;
    const auth::Account* a = g.me.get();
    if (loading && !a) {
        notes.push_back("Loading your account...");
    } else if (unverified(g)) {
        notes.push_back(
            "Your email address is not verified yet, so the worlds are locked. Open the link in the email sent to " +
            a->Email + " (look in the spam folder too), then press Check again.");
    }
    if (!g.note.empty()) notes.push_back(g.note);
    if (owesTwoFactor(a))
        notes.push_back(
            "Two-factor login is required for your account (an admin made it so, or your account has a staff role). "
            "The worlds stay locked until you turn it on in Account settings.");
    std::vector<std::string> lines;
    for (const auto& n : notes) {
        for (auto& l : wrap(n, 15, 460)) lines.push_back(std::move(l));
        lines.emplace_back();
    }
    return lines;
}

void homeScene::draw(Game& g, Image& dst) {
    drawPanel(g, dst);
    // Also on the frame in which a button left the screen.
    drawUpdateLink(g, dst);
    drawVersionCorner(g, dst);
}

// Counts the buttons, picks a spacing, cuts text if needed and then places everything from the top
// down. In a window of 600 pixels, 552 can be used: six buttons and four note lines need 648 with
// the usual spacing and 506 with the tight one, so the tight one is taken.
homeScene::rects homeScene::layout(const Game& g) const {
    struct spacing {
        double title, signedIn, notes, pitch, button, statusGap, statusRoom;
    };
    static constexpr spacing usual{26, 92, 130, 58, 46, 58, 84};
    static constexpr spacing tight{12, 62, 92, 50, 42, 50, 28};
    // 16 pixels above the panel at least, and 32 below it: the version line stands at the window's foot.
    constexpr double noteH = 20, lineH = 18, below = 10, margin = 16, foot = 32;

    auto notes = noteLines(g);
    const auto lines = status.empty() ? std::vector<std::string>{} : wrap(status, 14, 460);
    const bool super = g.me && g.me->Roles.SuperAdmin;
    // Play, Account settings and Sign out are always there; drawPanel must take rows under these
    // same two conditions.
    const int rows = 3 + (super ? 1 : 0) + (unverified(g) ? 2 : 0);
    const double room = g.h - margin - foot;
    auto height = [&](const spacing& sp, std::size_t nl, std::size_t k) {
        return sp.notes + noteH * double(nl) + 6 + sp.pitch * (rows - 1) + sp.statusGap +
               std::max(sp.statusRoom, lineH * double(k) + below);
    };
    const spacing& sp = height(usual, notes.size(), lines.size()) <= room ? usual : tight;

    rects r;
    // What does not fit is cut: the status down to one line, then the notes.
    std::size_t k = lines.size(), nl = notes.size();
    while (k > 1 && height(sp, nl, k) > room) --k;
    while (nl > 1 && height(sp, nl, k) > room) --nl;
    // Folds the text left out into the last line kept, where fit shortens it to the width: keeping
    // two of four lines joins the second, third and fourth. keep is at least 1 when text is
    // dropped, because the loops above stop at 1, so keep - 1 cannot wrap around; an empty list
    // returns early.
    auto cut = [](std::vector<std::string> all, std::size_t keep, double size, double w) {
        if (std::all_of(all.begin() + std::ptrdiff_t(std::min(keep, all.size())), all.end(),
                        [](const std::string& l) { return l.empty(); })) {
            all.resize(std::min(keep, all.size()));  // only blank lines left out
            return all;
        }
        std::string rest;
        for (std::size_t i = keep - 1; i < all.size(); ++i)
            if (!all[i].empty()) rest += (rest.empty() ? "" : " ") + all[i];
        all.resize(keep);
        all.back() = fit(rest + " ...", size, w);
        return all;
    };
    r.notes = cut(std::move(notes), nl, 15, 460);
    r.status = cut(lines, k, 14, 460);

    const double h = height(sp, nl, k);
    // Centred unless that would reach into the foot: with h = 540 in a window of 600, the centre
    // gives 30 and the foot allows 28, so y is 28. The top margin wins if both cannot be kept.
    const double x = (g.w - 520) / 2.0, y = std::max(margin, std::min((g.h - h) / 2, g.h - foot - h));
    r.panel = {x, y, 520, h};
    r.title = y + sp.title;
    r.signedIn = y + sp.signedIn;
    r.notesY = y + sp.notes;
    double by = r.notesY + noteH * double(nl) + 6;
    for (int i = 0; i < rows; ++i, by += sp.pitch) r.rows.push_back({x + 30, by, 460, sp.button});
    // The last row is Sign out, and rows is at least 3, so back() has an element.
    r.statusY = r.rows.back().y + sp.statusGap;
    return r;
}

void homeScene::drawPanel(Game& g, Image& dst) {
    const rects r = layout(g);
    const bool unver = unverified(g);
    const bool super = g.me && g.me->Roles.SuperAdmin;
    const double x = r.panel.x;
    fillRect(dst, x, r.panel.y, r.panel.w, r.panel.h, colPanel);
    strokeRect(dst, x, r.panel.y, r.panel.w, r.panel.h, 1, colLine);
    centredText(dst, "Quorvane", x, 520, r.title, 40, colGold);
    centredText(dst, fit("Signed in as " + g.sess.Username, 16, 460), x, 520, r.signedIn, 16, colDim);
    drawWrapped(dst, r.notes, x + 30, r.notesY, 15, 20, colText);

    std::size_t row = 0;
    // Each call uses up a row, so it may be made only for a button that is really drawn, in the
    // order layout counted them.
    auto next = [&] { return r.rows[row++]; };
    // A click that leaves the screen ends the panel at once.
    if (greenButton(dst, next(), "Play", worldsOpen(g) && !busy)) {
        g.show(openWorlds(g));
        return;
    }
    if (button(dst, next(), "Account settings", g.me && !busy)) {
        g.show(openAccount(g));
        return;
    }
    // super is tested first, so that no row is used up for other accounts.
    if (super && button(dst, next(), "Admin", !busy)) {
        g.show(openConsole(g));
        return;
    }
    if (unver) {
        // resend sets busy at once, so the buttons after it are already disabled in this frame.
        if (button(dst, next(), "Send the verification email again", !busy && !loading)) resend(g);
        if (button(dst, next(), "Check again", !busy && !loading)) {
            // Must come before reload, which recognises a "Check again" by this text; if the load
            // cannot start, reload puts its error in its place.
            setStatus(checkingText, false);
            reload(g);
        }
    }
    if (button(dst, next(), "Sign out", !busy)) {
        g.signOut();
        return;
    }
    // These lines were wrapped before the buttons ran, so a status set by a click is shown from
    // the next frame on.
    drawWrapped(dst, r.status, x + 30, r.statusY, 14, 18, statusBad ? colBad : colDim);
}

}  // namespace desk
