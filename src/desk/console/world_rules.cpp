// A world's rules panel: the rule book it plays by, its saved differences
// from the standard, its overrides, and one rule changed by path and JSON value.
#include <map>

#include "desk/console/admin_scene.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
// Fetches a world's rules, keeps the answer by world id for the whole run, draws it and posts one
// changed rule at a time. Opening the panel starts loadRules, whose answer or error lands in
// ruleViews(); drawRules reads only from there, so it never waits on a request. saveRule asks for
// confirmation, posts, and puts the answer in the same place. Loads and saves of one world take
// their turn from the same ruleAsked slot, so an older answer cannot overwrite a newer one. This
// constant caps the table of differences.
constexpr std::size_t rulesShown = 60;

// Escapes <, > and & the way the server's own encoder does.
std::string rulesEncode(const json& v) {
    std::string out;
    // The replace handler turns invalid UTF-8 into a replacement character, where the default
    // would throw. In JSON these three characters occur only inside strings, so the escaped text
    // is still valid JSON.
    for (char c : v.dump(-1, ' ', false, json::error_handler_t::replace)) {
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else out += c;
    }
    return out;
}
}  // namespace

// Handed out by reference for callers to write into. An entry is either a world's rules view or an
// object holding just "error".
json& ruleViews() {
    static json views = json::object();
    return views;
}

namespace {
// Each world's loads and saved changes of its view: the answer of the newest sent is the one kept.
latestSlot& ruleAsked(const std::string& world) {
    // A std::map does not move its entries when others are added, so a returned slot stays valid
    // as more worlds are asked for.
    static std::map<std::string, latestSlot> asked;
    return asked[world];
}
}  // namespace

// Lengths are in bytes, after escaping. Up to 48 the text stays whole; a longer one keeps at most
// 45 and gets three dots, 48 again.
std::string ruleText(const json& v) {
    std::string s = rulesEncode(v);
    if (s.size() <= 48) return s;
    std::size_t cut = 45;
    // Never inside a character: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    // The byte at cut is the first one dropped. If a two-byte character fills 44 and 45, cut steps
    // back to 44 and the whole character goes.
    return s.substr(0, cut) + "...";
}

void worldsTab::rulesButton(pane& p, adminScene& s, const std::string& id, bool known) {
    if (!p.button("Rules...", known)) return;
    togglePanel("rules");
    // The toggle may just have closed the panel, so rules are asked for only if it is now open.
    // Every opening asks anew, while a view kept from before is drawn meanwhile.
    if (panel == "rules") loadRules(s, id);
}

void worldsTab::loadRules(adminScene& s, const std::string& id) {
    // The turn is taken when the request is sent, not when it is answered. A failed load replaces
    // the kept view with its error.
    s.call("GET", worldPath(id) + "/rules", std::nullopt,
           latestSlot::guard(ruleAsked(id).start(), s.weak_from_this(), [id](adminScene&, const adminResult& res) {
               // Kept for the run, under the world it was asked for.
               ruleViews()[id] = res ? *res : json{{"error", adminError(res.error())}};
           }));
}

void worldsTab::drawRules(adminScene& s, pane& p, const json& m) {
    const std::string id = js(m, "id"), name = js(m, "name");
    p.h3("Rules of " + name);
    const json& views = ruleViews();
    if (!views.contains(id)) return p.text("Loading...", 13, colDim);
    // A copy, so everything drawn below comes from one answer even if the kept view is replaced.
    const json v = views.at(id);
    if (const std::string e = js(v, "error"); !e.empty()) return p.text(e, 14, colBad);
    const json& info = jm(v, "info");
    p.text("Playing by " + platform::utf8::quote(js(info, "name")) + ", made from standard version " +
               std::to_string(ji(info, "version")) + ", revision " + std::to_string(ji(info, "revision")) + ".",
           13, colDim);
    if (jb(v, "pending_restart")) {
        p.nl();
        p.tag("CHANGES WAIT FOR THE NEXT START", colGold);
        p.text("The rules file has changes the running world has not loaded yet: the world plays by them after its "
               "next start.",
               13, colDim);
    }
    const json& diffs = ja(v, "saved_differences");
    if (!diffs.empty()) {
        p.text(std::to_string(diffs.size()) + " rule(s) differ from the standard:", 14, colText);
        std::vector<trow> rows;
        for (std::size_t i = 0; i < diffs.size() && i < rulesShown; ++i)
            rows.push_back({{ct(js(diffs[i], "path")), ct(ruleText(jat(diffs[i], "standard"))),
                             cc(ruleText(jat(diffs[i], "world")), colGold)}});
        // With 75 differences the table has 60 rows and then "... and 15 more"; the sentence above
        // it still counts all 75. The empty cells fill the row to three columns.
        if (diffs.size() > rulesShown)
            rows.push_back({{ct("... and " + std::to_string(diffs.size() - rulesShown) + " more"), ct(""), ct("")}});
        const std::string heads[] = {"Rule", "Standard", "This world"};
        const double fr[] = {0.5, 0.24, 0.26};
        p.table(heads, fr, rows);
    } else {
        p.text("The saved rules are the standard's.", 14, colGood);
    }
    if (const json& ov = ja(v, "overrides"); !ov.empty()) {
        std::string list;
        for (const auto& o : ov) list += (list.empty() ? "" : ", ") + js(o);
        p.text("Edited on purpose (kept when the world is brought up to a newer standard): " + list, 13, colDim);
    }
    // Returning here leaves out the form below, so saveRule cannot be reached for such a world.
    if (!jb(v, "can_edit")) {
        return p.text("This world keeps no rules file, so its rules cannot be edited from here.", 13, colDim);
    }
    p.h3("Change one rule");
    p.text("Name the rule by its path (for example combat.race_bonus_pct, settlers.max_castles or techs[0].cost.gold) "
           "and give its new value as JSON: a number (40), true or false, or text in quotes. Only a rule that exists, "
           "with a value of the same kind that the rules allow, is accepted.",
           13, colDim);
    p.input("w.rule.path", "Rule (path)", 420, 120);
    p.nl();
    p.input("w.rule.value", "New value (JSON)", 260, 80);
    p.nl();
    // Read back by the same keys the two inputs were drawn with; the button stays off until both
    // hold text.
    const std::string path = ui().kit.value("w.rule.path"), typed = ui().kit.value("w.rule.value");
    if (p.button("Save this rule", !path.empty() && !typed.empty(), "good")) saveRule(s, m, path, typed);
}

void worldsTab::saveRule(adminScene& s, const json& m, const std::string& path, const std::string& typed) {
    const std::string id = js(m, "id"), name = js(m, "name");
    // Parsed as it stands: whole numbers stay whole, however large.
    json value = json::parse(typed, nullptr, false);
    if (value.is_discarded()) {
        return fail("The value must be JSON: a number like 40, true or false, or text in quotes.");
    }
    // The dialog may outlive the scene, so it holds the scene weakly and does nothing once it is
    // gone.
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm("Change the rule " + path + " of " + platform::utf8::quote(name) + " to " + ruleText(value) +
                "?\n\nIt is saved in the world's rules file at once and the world plays by it after its next start. "
                "The change is recorded.",
            "Save", "good", [weak, id, name, path, value] {
                auto sc = weak.lock();
                if (!sc) return;
                sc->worlds.msg.clear();
                // World, path and value were copied when the dialog opened, so what is posted is
                // what its question named, whatever is selected or typed since.
                sc->call("POST", worldPath(id) + "/rules", json{{"path", path}, {"value", value}},
                         sc->outcome([here = sc->about(&adminScene::worlds), mine = ruleAsked(id).start(), id, name,
                                      path](adminScene& sc2, const adminResult& res) {
                             worldsTab& t = sc2.worlds;
                             // A refusal leaves the kept view and the typed fields as they were,
                             // ready for another try.
                             if (!res) return sc2.tell(here, name, adminError(res.error()), true, t.msg, t.msgBad);
                             // Starting this turn at sending also outdates a load still under way.
                             // If a newer load or save has started since, this view is not kept,
                             // but the success is still told.
                             if (mine.current()) ruleViews()[id] = *res;
                             sc2.tell(here, name, "Saved: " + path + ". The world plays by it after its next start.",
                                      false, t.msg, t.msgBad);
                             // The value went; the path stays for the next change of that world.
                             t.drafts.done(id, 1);
                         }));
            });
}

}  // namespace desk
