// The Servers tab's pure pieces: the polling gate, role headings, colours,
// the texts of tags, meters, events and rows, and the cut of the history.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "desk/console/commas.hpp"
#include "desk/console/servers_tab.hpp"
#include "desk/ui/palette.hpp"

namespace desk {

namespace {

// Goes through an integer, so counts and ids print without decimals.
std::string svWhole(const json& v) { return std::to_string(ji(v)); }
// Milliseconds kept within the years a clock can show (a wild value must not overflow).
double svClampMs(double ms) { return std::clamp(ms, -1e15, 1e15); }

}  // namespace

// Both conditions must hold. Any nonzero pending holds the next poll back however old last is, and
// the gap must be strictly longer than serversEvery, so a call exactly one interval after last
// still answers false.
bool serversDue(platform::Clock::time_point now, platform::Clock::time_point last, int pending) {
    return pending == 0 && now - last > serversEvery;
}

// Made to be appended to a path as it is: "world" gives "?kind=world", while an empty kind adds
// nothing, not even the question mark.
std::string serversKindQuery(const std::string& kind) { return kind.empty() ? std::string() : "?kind=" + kind; }

std::string rname(const std::string& role) {
    static const std::pair<std::string_view, std::string_view> roleName[] = {
        {"monitor", "Monitoring"},
        {"login", "Login server"},
        {"login-node", "Login nodes"},
        {"state", "Account state service"},
        {"director", "Director"},
        {"gateway", "Gateways"},
        {"world", "Worlds"},
        {"chat", "Chat services"},
        {"forum", "Forum services"},
        {"mail", "Mail services"},
        {"rank", "Ranking services"},
    };
    // The table is short enough for a plain scan, and the ids must match in full: "login" and
    // "login-node" are separate entries with separate headings.
    for (const auto& [id, heading] : roleName)
        if (id == role) return std::string(heading);
    // A role without an entry is its own heading, so its servers still get a readable group before
    // anyone adds it to the table.
    return role;
}

Color meterColor(double frac) { return frac >= 0.9 ? colBad : frac >= 0.7 ? colGold : colGood; }

// A level other than these two falls back to the dim colour, so an unfamiliar one is shown without
// raising an alarm.
Color flagColor(const std::string& level) {
    if (level == "bad") return colBad;
    if (level == "warn") return colGold;
    return colDim;
}

// "stale" shares the warning gold of flagColor; an empty or unfamiliar status is dim, which claims
// neither good nor bad health.
Color serverStatusColor(const std::string& status) {
    if (status == "up") return colGood;
    if (status == "stale") return colGold;
    if (status == "down") return colBad;
    return colDim;
}

// The first two tags are present even at zero. The stale and down tags appear only for positive
// counts, and the last tag is one of two alternatives, so the result has three to five entries.
// With 5 instances, 4 up and 1 down needing attention, it reads "5 instances", "4 up", "1 down",
// "1 need attention".
std::vector<svTag> summaryTags(const json& sum) {
    std::vector<svTag> out;
    out.push_back({svWhole(jat(sum, "Instances")) + " instances", colDim});
    out.push_back({svWhole(jat(sum, "Up")) + " up", colGood});
    if (const auto n = ji(sum, "Stale"); n > 0) out.push_back({std::to_string(n) + " stale", colGold});
    if (const auto n = ji(sum, "Down"); n > 0) out.push_back({std::to_string(n) + " down", colBad});
    if (const auto n = ji(sum, "Attention"); n > 0) out.push_back({std::to_string(n) + " need attention", colGold});
    else out.push_back({"nothing needs attention", colGood});
    return out;
}

// Returns the CPU meter first and the memory meter second. cpu_pct runs from 0 to 100, so it is
// printed as it stands but divided by 100 for the bar and for meterColor.
std::pair<svMeter, svMeter> hostMeters(const json& h) {
    const double pct = jn(h, "cpu_pct");
    svMeter cpu{"CPU " + numFmt("%.0f%%", pct), pct / 100, meterColor(pct / 100)};
    const double total = jn(h, "mem_total"), avail = jn(h, "mem_avail");
    // The host reports what is available, so the used share is the remainder: 4 GB available of 16
    // GB gives 1 - 0.25 = 0.75, a gold bar. A total of zero or less gives an empty bar instead of
    // a division by zero.
    const double used = total > 0 ? 1 - avail / total : 0;
    svMeter mem{"Memory " + bytesFmt(total - avail) + " of " + bytesFmt(total), used, meterColor(used)};
    return {cpu, mem};
}

// The text gives the absolute load in cores, while the bar gives the share of the cores there are:
// 3 of 4 cores fills it to 0.75. Without a positive core count the bar stays empty, though the
// text still shows the load.
svMeter cardCPU(const json& inst) {
    const double cores = jn(inst, "cores");
    const double f = cores > 0 ? jn(inst, "cpu") / cores : 0;
    return {"CPU " + num1(jn(inst, "cpu")) + " cores", f, meterColor(f)};
}

// One short line has room for one extra fact, and failures take precedence: the 95th percentile
// appears only while no requests are failing.
std::string requestText(const json& inst) {
    std::string t = rateFmt(jn(inst, "rps")) + "/s";
    if (const double e = jn(inst, "err_rps"); e > 0) return t + " (" + rateFmt(e) + " failing/s)";
    return t + " p95 " + msFmt(jn(inst, "p95_ms"));
}

// Builds one table row in a fixed cell order: time, kind, what, server and host, size, detail. Any
// table headings must follow the same order. The unit of "value" depends on the type: seconds for
// a slow event, a percentage for the others.
std::vector<cell> eventCells(const json& ev) {
    const double at = jn(ev, "at"), end = jn(ev, "end");
    cell kind, size;
    if (js(ev, "type") == "slow") {
        kind = cc("slow", colGold);
        size = ct(durationText(nearestSecond(jn(ev, "value")), durStyle::plain));
    } else {
        std::string s = numFmt("peak %.0f%%", jn(ev, "value"));
        const bool open = jb(ev, "open");
        // The start and end are in milliseconds, so a span of 90000 becomes 90 seconds before
        // formatting. An event without an end says so only when it is no longer open; an open one
        // shows just its peak so far.
        if (end > 0) s += ", lasted " + durationText(nearestSecond((end - at) / 1000), durStyle::plain);
        else if (!open) s += ", end unknown";
        size = ct(std::move(s));
        kind = open ? cc("over 80% - now", colBad) : cc("over 80%", colDim);
    }
    return {ct(fmtMs(at)),  std::move(kind), ct(js(ev, "what")), ct(js(ev, "name") + " - " + js(ev, "host")),
            std::move(size), ct(js(ev, "detail"))};
}

// Four fixed rows come first, then whatever the instance reported about itself. An absent address
// becomes "-" so that its row does not look broken.
std::vector<std::pair<std::string, std::string>> instanceRows(const json& d) {
    const json& inst = jm(d, "instance");
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Machine", js(inst, "host") + " (" + js(d, "os") + "/" + js(d, "arch") + ", " + js(d, "go") + ")");
    const std::string addr = js(inst, "addr");
    rows.emplace_back("Address", addr.empty() ? "-" : addr);
    std::string proc = "pid " + svWhole(jat(inst, "pid")) + ", up " +
                       durationText(nearestSecond(jn(inst, "uptime_s")), durStyle::plain);
    if (const auto n = ji(inst, "restarts"); n > 0) proc += ", restarted " + std::to_string(n) + "x";
    rows.emplace_back("Process", std::move(proc));
    // interval_ms is converted to seconds and rounded for display, so 5000 reads "every 5 s";
    // silent_s is already in seconds.
    rows.emplace_back("Reports", numFmt("every %.0f s", jn(d, "interval_ms") / 1000) + ", last " +
                                     durationText(nearestSecond(jn(inst, "silent_s")), durStyle::plain) + " ago");
    const json& info = jm(d, "info");
    // The keys of info serve directly as row labels, so a new key turns up here with no change to
    // this function.
    for (const auto& k : jkeys(info)) rows.emplace_back(k, js(info, k));
    return rows;
}

// Each tag reads "label: value", followed by two spaces and a note if there is one. Figures come
// from three objects: the instance's own summary, its runtime and its process.
std::vector<std::string> instanceTags(const json& d) {
    const json &inst = jm(d, "instance"), &rt = jm(d, "runtime"), &pr = jm(d, "process");
    auto tag = [](std::string_view label, const std::string& value, const std::string& note) {
        std::string t = std::string(label) + ": " + value;
        if (!note.empty()) t += "  " + note;
        return t;
    };
    // A handle count of zero is taken as not reported and shown as "n/a" below, because a running
    // process with none at all would be misleading.
    const double handles = jn(pr, "handles"), err = jn(inst, "err_rps");
    std::string req = rateFmt(jn(inst, "rps")) + "/s";
    req += err > 0 ? "  " + rateFmt(err) + " failing/s" : "  p95 " + msFmt(jn(inst, "p95_ms"));
    // Units differ between neighbouring fields: gc_avg_ms is already in milliseconds, while
    // gc_last_pause_us is in microseconds and is divided by 1000 to match. Heap objects are shown
    // in millions, so 2500000 reads "2.50 M".
    return {
        tag("CPU", num1(jn(inst, "cpu")) + " cores", "of " + svWhole(jat(rt, "gomaxprocs")) + " allowed"),
        tag("Memory", bytesFmt(jn(pr, "rss")),
            "heap " + bytesFmt(jn(rt, "heap_inuse")) + ", stacks " + bytesFmt(jn(rt, "stack_inuse"))),
        tag("Goroutines", commas(jn(rt, "goroutines")), numFmt("heap objects %.2f M", jn(rt, "heap_objects") / 1e6)),
        tag("Threads", svWhole(jat(pr, "threads")), "limit 10,000"),
        tag("Handles", handles > 0 ? commas(handles) : "n/a", "open files / sockets"),
        tag("Garbage collector", commas(jn(rt, "num_gc")) + " runs",
            "avg pause " + msFmt(jn(d, "gc_avg_ms")) + ", last " + msFmt(jn(rt, "gc_last_pause_us") / 1000)),
        tag("Requests", req, ""),
        tag("In flight", svWhole(jat(inst, "in_flight")), "being served now"),
    };
}

// Anything but an array gives an empty list. No element is skipped, so position i in the result is
// still position i in the source; instanceCharts relies on that to match values with times.
std::vector<double> floats(const json& v) {
    std::vector<double> out;
    if (!v.is_array()) return out;
    out.reserve(v.size());
    for (const auto& x : v) out.push_back(jn(x));
    return out;
}

// Finds where the visible range begins. Times are in milliseconds and must run oldest first, while
// rangeS is in seconds. The range is counted back from the newest sample, not from the current
// time, so old data still fills the chart: for times 0, 60000, 120000 and a range of 60, the cut
// is 60000 and the answer is 1.
std::size_t seriesFirst(const std::vector<double>& t, double rangeS) {
    if (t.empty()) return 0;
    const double cut = t.back() - rangeS * 1000;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] >= cut) return i;
    // Reached only if no sample passes the cut, as with a negative range; the whole history is
    // then kept.
    return 0;
}

// Cuts the time axis once and applies the same first index to each series, so a chart's points
// stay aligned with tOut. The caller's tOut is overwritten, not appended to.
std::vector<serverChart> instanceCharts(const json& d, double rangeS, std::vector<std::int64_t>& tOut) {
    const json& ser = jm(d, "series");
    const std::vector<double> T = floats(jat(ser, "t"));
    const std::size_t F = seriesFirst(T, rangeS);
    tOut.clear();
    // The clamp comes before the rounding, because a value too large for a 64-bit integer has no
    // defined result there.
    for (std::size_t i = F; i < T.size(); ++i) tOut.push_back(std::int64_t(std::llround(svClampMs(T[i]))));
    auto line = [&](const char* name, const char* key) {
        std::vector<double> v = floats(jat(ser, key));
        // A series may be shorter than the time axis or missing. With no more than F points
        // nothing of it lies in range, and erasing F of them would run past its end.
        if (v.size() <= F) v.clear();
        else v.erase(v.begin(), v.begin() + std::ptrdiff_t(F));
        return chartSeries{name, std::move(v), std::nullopt};
    };
    const json &rt = jm(d, "runtime"), &mach = jm(d, "machine");
    auto whole = [](double v) { return numFmt("%.0f", v); };
    std::vector<serverChart> out;
    // Each entry holds a title, its lines, the formatter for its values and a ceiling. The ceiling
    // is given where the quantity has one, such as the allowed cores, 100 percent or the machine's
    // total memory, and is 0 elsewhere.
    out.push_back({"CPU (cores)", {line("process", "cpu")}, num1, jn(rt, "gomaxprocs")});
    out.push_back({"Memory", {line("resident", "mem"), line("heap", "heap")}, bytesFmt, 0});
    out.push_back({"Goroutines", {line("goroutines", "goroutines")}, commas, 0});
    out.push_back({"Threads", {line("threads", "threads")}, whole, 10000});
    out.push_back({"Requests per second", {line("all", "rps"), line("failed", "err_rps")}, rateFmt, 0});
    out.push_back({"Request time, 95th percentile", {line("p95", "p95_ms")}, msFmt, 0});
    out.push_back({"Time inside timed tasks (s per s)", {line("busy", "busy")}, num1, 0});
    out.push_back({"Garbage collection (ms paused per s)", {line("paused", "gc_ms_per_s")},
                   [](double v) { return num1(v) + " ms"; }, 0});
    out.push_back({"Whole machine CPU (%)", {line("machine", "host_cpu")}, [](double v) { return numFmt("%.0f%%", v); },
                   100});
    out.push_back({"Machine memory free", {line("free", "host_avail")}, bytesFmt, jn(mach, "mem_total")});
    return out;
}

std::vector<cell> routeCells(const json& row) {
    const json& win = jat(row, "window");
    // The window field may be a true flag or a positive number. Without either there are no recent
    // timings, and the average and percentiles show "-" instead of a misleading zero.
    const bool recent = jb(win) || jn(win) > 0;
    auto recentMs = [&](const char* key) { return ct(recent ? msFmt(jn(row, key)) : "-"); };
    const auto errors = ji(row, "errors");
    // The cell order is fixed and must agree with the table's headings. The maximum, errors and
    // totals do not depend on the recent window. share is a fraction, so 0.125 reads "12.5%".
    return {ct(js(row, "name")),
            ct(rateFmt(jn(row, "rate"))),
            recentMs("avg_ms"),
            recentMs("p50_ms"),
            recentMs("p95_ms"),
            recentMs("p99_ms"),
            ct(msFmt(jn(row, "max_ms"))),
            errors > 0 ? cc(std::to_string(errors), colBad) : ct(std::to_string(errors)),
            ct(numFmt("%.1f%%", jn(row, "share") * 100)),
            ct(commas(jn(row, "total")) + " - " +
               durationText(nearestSecond(jn(row, "total_time_s")), durStyle::plain))};
}

// Gives the time of day in the machine's local zone. Rounding down keeps times before 1970 in the
// right second: -500 ms belongs to second -1, where truncation would give 0.
std::string clockOf(double ms) {
    const std::time_t t = std::time_t(std::floor(svClampMs(ms) / 1000));
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[16];
    std::strftime(out, sizeof out, "%H:%M:%S", &tm);
    return out;
}

}  // namespace desk
