// A world's access panel: the access editor loaded with the world's policy,
// sent on Save, keeping the running schedule when the stages are unchanged.
#include "desk/console/admin_scene.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"

namespace desk {

// Cuts each stage down to its level and hours, so that other fields in the world's policy cannot
// make two equal schedules compare as different.
json phasesOf(const json& access) {
    json out = json::array();
    for (const auto& st : ja(access, "phases"))
        out.push_back({{"min_level", ji(jm(st), "min_level")}, {"hours", ji(jm(st), "hours")}});
    return out;
}

// Sends the old start_ms only when a schedule has started and its stages are equal in number,
// order and values. Changing one stage from 24 to 48 hours therefore leaves start_ms as the
// editor's policy gave it.
json accessBody(const accessEditor& e, const json& current) {
    json body = e.policy();
    const json& acc = jm(current);
    if (jn(acc, "start_ms") > 0 && body["phases"] == phasesOf(acc)) body["start_ms"] = ji(acc, "start_ms");
    return body;
}

void worldsTab::saveAccess(adminScene& s, const json& m) {
    const std::string name = js(m, "name");
    // Built before the dialog opens and captured by copy, so later edits in the panel do not alter
    // what was confirmed.
    json body = accessBody(*access, jat(m, "access"));
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm("Change who may join \"" + name + "\"?\n\nNew: " + access->words(), "Change", "", [weak, body, name] {
        if (auto sc = weak.lock())
            sc->worlds.act(*sc, "/access", body,
                           [name](const json& a) { return "Done: " + name + " is now " + js(a, "describe") + "."; });
    });
}

void worldsTab::drawAccess(adminScene& s, pane& p, const json& m) {
    const std::string name = js(m, "name");
    p.h3("Who may join " + name);
    p.text("The world still shows in the world list for everyone; a player who cannot join is told which Premium "
           "level is needed. Players who have joined already are never affected.",
           13, colDim);
    if (!access) return;
    access->draw(p);
    if (p.button("Save", true, "good")) saveAccess(s, m);
    // The editor object stays, but drawDetail builds a new one at the next opening, so cancelled
    // edits do not come back.
    if (p.button("Cancel", true)) panel.clear();
    p.nl();
    p.text("A new schedule begins the moment you save it.", 13, colDim);
}

}  // namespace desk
