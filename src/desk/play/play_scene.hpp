// The play screen: one visit to a world. Its link, camera, orders, input,
// drawing and dialog live in files of their own; this header holds the one
// object they all work on.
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

namespace terrain {
struct tileSets;
}
namespace game {
struct MoveQuote;
struct AttackReport;
struct DemolishQuote;
}  // namespace game

namespace desk {

struct panel;
struct badge;
class pane;
class playScene;
using demolishQuote = game::DemolishQuote;

// The screen's parts: each holds a feature's state and its orders, and reaches the
// rest of the visit through the screen (ps), whose records it may read.

// Terrain orders: the side panel's tree, dug-tile and empty-cell sections, their
// confirmations, the order itself, and the castle answers they rest on.
struct terrainOrders {
    playScene& ps;
    // Terrain answers by castle cell, made on first use.
    std::map<std::pair<int, int>, terrainState> terrain;

    terrainState* terrainOf(const game::Player& me, int x, int y);
    void terrainAge(int x, int y);
    void terrainOrder(const std::string& op, int x, int y, const std::string& done);
    void confirmTerrain(std::string title, std::vector<std::string> lines, std::string verb, std::string op, int x,
                        int y, std::string done);
    void natureActions(panel& p, const game::Entity& e);
    void terrainCellActions(panel& p, int x, int y);
    std::pair<std::string, std::string> waterText(std::string name, std::string description,
                                                  const game::Entity& e) const;
};

// Sending settlers out: the zone list, the zone map and the far-zone question.
struct settlerOrders {
    playScene& ps;
    // The settler zone map, while one is open.
    settlerMapWindow settlerZoneMap;

    void sendSettlerActions(panel& p, const game::Entity& castle, int ready);
    void chooseSettlerZone(const game::Entity& castle);
    void askSettlerZone(const game::Entity& castle, game::SettlerZones z);
    void openSettlerMap(const game::Entity& castle, game::SettlerZones z);
    void confirmSettlerZone(const game::Entity& castle, const game::SettlerZone& zone);
    void sendSettler(const game::Entity& castle, int zone, bool confirmFar);
};

// Tearing down one of the player's buildings: the quote, the question and the order.
struct demolitionOrders {
    playScene& ps;
    void demolishAction(panel& p, const game::Entity& e, const game::CatObject* o);
    void askDemolish(const game::Entity& e, const std::string& name);
    void confirmDemolish(const game::Entity& e, const std::string& name, const demolishQuote& q);
    void demolish(const game::Entity& e, const std::string& name);
};

// Castle names: the side panel's section, the rename dialog and the label on the map.
struct castleNaming {
    playScene& ps;
    void nameActions(panel& p, const game::Entity& e);
    void renameCastle(const game::Entity& e, std::string text, std::string err);
    void sendCastleName(const game::Entity& e, std::string text);
    void setCastleName(const game::Entity& e, std::string text) { sendCastleName(e, std::move(text)); }
    void drawCastleLabel(Image& dst, const game::Entity& e, double cx, double top);
};

// The super admin's tools: finishing timers, filling energy and granting resources.
struct adminTools {
    playScene& ps;
    void finishTimer(const game::Entity& e, const std::string& kind, int n);
    void adminTimers(panel& p, const game::Entity& e);
    void grantDialog(const std::string& resource);
    void grantSend(const std::string& resource, std::int64_t n);
    int energyNow(const game::Entity& e) const;
    void fillEnergyRow(panel& p, const game::Entity& e);
};

// The recent-activity page of a unit or building and who may read it.
struct activityReader {
    playScene& ps;
    recentActivity activity;

    bool staffReader() const;
    bool canReadActivity(const game::Entity& e) const;
    void activityButton(panel& p, const game::Entity& e);
    bool activityPage(panel& p, const game::Entity& e);
    void readActivity(std::int64_t id);
};

// The feedback overlay and its wiring: the login server's switch and the report.
struct feedbackWiring {
    playScene& ps;
    feedbackOverlay feedback;

    void loadFeedbackConfig();
    void drawFeedback(Game& g, Image& dst, const rect& mr);
    void sendFeedback();
    std::string deviceText() const;
};

// The navigation bar's drop-downs and their wiring: the buttons of slots 2 to 5, the
// drop-downs, the research window, the wiki and the world's go-to.
struct navWiring {
    playScene& ps;
    navBar nav;

    rect castlesButton() const;
    rect gotoButton() const;
    rect wikiButton() const;
    rect researchButton() const;
    std::string castleLabel(int i, const game::XY& at) const;
    std::string castlesLabel() const;
    // The drop-downs' calls, made once; seeNav reads the frame's values into them.
    navSight navView();
    void seeNav(navSight& s) const;
    void gotoTyped();
    void gotoXY(int x, int y);
    void drawNavButtons(Image& dst);
};

// The action lists: the side panel's list for a cell or a thing, and the right-click order on the map.
struct actionLists {
    playScene& ps;
    void drawActions(Game& g, Image& dst, double x, double y);
    void cellActions(panel& p, int x, int y);
    void entityActions(panel& p, const game::Entity& e);
    // The player's castle on the map whose territory covers the cell (lowest id first).
    std::optional<game::Entity> castleFor(const game::Player* p, int x, int y) const;
    std::string techName(int id) const;
    bool inMyTerritory(const game::Player* p, int x, int y) const;
    // The right-click order on the map.
    void orderAt(const rect& mr, int mx, int my);
};

// Buildings, castles and workplaces: their sections of the side panel, queues, research and income.
// castle is the own castle whose territory covers the building, null when none does.
struct worksPanel {
    playScene& ps;
    // The usual order callback: the toast, a fresh player record and, for an
    // entity other than 0, its queue read again.
    orderDone afterOrder(std::string text, std::int64_t entity);
    void buildingActions(panel& p, const game::Entity& e, const game::CatObject& o);
    void castleActions(panel& p, const game::Entity& e);
    void workplaceActions(panel& p, const game::Entity& e, const std::string& role);
    void trainActions(panel& p, const game::Entity& e, const std::string& role, const game::Entity* castle);
    void queueActions(panel& p, const game::Entity& e);
    void researchActions(panel& p, const game::Entity& e, const game::Entity* castle);
    void techPage(panel& p, const game::Entity& e, const game::Entity* castle, const game::Tech& t);
    std::vector<badge> bonusBadges(const std::string& role, int x, int y);
    const Image* natureIcon(int type);
    void productionActions(panel& p, const game::Entity& e, const std::string& role);
    void drawIncomeTip(Image& dst);
};

// Moves and attacks: the orders from the map's right-click, their confirmations and the fight report.
struct troopOrders {
    playScene& ps;
    void moveTo(const game::Entity& unit, int x, int y);
    void confirmAttack(const game::Entity& unit, const game::Entity& target);
    void sendMove(const game::Entity& unit, int x, int y, bool teleport, bool confirmBunker);
    void attack(const game::Entity& unit, const game::Entity& target, bool confirm, bool confirmMarked);
    void confirmMove(const game::Entity& unit, int x, int y, const game::MoveQuote& q);
    void askOrder(std::string title, const std::vector<std::string>& lines, const std::vector<std::string>& warnings,
                  std::vector<dialogButton> buttons);
    std::string objName(const game::Entity& e) const;
    void showCombat(const std::string& attacker, const std::string& target, const game::AttackReport& r);
};

// Drawing the map: the ground and things in either projection, territory outlines and building badges.
struct mapPainter {
    playScene& ps;
    void drawMap(Game& g, Image& dst, const rect& mr);
    void drawEntity(Game& g, Image& dst, const rect& mr, const game::Entity& e, const game::Player* me,
                    std::int64_t nowMs);
    void drawMapIso(Game& g, Image& dst, const rect& mr, const terrain::tileSets& ts, std::vector<game::Entity>& ents,
                    const std::vector<game::Entity>& resv, const game::Player* me, std::int64_t nowMs);

    // The isometric view (iso_draw.cpp).
    void drawEntityIso(Game& g, Image& dst, const rect& mr, const game::Entity& e, const game::Player* me,
                       std::int64_t nowMs);

    // Territory outlines and building badges (territory.cpp).
    void drawTerritory(Image& dst, const rect& mr);
    // The badges of one thing whose picture is size wide, centred on x, its top at top;
    // serverNow is the frame's server time, the clock construction dims by too.
    void drawTimers(Image& dst, const game::Entity& e, double x, double top, double size, const game::Player* me,
                    std::int64_t serverNow);
    // The length of a building's queue as the map shows it.
    int queueLength(const game::Entity& e) const;
};

// The side panel's wiring: the selection's header and action list in its frame, what the status line
// says, and the report mark and owner link beside a building's name.
struct sideWiring {
    playScene& ps;
    void drawSide(Game& g, Image& dst);
    void drawSideBody(Game& g, Image& dst, double x);
    statusFacts statusNow() const;
    // The report mark on a building's name and its owner link (side_marks.cpp).
    void sideNameMark(Image& dst, double x, const game::Entity& e);
    void sideOwnerLink(Image& dst, double x, double rowY, const game::Entity& e, const std::string& name);
};

class playScene final : public scene,
                        public socialPort,
                        public welcomePort,
                        public std::enable_shared_from_this<playScene> {
public:
    playScene(Game& g, game::World w, std::string token = {});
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
    static bool hasHP(const game::Entity& e);
    bool isSuper() const;
    // Starts fn as a task of the visit (see visit).
    void spawn(std::function<void()> fn) { g.tasks.go(std::move(fn)); }

    // The reconnect overlay (link.cpp).
    void drawLink(Game& g, Image& dst);
    static rect linkExitRect(const Game& g);

    // The camera's wiring (camera.cpp): the window, the owners' names, the link and the settings file.
    rect mapRect(const Game& g) const;
    void selectAt(const rect& mr, int px, int py);
    void requestView(const rect& mr);
    void centreOn(int x, int y) override;
    void setIso(bool on);
    // Moves the side panel to the left or right and keeps the side in the settings file.
    void setPanelLeft(bool on);

    // Settings switches and the full-vision box (settings.cpp): each changes the
    // screen and the settings file.
    void setNotifyOff(bool off) override;
    void setFullVision(bool on);
    rect visionToggleRect(const Game& g) const;
    void drawVisionToggle(Image& dst);

    // Player notifications (notices): a toast, the chime and, when the window
    // is not in front, its flash; none while notifications are off.
    void notifyPlayer(std::string text) override {
        if (notices.notify(std::move(text))) chimeAndFlash();
    }
    void beginNoticeBatch() override { notices.beginBatch(); }
    void endNoticeBatch() override { notices.endBatch(); }
    // Announces a rise of the unread-message count, at most once every 2 seconds.
    void notifyUnread() {
        if (auto p = player(); p && notices.unread(p->Unread)) chimeAndFlash();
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
    void richClick(const richSpan& s);
    void askOpenURL(const std::string& address);
    // The rule applied after a floating window opened.
    void keepVisible(const Game& g, bool social);
    // Parses the welcome text when it changed, lays it out when it, its width or a
    // picture changed, and draws it into body with live links.
    void drawWelcomeText(Image& dst, const rect& body, const std::string& text) override;

    // Input (input.cpp; each layer's own file): each layer over the map takes the tick when it returns true.
    bool updateWelcome(bool pointer) { return welcome->update(pointer); }

    // The social window's port (social_port.cpp).
    void rest(std::string method, std::string path, std::optional<platform::json> body, restDone done) override;
    std::string nameOf(std::int64_t id) override;
    bool notificationsOff() const override { return notices.off(); }
    bool covered() const override;
    rect mapArea() const override { return mapRect(g); }
    void socialOpened(bool fresh) override;
    // The welcome layer's port (welcome_port.cpp).
    game::Conn connection() const override;
    std::string bearer() const override;
    void background(std::function<void(const platform::Context&)> work) override;
    void forgetPicture(const std::string& id) override;

    // Opens the world map over the other windows, which close.
    void openWorldMap();
    // The area the overlays (the world map, the maximised social window) keep to.
    rect overlayRect(const Game& g) const { return worldMap::overlayArea(mapRect(g)); }

    // The top bar (top_bar.cpp): slots 0 to 7 of its buttons, counted from the right.
    rect topButton(int slot) const;
    void drawTopBar(Game& g, Image& dst);

    // Wiki links (wiki.cpp): the side panel's square wiki button for a catalog object.
    void wikiItemButton(Image& dst, const rect& r, int type);

    // An entity's energy now: grown at its rate since it was counted, within 0 and the maximum.
    static int energyNow(const game::Entity& e, std::int64_t serverNow);

    // What the research window reads of the visit (research_window.cpp): the
    // seconds left of a tech under way for a castle, 0 when none.
    int techTimeLeft(const game::Player& me, const game::XY& castle, int tech) const;
    researchSight researchView();
    void seeResearch(researchSight& s) const;

private:
    // The tests and the scripted tour reach the records through playPeek (play_peek.hpp).
    friend struct playPeek;
    friend struct panel;
    friend struct terrainOrders;
    friend struct settlerOrders;
    friend struct demolitionOrders;
    friend struct castleNaming;
    friend struct adminTools;
    friend struct activityReader;
    friend struct feedbackWiring;
    friend struct navWiring;
    friend struct actionLists;
    friend struct worksPanel;
    friend struct troopOrders;
    friend struct mapPainter;
    friend struct sideWiring;
    friend std::shared_ptr<playScene> makePlayScene(Game& g, const game::World& w);

    // The visit.
    Game& g;
    // Hands work to the frame loop; safe from tasks that outlive the Game.
    std::function<void(std::function<void()>)> post;
    game::World w;
    // The link, its orders in flight, the rule book, the map model and the owners' names.
    std::shared_ptr<playSession> session;
    // The visit's context: every task of the screen runs under it, in the
    // Game's task group, so none outlives the Game; close() cancels it.
    platform::Context visit;
    std::function<void()> cancel;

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
    // Settlers and their zone map (settlers.cpp, settler_map.cpp).
    settlerOrders settlerPart{*this};
    // Terrain orders and the castles' answers they rest on (terrain_orders.cpp).
    terrainOrders terrainPart{*this};

    // Troop markers (markers.cpp): the world's answers about them and the threats of the last scan.
    troopMarkers markers;

    // The navigation bar's drop-downs and their wiring (nav_bar.cpp).
    navWiring navPart{*this};

    // The recent-activity page (activity.cpp) and the feedback overlay (feedback.cpp).
    activityReader activityPart{*this};
    feedbackWiring feedbackPart{*this};

    // Demolition (demolish.cpp), castle names (castle_names.cpp) and the super admin's tools (admin_tools.cpp).
    demolitionOrders demolitionPart{*this};
    castleNaming castleNamePart{*this};
    adminTools adminPart{*this};
    // The action lists and the right-click order (actions.cpp).
    actionLists actionPart{*this};
    // Buildings and works (works_panel.cpp, queues.cpp, research_panel.cpp, income.cpp).
    worksPanel worksPart{*this};
    // Moves and attacks (move_orders.cpp, confirm.cpp, fight_report.cpp).
    troopOrders troopPart{*this};
    // The map's drawing (map_draw.cpp, iso_draw.cpp, territory.cpp).
    mapPainter paintPart{*this};
    // The side panel's wiring (side_panel.cpp, side_marks.cpp).
    sideWiring sidePart{*this};

    // The layers, bottom to top (play_layers.cpp): the one place their order is written.
    layerStack layers;

    // What the map view keeps between frames: fog, ground chunks, scaled sprites, ground art (map_view.hpp).
    mapView view;

    // The world map overlay (world_map.cpp) and its painting (world_map_draw.cpp).
    worldMap worldOverlay;
};

inline rect navWiring::castlesButton() const { return ps.topButton(2); }
inline rect navWiring::gotoButton() const { return ps.topButton(3); }
inline rect navWiring::wikiButton() const { return ps.topButton(4); }
inline rect navWiring::researchButton() const { return ps.topButton(5); }

// Sorts things back to front for the isometric view, keeping the order of equals:
// a larger x + y first; on one diagonal nature and the rest, then buildings, then units.
void isoOrder(std::vector<game::Entity>& ents);
// The text of a building's ready timer at the server time now; "" once it is ready or without one.
std::string readyTimer(std::int64_t readyAt, std::int64_t serverNow);
// The outline of the diamond tw x th centred on (sx, sy), w pixels wide, anti-aliased.
void strokeDiamond(Image& dst, double sx, double sy, double tw, double th, double w, Color c);

// The top bar's population line for a window windowW wide, in room pixels at size 14.
std::string popLine(int windowW, std::int64_t pop, std::int64_t maxPop, double room);

// Opens an https address that passed okWebTarget in the system browser
// (replaceable); false when no browser could be asked to open it.
extern std::function<bool(const std::string&)> openURL;
// What a player reads when no browser could be opened.
inline constexpr const char* noBrowserText = "No web browser could be opened for this page.";
// The bytes of picture id from the world at base (replaceable).
extern std::function<platform::Expect<std::string>(const platform::Context&, const std::string& base,
                                                   const std::string& token, const std::string& id)>
    picFetch;

// The play screen for a world the player has entered; the caller makes it current.
scenePtr newPlayScene(Game& g, const game::World& w);
// The same, typed: for callers that reach into the screen.
std::shared_ptr<playScene> makePlayScene(Game& g, const game::World& w);

}  // namespace desk
