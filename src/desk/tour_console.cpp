// The tour of a super admin: from the home screen into the administration
// console, where every tab is opened and pictured in bar order. Each tab's
// pictures are listed in a function of its own below; the runner does one
// row at a time and takes the picture once the console's answers are in.
#include <string>
#include <vector>

#include "desk/console/admin_scene.hpp"
#include "desk/tour.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {

// Opens tab t as its button would.
std::function<void(adminScene&)> tourOpenTab(int t) {
    // The tab number is captured by value, since the function runs long after this call has
    // returned.
    return [t](adminScene& s) { s.openTab(t); };
}

// The rows build on one another: the filter leaves the list whose first entry is opened, the ban
// question is asked about that open profile, and the last two scroll its pane. In another order a
// row would picture something else.
std::vector<consoleShot> tourUsersShots() {
    return {
        {tourOpenTab(tabUsers), "c01_users.png"},
        {[](adminScene& s) {
             ui().kit.setChoice("u.f.banned", "yes");
             // The list starts again from its first entry: an offset left from before could lie
             // past the end of a shorter filtered list.
             s.users.offset = 0;
             s.users.load(s);
         },
         "c01_users_filtered.png"},
        {[](adminScene& s) {
             // An empty list opens nothing, and the row is still pictured; the ban row below
             // checks for a profile in the same way.
             if (!s.users.rows.empty()) s.users.open(s, ji(s.users.rows[0], "id"));
         },
         "c01_users_profile.png"},
        {[](adminScene& s) {
             if (s.users.prof) s.users.askBan(s, *s.users.prof);
         },
         "c01_users_confirm.png"},
        {[](adminScene& s) {
             // The question put up by the row before may still be open. It is answered with false,
             // so that it does not cover the notes.
             if (ui().kit.modal) ui().kit.modal->finish(false);
             // Only the choice goes back to empty here; the list itself is not loaded again.
             ui().kit.setChoice("u.f.banned", "");
             ui().kit.scroll("u.prof").y = 560;
         },
         "c01_users_notes.png"},
        {[](adminScene&) { ui().kit.scroll("u.prof").y = 1e6; }, "c01_users_log.png"},
    };
}
// From the second row on the pictures are of the detail of "local", until "ember/2" is opened near
// the end. They share the pane w.det, so a row that needs a certain part of it sets the scroll
// itself.
std::vector<consoleShot> tourWorldsShots() {
    return {{tourOpenTab(tabWorlds), "c02_worlds.png"},
            {[](adminScene& s) { s.worlds.open(s, "local", true); }, "c02b_world_detail.png"},
            {[](adminScene& s) {
                 s.worlds.togglePanel("rules");
                 s.worlds.loadRules(s, "local");
             },
             "c02c_world_rules.png"},
            {[](adminScene& s) {
                 s.worlds.togglePanel("access");
                 // A new editor is filled from the world's own access record, so the picture shows
                 // the values held there and not a blank form.
                 s.worlds.access = std::make_shared<accessEditor>(newAccessEditor("w.a"));
                 const json& acc = jm(s.worlds.world(), "access");
                 s.worlds.access->set(ji(acc, "min_level"), ja(acc, "phases"));
             },
             "c02d_world_access.png"},
            {[](adminScene& s) {
                 s.worlds.openHunger(s.worlds.world());
                 ui().kit.scroll("w.det").y = 1e6;  // the panel is at the bottom
             },
             "c02e_world_hunger.png"},
            {[](adminScene& s) {
                 // Emptied outright and not toggled, which leaves no panel named whatever the rows
                 // before opened.
                 s.worlds.panel.clear();
                 ui().kit.scroll("w.det").y = 430;
             },
             "c02f_world_zones.png"},
            {[](adminScene& s) {
                 if (s.worlds.inact) s.worlds.inact->show = true;
                 s.worlds.loadInactive(s, "local", 0, true);
                 ui().kit.scroll("w.det").y = 1320;
             },
             "c02g_world_inactive.png"},
            {[](adminScene& s) {
                 // The list shown by the row before is hidden again, or it would stay in the staff
                 // picture.
                 if (s.worlds.inact) s.worlds.inact->show = false;
                 s.worlds.togglePanel("staff");
                 s.worlds.picker.reset("local");
                 s.worlds.picker.search(s, s.worlds);
                 ui().kit.scroll("w.det").y = 1260;
             },
             "c02h_world_staff.png"},
            {[](adminScene& s) {
                 s.worlds.openLogs("local");
                 ui().kit.scroll("w.det").y = 1e6;
             },
             "c02i_world_logs.png"},
            {[](adminScene& s) {
                 s.worlds.open(s, "ember/2", true);
                 s.worlds.togglePlan(s, "ember/2");
             },
             "c02j_world_planned.png"},
            // Scrolled once the plan is in, so the pane's end is the plan's.
            {[](adminScene&) { ui().kit.scroll("w.det").y = 1e6; }, "c02k_world_plan.png"}};
}
std::vector<consoleShot> tourNewWorldShots() {
    // The form filled in, the rarer settings unfolded and two stages; then the world made.
    auto fill = [](adminScene& s) {
        ui().kit.setValue("nw.world_id", "iron-coast");
        ui().kit.setValue("nw.name", "Iron Coast");
        ui().kit.setValue("nw.address", "wss://iron-coast.quorvane.test:7301");
        ui().kit.open["nw.adv.Players"] = true;
        // As with the world's access above, the minimum level comes first and the phases second:
        // level 1 here, with one stage of level 7 for 12 hours and one of level 3 for 24.
        s.newworld.access.set(1, json::array({{{"min_level", 7}, {"hours", 12}}, {{"min_level", 3}, {"hours", 24}}}));
        ui().kit.scroll("nw").y = 1e6;
    };
    auto create = [](adminScene& s) {
        // A question that is up when submit returns is answered with true in the same step, so the
        // picture shows what follows it. One put up later would stay open.
        s.newworld.submit(s);
        if (ui().kit.modal) ui().kit.modal->finish(true);
    };
    auto bottom = [](adminScene&) { ui().kit.scroll("nw").y = 1e6; };
    return {{tourOpenTab(tabNewWorld), "c03_new_world.png"},
            {fill, "c03b_new_world_settings.png"},
            {bottom, "c03c_new_world_access.png"},
            {create, "c03d_new_world_created.png"}};
}
std::vector<consoleShot> tourReviewShots() {
    // The first recent entry, then its activity to the last page.
    auto openFirst = [](adminScene& s) {
        // The return ends the search at the first recent entry; with none, nothing is opened and
        // the row is pictured as it stands.
        for (const auto& e : s.review.rows)
            if (jb(e, "recent")) return s.review.openEntry(s, js(e, "kind"), js(e, "value"));
    };
    auto more = [](adminScene& s) {
        s.review.loadMore(s);
        ui().kit.scroll("r.det").y = 1e6;
    };
    return {{tourOpenTab(tabReview), "c04_review.png"},
            {openFirst, "c04b_review_entry.png"},
            {more, "c04c_review_activity.png"}};
}
std::vector<consoleShot> tourSecurityShots() { return {{tourOpenTab(tabSecurity), "c05_security.png"}}; }
std::vector<consoleShot> tourServersShots() {
    // A world server of the fleet, over the last hour; then its charts.
    auto openWorld = [](adminScene& s) {
        // Without an overview there is nothing to search. Otherwise the first instance that is
        // both a world and up is selected, and a list with none leaves the selection alone.
        if (!s.servers.overview) return;
        for (const auto& in : ja(*s.servers.overview, "instances"))
            if (js(in, "role") == "world" && js(in, "status") == "up") return s.servers.select(s, js(in, "id"));
    };
    return {{tourOpenTab(tabServers), "c06_servers.png"},
            {[](adminScene&) { ui().kit.scroll("sv.list").y = 1e6; }, "c06b_servers_events.png"},
            {[openWorld](adminScene& s) {
                 // The row before left this list at its end. The range is chosen ahead of the
                 // instance, so it is already in place when select runs.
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
    return {{tourOpenTab(tabFeedback), "c07_feedback.png"}, {selectFirst, "c07b_feedback_report.png"}};
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the reference stays valid and
// consoleRow means the same row from one call to the next.
const std::vector<consoleShot>& consoleTourShots() {
    static const std::vector<consoleShot> all = [] {
        std::vector<consoleShot> out;
        // The order here is the order of the pictures. Each returned vector lives until its inner
        // loop ends, so its rows can be moved out.
        for (auto part : {tourUsersShots, tourWorldsShots, tourNewWorldShots, tourReviewShots, tourSecurityShots,
                          tourServersShots, tourFeedbackShots})
            for (auto& s : part()) out.push_back(std::move(s));
        return out;
    }();
    return all;
}

// Does at most one step a call: consoleRow is the row in hand, consoleActed tells whether its
// action has run, and consoleSince holds the wait count at that moment. With wait growing by one a
// call, a row acted on at 20 is pictured at 32 at the earliest, and the next one acts at 33.
void autoRun::onConsole(Game& g, adminScene& s) {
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
        // The picture is left to a later call, so the action's effects can be drawn first.
        return;
    }
    // The picture once nothing is on its way and the frame has settled.
    if (s.pending == 0 && wait - consoleSince >= 12) {
        tourLog("console: " + row.name);
        g.shot(row.name);
        // Both change together: with consoleActed left set, the next row would be pictured without
        // its action having run.
        ++consoleRow;
        consoleActed = false;
        return;
    }
    // Reached while answers are pending or the 12 counts are not over. The limit runs from the
    // row's action, not from the last answer; past it the tour ends with 42 instead of 0 and the
    // remaining rows are skipped.
    if (wait - consoleSince > patience) {
        tourLog("the console's answers did not arrive: " + quotedText(s.status));
        g.shot("c99_console_stuck.png");
        finish(g, 42);
    }
}

}  // namespace desk
