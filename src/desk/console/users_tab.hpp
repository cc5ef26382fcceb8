// The Users tab: search and list the login server's accounts, and the
// selected account's profile with its actions, premium, worlds, notes and log.
// Account ids are whole 64-bit numbers from the answer to the request path.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desk/console/console_tab.hpp"
#include "desk/console/log_panel.hpp"
#include "desk/ui/drafts.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/latest.hpp"
#include "desk/ui/table_rows.hpp"

namespace desk {

class adminScene;

// One filter dropdown of the list: the query key (widget "u.f." + key), its caption and options.
struct userFilter {
    std::string key, label;
    std::vector<opt> opts;  // none stored for "world": made from the world names when drawn
};
extern const std::vector<userFilter> userFilters;

// The admins' notes about the selected account, paged by the server's cursor.
struct notesPanel {
    json rows = json::array();
    std::int64_t cursor = 0;
    bool more = false;
    std::int64_t total = 0;
    bool loaded = false;
    std::string msg;
    bool bad = false;
    latestSlot req;             // its requests: only the latest one's answer counts
    std::uint64_t changes = 0;  // counts the changes of rows: the table's rows are built again only then
    tableRows table;

    // Everything but the slot: a page still out stays the one whose answer
    // counts. Another account's pages are dropped apart (usersTab::open).
    void clear();
    // The first page, or the next one before cursor; as a log panel's, a
    // first page hides "Load more" until its answer.
    void load(adminScene& s, std::int64_t account, bool first);
    void draw(adminScene& s, pane& p);
};

// The places of a profile's drafts: the note, its kind, the exact balance.
itemDrafts profileDrafts();

struct usersTab final : consoleTab {
    int offset = 0;
    int limit = 0;  // page size
    std::int64_t total = 0;
    json rows = json::array();
    bool loaded = false;  // a list answer (good or failed) has arrived
    latestSlot listReq;   // the list's requests: older answers are dropped
    std::uint64_t answers = 0;  // counts the list answers: the list's rows are built again only then
    tableRows listRows;         // and on a new selection
    std::int64_t sel = 0;  // the selected account, 0 for none
    latestSlot profReq, worldsReq;  // the selected account's profile and worlds
    std::optional<json> prof;
    std::string profErr;
    std::string msg;  // the outcome of the last change
    bool msgBad = false;
    json worldsOf = json::array();
    std::string worldsEr;
    notesPanel notes;
    // The log about the selected account: made on the first good profile
    // answer after a selection, so none means that answer is still to come.
    std::shared_ptr<logPanel> logs;

    // What is typed on a profile belongs to its account: the note and its
    // kind, the exact balance.
    itemDrafts drafts = profileDrafts();

    // The account whose profile the tab shows (0 for none): what an action's
    // outcome and follow-up are bound to.
    std::int64_t shownItem() const { return sel; }
    // Every tick while the tab is current (its search field's Enter).
    void tick(adminScene& s) override;
    // Selects an account and asks for its profile (a row's click, other tabs).
    void open(adminScene& s, std::int64_t account);
    // The current page of the list, as the search field and filters say.
    void load(adminScene& s) override;
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r) override;

    void drawList(adminScene& s, Image& dst, const rect& r);
    void reloadProfile(adminScene& s);
    void drawProfile(adminScene& s, Image& dst, const rect& r);
    // Posts a change of the selected account; ok words the good answer.
    void change(adminScene& s, std::string path, json body, std::function<std::string(const json&)> ok);
    // Posts body to path for the selected account: its outcome is told,
    // and the profile reloaded while that account is still shown.
    void post(adminScene& s, std::string path, json body, std::function<std::string(const json&)> ok);
    // The row of action buttons under the ban record.
    void drawActions(adminScene& s, pane& p, const json& prof);
    void askBan(adminScene& s, const json& prof);
    void askForce(adminScene& s, const json& prof);
    void askLogout(adminScene& s, const json& prof, const json* session);
    void drawPremium(adminScene& s, pane& p, const json& prof);
    void loadWorldsOf(adminScene& s);
    void drawWorldsOf(adminScene& s, pane& p, const json& prof);
};

// One action button of a profile: what a click asks ("ban", "force",
// "forget" or "support"), its label, whether it takes a click, its kind.
struct userAction {
    std::string what, label;
    bool enabled = true;
    std::string kind;
    bool operator==(const userAction&) const = default;
};
// The action buttons a profile shows, in order: who may be banned, when the
// two-factor requirement shows, when devices can be forgotten.
std::vector<userAction> userActions(const adminScene& s, const json& prof);

// The profile's section texts: the heading, the tags with their colours,
// the ban record ("" for none), the Profile rows, and a notice's Sent and
// Notice cells.
std::string profileHeading(const json& prof);
std::vector<std::pair<std::string, Color>> profileTags(const adminScene& s, const json& prof);
std::string profileBanLine(const json& prof);
std::vector<std::pair<std::string, std::string>> profileRows(const json& prof);
std::pair<std::string, std::string> profileNotice(const json& notice);

// The list request's path: "/api/admin/users?" and the query (q always,
// offset, limit, the filters chosen), keys sorted.
std::string usersListPath(int offset, int limit);
// The staff titles of an account: SuperAdmin, Support, then a title per world role.
std::vector<std::string> titlesOf(const adminScene& s, const json& account);
// A world role's title: "World Admin", "World Moderator", else the role itself.
std::string roleTitle(const std::string& role);
// A world's name as known, else its id.
std::string worldLabel(const adminScene& s, const std::string& world);
// One account's row of the list.
trow userRow(const adminScene& s, const json& account, bool selected);
// The offset "Previous" goes to.
int usersPrevOffset(int offset, int limit);
// The highest QVC balance that may be set, and the balance field's limit
// (room for that balance written with its commas).
inline constexpr std::int64_t maxBalance = 1'000'000'000'000;
inline constexpr int balanceFieldMax = 17;
// A typed balance: blanks around and commas anywhere ignored, a whole number
// from 0 to maxBalance; none for anything else.
std::optional<std::int64_t> parseBalance(std::string_view text);
// A query text of sorted keys and escaped values.
std::string usersEncode(const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace desk
