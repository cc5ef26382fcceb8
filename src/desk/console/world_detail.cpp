// The selected world's detail: tags, emergencies, its settings in words,
// staff, flagged actions, the change buttons and the open side panel.
#include "desk/console/admin_scene.hpp"
#include "desk/console/commas.hpp"
#include "desk/console/feedback_switch.hpp"
#include "desk/console/launch_plan.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"

namespace desk {

namespace {
// Separates a value the world has not sent from one that is zero or false. A missing key and a
// null both count as not reported.
bool detailReported(const json& m, const char* key) { return m.contains(key) && !m.at(key).is_null(); }

std::string detailBlanks(std::string s) {
    for (auto& c : s)
        if (c == '_') c = ' ';
    return s;
}
}  // namespace

// When roleTitle hands the role back unchanged, there is no title for it. The raw role is then
// shown with its underscores as blanks, so "some_role" reads "some role".
std::string staffTitle(const std::string& role) {
    const std::string title = roleTitle(role);
    return title == role ? detailBlanks(role) : title;
}

// Being online is not enough: the world must also have sent its closed flag. Most of the change
// buttons in drawDetail depend on this, since they need a current state to start from.
bool worldKnown(const json& m) { return jb(m, "online") && detailReported(m, "closed"); }

// An absent or empty queue report is not the same as a line switched off, so it gives false.
// Without that test the button would offer to turn on a line whose state is unknown.
bool worldQueueOff(const json& m) {
    const json& q = jat(m, "queue");
    return q.is_object() && !q.empty() && !jb(q, "enabled");
}

std::string accessWords(const json& m) {
    std::string out = js(m, "access_words");
    if (out.empty()) out = "open to all players";
    const json& now = jm(m, "access_now");
    // Phases count from 1, so 0 means that no stage is running and nothing is added. Phase 2 with
    // level 3 adds "now: stage 2, premium 3+ until" and the time of the next change.
    if (const auto ph = ji(now, "phase"); ph > 0)
        out += "  (now: stage " + std::to_string(ph) + ", premium " + std::to_string(ji(now, "level")) + "+ until " +
               fmtMs(jn(now, "changes_at_ms")) + ")";
    return out;
}

// Starts from the text for a line that is off and replaces it when enabled is set, with one
// wording for holding players now and one for standing by.
std::string queueWords(const json& q) {
    std::string out = "OFF (new players are never held back)";
    if (jb(q, "enabled"))
        out = jb(q, "active") ? "ON  -  HOLDING PLAYERS BACK NOW (" + commas(jn(q, "waiting")) + " waiting)"
                              : "ON  -  not needed right now";
    const auto g = ji(q, "gateways");
    // With no gateway reporting, the scale-up state is called unknown whatever scaler_ready says.
    // "NO scale-up system" needs at least one gateway that reports, so 2 gateways without
    // scaler_ready give that warning.
    const char* scale = g > 0 && jb(q, "scaler_ready") ? "scale-up system in place"
                        : g <= 0                        ? "scale-up unknown"
                                                        : "NO scale-up system";
    return out + "  -  " + plural(g, "gateway", "gateways") + " reporting, " + scale;
}

// 30 gives "warned after 30 days away", while 0 and below read as never. The 14 days are fixed
// text here, not taken from the world's settings.
std::string dormantText(std::int64_t d) {
    return d > 0 ? "warned after " + std::to_string(d) + " days away; towns reclaimed 14 days after the warning"
                 : "never (off)";
}

std::string castlesText(std::int64_t n) { return n > 0 ? std::to_string(n) : "no limit"; }

// The call may open or close the panel, so panel is tested afterwards and a log view is made only
// on opening.
void worldsTab::openLogs(const std::string& id) {
    togglePanel("logs");
    // Kept until the world is selected afresh: closing and reopening keeps its filters and rows.
    if (panel == "logs" && !logs) logs = newLogPanel("w.log", {{"world", {id}}}, {});
}

void worldsTab::togglePlan(adminScene& s, const std::string& id) {
    togglePanel("plan");
    // Closing the panel sends no request.
    if (panel != "plan") return;
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    // Another world's plan must never show, or be saved, as this one's: a new selection drops it.
    s.act(planReq, "GET", worldPath(id) + "/plan", std::nullopt, [weak](const json& a) {
        if (auto sc = weak.lock()) sc->worlds.plan = jm(a, "plan");
    });
}

// The name is captured while drawing, so a late answer is reported under the world the button
// belonged to. Success goes through result, while a failure is written to msg and msgBad, which
// drawDetail shows below the buttons.
void worldsTab::drawFeedbackSwitch(adminScene& s, pane& p, const std::string& id, bool known) {
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    feedbackSwitchButton(p, s, id, known,
                         [weak, name = shownName()](const latestSlot::ticket& here, const std::string& sentence,
                                                    bool bad) {
                             auto sc = weak.lock();
                             if (!sc) return;
                             worldsTab& t = sc->worlds;
                             if (!bad) return t.result(*sc, here, name, sentence);
                             sc->tell(here, name, sentence, true, t.msg, t.msgBad);
                         });
}

// Drawing and click handling happen in the same pass: a button that returns true runs its action
// at once, before the lines below it are drawn. Each early return ends the pane first, so that
// beginPane is always matched by an end.
void worldsTab::drawDetail(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "w.det", r);
    if (sel.empty()) {
        p.text("Choose a world in the list.", 13, colDim);
        return p.end();
    }
    // Tested before detail, so an error hides a detail that was loaded earlier.
    if (!err.empty()) {
        p.text(err, 14, colBad);
        return p.end();
    }
    if (!detail) {
        p.text("Loading...", 13, colDim);
        return p.end();
    }
    // Copies: a click below may replace the detail.
    const json d = *detail;
    const json m = world();
    drafts.follow(sel);
    const std::string id = js(m, "id"), name = js(m, "name");
    const bool online = jb(m, "online"), known = worldKnown(m), qOff = worldQueueOff(m);

    p.h2(name);
    if (online) p.tag("online", colGood);
    else p.tag("offline", colBad);
    if (jb(m, "paused")) p.tag("PAUSED", colGold);
    if (jb(m, "closed")) p.tag("closed to new players", colGold);
    if (const json& rb = jm(m, "rules"); !rb.empty()) {
        const std::string t = "rules: " + js(rb, "name") + " v" + std::to_string(ji(rb, "version")) + " r" +
                              std::to_string(ji(rb, "revision"));
        if (jb(rb, "differs")) p.tag(t + "  DIFFERS FROM THE STANDARD", colGold);
        else p.tag(t, colDim);
    }
    p.nl();

    for (const auto& a : ja(s.alerts)) {
        // The scene's alerts are not limited to the selected world, so both the kind and the world
        // id must match.
        if (js(a, "kind") != "zone_failed" || js(a, "world") != id) continue;
        p.h3("EMERGENCY: no zone is open to new players");
        p.text(js(a, "detail"), 14, colBad);
        p.text(std::to_string(ji(a, "attempts")) + " join(s) refused since " + fmtMs(jn(a, "since")) +
                   "; the latest failure was at " + fmtMs(jn(a, "last")) +
                   ". This alert stays until a zone is open to new players again (make one under Zones below).",
               14, colBad);
    }

    const std::string missing = "- (the world is not reporting)";
    // Takes a function so that the value is worded only when the world has sent it. Otherwise a
    // missing dormant_days would read as 0 and be shown as "never (off)", which is a claim about
    // the world and not a gap in its report.
    auto rep = [&](const char* key, const std::function<std::string()>& f) {
        return detailReported(m, key) ? f() : missing;
    };
    p.kv("World id", id);
    p.kv("Open date", rep("opened", [&] { return fmtMs(jn(m, "opened")); }));
    p.kv("Players / limit", capText(m) + (online ? "" : "  (last known)"));
    p.kv("Who may join", rep("access", [&] { return accessWords(m); }));
    p.kv("Inactive players", rep("dormant_days", [&] { return dormantText(ji(m, "dormant_days")); }));
    p.kv("Max castles per player", rep("max_castles", [&] { return castlesText(ji(m, "max_castles")); }));
    const json& hunger = jm(m, "hunger");
    // An empty object counts as not reported, and the Hunger button below is disabled by the same
    // test.
    p.kv("Hunger", hunger.empty() ? missing : hungerWords(hunger));
    const json& q = jm(m, "queue");
    p.kv("Waiting line", q.empty() ? missing : queueWords(q));
    p.kv("Logged in, last 7 days", rep("active_7d", [&] { return js(m, "active_7d"); }));
    p.kv("Running since", jn(m, "started") > 0 ? fmtMs(jn(m, "started")) : "-");
    p.kv("Last heard from", rep("last_seen", [&] { return fmtMs(jn(m, "last_seen")); }));
    p.kv("Address", rep("url", [&] { return js(m, "url"); }));

    drawZones(s, p, m);
    p.h3("Active and inactive players");
    drawInactive(s, p, m);

    const json& staff = ja(d, "staff");
    p.h3("Staff (" + std::to_string(staff.size()) + ")");
    if (!staff.empty()) {
        std::vector<trow> rows;
        // The rows keep the order of staff, so the clicked row number can be used as an index into
        // it. Sorting or filtering here would open the wrong account.
        for (const auto& e : staff)
            rows.push_back({{ct(js(e, "username")), ct(staffTitle(js(e, "role"))), cb("Open profile")}});
        const std::string heads[] = {"Account", "Title", ""};
        const double fr[] = {0.4, 0.35, 0.25};
        if (const auto c = p.table(heads, fr, rows); c.row >= 0 && c.col == 2)
            s.openUser(ji(staff[std::size_t(c.row)], "id"));
    } else {
        // The server's own note about a missing list comes before the general sentence, and it is
        // shown only when the list is empty.
        const std::string note = js(d, "staff_note");
        p.text(note.empty() ? "No server admins or moderators have been named for this world." : note, 13, colDim);
    }

    if (p.button("Add or change staff...", true)) {
        togglePanel("staff");
        if (panel == "staff") {
            // The picker is pointed at this world before it searches. Both steps run only on
            // opening, so closing the panel starts no search.
            picker.reset(id);
            picker.search(s, *this);
        }
    }
    p.nl();
    if (panel == "staff") picker.draw(s, *this, p, m);

    p.h3("Flagged actions");
    const json& flagged = ja(d, "flagged");
    if (!flagged.empty()) {
        std::vector<trow> rows;
        // Falls back to the id when there is no name, so an actor with id 42 and an empty name is
        // shown as "#42".
        auto who = [](const json& e, const char* nameKey, const char* idKey) {
            const std::string n = js(e, nameKey);
            return n.empty() ? "#" + js(e, idKey) : n;
        };
        for (const auto& e : flagged)
            rows.push_back({{ct(fmtMs(jn(e, "time"))), ct(who(e, "actor_name", "actor")),
                             ct(who(e, "target_name", "target") + " (" + detailBlanks(js(e, "target_kind")) + ")"),
                             cc(js(e, "action"), colGold)}});
        const std::string heads[] = {"When", "By", "On", "Action"};
        const double fr[] = {0.2, 0.2, 0.3, 0.3};
        p.table(heads, fr, rows);
    } else {
        p.text("None.", 13, colDim);
    }
    // Unlike the staff note, this one is also shown below a filled table.
    if (const std::string note = js(d, "flagged_note"); !note.empty()) p.text(note, 13, colDim);

    p.h3("Actions");
    const bool closed = jb(m, "closed"), paused = jb(m, "paused");
    if (p.button("View this world's logs", true)) openLogs(id);
    // The label and the colour name the change, not the present state, and the opposite of closed
    // is sent to match.
    if (p.button(closed ? "Reopen world" : "Close world", known, closed ? "good" : "danger"))
        askState(s, m, {{"closed", !closed}});
    if (p.button("Set max players...", known)) askCap(s, m);
    if (p.button("Set inactivity limit...", known)) askDormant(s, m);
    // A world can be known and still not report max_castles. The dialog would then have no true
    // present value to show, so the button stays disabled.
    if (p.button("Set max castles...", known && detailReported(m, "max_castles"))) askMaxCastles(s, m);
    drawFeedbackSwitch(s, p, id, known);
    rulesButton(p, s, id, known);
    if (p.button("Hunger...", known && !hunger.empty())) openHunger(m);
    // qOff doubles as the state to ask for: a line that is off is asked to go on, and the other
    // way round.
    if (p.button(qOff ? "Turn waiting line ON" : "Turn waiting line off...", known && !q.empty(),
                 qOff ? "good" : "danger"))
        askQueue(s, m, qOff);
    if (p.button("Premium access...", known)) {
        togglePanel("access");
        if (panel == "access") {
            // A fresh editor is made at each opening and filled from the world's present policy,
            // so abandoned edits are not carried over.
            access = std::make_shared<accessEditor>(newAccessEditor("w.a"));
            const json& acc = jm(m, "access");
            access->set(ji(acc, "min_level"), ja(acc, "phases"));
        }
    }
    // The flag is tested first, so a world without a plan gets no button at all, not a disabled
    // one.
    if (jb(m, "planned") && p.button("Launch plan", true)) togglePlan(s, id);
    if (p.button(paused ? "Unpause world" : "Pause world", known, paused ? "good" : "danger"))
        askState(s, m, {{"paused", !paused}});
    p.nl();
    if (!online)
        p.text("The world is offline (or has not reported yet), so its switches cannot be changed from here.", 13,
               colDim);
    p.status(msg, msgBad);
    // Comes after the buttons, so a panel opened by a click is already drawn in the same pass. The
    // names must match those given to togglePanel. The staff panel is drawn further up, next to
    // its own button.
    if (panel == "logs") {
        p.h3("Logs of " + name);
        if (logs) logs->draw(s, p);
    } else if (panel == "plan") {
        p.h3("Launch plan");
        // The plan arrives by a separate request, so the panel can be open before there is
        // anything to draw.
        if (plan) drawPlan(s, p, *plan, "", id);
        else p.text("Loading...", 13, colDim);
    } else if (panel == "rules") drawRules(s, p, m);
    else if (panel == "access") drawAccess(s, p, m);
    else if (panel == "hunger") drawHunger(s, p, m);
    p.end();
}

}  // namespace desk
