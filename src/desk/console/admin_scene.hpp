// The administration console: a full-window screen for super admins with
// seven tabs. The frame (this record) owns the tab states by value, draws the
// title, the tab bar, Back and Refresh, the alerts strip and the status line,
// and carries every request of every tab to the login server through call().
//
// A tab is a record in its own file (users_tab, worlds_tab, ...) with
// load (opening the tab, Refresh), draw (the content rectangle) and, where it
// polls or reads keys, tick (console_tab.hpp); adminTabs lists them in the
// order of the tab bar; see docs/ARCHITECTURE.md.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/console/admin_call.hpp"
#include "desk/console/console_tab.hpp"
#include "desk/console/feedback_tab.hpp"
#include "desk/console/new_world_tab.hpp"
#include "desk/console/review_tab.hpp"
#include "desk/console/security_tab.hpp"
#include "desk/console/servers_tab.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/console/world_names.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/game.hpp"
#include "desk/ui/latest.hpp"
#include "platform/context.hpp"

namespace desk {

class adminScene;

// The tabs in the order of the tab bar.
enum class adminTab { users, worlds, newWorld, review, security, servers, feedback };
inline constexpr int adminTabCount = 7;

// One tab: its id, its name (logs), the label of its button and its record in the console.
struct adminTabEntry {
    adminTab id;
    std::string_view name, label;
    consoleTab& (*of)(adminScene&);
};
// Every tab, indexed by its id.
extern const std::array<adminTabEntry, adminTabCount> adminTabs;
inline const adminTabEntry& adminTabOf(adminTab t) { return adminTabs[std::size_t(t)]; }

// How often the alerts are asked for again, counted from the last request.
inline constexpr auto alertsEvery = std::chrono::seconds(60);

class adminScene final : public scene, public std::enable_shared_from_this<adminScene> {
public:
    explicit adminScene(Game& game) : g(game) {}

    Game& g;
    adminTab tab = adminTab::users;
    int pending = 0;  // requests sent through call whose answers have not come back
    std::string status;
    bool statusBad = false;
    json alerts = json::array();  // the last good alerts answer's list
    platform::Clock::time_point alertsAt{};
    latestSlot alertsReq;  // a poll and Refresh may cross: only the newest list counts
    std::int64_t selfID = 0;                         // the administrator's own account, from /api/me
    worldNames worldName;                            // world id -> name, as the last answers give them

    usersTab users;
    worldsTab worlds;
    newWorldTab newworld;
    reviewTab review;
    securityTab security;
    serversTab servers;
    feedbackTab feedback;

    // The three first requests: the own account, the alerts, the Users tab.
    void start();
    // The one road to the login server's administration interface: one task
    // per request (45 s), the answer on the frame loop through post. done runs
    // exactly once unless a 401 ends the session while this console is
    // current; nothing runs once the console is gone.
    // prep, when given, runs on the request's task before the answer is posted.
    void call(std::string method, std::string path, std::optional<json> body, adminDone done, adminPrep prep = {});
    // call for the newest request of slot: f(console, result) runs only while
    // no later request of the slot was started or dropped.
    template <class F>
    void callLatest(latestSlot& slot, std::string method, std::string path, std::optional<json> body, F f,
                    adminPrep prep = {}) {
        call(std::move(method), std::move(path), std::move(body), slot.bind(weak_from_this(), std::move(f)),
             std::move(prep));
    }
    // A load of slot with the status line: cleared first, the error shown on
    // failure; ok runs on the answer only while it is the slot's newest.
    void act(latestSlot& slot, std::string method, std::string path, std::optional<json> body,
             std::function<void(const json&)> ok);
    // A ticket about the item tab shows now, as its shownItem() names it: an
    // action takes one as it is sent, and its follow-up reaches the tab only
    // while that item is still the one shown.
    template <class T>
    latestSlot::ticket about(T adminScene::*tab) {
        return latestSlot::about(weak_from_this(), [tab](const adminScene& s) { return (s.*tab).shownItem(); });
    }
    // The callback of an action, whose outcome is told whenever it comes:
    // f(console, result) runs once while the console lives, after the dialogs
    // opened since the request was sent have closed.
    template <class F>
    adminDone outcome(F f) {
        return latestSlot::guard(latestSlot::whenever(), weak_from_this(), std::move(f));
    }
    // An action's outcome: on the tab's own line (msg, msgBad) while here is
    // current, else on the status line after the name of the item it was for.
    void tell(const latestSlot::ticket& here, const std::string& item, std::string text, bool bad, std::string& msg,
              bool& msgBad);
    void setStatus(std::string text, bool bad);
    void loadAlerts();
    void openTab(adminTab t);
    // The roads from one tab to another: the Users tab on an account's
    // profile; the Worlds tab on a world, its list asked for again if listAgain.
    void openUser(std::int64_t account);
    void openWorld(const std::string& id, bool listAgain);

    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;
    // The alerts strip from y top across a frame fw wide; the y below it.
    double drawAlerts(Image& dst, double top, double fw);

    // The content rectangle of the last frame (for tests and the tour).
    rect content;
    // The tab bar's button of tab t in the last frame.
    rect tabButton(adminTab t) const;
    rect backButton() const { return {double(g.w) - 124, 14, 100, 34}; }
    rect refreshButton() const { return {double(g.w) - 124, 56, 100, 34}; }

private:
    // The console itself, under the kit's dialog: the bar, the alerts, the tab shown.
    void drawFrame(Game& g, Image& dst);
};

// A new console with every tab empty and its first requests sent; the caller
// makes it the current screen.
std::shared_ptr<adminScene> newAdminScene(Game& g);

// The line of one alert as the strip shows it.
std::string alertLine(const json& alert);

// The placeholder a tab draws until it is built: one line in the content area.
void drawTabPending(Image& dst, const rect& r, std::string_view caption);

}  // namespace desk
