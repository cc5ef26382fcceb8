#include "desk/play/play_scene.hpp"

#include <chrono>

#include "core/auth/account.hpp"
#include "desk/prefs.hpp"

namespace desk {

using namespace std::chrono_literals;

platform::Duration catalogRetryWait = 5s;

namespace {
// Owner names asked at once, and waiting to be asked.
constexpr std::size_t ownerNameWorkers = 4;
constexpr std::size_t ownerNameLine = 4096;
}  // namespace

playScene::playScene(Game& game, game::World world)
    : g(game), post(game.poster()), w(std::move(world)), m(game::NewMap()), visit(game.tasks.context().withCancel()) {
    cancel = [ctx = visit] { ctx.cancel(); };
    social = std::make_shared<socialWindow>(game, w, *this);
    welcome = std::make_shared<welcomeLayer>(game, w, wel, *this);
}

scenePtr newPlayScene(Game& g, const game::World& w) { return makePlayScene(g, w); }

std::shared_ptr<playScene> makePlayScene(Game& g, const game::World& w) {
    auto s = std::make_shared<playScene>(g, w);
    s->token = g.sess.Token;
    prefs p = loadPrefs(g.cfg.StateDir);
    s->cam.setIso(p.View == "isometric");
    s->panelLeft = p.PanelLeft;
    s->notifyOff = p.NotifyOff;
    s->fullVision = p.FullVision && s->isSuper();
    s->setStatus("Connecting...", false);
    if (auto kept = g.chatDirects.find(g.sess.Username + "@" + w.ID); kept != g.chatDirects.end())
        s->social->restoreDirects(kept->second);
    s->spawn([s] { s->run(s->visit); });
    s->loadFeedbackConfig();
    return s;
}

bool playScene::isSuper() const { return g.me && g.me->Roles.SuperAdmin; }

void playScene::close() {
    // The visit's direct conversations stay listed when the player comes back.
    social->keepDirects(g.chatDirects[g.sess.Username + "@" + w.ID]);
    if (cancel) cancel();
}

game::PlayerPtr playScene::player() const {
    std::lock_guard l(mu);
    return me;
}

void playScene::setStatus(std::string msg, bool bad) {
    std::lock_guard l(mu);
    status = std::move(msg);
    statusBad = bad;
    platform::gfx::wakeLoop();
}

std::int64_t playScene::myID() const {
    auto p = player();
    return p ? p->ID : -1;
}

bool playScene::hasHP(const game::Entity& e) { return e.MaxHP > 0 && e.Class != "nature"; }

void playScene::loadCatalog(platform::Context ctx) {
    while (!ctx.done()) {
        int asks = catalogAsks.load();
        auto c = game::LoadCatalog(ctx.withTimeout(20s), w);
        if (c) {
            post([self = shared_from_this(), book = *c] { self->cat = book; });
            // A connection that came up during the load gets a fresh one.
            if (catalogAsks.fetch_sub(asks) == asks) return;
            continue;
        }
        if (!ctx.sleep(catalogRetryWait)) return;
    }
}

std::string playScene::zoneName(int n) const {
    auto it = zoneNames.find(n);
    return it == zoneNames.end() ? "Zone " + std::to_string(n) : it->second;
}

void playScene::learnZoneName(int n, const std::string& name) {
    // A blank name names nothing; where a name is drawn it is cut to its room.
    const auto from = name.find_first_not_of(" \t\r\n");
    if (n <= 0 || from == std::string::npos) return;
    zoneNames[n] = name.substr(from, name.find_last_not_of(" \t\r\n") - from + 1);
}

void playScene::learnOwner(std::int64_t id) {
    if (owners.contains(id) || asked.contains(id)) return;
    // A page can name thousands of unknown players at once: a few workers ask
    // in turn; a name that finds the line full is asked when next shown.
    if (!nameAsks)
        nameAsks = std::make_shared<platform::Workers>(
            [&tasks = g.tasks](std::function<void()> fn) { return tasks.go(std::move(fn)); }, ownerNameWorkers,
            ownerNameLine);
    std::weak_ptr<playScene> weak = weak_from_this();
    bool queued = nameAsks->add([weak, post = post, ctx = visit, w = w, token = token, id] {
        if (ctx.done() || weak.expired()) return;
        auto name = game::PlayerHandle(ctx.withTimeout(15s), w, token, id);
        std::string n = name ? *name : "player " + std::to_string(id);
        if (post) post([weak, id, n] {
            if (auto self = weak.lock()) self->owners[id] = n;
        });
    });
    if (queued) asked[id] = true;
}

}  // namespace desk
