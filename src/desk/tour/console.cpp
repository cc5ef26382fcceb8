// The tour of a super admin: from the home screen into the administration
// console, where every tab is opened and pictured in bar order. Each tab's
// pictures are listed in a function of its own below; the runner does one
// row at a time and takes the picture once the console's answers are in,
// after checking that the screen shows what the picture is named for. The
// worlds it pictures and the new world it makes come from what the login
// server lists and describes, so any login server can be toured.
#include <cctype>
#include <string>
#include <vector>

#include "desk/console/admin_scene.hpp"
#include "desk/tour/tour.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {

// Opens tab t as its button would.
std::function<void(adminScene&)> tourOpenTab(adminTab t) {
    return [t](adminScene& s) { s.openTab(t); };
}

// The console's own error line, or what is missing instead.
std::string tourStatusOr(const adminScene& s, std::string missing) {
    return s.statusBad && !s.status.empty() ? s.status : missing;
}

std::vector<consoleShot> tourUsersShots() {
    return {
        {tourOpenTab(adminTab::users), "c01_users.png"},
        {[](adminScene& s) {
             ui().kit.setChoice("u.f.banned", "yes");
             s.users.offset = 0;
             s.users.load(s);
         },
         "c01_users_filtered.png"},
        {[](adminScene& s) {
             if (!s.users.rows.empty()) s.users.open(s, ji(s.users.rows[0], "id"));
         },
         "c01_users_profile.png"},
        {[](adminScene& s) {
             if (s.users.prof) s.users.askBan(s, *s.users.prof);
         },
         "c01_users_confirm.png"},
        {[](adminScene& s) {
             answerDialog(false);
             ui().kit.setChoice("u.f.banned", "");
             ui().kit.scroll("u.prof").y = 560;
         },
         "c01_users_notes.png"},
        {[](adminScene&) { ui().kit.scroll("u.prof").y = 1e6; }, "c01_users_log.png"},
    };
}

// The first listed world online (planned false), or the first still waiting
// to be launched (planned true); empty when the list has none.
std::string tourWorld(const adminScene& s, bool planned) {
    for (const auto& m : s.worlds.list) {
        const bool fits = planned ? jb(m, "planned") && jn(m, "last_seen") == 0 : jb(m, "online");
        if (fits) return js(m, "id");
    }
    return "";
}

// The selected world's detail is on show, or why not.
std::string tourDetailShown(const adminScene& s, const std::string& what) {
    if (s.worlds.sel.empty()) return "the world list has no " + what;
    if (!s.worlds.err.empty()) return s.worlds.err;
    if (!s.worlds.detail) return "the detail of " + s.worlds.sel + " did not come";
    return "";
}

std::vector<consoleShot> tourWorldsShots() {
    auto detail = [](const adminScene& s) { return tourDetailShown(s, "world online"); };
    return {{tourOpenTab(adminTab::worlds), "c02_worlds.png",
             [](const adminScene& s) {
                 return s.worlds.list.empty() ? tourStatusOr(s, "the server lists no world") : std::string();
             }},
            {[](adminScene& s) {
                 if (const std::string id = tourWorld(s, false); !id.empty()) s.worlds.open(s, id, true);
             },
             "c02b_world_detail.png", detail},
            {[](adminScene& s) {
                 s.worlds.togglePanel("rules");
                 s.worlds.loadRules(s, s.worlds.sel);
             },
             "c02c_world_rules.png",
             [](const adminScene& s) {
                 const json& views = ruleViews();
                 if (!views.contains(s.worlds.sel)) return std::string("the rules did not come");
                 return js(views.at(s.worlds.sel), "error");
             }},
            {[](adminScene& s) {
                 s.worlds.togglePanel("access");
                 s.worlds.access = std::make_shared<accessEditor>(newAccessEditor("w.a"));
                 const json& acc = jm(s.worlds.world(), "access");
                 s.worlds.access->set(ji(acc, "min_level"), ja(acc, "phases"));
             },
             "c02d_world_access.png", detail},
            {[](adminScene& s) {
                 s.worlds.openHunger(s.worlds.world());
                 ui().kit.scroll("w.det").y = 1e6;  // the panel is at the bottom
             },
             "c02e_world_hunger.png", detail},
            {[](adminScene& s) {
                 s.worlds.panel.clear();
                 ui().kit.scroll("w.det").y = 430;
             },
             "c02f_world_zones.png",
             [](const adminScene& s) {
                 const zonesState& z = s.worlds.zones;
                 if (!z.err.empty()) return z.err;
                 return z.data ? std::string() : "the zones of " + s.worlds.sel + " did not come";
             }},
            {[](adminScene& s) {
                 if (s.worlds.inact) s.worlds.inact->show = true;
                 s.worlds.loadInactive(s, s.worlds.sel, 0, true);
                 ui().kit.scroll("w.det").y = 1320;
             },
             "c02g_world_inactive.png",
             [](const adminScene& s) {
                 const auto& in = s.worlds.inact;
                 if (!in) return std::string("the inactive players were not asked for");
                 if (!in->err.empty()) return in->err;
                 if (!in->listErr.empty()) return in->listErr;
                 return in->list.empty() ? "the world " + s.worlds.sel + " has no inactive players to list"
                                         : std::string();
             }},
            {[](adminScene& s) {
                 if (s.worlds.inact) s.worlds.inact->show = false;
                 s.worlds.togglePanel("staff");
                 s.worlds.picker.reset(s.worlds.sel);
                 s.worlds.picker.search(s, s.worlds);
                 ui().kit.scroll("w.det").y = 1260;
             },
             "c02h_world_staff.png",
             [](const adminScene& s) { return s.worlds.picker.bad ? s.worlds.picker.msg : std::string(); }},
            {[](adminScene& s) {
                 s.worlds.openLogs(s.worlds.sel);
                 ui().kit.scroll("w.det").y = 1e6;
             },
             "c02i_world_logs.png",
             [](const adminScene& s) {
                 const auto& l = s.worlds.logs;
                 if (!l) return std::string("the log panel was not made");
                 return l->entries.empty() ? "no log line: " + l->msg : std::string();
             }},
            {[](adminScene& s) {
                 const std::string id = tourWorld(s, true);
                 if (id.empty()) return;
                 s.worlds.open(s, id, true);
                 s.worlds.togglePlan(s, id);
             },
             "c02j_world_planned.png",
             [](const adminScene& s) {
                 if (tourWorld(s, true) != s.worlds.sel) return std::string("the world list has no world waiting "
                                                                            "to be launched");
                 return tourDetailShown(s, "world waiting to be launched");
             }},
            // Scrolled once the plan is in, so the pane's end is the plan's.
            {[](adminScene&) { ui().kit.scroll("w.det").y = 1e6; }, "c02k_world_plan.png",
             [](const adminScene& s) { return s.worlds.plan ? std::string() : tourStatusOr(s, "no launch plan came"); }}};
}

// A world id no listed world has: "iron-coast", else with a number after it.
std::string tourNewWorldID(const adminScene& s) {
    std::string id = "iron-coast";
    for (int n = 2; s.worldName.contains(id); ++n) id = "iron-coast-" + std::to_string(n);
    return id;
}

// The scheme a setting's words name for its address ("https" in "The https
// address of the world server.", "wss" in "as wss://host:port"), "" for none.
std::string tourSchemeNamed(std::string words) {
    for (char& c : words) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto letter = [&](std::size_t i) { return std::isalnum(static_cast<unsigned char>(words[i])) != 0; };
    for (const std::string scheme : {"https", "wss", "http", "ws"})
        for (auto at = words.find(scheme); at != std::string::npos; at = words.find(scheme, at + 1)) {
            const std::size_t end = at + scheme.size();
            if ((at == 0 || !letter(at - 1)) && (end == words.size() || !letter(end))) return scheme;
        }
    return "";
}

// What the tour types into a required setting the server gives no value for:
// an address in the scheme its label or help names.
std::string tourSettingValue(const json& f, const std::string& id) {
    const std::string key = js(f, "key");
    if (js(f, "kind") == "int") return "1";
    if (key == "name") return "Iron Coast";
    const std::string words = key + " " + js(f, "label") + " " + js(f, "help");
    const std::string scheme = tourSchemeNamed(words);
    if (!scheme.empty() || words.find("ddress") != std::string::npos || key.find("url") != std::string::npos)
        return (scheme.empty() ? "wss" : scheme) + "://" + id + ".quorvane.test:7301";
    return id;
}

// The form as the server describes it: its defaults kept, every required
// setting without one filled, the first group's rarer settings unfolded and
// two stages of who may join.
void tourFillNewWorld(adminScene& s) {
    const std::string id = tourNewWorldID(s);
    bool unfolded = false;
    for (const auto& f : s.newworld.fields) {
        const std::string key = js(f, "key"), kind = js(f, "kind"), wid = "nw." + key;
        if (jb(f, "advanced") && !unfolded) unfolded = ui().kit.open["nw.adv." + js(f, "group")] = true;
        if (kind == "bool" || kind == "choice" || key == "premium_min" || key == "access_schedule") continue;
        if (jb(f, "required") && ui().kit.value(wid).empty()) ui().kit.setValue(wid, tourSettingValue(f, id));
    }
    s.newworld.access.set(1, json::array({{{"min_level", 7}, {"hours", 12}}, {{"min_level", 3}, {"hours", 24}}}));
    ui().kit.scroll("nw").y = 1e6;
}

std::vector<consoleShot> tourNewWorldShots() {
    auto create = [](adminScene& s) {
        s.newworld.submit(s);
        answerDialog(true);
    };
    auto bottom = [](adminScene&) { ui().kit.scroll("nw").y = 1e6; };
    auto form = [](const adminScene& s) {
        const newWorldTab& t = s.newworld;
        if (!t.err.empty()) return t.err;
        if (!t.opt) return std::string("the settings of a new world did not come");
        if (!jb(*t.opt, "can_create")) return std::string("the server cannot create worlds");
        return std::string();
    };
    auto filled = [form](const adminScene& s) {
        if (std::string why = form(s); !why.empty()) return why;
        json settings;
        if (const auto key = s.newworld.collect(settings)) return "the setting " + *key + " cannot be filled";
        return std::string();
    };
    return {{tourOpenTab(adminTab::newWorld), "c03_new_world.png", form},
            {tourFillNewWorld, "c03b_new_world_settings.png", filled},
            {bottom, "c03c_new_world_access.png", filled},
            {create, "c03d_new_world_created.png",
             [](const adminScene& s) {
                 return s.newworld.created ? std::string() : "the world was not made: " + s.newworld.msg;
             },
             44}};
}
std::vector<consoleShot> tourReviewShots() {
    // The first recent entry, then its activity to the last page.
    auto openFirst = [](adminScene& s) {
        for (const auto& e : s.review.rows)
            if (jb(e, "recent")) return s.review.openEntry(s, js(e, "kind"), js(e, "value"));
    };
    auto more = [](adminScene& s) {
        s.review.loadMore(s);
        ui().kit.scroll("r.det").y = 1e6;
    };
    return {{tourOpenTab(adminTab::review), "c04_review.png"},
            {openFirst, "c04b_review_entry.png"},
            {more, "c04c_review_activity.png"}};
}
std::vector<consoleShot> tourSecurityShots() { return {{tourOpenTab(adminTab::security), "c05_security.png"}}; }
std::vector<consoleShot> tourServersShots() {
    // A world server of the fleet, over the last hour; then its charts.
    auto openWorld = [](adminScene& s) {
        if (!s.servers.overview) return;
        for (const auto& in : ja(*s.servers.overview, "instances"))
            if (js(in, "role") == "world" && js(in, "status") == "up") return s.servers.select(s, js(in, "id"));
    };
    return {{tourOpenTab(adminTab::servers), "c06_servers.png"},
            {[](adminScene&) { ui().kit.scroll("sv.list").y = 1e6; }, "c06b_servers_events.png"},
            {[openWorld](adminScene& s) {
                 ui().kit.scroll("sv.list").y = 0;
                 ui().kit.setChoice("sv.range", "3600");
                 openWorld(s);
             },
             "c06c_server_instance.png"},
            {[](adminScene&) { ui().kit.scroll("sv.det").y = 330; }, "c06d_server_charts.png"}};
}
std::vector<consoleShot> tourFeedbackShots() {
    auto selectFirst = [](adminScene& s) {
        if (!s.feedback.entries.empty()) s.feedback.sel = ji(s.feedback.entries.front(), "id");
    };
    return {{tourOpenTab(adminTab::feedback), "c07_feedback.png"}, {selectFirst, "c07b_feedback_report.png"}};
}

}  // namespace

const std::vector<consoleShot>& consoleTourShots() {
    static const std::vector<consoleShot> all = [] {
        std::vector<consoleShot> out;
        for (auto part : {tourUsersShots, tourWorldsShots, tourNewWorldShots, tourReviewShots, tourSecurityShots,
                          tourServersShots, tourFeedbackShots})
            for (auto& s : part()) out.push_back(std::move(s));
        return out;
    }();
    return all;
}

void autoRun::onConsole(Game& g, adminScene& s) {
    if (flags.contains("finish")) return finish(g, g.quitCode);
    const auto& shots = consoleTourShots();
    if (consoleRow >= shots.size()) {
        tourLog("the console's tabs are pictured");
        return finish(g, 0);
    }
    if (wait < 20) return;  // the console's first answers
    const consoleShot& row = shots[consoleRow];
    if (!consoleActed) {
        consoleActed = true;
        consoleSince = wait;
        if (row.act) row.act(s);
        return;
    }
    // The picture once nothing is on its way and the frame has settled.
    if (s.pending == 0 && wait - consoleSince >= 12) {
        // A picture that would not show what it is named for ends the tour.
        if (const std::string why = row.shows ? row.shows(s) : std::string(); !why.empty()) {
            tourLog("the console cannot picture " + row.name + ": " + quotedText(why));
            g.shot("c99_console_wrong.png");
            return finish(g, row.failCode);
        }
        tourLog("console: " + row.name);
        g.shot(row.name);
        ++consoleRow;
        consoleActed = false;
        return;
    }
    if (wait - consoleSince > patience) {
        tourLog("the console's answers did not arrive: " + quotedText(s.status));
        g.shot("c99_console_stuck.png");
        finish(g, 42);
    }
}

}  // namespace desk
