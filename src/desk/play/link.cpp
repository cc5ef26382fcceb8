#include "desk/play/link.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/game/http.hpp"
#include "desk/netmsg.hpp"
#include "desk/friendly.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/session.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/budget.hpp"

namespace desk {

using namespace std::chrono_literals;

std::function<platform::Expect<game::Me>(const platform::Context&, const game::World&, std::string_view)> gameWhoAmI =
    [](const platform::Context& ctx, const game::World& w, std::string_view token) {
        return game::WhoAmI(ctx, w, token);
    };
std::function<platform::Expect<game::Conn>(const platform::Context&, const game::World&, std::string_view,
                                           const game::QueueFunc&)>
    gameConnect = [](const platform::Context& ctx, const game::World& w, std::string_view token,
                     const game::QueueFunc& q) { return game::Connect(ctx, w, token, q); };
std::function<platform::Duration(int)> linkBackoff = [](int attempt) -> platform::Duration {
    return std::chrono::seconds(std::min(attempt + 1, 3));
};
platform::Duration keepAliveEvery = 3s;
platform::Duration frameRoomWait = 30s;
std::function<platform::Status(const platform::Context&, const game::Conn&)> keepAliveSend =
    [](const platform::Context& ctx, const game::Conn& c) { return c.RequestMe(ctx); };

linkFailure linkRetryable(const platform::Error& err) {
    if (auto* e = err.as<game::Error>()) {
        int s = e->Status;
        if (s == 401) return {.retry = false, .signedOut = true};
        if (s == 408 || s == 425 || s == 429 || s >= 500) return {.retry = true};
        return {};
    }
    if (err.is(game::ErrInsecureURL)) return {};
    return {.retry = true};
}

void playSession::run(platform::Context ctx) {
    int attempt = 0;
    while (!ctx.done()) {
        auto [retry, connected] = connectOnce(ctx);
        if (ctx.done() || !retry) return;
        linkDown();
        if (connected) attempt = 0;
        if (!ctx.sleep(linkBackoff(attempt))) return;
        ++attempt;
    }
}

std::string queueText(int pos, int eta) {
    char buf[160];
    if (pos <= 0) return "The game is full and the line is full too: trying again shortly...";
    if (eta < 60)
        std::snprintf(buf, sizeof buf, "The game is very busy. You are number %d in line (about %d s).", pos, eta);
    else  // to the nearest minute, without eta + 30 overflowing
        std::snprintf(buf, sizeof buf, "The game is very busy. You are number %d in line (about %d min).", pos,
                      eta / 60 + (eta % 60 >= 30 ? 1 : 0));
    return buf;
}

namespace {

// Sends "me" on one connection every interval until a send fails or the visit ends.
void keepAlive(platform::Context ctx, game::Conn c) {
    while (ctx.sleep(keepAliveEvery)) {
        if (!keepAliveSend(ctx.withTimeout(5s), c)) {
            if (!ctx.done()) c.Close();
            return;
        }
    }
}

}  // namespace

sessionEnd playSession::connectOnce(const platform::Context& ctx) {
    auto fail = [&](const platform::Error& err) -> sessionEnd {
        if (ctx.done()) return {};
        auto [retry, signedOut] = linkRetryable(err);
        if (!retry) refused(err, signedOut);
        return {.retry = retry};
    };
    auto self = shared_from_this();
    // The rule book loads beside the way in, not after it; a loader still
    // trying for an earlier connection loads for this one too.
    if (catalogAsks.fetch_add(1) == 0)
        if (auto st = spawn([self, ctx] { self->loadCatalog(ctx); }); !st) {
            // No loader runs: the next try asks again, after the link's wait.
            catalogAsks = 0;
            setStatus(std::string(notStartedMsg), true);
            return {.retry = true};
        }
    auto who = gameWhoAmI(ctx.withTimeout(30s), w, token);
    if (!who) return fail(who.error());
    if (auto p = game::ParsePlayer(who->Player)) setPlayer(*p);
    auto c = gameConnect(ctx.withTimeout(1200s), w, token,
                         [self](int pos, int eta) { self->setStatus(queueText(pos, eta), false); });
    if (!c) return fail(c.error());
    useConnection(*c);
    linkUp();
    setStatus("Connected", false);
    // What the last connection and its frames held stays resident otherwise.
    if (connectedBefore.exchange(true)) platform::gfx::budget::releaseFreed();
    post([self] {
        if (self->hear.connected) self->hear.connected();
    });
    // What this connection starts ends with it.
    auto live = ctx.withCancel();
    struct closer {
        game::Conn c;
        platform::Context live;
        ~closer() {
            live.cancel();
            c.Close();
        }
    } closeOnReturn{*c, live};
    // Without its pings the connection would die quietly; it is tried afresh instead.
    if (auto st = spawn([live, c = *c] { keepAlive(live, c); }); !st) {
        setStatus(std::string(notStartedMsg), true);
        return {.retry = true, .connected = true};
    }
    if (fullVision()) (void)c->SetFullVision(ctx.withTimeout(10s), true);
    for (;;) {
        auto f = c->Read(ctx);
        if (!f) {
            if (ctx.done()) return {.retry = false, .connected = true};
            setStatus("Connection lost: " + netProblem(f.error()) + ".", true);
            return {.retry = true, .connected = true};
        }
        dispatch(*f);
    }
}

void playSession::dispatch(const game::Frame& f) {
    if (f.type == "me") {
        if (auto p = game::MeMessage(f.raw)) setPlayer(*p);
        platform::gfx::wakeLoop();
        return;
    }
    if (f.type == "result") {
        // Only a result someone waits for is queued: a world sending results
        // nobody asked for (megabytes each) must not fill the frame loop's queue.
        auto r = game::ParseResult(f.raw);
        if (!r) return;
        {
            std::lock_guard l(mu);
            if (!awaited.contains(r->ID)) return;
        }
        postFrame([self = shared_from_this(), raw = f.raw] { self->onResult(raw); }, f.raw.size());
        return;
    }
    if (f.type == "chat" || f.type == "chat_batch") {
        // Read here: a line of megabytes parsed on the frame loop would hold up its frame.
        auto read = hear.readChat ? hear.readChat(f.type, f.raw) : nullptr;
        postFrame(
            [self = shared_from_this(), type = f.type, read = std::move(read)] {
                if (self->hear.chat) self->hear.chat(type, read);
            },
            f.raw.size());
        return;
    }
    (void)m->Apply(f.type, f.raw);
    platform::gfx::wakeLoop();
}

void playSession::postFrame(std::function<void()> fn, std::size_t bytes) {
    if (!frames) return post(std::move(fn));
    // A world sending faster than the frame loop takes its frames waits in
    // this reader (and in its socket), not in the process's memory.
    if (frames->waitRoom(visit.withTimeout(frameRoomWait), bytes) && frames->post(std::move(fn), bytes)) {
        platform::gfx::wakeLoop();
        return;
    }
    if (visit.done()) return;
    // The frame loop took nothing for all that time: the frame is lost, so the
    // connection goes and the world sends its state afresh on the next one.
    setStatus("Connection lost: the game fell behind the server.", true);
    linkBroken();
}

void playSession::linkDown() {
    bool first = false;
    {
        std::lock_guard l(mu);
        if (linkSince == platform::Clock::time_point{}) {
            linkSince = platform::steadyNow();
            first = true;
        }
        conn = {};
    }
    platform::gfx::wakeLoop();
    if (first) post([self = shared_from_this()] { self->failPending(); });
}

void playSession::linkUp() {
    std::lock_guard l(mu);
    linkSince = {};
    platform::gfx::wakeLoop();
}

void playSession::setLinkSince(platform::Clock::time_point since) {
    std::lock_guard l(mu);
    linkSince = since;
}

linkState playSession::linkIsDown() const {
    std::lock_guard l(mu);
    return {.down = linkSince != platform::Clock::time_point{}, .since = linkSince};
}

void playSession::failPending() {
    auto taken = std::move(pending);
    pending.reset();
    {
        std::lock_guard l(mu);
        awaited.clear();
    }
    if (!taken) return;
    for (auto& [id, fn] : *taken) {
        game::Result r;
        r.ID = id;
        r.Error = "connection_lost";
        r.Message = "The connection was lost.";
        if (fn) fn(r);
    }
}

void playSession::linkBroken() {
    game::Conn c;
    {
        std::lock_guard l(mu);
        c = conn;
    }
    if (c) c.Close();
}

void playSession::probeLink() {
    if (probing_.exchange(true)) return;
    auto st = spawn([self = shared_from_this()] {
        auto who = gameWhoAmI(self->visit.withTimeout(6s), self->w, self->token);
        if (!who && linkRetryable(who.error()).retry) self->linkBroken();
        self->probing_ = false;
    });
    // The call that asked for the probe has told its own failure; the next one asks again.
    if (!st) probing_ = false;
}

void playSession::refused(const platform::Error& err, bool signedOut) {
    linkUp();
    if (!signedOut) {
        setStatus(describe(err), true);
        return;
    }
    post([self = shared_from_this()] {
        if (self->hear.signedOut) self->hear.signedOut();
    });
}

}  // namespace desk
