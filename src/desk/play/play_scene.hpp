// The play screen: one visit to a world. It holds the visit's records and its
// parts (part_*.hpp), hands each part what it uses, and stacks the layers.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game/catalog.hpp"
#include "core/game/conn.hpp"
#include "core/game/entity.hpp"
#include "core/game/model.hpp"
#include "core/game/result.hpp"
#include "core/game/worlds.hpp"
#include "desk/play/camera.hpp"
#include "desk/ui/draw.hpp"
#include "desk/friendly.hpp"
#include "desk/game.hpp"
#include "desk/play/link.hpp"
#include "desk/play/session.hpp"
#include "desk/play/orders.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/map_view.hpp"
#include "desk/play/layers.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/activity.hpp"
#include "desk/play/admin.hpp"
#include "desk/play/feedback.hpp"
#include "desk/play/nav_bar.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/research_window.hpp"
#include "desk/play/rich_pictures.hpp"
#include "desk/play/world_map.hpp"
#include "desk/play/part_actions.hpp"
#include "desk/play/part_activity.hpp"
#include "desk/play/part_admin.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/part_demolish.hpp"
#include "desk/play/part_feedback.hpp"
#include "desk/play/part_map.hpp"
#include "desk/play/part_nav.hpp"
#include "desk/play/part_settlers.hpp"
#include "desk/play/part_side.hpp"
#include "desk/play/part_terrain.hpp"
#include "desk/play/part_troops.hpp"
#include "desk/play/part_works.hpp"
#include "desk/play/wiki.hpp"
#include "desk/ui/field.hpp"
#include "desk/play/queues.hpp"
#include "desk/play/settler_map.hpp"
#include "desk/play/side_panel.hpp"
#include "desk/play/terrain_orders.hpp"
#include "desk/terrain/art_store.hpp"
#include "desk/social/rest.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/welcome.hpp"
#include "desk/ui/rich.hpp"
#include "desk/ui/winbox.hpp"
#include "platform/context.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/workers.hpp"

namespace desk {

class playScene final : public scene,
                        public socialPort,
                        public welcomePort,
                        public std::enable_shared_from_this<playScene> {
public:
    playScene(Game& g, game::World w, std::string token = {});
    // Over a session its maker made (newPlaySession) and feeds: the link in a
    // visit; a test or a benchmark with frames of its own.
    playScene(Game& g, std::shared_ptr<playSession> session);
    // Lets the session reach the screen (makePlayScene does it before the link starts).
    void listenToSession();

    // scene
    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;

    // The layers, bottom to top (play_layers.cpp): the one place their order is written.
    void stackLayers();
    // The map's own tick: its keys, and the pointer when it is the map's (input.cpp).
    bool updateMap(bool pointer);

    // Lifecycle (play_scene.cpp).
    void close() override;
    game::PlayerPtr player() const override;
    bool isSuper() const;
    // Starts fn as a task of the visit (see visit); fails when no task can start.
    [[nodiscard]] platform::Status spawn(std::function<void()> fn) { return g.tasks.go(std::move(fn)); }

    // The reconnect overlay (link_overlay.cpp).
    void drawLink(Game& g, Image& dst);
    static rect linkExitRect(const Game& g);

    // The camera's wiring (camera.cpp): the window, the owners' names, the link and the settings file.
    rect mapRect(const Game& g) const;
    void selectAt(const rect& mr, int px, int py);
    void requestView(const rect& mr);
    void centreOn(int x, int y) override;
    void setIso(bool on);

    // Settings switches and the full-vision box (settings.cpp): each changes the
    // screen and the settings file.
    void setNotifyOff(bool off) override;
    // Moves the side panel to the left or right and keeps the side in the settings file.
    void setPanelLeft(bool on);
    void setFullVision(bool on);
    rect visionToggleRect(const Game& g) const;
    void drawVisionToggle(Image& dst);

    // Player notifications (notices): a toast, the chime and, when the window
    // is not in front, its flash; none while notifications are off.
    void notifyPlayer(std::string text) override {
        if (notices.notify(std::move(text))) chime();
    }
    void beginNoticeBatch() override { notices.beginBatch(); }
    void endNoticeBatch() override { notices.endBatch(); }
    // Announces a rise of the unread-message count, at most once every 2 seconds.
    void notifyUnread() {
        if (auto p = player(); p && notices.unread(p->Unread)) chime();
    }
    // With no task for the sound, the notice stays and says why none came.
    void chime() {
        if (auto st = chimeAndFlash(); !st)
            notices.sayBad(notices.toast().text + " (No chime: " + std::string(notStartedMsg) + ")");
    }

    // Orders (orders.cpp).
    void command(std::string op, game::Fields fields, resultFn done) override;
    // Sends a typed order; onAnswer runs on the frame loop while the screen lives.
    template <game::orders::Order O, class Fn>
    void sendOrder(O order, Fn onAnswer, game::orders::OnRefusal how = {}) {
        command(std::string(O::Op), order.Wire(),
                game::orders::Guarded<O>(weak_from_this(), std::move(onAnswer), std::move(how)));
    }
    void refreshMe() override;
    void say(std::string text) override { notices.say(std::move(text)); }
    void sayBad(std::string text) override { notices.sayBad(std::move(text)); }

    // The ports' dialog: dlg's.
    void ask(std::string title, std::vector<std::string> lines, std::vector<dialogButton> buttons) override {
        dlg.ask(std::move(title), std::move(lines), std::move(buttons));
    }

    // Rich text (rich_play.cpp).
    const picState& pic(const std::string& id) override;
    std::int64_t picturesVersion() const override;
    bool followLink(const richSpan& s) override;
    void askOpenURL(const std::string& address);

    // Input (input.cpp; each layer's own file): each layer over the map takes the tick when it returns true.
    bool updateWelcome(bool pointer) { return welcome->update(pointer); }

    // The social window's port (social_port.cpp).
    void rest(std::string method, std::string path, std::optional<platform::json> body, restDone done) override;
    std::string nameOf(std::int64_t id) override;
    bool notificationsOff() const override { return notices.off(); }
    rect mapArea() const override { return mapRect(g); }
    void socialOpened(bool fresh) override;
    // The welcome layer's port (welcome_port.cpp).
    game::Conn connection() const override;
    std::string bearer() const override;
    platform::Status background(std::function<void(const platform::Context&)> work) override;
    void forgetPicture(const std::string& id) override;

    // The floating windows (play_layers.cpp). Opens the world map over the
    // other windows, which close.
    void openWorldMap();
    // The rule applied after a floating window opened: the research and the
    // social window each keep part of the other in view.
    void keepVisible(const Game& g, bool social);
    // The area the overlays (the world map, the maximised social window) keep to.
    rect overlayRect(const Game& g) const { return worldMap::overlayArea(mapRect(g)); }

    // The top bar (top_bar.cpp): slots 0 to 7 of its buttons, counted from the right.
    rect topButton(int slot) const;
    void drawTopBar(Game& g, Image& dst);

    // What the research window reads of the visit (research_sight.cpp): the
    // seconds left of a tech under way for a castle, 0 when none.
    int techTimeLeft(const game::Player& me, const game::XY& castle, int tech) const;
    researchSight researchView();
    void seeResearch(researchSight& s) const;

private:
    // The tests and the scripted tour read the records through playPeek (play_peek.hpp).
    friend struct playPeek;
    friend std::shared_ptr<playScene> makePlayScene(Game& g, const game::World& w);

    // The line the parts send their orders on: this screen's command, each
    // answer only while the screen lives, refusals told with its toast.
    orderLine partLine();

    // The visit.
    Game& g;
    // Hands work to the frame loop; safe from tasks that outlive the Game.
    std::function<void(std::function<void()>)> post;
    game::World w;
    // The visit's context: every task of the screen runs under it, in the
    // Game's task group, so none outlives the Game; close() cancels it.
    platform::Context visit;
    std::function<void()> cancel;
    // The link, its orders in flight, the rule book, the map model and the owners' names.
    std::shared_ptr<playSession> session;

    // The toast and the notifications with their switch.
    noticeBoard notices;

    // Camera, selection and view requests.
    camera cam;

    // The side panel: its side, action list, queues read and armory page.
    sidePanel side;

    // The dialog.
    playDialog dlg;

    // Pictures of rich text by id, fetched on first use.
    richPictures pics;
    // The welcome message (social/welcome.hpp): its layer holds its state and reaches this screen as its port.
    std::shared_ptr<welcomeLayer> welcome;
    // The social window and its chat (social/); it reaches this screen as its port.
    std::shared_ptr<socialWindow> social;
    researchWindow research;

    // Troop markers (markers.cpp): the world's answers about them and the threats of the last scan.
    troopMarkers markers;

    // The layers, bottom to top (play_layers.cpp): the one place their order is written.
    layerStack layers;

    // What the map view keeps between frames: fog, ground chunks, scaled sprites, ground art (map_view.hpp).
    mapView view;

    // The world map overlay (world_map.cpp) and its painting (world_map_draw.cpp).
    worldMap worldOverlay;

    // The parts, each handed what it uses (part_*.hpp); one that uses another comes after it.
    troopOrders troopPart;
    adminTools adminPart;
    activityReader activityPart;
    feedbackWiring feedbackPart;
    castleNaming castleNamePart;
    demolitionOrders demolitionPart;
    settlerOrders settlerPart;
    terrainOrders terrainPart;
    worksPanel worksPart;
    actionLists actionPart;
    navWiring navPart;
    mapPainter paintPart;
    sideWiring sidePart;
};

// Sorts things back to front for the isometric view, keeping the order of equals:
// a larger x + y first; on one diagonal nature and the rest, then buildings, then units.
void isoOrder(std::vector<game::Entity>& ents);
// The text of a building's ready timer at the server time now; "" once it is ready or without one.
std::string readyTimer(std::int64_t readyAt, std::int64_t serverNow);
// The outline of the diamond tw x th centred on (sx, sy), w pixels wide, anti-aliased.
void strokeDiamond(Image& dst, double sx, double sy, double tw, double th, double w, Color c);

// The top bar's population line for a window windowW wide, in room pixels at size 14.
std::string popLine(int windowW, std::int64_t pop, std::int64_t maxPop, double room);

// The bytes of picture id from the world at base (replaceable).
extern std::function<platform::Expect<std::string>(const platform::Context&, const std::string& base,
                                                   const std::string& token, const std::string& id)>
    picFetch;

// The session of a visit to w: its tasks run in the Game's task group under a
// context of its own, which the screen that takes it cancels as it closes.
std::shared_ptr<playSession> newPlaySession(Game& g, const game::World& w, std::string token = {});
// The play screen for a world the player has entered; the caller makes it current.
scenePtr newPlayScene(Game& g, const game::World& w);
// The same, typed: for callers that reach into the screen.
std::shared_ptr<playScene> makePlayScene(Game& g, const game::World& w);

}  // namespace desk
