// A world's hunger panel: the upkeep and energy settings in widgets, their
// one-line description, and Save with a confirmation in words.
#include "desk/console/admin_scene.hpp"
#include "desk/console/commas.hpp"
#include "desk/console/world_panels.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

// The first part of each pair is the value stored in the settings, the second the label shown.
// Both dropdowns and the wording of the settings use this list, so a class added here appears in
// all of them.
const std::vector<opt> troopClasses = {{"attack", "Attack (infantry)"}, {"defense", "Defense"}, {"cavalry", "Cavalry"},
                                       {"ranged", "Ranged"},           {"science", "Science"}, {"siege", "Siege"},
                                       {"other", "Other"}};

namespace {
// A class that is not in the list is shown by its raw value, so the description never has a gap
// there.
std::string hungerClassText(const std::string& v) {
    for (const auto& o : troopClasses)
        if (o.v == v) return o.t;
    return v;
}

std::string hungerOr(std::string s, const char* def) { return s.empty() ? def : s; }

// Whole hours only, rounded down: 5400 seconds give "1". This loss is why hungerNumber keeps the
// original value beside the text.
std::string hungerHours(const json& h) { return std::to_string(ji(h, "period_seconds") / 3600); }

// One number field of the panel: its widget, its label, and the value it was
// filled from with the text written for it.
struct hungerNumber {
    const char* id;
    const char* label;
    const char* key;
    // The value as the world sent it, posted again unchanged if the field was not edited.
    json from;
    // Compared with the typed text on saving, to tell an edited field from an untouched one.
    std::string filled;
    bool byCount = false;  // shown only while free troops go by count
};

// Runs once to fill the boxes and again to read them, and both calls must get the same settings,
// or untouched fields would look edited. The report nests the free troops under exempt, while the
// keys to post are flat: count becomes exempt_count.
std::vector<hungerNumber> hungerNumbers(const json& h) {
    const json& x = jm(h, "exempt");
    return {{"h.food", "Food per target", "upkeep_food", jat(h, "upkeep_food"), js(h, "upkeep_food")},
            {"h.hp", "MAX HP target", "upkeep_hp", jat(h, "upkeep_hp"), js(h, "upkeep_hp")},
            {"h.fpe", "Food per energy", "food_per_energy", jat(h, "food_per_energy"), js(h, "food_per_energy")},
            {"h.hours", "Upkeep period (hours)", "period_seconds", jat(h, "period_seconds"), hungerHours(h)},
            {"h.xcount", "How many are free (per player)", "exempt_count", jat(x, "count"), js(x, "count"), true},
            {"h.xmin", "From tier", "exempt_tier_min", jat(x, "tier_min"), js(x, "tier_min"), true},
            {"h.xmax", "To tier", "exempt_tier_max", jat(x, "tier_max"), js(x, "tier_max"), true}};
}
}  // namespace

std::string hungerWords(const json& g) {
    std::string out = jb(g, "enabled") ? "daily upkeep ON (" + std::to_string(ji(g, "upkeep_food")) + " food per " +
                                             commas(double(ji(g, "upkeep_hp"))) + " max HP)"
                                       : "daily upkeep off";
    const json& ee = jm(g, "energy_exempt");
    const std::string emode = js(ee, "mode");
    const std::string free = emode == "type" ? hungerClassText(js(ee, "type"))
                             : emode == "race_unique" ? "race unique"
                                                      : "none";
    out += "  -  ";
    out += jb(g, "energy_uses_food") ? "energy consumes food ON (" + std::to_string(ji(g, "food_per_energy")) +
                                           " food per energy; free recharge: " + free + ")"
                                     : "energy consumes food off";
    // The free troops matter only to the daily upkeep, so they are left out of the sentence when
    // it is off.
    if (!jb(g, "enabled")) return out;
    const json& x = jm(g, "exempt");
    const std::string mode = js(x, "mode");
    out += "  -  ";
    if (mode == "type") {
        const std::string t = js(x, "type");
        // race_unique is not a troop class and has no entry in troopClasses, so its words are
        // written here.
        out += "free troops: all " + (t == "race_unique" ? std::string("race-unique") : hungerClassText(t));
    } else if (mode == "count") {
        out += "free troops: " + std::to_string(ji(x, "count")) + " of tier " + std::to_string(ji(x, "tier_min"));
        // Tiers 2 and 4 give "tier 2-4", while equal tiers of 2 give just "tier 2".
        if (ji(x, "tier_min") < ji(x, "tier_max")) out += "-" + std::to_string(ji(x, "tier_max"));
        out += " (most HP)";
    } else {
        out += "no free troops";
    }
    return out;
}

// Writes into widgets found by id, so the ids must match those in drawHunger and hungerBody. The
// fallbacks for empty choices are the same as the dropdowns' own defaults.
void fillHungerBoxes(const json& h) {
    ui().kit.setCheck("h.en", jb(h, "enabled"));
    ui().kit.setCheck("h.eu", jb(h, "energy_uses_food"));
    for (const auto& n : hungerNumbers(h)) ui().kit.setValue(n.id, n.filled);
    const json& x = jm(h, "exempt");
    ui().kit.setChoice("h.xmode", hungerOr(js(x, "mode"), "off"));
    ui().kit.setChoice("h.xtype", hungerOr(js(x, "type"), "race_unique"));
    const json& prot = jat(x, "protect_from_hits");
    // Protection counts as on unless the world sent an explicit false. A missing value must not
    // clear the box, since saving would then switch the protection off.
    ui().kit.setCheck("h.xprot", !(prot.is_boolean() && !prot.get<bool>()));
    const json& ee = jm(h, "energy_exempt");
    ui().kit.setChoice("h.emode", hungerOr(js(ee, "mode"), "off"));
    ui().kit.setChoice("h.etype", hungerOr(js(ee, "type"), "cavalry"));
}

// Reads the present state of the widgets. The argument must be the settings they were filled from,
// because it decides which number fields count as untouched. The first bad field ends the work
// with a message that names its label.
std::expected<json, std::string> hungerBody(const json& from) {
    auto check = [](const char* id) {
        auto it = ui().kit.checks.find(id);
        // A box without an entry counts as not ticked.
        return it != ui().kit.checks.end() && it->second;
    };
    json body = {{"enabled", check("h.en")},
                 {"energy_uses_food", check("h.eu")},
                 {"exempt_mode", ui().kit.choice("h.xmode")},
                 {"exempt_type", hungerOr(ui().kit.choice("h.xtype"), "race_unique")},
                 {"exempt_protect", check("h.xprot")},
                 {"energy_exempt_mode", ui().kit.choice("h.emode")},
                 {"energy_exempt_type", hungerOr(ui().kit.choice("h.etype"), "cavalry")}};
    // The count and tier fields are not drawn in the other modes, so bad text left in them must
    // not block a save with an error about a field nobody can see.
    const bool countShown = ui().kit.choice("h.xmode") == "count";
    for (const auto& n : hungerNumbers(from)) {
        const std::string typed = ui().kit.value(n.id);
        const bool untouched = typed == n.filled;
        // Untouched: the value as it came, not as the field could show it.
        if (untouched && n.from.is_number()) {
            // A period of 5400 seconds is shown as 1 hour. Parsing that text would post 3600 and
            // shorten the period although nobody touched it.
            body[n.key] = n.from;
            continue;
        }
        // The bounds are divided by 3600 so that the conversion to seconds below cannot overflow.
        // They are the only range applied here, and the other fields share them.
        const auto v = limitEntry(typed, INT64_MIN / 3600, INT64_MAX / 3600, false);
        // A setting the world left out, or a field the administrator cannot see,
        // cannot be mended on screen: it goes as 0, as a missing number reads.
        if (!v && !untouched && (countShown || !n.byCount))
            return std::unexpected("Enter a whole number in \"" + std::string(n.label) + "\".");
        const std::int64_t whole = v.value_or(0);
        // The period is typed in hours and posted in seconds, so 24 becomes 86400. The other
        // numbers go as typed.
        body[n.key] = std::string_view(n.key) == "period_seconds" ? whole * 3600 : whole;
    }
    return body;
}

// Puts the flat body back into the nested shape of the world's report, so that hungerWords can
// describe unsaved settings exactly as it describes saved ones. A new setting that hungerWords
// reads must be mapped here too, or the confirmation will not show it.
json hungerPreview(const json& b) {
    return {{"enabled", jat(b, "enabled")},
            {"energy_uses_food", jat(b, "energy_uses_food")},
            {"upkeep_food", jat(b, "upkeep_food")},
            {"upkeep_hp", jat(b, "upkeep_hp")},
            {"food_per_energy", jat(b, "food_per_energy")},
            {"exempt",
             {{"mode", jat(b, "exempt_mode")},
              {"count", jat(b, "exempt_count")},
              {"tier_min", jat(b, "exempt_tier_min")},
              {"tier_max", jat(b, "exempt_tier_max")},
              {"type", jat(b, "exempt_type")}}},
            {"energy_exempt", {{"mode", jat(b, "energy_exempt_mode")}, {"type", jat(b, "energy_exempt_type")}}}};
}

void worldsTab::openHunger(const json& m) {
    togglePanel("hunger");
    if (panel != "hunger") return;
    // Copied once, on opening. The boxes are filled from this copy and later compared with it, so
    // a newer report arriving meanwhile neither overwrites typed text nor makes untouched fields
    // look edited.
    hungerFrom = jm(m, "hunger");
    fillHungerBoxes(hungerFrom);
}

// Works from hungerFrom, not from the hunger settings in m, which may be newer than the boxes.
// Here m supplies only the name.
void worldsTab::saveHunger(adminScene& s, const json& m) {
    auto body = hungerBody(hungerFrom);
    if (!body) return fail(body.error());
    const std::string name = js(m, "name");
    // Either switch makes players pay food, so the confirmation button is then marked as
    // dangerous.
    const bool costly = jb(*body, "enabled") || jb(*body, "energy_uses_food");
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm("Change hunger in \"" + name + "\"?\n\n" + hungerWords(hungerPreview(*body)), "Change",
            costly ? "danger" : "good", [weak, b = *body, name] {
                if (auto sc = weak.lock())
                    sc->worlds.act(*sc, "/hunger", b, [name](const json& a) {
                        // Words the settings in the answer, so the message shows what came back
                        // and not what was typed.
                        return "Done: " + name + " now: " + hungerWords(jm(a, "hunger")) + ".";
                    });
            });
}

void worldsTab::drawHunger(adminScene& s, pane& p, const json& m) {
    p.h3("Hunger in " + js(m, "name"));
    p.text("Takes effect at once and is kept across restarts. Admin characters and Nature never eat.", 13, colDim);
    p.checkbox("h.en", "Hunger Enabled (daily troop upkeep)", jb(hungerFrom, "enabled"));
    p.nl();
    p.text("Each period every player pays food for their troops. If they cannot pay it all, ONE troop (never the "
           "whole army) loses 1 HP for each missing food: a troop that can take the loss and live is chosen first; "
           "if none can, one troop dies. The player gets an urgent message.",
           13, colDim);
    // The ids of the number fields must be the same as in hungerNumbers, which fills and reads
    // them.
    p.input("h.food", "Food per target", 130, 6);
    p.input("h.hp", "MAX HP target", 130, 8);
    p.input("h.hours", "Upkeep period (hours)", 150, 4);
    p.nl();
    p.text("Food charged for every \"MAX HP target\" of maximum hit points (the standard is 1 food per 100). The "
           "period's standard is 24, charged at midnight UTC.",
           13, colDim);
    p.checkbox("h.eu", "Energy consumes Food", jb(hungerFrom, "energy_uses_food"));
    p.nl();
    p.text("A troop no longer recharges energy by itself: each hour the game recharges it and charges the food. With "
           "too little food it recharges only what the food pays for, and the player gets an urgent message listing "
           "the troops that could not charge.",
           13, colDim);
    p.input("h.fpe", "Food per energy", 130, 6);
    p.nl();
    p.text("Free energy recharge (only while Energy consumes Food is on; ancient monsters always pay)", 14, colText);
    const opt emodes[] = {{"off", "Disabled"}, {"type", "Type"}, {"race_unique", "Race Unique"}};
    // The class list is drawn only for the mode that uses it. hungerBody still posts a class in
    // the other modes, with cavalry as the fallback.
    if (p.dropdown("h.emode", "Free energy recharge", emodes, "off").first == "type")
        p.dropdown("h.etype", "Type that recharges free", troopClasses, "cavalry");
    p.nl();
    p.text("Free troops (exempt from the daily upkeep; ancient monsters always pay)", 14, colText);
    const opt xmodes[] = {{"off", "Disabled"}, {"count", "Count"}, {"type", "Type"}};
    // Kept because it decides both which fields follow and whether the protection box is drawn.
    const std::string xmode = p.dropdown("h.xmode", "Hunger exemption", xmodes, "off").first;
    if (xmode == "type") {
        // For the daily upkeep, race-unique is one of the types, so it is posted as mode "type"
        // with type "race_unique". For free energy it is a mode of its own, which is why this
        // extra entry is added here and not to troopClasses.
        std::vector<opt> types = {{"race_unique", "Race Unique (what each race excels at)"}};
        types.insert(types.end(), troopClasses.begin(), troopClasses.end());
        p.dropdown("h.xtype", "Type that is free", types, "race_unique");
        p.nl();
        p.text("Race Unique: the troops each race excels at (Elf Archery, Goblin and Ogre Barracks, Human Stable, "
               "Night Elf Lab).",
               13, colDim);
    } else if (xmode == "count") {
        p.input("h.xcount", "How many are free (per player)", 200, 7);
        p.input("h.xmin", "From tier", 90, 1);
        p.input("h.xmax", "To tier", 90, 1);
        p.nl();
        p.text("The troops with the most max HP in those tiers are the free ones.", 13, colDim);
    }
    // With no exemption there is nothing to protect, so the box is hidden, but hungerBody still
    // posts its last state.
    if (xmode != "off")
        p.checkbox("h.xprot", "Exempt from HP targeting (free troops are never the one that loses hit points)", true);
    p.nl();
    if (p.button("Save", true, "good")) saveHunger(s, m);
    // Closes without saving. The next opening fills the boxes again from the world's report, so
    // the typed values are dropped.
    if (p.button("Close", true)) panel.clear();
    p.nl();
}

}  // namespace desk
