/*
 * Builds, checks and sends the form for a new world, then shows the created world with its key and
 * launch plan. load asks the server for the field descriptions and puts their defaults into the ui
 * kit, which holds the widget values between frames under ids made from each field's key. draw
 * lays those fields out by group, and collect reads the same widgets back into a json object.
 * submit runs collect, asks for confirmation and posts the result. A successful answer fills
 * created, and from then on draw shows the created view until load clears it.
 */
#include "desk/console/new_world_tab.hpp"

#include <algorithm>
#include <charconv>

#include "core/auth/client.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/console/launch_plan.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
// Compared letter by letter with the group names the server sends. If the two differed,
// premium_min and access_schedule would be drawn as ordinary inputs while collect went on reading
// them from the access editor.
constexpr std::string_view newWorldAccessGroup = "Who may join";

// load, drawField and collect find a setting's widget through this one id, so a key "name" is
// "nw.name" in all three.
std::string newWorldID(const json& f) { return "nw." + js(f, "key"); }

// A whole decimal number with an optional sign, nothing else.
std::optional<std::int64_t> newWorldWhole(std::string_view t) {
    // std::from_chars reads a minus but not a plus, so one leading plus is taken off here: "+12"
    // gives 12.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars stops at the first character it cannot use, so the end test is what turns down
    // "12a" and "12 ". A number too large for 64 bits comes back as an error in ec.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}
}  // namespace

void newWorldTab::load(adminScene& s) {
    // Clearing this first takes draw out of the created view at once. Until the answer comes it
    // shows what opt and err still hold: the earlier form, the earlier error or the loading text.
    created.reset();
    s.callLatest(optReq, "GET", "/api/admin/world-options", std::nullopt, [](adminScene& sc, const adminResult& res) {
        newWorldTab& t = sc.newworld;
        if (!res) {
            // Without opt and with err set, draw shows just the error until a later load succeeds.
            t.opt.reset();
            t.err = adminError(res.error());
            return;
        }
        t.opt = *res;
        t.err.clear();
        t.fields = json::array();
        for (const auto& el : ja(*res, "fields")) {
            const json& f = jm(el);
            t.fields.push_back(f);
            const std::string kind = js(f, "kind"), id = newWorldID(f);
            // The defaults go into the kit, not into this tab, so a reload overwrites whatever was
            // typed or picked before.
            if (kind == "bool") ui().kit.setCheck(id, jb(f, "default"));
            else if (kind == "choice") ui().kit.setChoice(id, js(f, "default"));
            else {
                // The numbers 12 and 200 are the ones drawField passes for the same inputs; keep
                // both places alike.
                ui().kit.field(id, js(f, "label"), kind == "int" ? 12 : 200);
                ui().kit.setValue(id, js(f, "default"));
            }
        }
        t.access = newAccessEditor("nw.acc");
        t.access.endLbl = "After the stages (or all the time, with no stages)";
        t.access.set(0, json::array());
        // The access editor takes its level from the default of premium_min, and stays at 0 when
        // the server describes no such field.
        for (const auto& f : t.fields)
            if (js(f, "key") == "premium_min") t.access.set(ji(f, "default"), json::array());
        t.fieldEr.clear();
    });
}

// Draws one setting: its widget, then its help, then its error. A kind other than int, bool or
// choice falls through to a text input, as in load and collect, so a new kind has to be added in
// all three.
void newWorldTab::drawField(pane& p, const json& f) {
    const std::string key = js(f, "key"), kind = js(f, "kind"), id = newWorldID(f);
    std::string label = js(f, "label");
    if (jb(f, "required")) label += " *";
    p.nl();
    if (kind == "int") {
        const std::string unit = js(f, "unit");
        // The star was added to the label before the unit, so a required "Memory" in MB reads
        // "Memory * (MB)".
        p.input(id, unit.empty() ? label : label + " (" + unit + ")", 260, 12);
    } else if (kind == "bool") {
        p.checkbox(id, label, jb(f, "default"));
    } else if (kind == "choice") {
        std::vector<desk::opt> opts;
        for (const auto& c : ja(f, "choices")) opts.push_back({js(jm(c), "value"), js(jm(c), "label")});
        p.dropdown(id, label, opts, js(f, "default"));
    } else {
        p.input(id, label, 420, 200);
    }
    p.nl();
    if (const std::string help = js(f, "help"); !help.empty()) p.text(help, 13, colDim);
    if (auto it = fieldEr.find(key); it != fieldEr.end() && !it->second.empty()) p.text(it->second, 14, colBad);
}

void newWorldTab::draw(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "nw", {r.x + 1, r.y + 1, r.w - 2, r.h - 2});
    // The order of these tests matters: a created world hides the form whatever else is set, an
    // error hides the loading text, and opt has to be there before can_create is read.
    if (created) {
        drawCreated(s, p);
        return p.end();
    }
    p.h2("Create a new world");
    if (!err.empty()) {
        p.text(err, 14, colBad);
        return p.end();
    }
    if (!opt) {
        p.text("Loading the settings...", 13, colDim);
        return p.end();
    }
    if (!jb(*opt, "can_create")) {
        p.text("This login server cannot create worlds from here: it needs an account store that supports it and, "
               "with a state service, a login node holding the panel key.",
               14, colBad);
        return p.end();
    }
    p.text(std::string("Fill in the settings of the new world. Only the id, name and address are needed; every other "
                       "setting has the standard value. Creating the world registers it with the login server (it "
                       "shows in the Worlds list as waiting to be launched) and gives you its key and the command "
                       "that starts it. ") +
               (js(*opt, "launcher") == "manual"
                    ? "Starting the world on a host is not automatic yet: you start it with the command."
                    : "The world is started automatically."),
           13, colDim);
    // Copies: a click below may replace the form.
    const json fs = fields;
    // Groups stand in the order of their first field. Fields of groups A, B, A give A then B, with
    // the third field drawn under A.
    std::vector<std::string> groups;
    for (const auto& f : fs)
        if (std::find(groups.begin(), groups.end(), js(f, "group")) == groups.end()) groups.push_back(js(f, "group"));
    for (const auto& g : groups) {
        p.h3(g);
        // Settings of this group are not drawn one by one. The editor stands for premium_min and
        // access_schedule, so another setting put in this group would need drawing here as well.
        if (g == newWorldAccessGroup) {
            for (const auto& f : fs)
                if (js(f, "key") == "premium_min" && !js(f, "help").empty()) p.text(js(f, "help"), 13, colDim);
            access.draw(p);
            // Reading through [] may add empty entries to fieldEr; an empty text counts as no
            // error here and in drawField.
            const std::string e = fieldEr["premium_min"] + fieldEr["access_schedule"];
            if (!e.empty()) p.text(e, 14, colBad);
            continue;
        }
        std::size_t adv = 0;
        for (const auto& f : fs) {
            if (js(f, "group") != g) continue;
            if (jb(f, "advanced")) ++adv;
            else drawField(p, f);
        }
        if (adv == 0) continue;
        p.nl();
        const std::string fold = "nw.adv." + g;
        // The fold state lives in the kit under the group's name, so reloading the form leaves it
        // as it was. open is a reference: a click flips it and the fields appear or go in the same
        // frame.
        bool& open = ui().kit.open[fold];
        if (p.button(open ? "Hide more settings" : "More settings (" + std::to_string(adv) + ")", true)) open = !open;
        if (!open) continue;
        for (const auto& f : fs)
            if (js(f, "group") == g && jb(f, "advanced")) drawField(p, f);
    }
    p.gap(10);
    // One create at a time: a second click would register the world twice.
    if (p.button("Create world", !creating, "good")) submit(s);
    p.nl();
    p.status(msg, bad);
    p.end();
}

// Fails for whole numbers alone. A required text that is empty is sent as "" and left to the
// server, and out may be partly filled when a key is returned.
std::optional<std::string> newWorldTab::collect(json& out) const {
    out = json::object();
    for (const auto& f : fields) {
        const std::string key = js(f, "key"), kind = js(f, "kind"), id = newWorldID(f);
        const bool required = jb(f, "required");
        if (key == "premium_min") {
            out[key] = std::int64_t(access.levelInt());
        } else if (key == "access_schedule") {
            const std::string sched = access.schedule();
            if (!sched.empty() || required) out[key] = sched;
        } else if (kind == "bool") {
            // A box the kit does not know counts as off; find is used so that reading adds no
            // entry.
            auto it = ui().kit.checks.find(id);
            out[key] = it != ui().kit.checks.end() && it->second;
        } else if (kind == "choice") {
            out[key] = ui().kit.choice(id);
        } else if (kind == "int") {
            const std::string text = ui().kit.value(id);
            if (text.empty()) {
                if (required) return key;
                continue;
            }
            const auto v = newWorldWhole(text);
            if (!v) return key;
            out[key] = *v;
        } else {
            const std::string text = ui().kit.value(id);
            if (!text.empty() || required) out[key] = text;
        }
    }
    return std::nullopt;
}

void newWorldTab::submit(adminScene& s) {
    fieldEr.clear();
    msg.clear();
    bad = false;
    json sent;
    if (const auto failed = collect(sent)) {
        fieldEr[*failed] = "Enter a whole number.";
        msg = "Check the settings marked in red.";
        bad = true;
        return;
    }
    // The confirmation may be answered after the scene is gone, so it holds a weak pointer. It
    // also carries its own copy of sent, and edits made meanwhile do not change what was
    // confirmed.
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    const std::string text = "Create the world \"" + js(sent, "name") + "\" (" + js(sent, "world_id") +
                             ")?\n\nIt is registered with the login server now. The id cannot be changed afterwards.";
    confirm(text, "Create world", "", [weak, sent] {
        auto sp = weak.lock();
        if (!sp) return;
        sp->newworld.creating = true;
        // Told whenever it comes: a created world's key is shown once and never dropped.
        sp->call("POST", "/api/admin/worlds", json{{newWorldSettingsKey, sent}},
                 sp->outcome([sent](adminScene& sc, const adminResult& res) {
            newWorldTab& t = sc.newworld;
            // Cleared ahead of the error branch, because the create button stays disabled as long
            // as this is set.
            t.creating = false;
            if (!res) {
                t.msg = adminError(res.error());
                t.bad = true;
                auth::APIError api(0, "", "", "");
                // When the server names the setting at fault, its message goes under that setting,
                // found by key in drawField, and the general line just points there.
                if (asAPI(res.error(), api) && !api.Field.empty()) {
                    t.fieldEr[api.Field] = api.Message;
                    t.msg = "Check the setting marked in red.";
                }
                return;
            }
            t.created = *res;
            t.sentSettings = sent;
            // The form and the created view share the pane "nw", so without this the new view
            // would open at the form's scroll position.
            ui().kit.resetScroll("nw");
        }));
    });
}

void newWorldTab::drawCreated(adminScene& s, pane& p) {
    // Copies: a button below may clear the view.
    const json c = *created;
    const std::string world = js(c, "world");
    // The name comes from the settings that were sent; when it is empty the heading falls back to
    // the world id from the answer.
    std::string name = js(sentSettings, "name");
    p.h2("World created: " + (name.empty() ? world : name));
    if (const std::string m = js(jm(c, "launch"), "message"); !m.empty()) p.text(m, 14, colGood);
    drawPlan(s, p, jm(c, "plan"), js(c, "key"), world);
    p.gap(10);
    if (p.button("Make another world", true)) return load(s);
    if (p.button("Go to the Worlds list", true, "good")) goToWorlds(s);
}

void newWorldTab::goToWorlds(adminScene& s) {
    const std::string world = created ? js(*created, "world") : std::string();
    s.openWorld(world, true);
}

}  // namespace desk
