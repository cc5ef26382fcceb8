// The New world tab: a form the login server describes (groups of settings,
// the rarer ones folded away, "Who may join" through the access editor), the
// create request, and the created world's key and launch plan.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "desk/console/access_editor.hpp"
#include "desk/console/console_tab.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

// The field of the create request that carries the settings, letter by
// letter as the login server names it.
inline constexpr char newWorldSettingsKey[] = {'s', 'p', 'e', 'c', '\0'};

class adminScene;
class pane;

struct newWorldTab final : consoleTab {
    std::optional<json> opt;  // the last world-options answer
    json fields = json::array();
    std::string err;
    accessEditor access = newAccessEditor("nw.acc");
    std::map<std::string, std::string> fieldEr;  // the error shown at each setting
    std::string msg;
    bool bad = false;
    std::optional<json> created;  // the create answer: the created view shows while set
    json sentSettings = json::object();   // what was sent with it
    bool creating = false;        // a create request is out
    latestSlot optReq;            // the form's loads: only the newest one's answer fills it

    // Opening the tab and Refresh: the form again, with the server's defaults.
    void load(adminScene& s) override;
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r) override;
    void drawField(pane& p, const json& f);
    // Checks the form, asks, and sends the create request.
    void submit(adminScene& s);
    void drawCreated(adminScene& s, pane& p);
    // The created world in the Worlds tab, its list and detail asked for afresh.
    void goToWorlds(adminScene& s);
    // The settings to send, or the key of the first one that fails its check.
    std::optional<std::string> collect(json& out) const;
};

}  // namespace desk
