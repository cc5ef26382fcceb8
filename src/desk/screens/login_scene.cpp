/*
 * Signs a player in or registers a new account, and on success puts the session into the Game and
 * shows the home screen. submit copies the boxes and sends them from a background task;
 * finishSignIn takes the result on the frame loop and either enters, asks for something more or
 * shows the error. When the device is to be remembered, a second background task saves the sign-in
 * before the screen changes. fields decides which boxes are visible, and layout, update and draw
 * depend on its order.
 */
#include "desk/screens/login_scene.hpp"

#include <algorithm>
#include <chrono>

#include "core/auth/account.hpp"
#include "core/auth/secrets.hpp"
#include "desk/chain.hpp"
#include "desk/ui/checkbox.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/access_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;
using namespace std::chrono_literals;

namespace {

constexpr const char* userLabelSignIn = "Username or email";
constexpr const char* userLabelRegister = "Username (3 to 20 letters, digits, _ or -)";

field makeField(const char* label, int max, bool masked, std::string value = {}) {
    field f;
    f.label = label;
    f.max = max;
    f.masked = masked;
    f.value = std::move(value);
    return f;
}

// The server text as calls use it: no surrounding blanks, no trailing "/".
std::string serverText(const field& f) {
    // Blanks go first, since a slash in front of them would otherwise not be the last character.
    // Text made only of slashes ends up empty, which submit refuses.
    std::string s = trimSpace(f.value);
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// The server box starts with the address of the Game's current session, so a player who never
// opens it still sends one.
loginScene::loginScene(Game& g)
    : server(makeField("Server (login address)", 200, false, g.sess.LoginURL)),
      user(makeField(userLabelSignIn, 254, false)),
      email(makeField("Email address", 254, false)),
      pass(makeField("Password", 128, true)),
      code(makeField("Authenticator code", 12, false)) {
    user.focused = true;
}

std::shared_ptr<loginScene> newLoginScene(Game& g) { return std::make_shared<loginScene>(g); }

// Returns pointers into this screen, in the order shown from top to bottom. Index i here is box i
// in layout, so a list must not be used any more once showServer, registering or needCode has
// changed. It also sets the label of the first box, which differs between the two modes.
std::vector<field*> loginScene::fields() {
    user.label = registering ? userLabelRegister : userLabelSignIn;
    std::vector<field*> out;
    if (showServer) out.push_back(&server);
    out.push_back(&user);
    if (registering) out.push_back(&email);
    out.push_back(&pass);
    if (needCode) out.push_back(&code);
    return out;
}

// Takes the usual spacing if the panel fits above the footer, otherwise the tight one, and then
// drops status lines until it fits or one is left. With two boxes the usual panel is 150 + 124 +
// 204 = 478 pixels high. Two status lines fit into that; a third needs 148 + 54 + 10 = 212 instead
// of 204 and makes it 486.
loginScene::rects loginScene::layout(const Game& g) {
    // Spacing: the usual one, and a tighter one for short windows.
    struct spacing {
        double top, sub, first, pitch;              // from the panel's top: name, subtitle, first box; box pitch
        double remember, main, mainH, mode, modeH;  // from b
        double resend, resendH, status, end;        // from b; end: the panel's bottom without a long status
    };
    static constexpr spacing usual{28, 92, 150, 62, 4, 38, 42, 90, 28, 118, 22, 148, 204};
    static constexpr spacing tight{12, 62, 106, 60, 2, 32, 40, 78, 26, 104, 20, 130, 186};
    constexpr double lineH = 18, below = 10;

    const int n = int(fields().size());
    const auto lines = status.empty() ? std::vector<std::string>{} : wrap(status, 14, 420);
    const double room = g.h - footerRoom - 8;  // 8: the least margin at the top
    auto height = [&](const spacing& sp, std::size_t k) {
        return sp.first + sp.pitch * n + std::max(sp.end, sp.status + lineH * double(k) + below);
    };
    const spacing& sp = height(usual, lines.size()) <= room ? usual : tight;

    rects r;
    // The status lines that fit; the last one shown ends in "..." when some are left out.
    std::size_t k = lines.size();
    while (k > 1 && height(sp, k) > room) --k;
    r.status.assign(lines.begin(), lines.begin() + std::ptrdiff_t(k));
    if (k < lines.size()) {
        // k is at least 1 here, so back() exists. The last line kept is joined with those left
        // out, and fit shortens the whole to one line.
        std::string rest = r.status.back();
        for (std::size_t i = k; i < lines.size(); ++i) rest += " " + lines[i];
        r.status.back() = fit(rest + " ...", 14, 420);
    }

    const double h = height(sp, k);
    // Centred, but clear of the footer.
    const double y = std::max(8.0, std::min((g.h - h) / 2.0, g.h - footerRoom - h));
    r.panel = {(g.w - 480) / 2.0, y, 480, h};
    const double x = r.panel.x;
    r.top = y + sp.top;
    r.sub = y + sp.sub;
    for (int i = 0; i < n; ++i) r.boxes.push_back({x + 30, y + sp.first + sp.pitch * i, 420, 38});
    r.b = y + sp.first + sp.pitch * n;
    r.remember = {x + 30, r.b + sp.remember, 420, 26};
    r.main = {x + 30, r.b + sp.main, 420, sp.mainH};
    r.mode = {x + 30, r.b + sp.mode, 420, sp.modeH};
    r.resend = {x + 30, r.b + sp.resend, 420, sp.resendH};
    r.statusY = r.b + sp.status;
    return r;
}

// Goes through the hidden boxes too, so that one of them cannot keep the focus.
void loginScene::focusOnly(field* f) {
    for (field* o : {&server, &user, &email, &pass, &code}) o->focused = o == f;
}

// The mode flips first because fields, called at the end, depends on it. The other boxes keep
// their text, so a name and password already typed carry over.
void loginScene::switchMode() {
    registering = !registering;
    needCode = false;
    code.value.clear();  // a hidden box sends nothing
    setStatus("", false);
    focusOnly(fields().front());
}

void loginScene::setStatus(std::string msg, bool bad) {
    status = std::move(msg);
    statusBad = bad;
}

// Works in a fixed order: F9 first, since it changes the list of boxes, then focus by click,
// typing, Tab, and Enter last, so that submit sees what was typed in this frame.
void loginScene::update(Game& g) {
    auto& in = gfx::input();
    if (in.justPressed(gfx::Key::F9)) {
        showServer = !showServer;
        // The server box may have just been hidden, so the focus goes to a box that is shown in
        // both cases.
        focusOnly(&user);
    }
    auto list = fields();
    // A box that was hidden (the code box after a mode switch) cannot keep the keys.
    if (std::none_of(list.begin(), list.end(), [](const field* f) { return f->focused; }) &&
        (server.focused || email.focused || code.focused))
        focusOnly(list.front());
    if (ui().leftJustPressed()) {
        auto [mx, my] = ui().cursorPos();
        auto boxes = layout(g).boxes;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].has(mx, my)) focusOnly(list[i]);
    }
    for (field* f : list)
        if (f->focused) f->update();
    if (in.justPressed(gfx::Key::Tab) && !list.empty()) {
        const int n = int(list.size());
        int at = -1;
        for (int i = 0; i < n; ++i)
            if (list[i]->focused) at = i;
        int next;
        // With nothing focused, Tab acts as if the first box had the focus and goes to the second;
        // with Shift it goes to the last.
        if (at < 0) next = in.shift() ? n - 1 : std::min(1, n - 1);
        else next = in.shift() ? (at + n - 1) % n : (at + 1) % n;
        focusOnly(list[next]);
    }
    if (in.justPressed(gfx::Key::Enter) || in.justPressed(gfx::Key::NumpadEnter)) submit(g);
}

void loginScene::draw(Game& g, Image& dst) {
    const rects r = layout(g);
    const double x = r.panel.x;
    fillRect(dst, r.panel.x, r.panel.y, r.panel.w, r.panel.h, colPanel);
    strokeRect(dst, r.panel.x, r.panel.y, r.panel.w, r.panel.h, 1, colLine);
    centredText(dst, "Quorvane", x, 480, r.top, 40, colGold);
    centredText(dst, registering ? "Create an account" : "Sign in", x, 480, r.sub, 18, colDim);

    const bool blink = caretBlink(g);
    auto list = fields();
    // The list and r.boxes come from the same state, as nothing above changes the mode.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->draw(dst, r.boxes[i], blink);

    if (!registering)
        checkbox(dst, r.remember, "Remember this device (stay signed in for up to 30 days)", remember, !busy);

    const char* label = busy ? "Please wait..." : registering ? "Create account" : "Sign in";
    // submit sets busy when it starts its work, so the links below are already gone in this frame.
    if (button(dst, r.main, label, !busy)) submit(g);

    // One click, one action: the link that took it ends the links for this frame.
    bool acted = false;
    if (!busy) {
        const char* mode = registering ? "Have an account? Sign in" : "New here? Create an account";
        centredText(dst, mode, r.mode.x, r.mode.w, r.mode.y + 6, 14, colGold);
        if (clicked(r.mode)) {
            switchMode();
            acted = true;
        }
    }
    if (!registering && !busy && !acted) {
        centredText(dst, "Confirmation email lost or run out? Send it again", r.resend.x, r.resend.w, r.resend.y + 3,
                    13, colDim);
        if (clicked(r.resend)) resendConfirmation(g);
    }

    double ly = r.statusY;
    for (const auto& line : r.status) {
        drawText(dst, line, x + 30, ly, 14, statusBad ? colBad : colDim);
        ly += 18;
    }

    std::string ver = versionText();
    drawText(dst, ver, g.w - 12 - textWidth(ver, 12), g.h - 26, 12, colDim);
    centredText(dst, "Passwords are never sent: this program turns yours into a key on your own computer.", 0, g.w,
            g.h - 26, 12, colDim);
}

// Copies the boxes into locals, because the background task must not read fields that the player
// can still edit. The same copies go on to finishSignIn, so the session stored is the one that was
// sent, whatever the boxes say by then. An email address is required only when registering.
void loginScene::submit(Game& g) {
    if (busy) return;
    const std::string srv = serverText(server);
    const std::string login = trimSpace(user.value);
    const std::string password = pass.value;  // as typed: blanks count
    const std::string mail = trimSpace(email.value);
    if (srv.empty() || login.empty() || password.empty() || (registering && mail.empty())) {
        setStatus("Fill in every box.", true);
        return;
    }
    busy = true;
    setStatus("Working... (the password is turned into a key on this computer first)", false);
    // May be empty, as on a first attempt: the server then answers that a code is needed, and
    // finishSignIn shows the box.
    const std::string typedCode = trimSpace(code.value);
    const bool reg = registering;
    // The checkbox is hidden while registering, so its value does not count there.
    const bool keep = remember && !registering;

    auto post = g.poster();
    std::weak_ptr<loginScene> self = shared_from_this();
    Game* gp = &g;
    // The credential derivation costs seconds of CPU: it runs here, never on the frame loop.
    auto st = platform::go([=] {
        auth::Client c{.BaseURL = srv, .Version = clientVersion};
        auto ctx = platform::Context::background().withTimeout(3min);
        auto res = reg ? auth::Register(c, ctx, login, mail, password)
                       : auth::LoginWith(c, ctx, login, password, typedCode, keep);
        post([=, res = std::move(res)] {
            // A screen the player has left keeps its late result to itself.
            if (auto s = stillCurrent(self, *gp)) s->finishSignIn(*gp, res, srv, login, keep);
        });
    });
    // A task that could not start is treated as a failed sign-in, so busy is cleared and the error
    // shown in the same place.
    if (!st) finishSignIn(g, platform::fail(st.error()), srv, login, keep);
}

// Runs on the frame loop and clears busy first, so that after a failure the player can try again.
// A success goes one of two ways: without remembering it enters at once, and with it busy is set
// again until the save has ended. srv and login are the values that were sent.
void loginScene::finishSignIn(Game& g, const platform::Expect<auth::Session>& res, const std::string& srv,
                              const std::string& login, bool keep) {
    busy = false;
    if (!res) {
        const platform::Error& err = res.error();
        if (auto held = err.as<auth::CheckEmailError>()) {
            // The account waits for its email to be confirmed, so the screen returns to sign-in
            // with the password emptied; the message is not shown as an error.
            registering = false;
            needCode = false;
            pass.value.clear();
            setStatus(held->Message, false);
        } else if (auto api = err.as<auth::APIError>(); api && api->Code == "two_factor_required") {
            // The password stays in its box, so the player adds the code and submits again.
            needCode = true;
            focusOnly(&code);
            setStatus("This account uses two-factor sign-in: enter the code from your authenticator app.", false);
        } else if (auth::IsAccessRequired(err)) {
            // What was typed here is gone: the gate leads to a fresh screen.
            g.show(newAccessScene(g, [&g] { return newLoginScene(g); }, true));
        } else {
            setStatus(friendly(err), true);
        }
        return;
    }
    // Holds copies, because it may run from a later posted call, when the references passed in are
    // gone. The session must be set before newHomeScene, which starts loading the account with it;
    // the earlier account is dropped so that it cannot open the worlds for this one.
    auto enter = [srv, login, token = res->Token](Game& g, std::string note) {
        g.sess = session{srv, token, login};
        g.me.reset();
        g.note = std::move(note);
        g.show(newHomeScene(g));
    };
    if (!keep) {
        // Removes the sign-in saved by an earlier visit; a registration also comes this way, since
        // keep is false for it.
        auth::ClearSaved(g.cfg.StateDir);
        enter(g, "");
        return;
    }
    // Signing in worked, but the server gave no time until which the device is remembered, so
    // there is nothing worth saving.
    if (res->DeviceRememberedUntil <= 0) {
        auth::ClearSaved(g.cfg.StateDir);
        enter(g,
              "This device could not be remembered (the server does not remember two-factor accounts here, or the "
              "sign-in needs the authenticator code). You will sign in again next time.");
        return;
    }
    // Sealing asks the desktop's key store, which may be slow or gone: never on the frame loop.
    busy = true;
    setStatus("Remembering this device...", false);
    const std::string kept = res->TwoFactorDays > 0
                                 ? "This device is remembered for up to 30 days. You will not be asked for your "
                                   "authenticator code for " +
                                       daysWord(res->TwoFactorDays) + "."
                                 : "This device is remembered for up to 30 days.";
    auto post = g.poster();
    std::weak_ptr<loginScene> self = shared_from_this();
    Game* gp = &g;
    // The values to save are copied into the task, which touches neither the screen nor the Game.
    // The home screen opens after the save has ended, so its note can say whether the device is
    // remembered.
    auto st = platform::go([=, dir = g.cfg.StateDir, saved = auth::Saved{srv, res->Token, login, res->DeviceRememberedUntil}] {
        const bool ok = static_cast<bool>(saved.Save(dir));
        // No sign-in of an earlier visit may stand in for this one.
        if (!ok) auth::ClearSaved(dir);
        post([=] {
            if (!stillCurrent(self, *gp)) return;
            enter(*gp, ok ? kept
                          : "This device could not be remembered: the sign-in could not be saved on this computer.");
        });
    });
    if (!st) {
        // Signed in all the same, for this run only.
        auth::ClearSaved(g.cfg.StateDir);
        enter(g, "This device could not be remembered. " + std::string(notStartedMsg));
    }
}

// Uses the first box, which on the sign-in page may hold a username; the test for "@" catches that
// before a request is made. On success the status is the text the call returned. While it runs,
// busy holds back submit and hides both links.
void loginScene::resendConfirmation(Game& g) {
    if (busy) return;
    const std::string mail = trimSpace(user.value);
    if (mail.find('@') == std::string::npos) {
        setStatus("Type the email address you registered with in the first box, then choose this again.", true);
        return;
    }
    busy = true;
    setStatus("Asking for a new email...", false);
    const std::string srv = serverText(server);
    auto post = g.poster();
    std::weak_ptr<loginScene> self = shared_from_this();
    Game* gp = &g;
    auto st = platform::go([=] {
        auth::Client c{.BaseURL = srv, .Version = clientVersion};
        auto res = auth::ResendConfirmation(c, platform::Context::background().withTimeout(30s), mail);
        post([=, res = std::move(res)] {
            // Null once the player has left this screen; the answer is then dropped.
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            s->busy = false;
            if (!res) s->setStatus(friendly(res.error()), true);
            else s->setStatus(*res, false);
        });
    });
    if (!st) {
        busy = false;
        setStatus(friendly(st.error()), true);
    }
}

}  // namespace desk
