// The Worlds tab: the world list (polled every 30 s while the tab is current),
// the selected world's detail with its change dialogs, and the side panels
// that share the one field `panel` (logs, launch plan, rules, access, hunger,
// staff); zones and inactive players are sections of the detail.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "desk/console/access_editor.hpp"
#include "desk/console/console_tab.hpp"
#include "desk/console/log_panel.hpp"
#include "desk/console/staff_picker.hpp"
#include "desk/console/world_panels.hpp"
#include "desk/ui/drafts.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "platform/clock.hpp"

namespace desk {

class adminScene;
class pane;

// How often the world list is asked for again while the tab is current.
inline constexpr auto worldsListEvery = std::chrono::seconds(30);

struct worldsTab final : consoleTab {
    json list = json::array();  // the worlds of the last good list answer
    bool loaded = false;        // the first list answer came, good or not
    platform::Clock::time_point at{};        // the last list request (polling)
    platform::WallClock::time_point atWall{};  // the same, for the header
    std::string sel;                         // the selected world, "" for none
    std::optional<json> detail;              // the selected world's last accepted detail
    std::string err;                         // the last failed detail request
    std::string msg;                         // the tab's own status line
    bool msgBad = false;
    std::string panel;                       // the open side panel, "" for none
    std::shared_ptr<logPanel> logs;          // the selection's log panel, made when "logs" first opens
    std::optional<json> plan;                // the selection's launch plan, once its answer came
    std::shared_ptr<accessEditor> access;    // the access panel's editor, made when it opens
    json hungerFrom = json::object();        // the hunger settings the hunger panel was filled from
    std::shared_ptr<inactiveState> inact;    // the inactive players of the selection, none until asked
    staffPicker picker;
    zonesState zones;
    // The list's requests: only the newest answer is applied.
    latestSlot listReq;
    // The selected world's detail, zones and launch plan: a new selection's
    // requests make the old ones' answers stale (a zones change's answer is
    // one of the zones' too).
    latestSlot detailReq, zonesReq, planReq;
    // What is typed in a world's panels belongs to that world: the rule's
    // path and value, the staff picker's search.
    itemDrafts drafts{{itemDrafts::field("w.rule.path"), itemDrafts::field("w.rule.value"), itemDrafts::field("w.sp.q")}};
    // Each listed world's row in the last frame, in window coordinates (tests, tour).
    std::map<std::string, rect> rows;

    // The world whose detail the tab shows ("" for none): what a change's
    // outcome and follow-up are bound to.
    const std::string& shownItem() const { return sel; }
    // Its name as the detail shows it, else its id.
    std::string shownName() const;
    void tick(adminScene& s) override;
    // Opening the tab and Refresh: the list, and the selected world again.
    void load(adminScene& s) override;
    void loadList(adminScene& s);
    // Selects world and asks for its detail; fresh resets its view even when
    // it is already selected.
    void open(adminScene& s, const std::string& world, bool fresh);
    // The world record of the detail ({} when none).
    const json& world() const;

    void draw(adminScene& s, Image& dst, const rect& r) override;
    void drawList(adminScene& s, Image& dst, const rect& r);
    void drawDetail(adminScene& s, Image& dst, const rect& r);

    // One side panel at a time: a second click closes it.
    void togglePanel(const std::string& name) { panel = panel == name ? std::string() : name; }
    // Posts a change to the selected world (path after its id); doneText words
    // a good answer. Its outcome is told, and its detail reloaded while that
    // world is still the one shown.
    void act(adminScene& s, const std::string& path, json body, std::function<std::string(const json&)> doneText);
    // A good change of the world here is about (named name): the sentence,
    // then its detail (while here is current) and the list again.
    void result(adminScene& s, const latestSlot::ticket& here, const std::string& name, std::string text);
    void fail(const std::string& text);

    // The change dialogs.
    void askState(adminScene& s, const json& m, const json& change);
    void askCap(adminScene& s, const json& m);
    void askDormant(adminScene& s, const json& m);
    void askMaxCastles(adminScene& s, const json& m);
    void askQueue(adminScene& s, const json& m, bool on);

    // The side panels.
    void openLogs(const std::string& id);
    // Opens or closes the launch plan; opening asks for it again.
    void togglePlan(adminScene& s, const std::string& id);
    void drawFeedbackSwitch(adminScene& s, pane& p, const std::string& id, bool known);
    void rulesButton(pane& p, adminScene& s, const std::string& id, bool known);
    void loadRules(adminScene& s, const std::string& id);
    void drawRules(adminScene& s, pane& p, const json& m);
    void drawAccess(adminScene& s, pane& p, const json& m);
    // The panels' sends: checked, confirmed, then posted.
    void saveRule(adminScene& s, const json& m, const std::string& path, const std::string& typed);
    void saveAccess(adminScene& s, const json& m);
    // Hunger: opened filled from the world's settings; Save checked, confirmed, posted.
    void openHunger(const json& m);
    void drawHunger(adminScene& s, pane& p, const json& m);
    void saveHunger(adminScene& s, const json& m);
    // Inactive players: the summary (page false) or a page of the world id.
    void loadInactive(adminScene& s, const std::string& id, std::int64_t offset, bool page);
    void drawInactive(adminScene& s, pane& p, const json& m);
    // Zones: asked for on every open; a change's outcome goes to its world.
    void loadZones(adminScene& s, const std::string& id);
    void drawZones(adminScene& s, pane& p, const json& m);
    void zoneChange(adminScene& s, json body, std::string text);
};

// A world id as one path segment under /api/admin/worlds/.
std::string worldPath(const std::string& id);

// The players line: "12 / 500" or "12 (no cap reported)".
std::string capText(const json& m);
// The list row's fill: registered / cap, 0 without a cap.
double worldFill(const json& m);
Color worldMeterColour(double pct);
std::string accessWords(const json& m);
std::string queueWords(const json& q);
std::string dormantText(std::int64_t d);
std::string castlesText(std::int64_t n);

// The detail's two switches: the world reports its state and is online; its
// waiting line is reported and off.
bool worldKnown(const json& m);
bool worldQueueOff(const json& m);

// A staff entry's title in the detail's staff list: the same title the users
// list gives the role ("World Admin"), else the role with blanks for "_".
std::string staffTitle(const std::string& role);

// A limit dialog's entry read as a whole number within [lo, hi]; commas
// removed first when dropCommas.
std::optional<std::int64_t> limitEntry(std::string text, std::int64_t lo, std::int64_t hi, bool dropCommas);

// A JSON value as short text: at most 48 bytes, else its first 45 bytes
// (never half a character) and "...".
std::string ruleText(const json& v);
// The rules views of every world asked for in this run, by world id.
json& ruleViews();

// The stages of an access object as the editor's policy writes them.
json phasesOf(const json& access);
// The access request's body: the editor's policy, keeping the running
// schedule's start when the stages are unchanged.
json accessBody(const accessEditor& e, const json& current);

}  // namespace desk
