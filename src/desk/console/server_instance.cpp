// The Servers tab's detail pane: one instance's facts, its eight figures,
// ten history charts over the chosen range, its timed tasks and routes, and
// its own gauges and counters.
#include <cstdio>

#include "desk/console/admin_scene.hpp"
#include "desk/console/commas.hpp"
#include "desk/console/servers_tab.hpp"

namespace desk {

namespace {
const std::vector<opt> instanceRanges = {
    {"300", "Last 5 minutes"}, {"900", "Last 15 minutes"}, {"3600", "Last hour"}};
// Ten shares of the table's width, one for each heading in routeTable, adding up to 1. A new
// column needs a heading, a width and a cell in routeCells.
const std::vector<double> instanceRouteWidths = {0.22, 0.06, 0.07, 0.07, 0.07, 0.07, 0.08, 0.06, 0.08, 0.22};

void instanceDim(pane& p, std::string_view s) { p.text(s, 13, colDim); }

// f must hold exactly one conversion for a double, such as %.0f. Text beyond 255 characters is cut
// off by snprintf.
std::string instanceWindowLine(const char* f, double w) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, w);
    return buf;
}

// Serves both tasks and routes, which share the cells of routeCells and differ only in the first
// heading. The headings must keep the order of those cells.
void routeTable(pane& p, const json& rows, std::string_view nameLabel) {
    if (rows.empty()) return instanceDim(p, "Nothing recorded yet.");
    const std::vector<std::string> heads = {std::string(nameLabel), "per s", "avg", "p50", "p95", "p99", "longest",
                                            "failed", "share", "total"};
    std::vector<trow> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back({routeCells(r)});
    p.table(heads, instanceRouteWidths, out);
}
}  // namespace

// The early returns go from no selection to a failed request to an answer still on its way; past
// them detail is known to hold a value.
void serversTab::drawDetail(adminScene&, Image& dst, const rect& r) {
    pane p = beginPane(dst, "sv.det", r);
    if (sel.empty()) {
        instanceDim(p, "Click a server to see its history, its routes and its timed tasks.");
        return p.end();
    }
    if (!detErr.empty()) {
        p.bad(detErr);
        return p.end();
    }
    if (!detail) {
        instanceDim(p, "Loading...");
        return p.end();
    }
    const json& d = *detail;
    const json& inst = jm(d, "instance");
    p.h2(js(inst, "name"));
    p.tag(js(inst, "status"), serverStatusColor(js(inst, "status")));
    p.tag(rname(js(inst, "role")), colDim);
    for (const auto& f : ja(inst, "flags")) p.tag(js(f, "text"), flagColor(js(f, "level")));

    p.h3("Now");
    for (const auto& [k, v] : instanceRows(d)) p.kv(k, v);
    p.nl();
    for (const auto& t : instanceTags(d)) p.tag(t, colText);

    p.h3("History");
    // The dropdown gives its choice as text, such as "900", which is wrapped in json so that jn
    // can read it as seconds.
    const double range = jn(json(p.dropdown("sv.range", "Show", instanceRanges, "900").first));
    // The charts are cut again when the range differs from the last one or when chartsCut was
    // cleared, as detailAnswer does for a new answer. The same call fills chartT, so the series
    // and their time stamps stay matched.
    if (!chartsCut || chartsRange != range) {
        charts = instanceCharts(d, range, chartT);
        chartsCut = true;
        chartsRange = range;
    }
    p.nl();
    for (const auto& c : charts) p.chart(c.title, chartT, c.series, c.fmt, c.floor);

    // The averaging window comes from the answer and is independent of the range chosen for the
    // charts; it is named in both captions below.
    const double W = jn(d, "window_s");
    p.h3("Tasks: where the program spends its time");
    instanceDim(p, instanceWindowLine("Work the program times itself (disk flushes, password hashing, snapshots, "
                                      "...). Last %.0f seconds; \"time share\" is seconds spent per second.",
                                      W));
    routeTable(p, ja(d, "tasks"), "Task");
    p.h3("Routes: every request, by how much time it takes");
    instanceDim(p, instanceWindowLine("Last %.0f seconds, sorted by time share. \"longest\" and \"total\" are since "
                                      "the process started.",
                                      W));
    routeTable(p, ja(d, "routes"), "Route");

    const json &gauges = jm(d, "gauges"), &counters = jm(d, "counters");
    // The heading appears if either object has entries, so a program that reports neither gets no
    // empty section.
    if (!gauges.empty() || !counters.empty()) {
        p.h3("This program's own numbers");
        for (const json* m : {&gauges, &counters})
            for (const auto& k : jkeys(*m)) p.kv(k, commas(jn(*m, k)));
    }
    p.end();
}

}  // namespace desk
