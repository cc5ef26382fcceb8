#include "desk/play/orders.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "desk/friendly.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/session.hpp"
#include "platform/clock.hpp"

namespace desk {

using namespace std::chrono_literals;

namespace {
game::Result failed(std::int64_t id, std::string code, std::string message) {
    game::Result r;
    r.ID = id;
    r.Error = std::move(code);
    r.Message = std::move(message);
    return r;
}
}  // namespace

void playScene::command(std::string op, game::Fields fields, resultFn done) {
    // A button pressed while the frame is drawn records the order; it is sent
    // once the frame is drawn, never from inside the draw.
    if (layers.drawing()) {
        layers.later([this, op = std::move(op), fields = std::move(fields), done = std::move(done)]() mutable {
            command(std::move(op), std::move(fields), std::move(done));
        });
        return;
    }
    session->command(std::move(op), std::move(fields), std::move(done),
                     [weak = weak_from_this()](std::string text) {
                         if (auto self = weak.lock()) self->sayBad(std::move(text));
                     });
}

void playSession::command(std::string op, game::Fields fields, resultFn done,
                          std::function<void(std::string)> toast) {
    if (linkBlocks()) {
        if (done) post([done] { done(failed(0, "connection_lost", "The connection was lost.")); });
        return;
    }
    game::Conn c = connection();
    if (!c) {
        if (toast) toast("Not connected to the game yet.");
        // Whoever waits for the answer (a busy flag, a spinner) must hear that none comes.
        if (done) post([done] { done(failed(0, "not_connected", "Not connected to the game yet.")); });
        return;
    }
    std::int64_t id = ++cmdSeq;
    if (done) await(id, std::move(done));
    else if (!pending) pending.emplace();
    auto st = spawn([self = shared_from_this(), c, id, op = std::move(op), fields = std::move(fields), toast] {
        auto sent = c.Command(self->visit.withTimeout(10s), id, op, fields);
        if (sent) return;
        // An order that cannot be written is its own failure; the connection is fine.
        bool ownFault = sent.error().is(game::ErrBadText);
        std::string why = sent.error().text();
        self->post([self, id, why, toast] {
            resultFn fn = self->take(id);
            if (toast) toast("The order could not be sent: " + why);
            if (fn) fn(failed(id, "send_failed", "The order could not be sent: " + why));
        });
        // Only the connection this order went out on: a newer one may be up by now.
        if (!ownFault) c.Close();
    });
    if (st) return;
    // Not sent: whoever waits hears it, as of an order that could not be written.
    post([self = shared_from_this(), id, toast = std::move(toast)] {
        resultFn fn = self->take(id);
        if (toast) toast("The order could not be sent: " + std::string(notStartedMsg));
        if (fn) fn(failed(id, "send_failed", "The order could not be sent: " + std::string(notStartedMsg)));
    });
}

void playSession::await(std::int64_t id, resultFn done) {
    if (!pending) pending.emplace();
    (*pending)[id] = std::move(done);
    std::lock_guard l(mu);
    awaited.insert(id);
}

resultFn playSession::take(std::int64_t id) {
    if (!pending) return nullptr;
    auto it = pending->find(id);
    if (it == pending->end()) return nullptr;
    auto fn = std::move(it->second);
    pending->erase(it);
    std::lock_guard l(mu);
    awaited.erase(id);
    return fn;
}

void playSession::onResult(std::string_view raw) {
    auto r = game::ParseResult(raw);
    if (!r) return;
    if (auto fn = take(r->ID)) fn(*r);
}

void playSession::refreshMe() {
    game::Conn c = connection();
    if (!c) return;
    // The figures stay as they are until the next change asks again; the player hears why.
    if (auto st = spawn([c, ctx = visit] { (void)c.RequestMe(ctx.withTimeout(10s)); }); !st)
        post([self = shared_from_this()] {
            if (self->hear.failed) self->hear.failed(std::string(notStartedMsg));
        });
}

void playScene::refreshMe() { session->refreshMe(); }

}  // namespace desk
