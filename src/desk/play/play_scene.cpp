/*
 * Builds a visit to a world, connects its pieces and ends it. makePlayScene creates the session
 * and the scene over it, applies the saved settings, installs the session's callbacks and only
 * then starts the link as a task. From there the session reaches the screen through weak pointers,
 * so a late callback finds either a living scene or nothing. close() stores the direct
 * conversations in the Game and cancels the visit's context; the memory goes later, with the last
 * shared pointer.
 */
#include "desk/friendly.hpp"
#include "desk/play/play_scene.hpp"

#include <chrono>

#include "core/auth/account.hpp"
#include "desk/play/panel.hpp"
#include "desk/prefs.hpp"
#include "platform/gfx/app.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/text.hpp"
#include "desk/social/chat.hpp"
#include "desk/social/tab_chat.hpp"

namespace desk {

using namespace std::chrono_literals;

namespace {
// Chat frames, read on the link's task, go to the social window while it
// lives, whether or not the screen's link runs.
std::function<void(const std::string&, const std::shared_ptr<chatRead>&)> playChatTo(
    const std::shared_ptr<socialWindow>& window) {
    // The session keeps this callback, so it holds the window weakly: a frame that arrives after
    // the window is gone is dropped.
    return [weak = std::weak_ptr(window)](const std::string&, const std::shared_ptr<chatRead>& read) {
        if (auto w = weak.lock()) w->chat().onChatRead(read);
    };
}
std::shared_ptr<chatRead> playReadChat(const std::string& type, const std::string& raw) {
    return chatReadFrame(type, raw);
}
}  // namespace

std::shared_ptr<playSession> newPlaySession(Game& g, const game::World& w, std::string token) {
    return std::make_shared<playSession>(w, std::move(token), g.poster(), g.tasks, g.tasks.context().withCancel());
}

// The world goes in through the session, and the constructor below reads w back from it, so scene
// and session start from the same world.
playScene::playScene(Game& game, game::World world, std::string token)
    : playScene(game, newPlaySession(game, world, std::move(token))) {}

// Members are initialised in the order the header declares them, not the order written here. w and
// visit read s before session moves it away, so session must stay declared after them; declared
// earlier, it would leave s null for both. The parts take references to cam, dlg, notices and each
// other, so those must stay declared before their users.
playScene::playScene(Game& game, std::shared_ptr<playSession> s)
    : g(game), post(game.poster()), w(s->world()), visit(s->visitContext()),
      cancel([ctx = visit] { ctx.cancel(); }),
      session(std::move(s)),
      welcome(std::make_shared<welcomeLayer>(game, w, *this)),
      social(std::make_shared<socialWindow>(game, w, *this)),
      troopPart(partLine(), *session, cam, dlg, notices, game),
      adminPart(partLine(), *session, side, dlg, notices),
      activityPart(partLine(), *session, game, w.ID),
      feedbackPart(partLine(), game, w.ID, visit, notices),
      castleNamePart(partLine(), *session, cam, dlg, notices,
                     [this](std::string what, game::Fields fields) { social->askReport(what, std::move(fields)); },
                     [this] { return mapRect(g); }),
      demolitionPart(partLine(), *session, cam, dlg, notices),
      settlerPart(partLine(), *session, cam, side, dlg, notices),
      terrainPart(partLine(), *session, cam, dlg, notices),
      worksPart(partLine(), *session, side, notices, game, [this] { return isSuper(); },
                {.admin = adminPart, .settlers = settlerPart, .names = castleNamePart}),
      actionPart(partLine(), *session, cam, side, notices, markers, game, [this] { return isSuper(); },
                 {.terrain = terrainPart,
                  .works = worksPart,
                  .troops = troopPart,
                  .admin = adminPart,
                  .activity = activityPart,
                  .demolition = demolitionPart}),
      navPart(partLine(), *session, notices, markers, *social, research, game,
              {.topButton = [this](int slot) { return topButton(slot); },
               .centreOn = [this](int x, int y) { centreOn(x, y); },
               .researchOpened = [this] { keepVisible(g, false); }}),
      paintPart(cam, view, *session, markers, castleNamePart, game),
      sidePart(side, cam, *session, notices, markers, terrainPart, actionPart,
               {.social = *social, .welcome = *welcome, .dlg = dlg}, w, game,
               [this](bool left) { setPanelLeft(left); }) {
    // Only the chat hooks can be set here, as they need the window and not the scene: until a
    // shared_ptr owns the scene, weak_from_this() is empty. A scene built without
    // listenToSession() still gets its chat.
    session->listen({.chat = playChatTo(social), .readChat = playReadChat});
    session->frameQueue(game.events);
    // The world map and the markers send on a line of their own that tells no refusal.
    const orderLine line{[this](std::string op, game::Fields fields, resultFn done) {
                             command(std::move(op), std::move(fields), std::move(done));
                         },
                         [this] { return std::shared_ptr<const void>(weak_from_this().lock()); }};
    // The raw pointers to cam and dlg hold because both are declared before worldOverlay, and so
    // are destroyed after it.
    worldOverlay.connect({.session = session, .cam = &cam, .dlg = &dlg, .orders = line});
    markers.connect({.session = session,
                     .cam = &cam,
                     .orders = line,
                     .superAdmin = [this] { return isSuper(); },
                     .arriveNow = [this](const game::Entity& unit) { adminPart.finishTimer(unit, "move", 0); },
                     .sidePanel =
                         [this](Image& dst, const rect& body, const game::Player& me) {
                             side.setListArea(body);
                             return panel(g.assets.get(), dst, body, &me);
                         },
                     .say = [this](std::string text) { say(std::move(text)); },
                     .sayBad = [this](std::string text) { sayBad(std::move(text)); }});
}

// The constructor calls this before any shared_ptr owns the scene, so the lambdas store only this
// and call weak_from_this() when they run. The second one then returns a pointer that keeps the
// scene alive while held, or null for a scene no shared_ptr owns.
orderLine playScene::partLine() {
    return {[this](std::string op, game::Fields fields, resultFn done) {
                command(std::move(op), std::move(fields), std::move(done));
            },
            [this] { return std::shared_ptr<const void>(weak_from_this().lock()); },
            [this](std::string text) { sayBad(std::move(text)); }};
}

// Needs a scene already owned by a shared_ptr. The callbacks hold it weakly because the scene owns
// the session: a strong pointer here would close a circle, and neither would ever be freed.
void playScene::listenToSession() {
    std::weak_ptr<playScene> weak = weak_from_this();
    session->listen({
        .connected =
            [weak] {
                if (auto self = weak.lock()) self->cam.forgetView();
            },
        .chat = playChatTo(social),
        .signedOut =
            [weak] {
                // The locked pointer keeps the scene alive to the end of this callback, even if
                // signing out drops the Game's own pointer to it.
                auto self = weak.lock();
                if (!self) return;
                // close() builds its chat key from g.sess.Username, so it runs before signOut()
                // can change that.
                self->close();
                Game& g = self->g;
                // Only the visit that is on screen signs the player out.
                if (g.scene.get() != self.get()) return;
                g.signOut();
                g.note = "Your sign-in is no longer valid. Please sign in again.";
            },
        .failed =
            [weak](const std::string& why) {
                if (auto self = weak.lock()) self->sayBad(why);
            },
        .readChat = playReadChat,
    });
}

scenePtr newPlayScene(Game& g, const game::World& w) { return makePlayScene(g, w); }

std::shared_ptr<playScene> makePlayScene(Game& g, const game::World& w) {
    // Once the screen and all it held (the map's art, its pictures) are gone, the
    // frame loop drops the glyphs it drew with and gives the freed heap back.
    auto s = std::shared_ptr<playScene>(new playScene(g, w, g.sess.Token), [events = g.events](playScene* gone) {
        // The scene goes first, so the posted work finds its glyphs and memory already released.
        // events is a copy held by the deleter, as nothing may be read through gone after this
        // line.
        delete gone;
        events->post([] {
            platform::gfx::forgetGlyphs();
            platform::gfx::budget::releaseFreed();
        });
        platform::gfx::wakeLoop();
    });
    // The settings go straight to the objects that hold them; the scene's own setters, such as
    // setPanelLeft(), would also write the settings file.
    prefs p = loadPrefs(g.cfg.StateDir);
    s->cam.setIso(p.View == "isometric");
    s->side.setLeft(p.PanelLeft);
    s->notices.setOff(p.NotifyOff);
    // A saved full vision counts only for a super admin: with true in the file and an ordinary
    // account signed in, true && false leaves it off.
    s->session->setFullVision(p.FullVision && s->isSuper());
    s->session->setStatus("Connecting...", false);
    // The key must match the one close() writes: user ann in world w1 gives ann@w1. find() leaves
    // no empty entry behind on a first visit.
    if (auto kept = g.chatDirects.find(g.sess.Username + "@" + w.ID); kept != g.chatDirects.end())
        s->social->chat().restoreDirects(kept->second);
    s->listenToSession();
    // The task holds the session and the context but not the scene, so a running link does not
    // keep a closed screen alive. If no task can start, the scene is still returned and its status
    // line says so.
    if (auto st = s->spawn([session = s->session, ctx = s->visit] { session->run(ctx); }); !st)
        s->session->setStatus(std::string(notStartedMsg), true);
    s->feedbackPart.loadFeedbackConfig();
    return s;
}

// Reads g.me anew at each call, so the parts given this as a callback follow the current account;
// with no account loaded it is false.
bool playScene::isSuper() const { return g.me && g.me->Roles.SuperAdmin; }

void playScene::close() {
    // The visit's direct conversations stay listed when the player comes back.
    social->chat().keepDirects(g.chatDirects[g.sess.Username + "@" + w.ID]);
    if (cancel) cancel();
}

// Can be null, so callers take it once into a local, test it and read that one record.
game::PlayerPtr playScene::player() const { return session->player(); }


}  // namespace desk
