#include "desk/game.hpp"

#include "desk/ui/dialog_wait.hpp"

#include <chrono>
#include <string>
#include <utility>

#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "core/game/http.hpp"
#include "desk/chain.hpp"
#include "desk/friendly.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/kit_wraps.hpp"
#include "platform/gfx/image.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/text.hpp"
#include "core/auth/secrets.hpp"
#include "platform/log.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/pointer_away.hpp"

namespace desk {

const platform::Error errQuit = platform::Error::make("quit");

bool eventQueue::post(std::function<void()> fn, std::size_t bytes) {
    std::unique_lock l(mu_);
    const bool roomy = bytes == 0 || fits(bytes);
    if (roomy && q_.size() < capacity && overflow_.empty()) {
        q_.push_back({std::move(fn), bytes});
    } else if (roomy && overflow_.size() < maxWaiting) {
        overflow_.push_back({std::move(fn), bytes});
    } else {
        // A stalled loop must not grow without end; what it held is freed outside the lock.
        const bool first = !dropping_;
        dropping_ = true;
        l.unlock();
        if (first)
            platform::logLine("event queue: " + std::to_string(capacity + maxWaiting) + " callbacks or " +
                              std::to_string(maxBytes >> 20) +
                              " MiB of frames wait; later ones are dropped until the frame loop catches up");
        return false;
    }
    held_ += bytes;
    if (overflow_.size() < maxWaiting / 2 && held_ <= maxBytes / 2) dropping_ = false;
    return true;
}

std::optional<std::function<void()>> eventQueue::take(std::size_t* bytes) {
    std::unique_lock l(mu_);
    if (q_.empty()) return std::nullopt;
    auto it = std::move(q_.front());
    q_.pop_front();
    // Room was made: the longest-waiting overflow callback enters.
    if (!overflow_.empty()) {
        q_.push_back(std::move(overflow_.front()));
        overflow_.pop_front();
    }
    if (it.bytes > 0) {
        held_ -= it.bytes;
        l.unlock();
        room_.notify_all();
    }
    if (bytes) *bytes = it.bytes;
    return std::move(it.fn);
}

std::size_t eventQueue::queued() {
    std::lock_guard l(mu_);
    return q_.size() + overflow_.size();
}

std::size_t eventQueue::held() {
    std::lock_guard l(mu_);
    return held_;
}

bool eventQueue::waitRoom(const platform::Context& ctx, std::size_t bytes) {
    std::unique_lock l(mu_);
    // The context has no waiter to wake this one: look again now and then.
    while (!fits(bytes)) {
        if (ctx.done()) return false;
        room_.wait_for(l, std::chrono::milliseconds(50));
    }
    return !ctx.done();
}

Game::Game(Config c) : cfg(std::move(c)) { sess.LoginURL = cfg.Server; }

Game::~Game() {
    tasks.cancel();
    tasks.wait();
}

std::function<void(std::function<void()>)> Game::poster() const {
    return [q = events](std::function<void()> fn) {
        q->post(std::move(fn));
        platform::gfx::wakeLoop();
    };
}

bool caretBlink(const Game& g) { return blinkAt(g.frame); }

platform::Status Game::Update() {
    ++frame;
    if (shownScene.lock() != scene) {
        // A new screen: what the last one kept for drawing goes (the text lines and wraps, the charts).
        shownScene = scene;
        platform::gfx::forgetTextLines();
        forgetWraps();
        forgetChartPictures();
        platform::gfx::budget::releaseFreed();
    }
    captureClick();
    // A tick takes a bounded share of the queue, so a world streaming frames
    // cannot hold one tick for the whole flood; the rest runs in the next ones.
    std::size_t ran = 0, bytes = 0;
    while (ran < queueRunsPerTick && bytes < queueBytesPerTick) {
        std::size_t b = 0;
        auto fn = events->take(&b);
        if (!fn) break;
        (*fn)();
        ++ran;
        bytes += b;
    }
    if (events->queued() > 0) platform::gfx::wakeLoop();
    // Answers that waited for a dialog opened after their request, now closed.
    runWaitingAnswers();
    if (tour) tour->update(*this);
    pollUpdate();
    checkResolution();
    if (!old.show && !updateResNotice() && scene) {
        auto keep = scene;  // the scene may replace itself while it runs
        keep->update(*this);
    }
    if (quit) return platform::fail(errQuit);
    return {};
}

void Game::Draw(Image& screen) {
    ++drawn;
    ui().tick = frame;
    if (canvas.empty() || canvas.width() != w || canvas.height() != h) canvas = Image(w, h);
    canvas.fill(colBG);
    if (scene) {
        // Under a notice the screen sees neither the click nor the pointer.
        const bool notice = res.show || old.show;
        const clickOffer offer(!notice);
        const pointerAway away(notice);
        auto keep = scene;
        keep->draw(*this, canvas);
    }
    drawResNotice(canvas);
    drawOutdated(canvas);
    endFrame();
    screen.draw(canvas, 0, 0);
    if (!shotName.empty()) {
        saveShot(shotName);
        shotName.clear();
    }
}

void Game::Layout(int outsideW, int outsideH, int& lw, int& lh) {
    w = outsideW;
    h = outsideH;
    platform::gfx::budget::setScreen(w, h);
    lw = outsideW;
    lh = outsideH;
}

void Game::show(scenePtr next) {
    if (next == scene) return;
    auto old = std::exchange(scene, std::move(next));
    if (old) old->close();
}

void Game::saveShot(const std::string& name) {
    if (canvas.empty()) return;
    // Failures leave no picture and are not reported.
    (void)platform::gfx::savePNG(canvas, cfg.ShotDir + "/" + name, true, platform::gfx::pngEffort::fast);
}

bool sameServer(std::string_view a, std::string_view b) { return auth::sameLogin(a, b); }

platform::Status checkLoginAddress(std::string_view address) { return game::CheckSecureURL(address); }

auth::Client Game::client() const { return auth::Client{.BaseURL = sess.LoginURL, .Version = clientVersion}; }

bool Game::isSuperAccount() const { return me && me->Roles.SuperAdmin; }

void Game::restoreSuper() {
    if (!superSess) return;
    sess = *superSess;
    me = superMe;
    superSess.reset();
    superMe.reset();
}

void Game::signOut() {
    // A super admin playing a persona: the admin's own session is the one that ends.
    restoreSuper();
    const std::string url = sess.LoginURL, token = sess.Token;
    auth::ClearSaved(cfg.StateDir);
    platform::Status told;
    if (!token.empty()) {
        // The server's end of the session is tried once; the outcome does not matter.
        told = platform::go([url, token] {
            auth::Client c{.BaseURL = url, .Version = clientVersion};
            auth::Logout(c, platform::Context::background().withTimeout(std::chrono::seconds(10)), token);
        });
    }
    sess = session{url, "", ""};
    me.reset();
    note.clear();
    // Signed out here all the same; the sign-in screen says the server was not told.
    if (!told) note = "Signed out on this computer, but the server was not told: " + std::string(notStartedMsg);
    show(afterSignOut(*this));
    // After the old screen closed: a visit keeps its direct conversations as it closes.
    chatDirects.clear();
}

}  // namespace desk
