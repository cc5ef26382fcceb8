// The Servers tab's list pane: the summary, the machines and one card per
// instance, grouped by role in the order the answer gives the roles.
#include "desk/console/admin_scene.hpp"
#include "desk/console/servers_tab.hpp"

namespace desk {

namespace {
constexpr std::string_view serversSetupHint =
    "If no monitoring service is set up yet: start qvmon, give every server -monitor-url and -monitor-key-file, "
    "and give this login server -monitor-read-url and -monitor-read-key-file. See docs/MONITORING.md.";

void serversDim(pane& p, std::string_view s) { p.text(s, 13, colDim); }
}  // namespace

void serversTab::drawList(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "sv.list", r);
    // Cleared before the early return, so that no rectangles of an earlier frame remain when there
    // is no overview to draw.
    cards.clear();
    // overviewAnswer drops the overview on failure and sets note, so an empty note here means that
    // no answer has come yet.
    if (!overview) {
        // The login server says so while its monitoring is not set up: nothing to explain yet.
        if (note.empty() || note == "monitor_not_configured") {
            serversDim(p, "Loading...");
        } else {
            p.bad(note);
            serversDim(p, serversSetupHint);
        }
        p.end();
        return;
    }
    const json& ov = *overview;
    for (const auto& t : summaryTags(jm(ov, "summary"))) p.tag(t.text, t.c);
    serversDim(p, "updated " + clockOf(jn(ov, "now")));

    for (const auto& h : ja(ov, "hosts")) {
        p.nl();
        p.label(js(h, "host"), colGold);
        serversDim(p, std::to_string(ji(h, "cpus")) + " cores - " + std::to_string(ji(h, "instances")) + " instances");
        const auto [cpu, mem] = hostMeters(h);
        p.label(cpu.label, colText);
        p.meter(cpu.frac, 120, cpu.c);
        p.label(mem.label, colText);
        p.meter(mem.frac, 120, mem.c);
    }

    const json& insts = ja(ov, "instances");
    if (insts.empty()) serversDim(p, "No server has reported yet.");
    // The overview is kept as it came; a card click only changes sel and detail.
    for (const auto& ro : ja(ov, "roles")) {
        const std::string role = js(ro, "role");
        bool any = false;
        // Goes through all instances once per role, which keeps the answer's order within each
        // group. The heading waits for the first match, so a role without instances shows none,
        // and an instance whose role is not in the roles list gets no card.
        for (const auto& in : insts) {
            if (js(in, "role") != role) continue;
            if (!any) p.h3(rname(role));
            any = true;
            card(s, p, in);
        }
    }
    drawEvents(s, p);
    p.end();
}

void serversTab::card(adminScene& s, pane& p, const json& in) {
    p.nl();
    // Taken after the line break and kept until the content is drawn: the card's height is known
    // only then, as it depends on the status and the flags.
    const double top = p.y;
    const std::string status = js(in, "status"), id = js(in, "id");
    p.tag(status, serverStatusColor(status));
    p.label(js(in, "name"), colText);
    serversDim(p, js(in, "addr") + "  " + js(in, "host"));
    for (const auto& f : ja(in, "flags")) p.tag(js(f, "text"), flagColor(js(f, "level")));
    // A down instance shows how long it has been silent in place of its meter, sparkline and other
    // figures.
    if (status == "down") {
        serversDim(p, "last heard " + durationText(nearestSecond(jn(in, "silent_s")), durStyle::plain) + " ago");
    } else {
        p.nl();
        const svMeter cpu = cardCPU(in);
        p.label(cpu.label, colText);
        p.meter(cpu.frac, 90, cpu.c);
        const std::vector<double> spark = floats(jat(in, "spark"));
        p.spark(spark, 80);
        p.label("Mem " + bytesFmt(jn(in, "mem")), colText);
        p.label("Req " + requestText(in), colText);
        p.label("Up " + durationText(nearestSecond(jn(in, "uptime_s")), durStyle::plain), colDim);
    }
    p.nl();
    // Turns the pane's own coordinates into the rectangle on the image. The same box serves the
    // record in cards, the border and the click, so the three cannot drift apart.
    const rect box = p.abs(0, top, p.w, p.y - top);
    cards.emplace_back(id, box);
    // The border reaches 4 past each side and 2 above: a box of 300 by 60 gets one of 308 by 62.
    // It is drawn before the click is handled, so a newly chosen card gets its border in the next
    // frame.
    if (id == sel) p.dst.stroke(box.x - 4, box.y - 2, box.w + 8, box.h + 2, 1, colGold);
    // A click on the card already selected goes through select as well, which drops its detail,
    // scrolls that pane back and asks again.
    if (p.hit(box)) select(s, id);
    p.gap(4);
}

}  // namespace desk
