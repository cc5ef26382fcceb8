/*
 * Holds the visit's state shared between the link's task and the frame loop, and loads the rule
 * book and owners' names in the background. The player, connection and status are copied in and
 * out under mu, so callers never hold a reference to guarded data. Background loads pass their
 * results through post, so their writes to cat and owners happen on the frame loop and take no
 * lock.
 */
#include "desk/play/session.hpp"

#include <chrono>

#include "core/game/orders/navigation.hpp"
#include "platform/gfx/app.hpp"
#include "platform/workers.hpp"

namespace desk {

using namespace std::chrono_literals;

platform::Duration catalogRetryWait = 5s;

namespace {
// Owner names asked at once, and waiting to be asked.
constexpr std::size_t ownerNameWorkers = 4;
constexpr std::size_t ownerNameLine = 4096;
}  // namespace

playSession::playSession(game::World world, std::string tok, std::function<void(std::function<void()>)> poster,
                         platform::TaskGroup& group, platform::Context ctx)
    : w(std::move(world)),
      token(std::move(tok)),
      post(std::move(poster)),
      tasks(group),
      visit(std::move(ctx)),
      m(game::NewMap()) {}

game::PlayerPtr playSession::player() const {
    std::lock_guard l(mu);
    return me;
}

void playSession::setPlayer(game::PlayerPtr p) {
    std::lock_guard l(mu);
    me = std::move(p);
}

// Gives -1 while no player is set. It locks mu through player(), so it must not be called with mu
// already held.
std::int64_t playSession::myID() const {
    auto p = player();
    return p ? p->ID : -1;
}

game::Conn playSession::connection() const {
    std::lock_guard l(mu);
    return conn;
}

void playSession::useConnection(game::Conn c) {
    std::lock_guard l(mu);
    conn = std::move(c);
}

linkStatus playSession::status() const {
    std::lock_guard l(mu);
    return {statusText, statusBad};
}

void playSession::setStatus(std::string msg, bool bad) {
    std::lock_guard l(mu);
    statusText = std::move(msg);
    statusBad = bad;
    platform::gfx::wakeLoop();
}

void playSession::loadCatalog(platform::Context ctx) {
    while (!ctx.done()) {
        // Read before the load so that asks made during it are left over: with 1 read here and 2
        // by the end, fetch_sub returns 2, leaves 1, and the loop loads again.
        int asks = catalogAsks.load();
        auto c = game::LoadCatalog(ctx.withTimeout(20s), w);
        if (c) {
            post([self = shared_from_this(), book = *c] { self->cat = book; });
            // A connection that came up during the load gets a fresh one.
            if (catalogAsks.fetch_sub(asks) == asks) return;
            continue;
        }
        // A failed load leaves catalogAsks as it was, so the asks still count on the next try.
        if (!ctx.sleep(catalogRetryWait)) return;
    }
}

std::string playSession::zoneName(int n) const {
    auto it = zoneNames.find(n);
    return it == zoneNames.end() ? "Zone " + std::to_string(n) : it->second;
}

void playSession::learnZoneName(int n, const std::string& name) {
    // A blank name names nothing; where a name is drawn it is cut to its room.
    const auto from = name.find_first_not_of(" \t\r\n");
    if (n <= 0 || from == std::string::npos) return;
    // For " Ab " the first kept index is 1 and the last is 2, giving length 2 - 1 + 1 = 2.
    zoneNames[n] = name.substr(from, name.find_last_not_of(" \t\r\n") - from + 1);
}

void playSession::learnMinimapZoneNames(const nlohmann::json& data) {
    for (const auto& [n, name] : game::orders::MinimapZoneNames(data)) learnZoneName(n, name);
}

const std::string* playSession::knownName(std::int64_t id) const {
    auto it = owners.find(id);
    return it == owners.end() ? nullptr : &it->second;
}

std::string playSession::nameOf(std::int64_t id) {
    if (id == 0) return "Nature";
    if (auto known = knownName(id)) return *known;
    learnOwner(id);
    return "player " + std::to_string(id);
}

void playSession::learnOwner(std::int64_t id) {
    if (owners.contains(id) || asked.contains(id)) return;
    // A page can name thousands of unknown players at once: a few workers ask
    // in turn; a name that finds the line full is asked when next shown.
    if (!nameAsks)
        nameAsks = std::make_shared<platform::Workers>(
            [&group = tasks](std::function<void()> fn) { return group.go(std::move(fn)); }, ownerNameWorkers,
            ownerNameLine);
    // The job carries its own copies of post, w and token, and holds the session only weakly, so a
    // waiting lookup doesn't keep it alive.
    std::weak_ptr<playSession> weak = weak_from_this();
    bool queued = nameAsks->add([weak, post = post, ctx = visit, w = w, token = token, id] {
        if (ctx.done() || weak.expired()) return;
        auto name = game::PlayerHandle(ctx.withTimeout(15s), w, token, id);
        std::string n = name ? *name : "player " + std::to_string(id);
        if (post) post([weak, id, n] {
            if (auto self = weak.lock()) self->owners[id] = n;
        });
    });
    // Marked only once queued, so a refused id can be asked again. A failed lookup still stores
    // "player n" in owners, which ends the asking for that id.
    if (queued) asked[id] = true;
}

}  // namespace desk
