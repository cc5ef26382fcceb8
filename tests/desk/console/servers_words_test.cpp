// The Servers tab's texts, colours, units, series cut and stale drops,
// without a server.
#include <gtest/gtest.h>

#include "core/auth/client.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/console/servers_tab.hpp"
#include "desk/ui/palette.hpp"

using namespace desk;

namespace {

// Compares all four channels, so the same colour with another alpha counts as different.
bool serverColourIs(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A table row for the readers that turn one answer object into a line of
// texts, with one more thing to check beside the texts.
template <class Also>
struct serverTextRow {
    json in;
    std::vector<std::string> texts;
    // Holds the colour of the last tag in the summary rows, and in the route rows whether the
    // failed count has a colour of its own.
    Also also;
};

// Turns the items into a plain list of texts, so that a single comparison checks their number,
// order and wording together.
template <class Items, class Text>
std::vector<std::string> serverTexts(const Items& items, Text text) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(text(i));
    return out;
}

TEST(ServersWords, PollsOnlyAfterFiveSecondsWithNothingInFlight) {
    // A fixed moment instead of the present: only the distance between the two times and the
    // pending count matter, so the rows give the same result on every run.
    const platform::Clock::time_point last{std::chrono::hours(1)};
    using std::chrono::milliseconds;
    struct row {
        milliseconds since;
        int pending;
        bool due;
    };
    // The limit is exclusive: exactly 5000 ms is not due, 5001 ms is. A pending request holds the
    // poll back even after a minute.
    const row rows[] = {
        {milliseconds(4999), 0, false}, {milliseconds(5000), 0, false}, {milliseconds(5001), 0, true},
        {milliseconds(60000), 1, false}, {milliseconds(60000), 3, false}, {milliseconds(0), 0, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(serversDue(last + r.since, last, r.pending), r.due) << r.since.count() << " ms, " << r.pending;
    // No filter means no query at all, so the path stays bare instead of ending in an empty kind.
    EXPECT_EQ(serversKindQuery(""), "");
    EXPECT_EQ(serversKindQuery("slow"), "?kind=slow");
}

TEST(ServersWords, RoleHeadingsAndColours) {
    EXPECT_EQ(rname("login-node"), "Login nodes");
    EXPECT_EQ(rname("rank"), "Ranking services");
    // A role without a heading of its own is shown under its raw name.
    EXPECT_EQ(rname("billing"), "billing");
    EXPECT_EQ(rname(""), "");
    struct row {
        double frac;
        Color c;
    };
    // Both limits belong to the stronger colour: 0.9 is already bad and 0.7 already gold, while
    // 0.699 is still good.
    for (const auto& r : {row{0.95, colBad}, row{0.9, colBad}, row{0.7, colGold}, row{0.699, colGood}, row{0, colGood}})
        EXPECT_TRUE(serverColourIs(meterColor(r.frac), r.c)) << r.frac;
    EXPECT_TRUE(serverColourIs(flagColor("bad"), colBad));
    EXPECT_TRUE(serverColourIs(flagColor("warn"), colGold));
    EXPECT_TRUE(serverColourIs(flagColor("info"), colDim));
    EXPECT_TRUE(serverColourIs(serverStatusColor("up"), colGood));
    EXPECT_TRUE(serverColourIs(serverStatusColor("stale"), colGold));
    EXPECT_TRUE(serverColourIs(serverStatusColor("down"), colBad));
    // A status that is missing from the answer takes the dim colour, not the good one.
    EXPECT_TRUE(serverColourIs(serverStatusColor(""), colDim));
}

TEST(ServersWords, SummaryTags) {
    // The first two tags and the last are there in every row, while stale and down appear only
    // above 0. Figures are cut to whole numbers, so 7.9 instances read as 7, a text in place of a
    // number counts as 0, and a stale count of -1 shows no tag.
    const serverTextRow<Color> rows[] = {
        {{{"Instances", 0}, {"Up", 0}, {"Stale", 0}, {"Down", 0}, {"Attention", 0}},
         {"0 instances", "0 up", "nothing needs attention"},
         colGood},
        {{{"Instances", 7}, {"Up", 5}, {"Attention", 1}}, {"7 instances", "5 up", "1 need attention"}, colGold},
        {{{"Instances", 7.9}, {"Up", 5}, {"Stale", 1}, {"Down", 1}, {"Attention", 3}},
         {"7 instances", "5 up", "1 stale", "1 down", "3 need attention"},
         colGold},
        {{{"Instances", "x"}, {"Stale", -1}}, {"0 instances", "0 up", "nothing needs attention"}, colGood},
    };
    for (const auto& r : rows) {
        const auto tags = summaryTags(r.in);
        EXPECT_EQ(serverTexts(tags, [](const auto& t) { return t.text; }), r.texts) << r.in;
        // The last tag is the one about attention: good when nothing needs it, gold from 1
        // upwards.
        EXPECT_TRUE(serverColourIs(tags.back().c, r.also)) << r.in;
    }
}

TEST(ServersWords, MachineAndCardMeters) {
    const double gib = 1024.0 * 1024 * 1024;
    struct row {
        json host;
        std::string cpu, mem;
        double memFrac;
        Color cpuC, memC;
    };
    // Memory in use is total minus available: 32 - 8 = 24 GiB, and 24 / 32 = 0.75 is gold. A total
    // of 0 gives a fraction of 0 instead of a division by zero. The colour follows the exact
    // figure and not the rounded label, so 69.9 reads as 70% but stays good.
    const row rows[] = {
        {{{"cpu_pct", 95}, {"mem_total", 0}, {"mem_avail", 0}}, "CPU 95%", "Memory 0 of 0", 0, colBad, colGood},
        {{{"cpu_pct", 70}, {"mem_total", 32 * gib}, {"mem_avail", 8 * gib}},
         "CPU 70%", "Memory 24.0 GiB of 32.0 GiB", 0.75, colGold, colGold},
        {{{"cpu_pct", 69.9}, {"mem_total", 16 * gib}, {"mem_avail", 0.5 * gib}},
         "CPU 70%", "Memory 15.5 GiB of 16.0 GiB", 0.96875, colGood, colBad},
    };
    for (const auto& r : rows) {
        const auto [cpu, mem] = hostMeters(r.host);
        EXPECT_EQ(cpu.label, r.cpu) << r.host;
        EXPECT_EQ(mem.label, r.mem) << r.host;
        EXPECT_NEAR(mem.frac, r.memFrac, 1e-9) << r.host;
        EXPECT_TRUE(serverColourIs(cpu.c, r.cpuC)) << r.host;
        EXPECT_TRUE(serverColourIs(mem.c, r.memC)) << r.host;
    }
    // With 0 cores there is nothing to divide by, so the bar stays empty while the label still
    // gives the usage.
    const svMeter none = cardCPU({{"cpu", 1.5}, {"cores", 0}});
    EXPECT_EQ(none.label, "CPU 1.50 cores");
    EXPECT_EQ(none.frac, 0);
    EXPECT_TRUE(serverColourIs(none.c, colGood));
    // 1.8 of 2 cores is 0.9, right at the limit for the bad colour.
    const svMeter busy = cardCPU({{"cpu", 1.8}, {"cores", 2}});
    EXPECT_NEAR(busy.frac, 0.9, 1e-9);
    EXPECT_TRUE(serverColourIs(busy.c, colBad));
    // The request time is shown only while nothing fails; a failure rate above 0 takes its place.
    EXPECT_EQ(requestText({{"rps", 12.5}, {"p95_ms", 40}}), "12.5/s p95 40.0 ms");
    EXPECT_EQ(requestText({{"rps", 12.5}, {"err_rps", 0.2}, {"p95_ms", 40}}), "12.5/s (0.20 failing/s)");
}

TEST(ServersWords, EventTexts) {
    const double at = 1'700'000'000'000;
    struct row {
        json ev;
        std::string event, size;
        Color eventC;
    };
    // A finished event gives its length, end minus at: 720000 ms is 12m 0s. One still open says so
    // in the bad colour and gives no length. With neither a usable end nor open set, the end is
    // unknown. Only a real true counts as open, so the text "yes" in the last row is treated as
    // not open.
    const row rows[] = {
        {{{"type", "slow"}, {"at", at}, {"value", 12.4}}, "slow", "12s", colGold},
        {{{"type", "capacity"}, {"at", at}, {"end", at + 720000}, {"value", 86.4}},
         "over 80%", "peak 86%, lasted 12m 0s", colDim},
        {{{"type", "capacity"}, {"at", at}, {"end", 0}, {"open", false}, {"value", 93}},
         "over 80%", "peak 93%, end unknown", colDim},
        {{{"type", "capacity"}, {"at", at}, {"open", true}, {"value", 91}}, "over 80% - now", "peak 91%", colBad},
        {{{"type", "mem"}, {"at", at}, {"open", "yes"}, {"value", 81}}, "over 80%", "peak 81%, end unknown", colDim},
    };
    for (const auto& r : rows) {
        const auto cells = eventCells(r.ev);
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(cells[0].t, fmtMs(at));
        EXPECT_EQ(cells[1].t, r.event) << r.ev;
        // The colour is optional and is dereferenced on the next line, so an absent one must stop
        // the test here.
        ASSERT_TRUE(cells[1].c) << r.ev;
        EXPECT_TRUE(serverColourIs(*cells[1].c, r.eventC)) << r.ev;
        EXPECT_EQ(cells[4].t, r.size) << r.ev;
    }
    // An event without a type or times still fills the descriptive cells, with name and host
    // joined into one.
    const auto cells = eventCells({{"what", "snapshot"}, {"name", "Local World"}, {"host", "atlas"}, {"detail", "x"}});
    EXPECT_EQ(cells[2].t, "snapshot");
    EXPECT_EQ(cells[3].t, "Local World - atlas");
    EXPECT_EQ(cells[5].t, "x");
    EXPECT_FALSE(cells[3].c) << "the table's own colour";
}

// A detail answer with the figures the rows and tags read.
json instanceAnswer() {
    return {{"instance",
             {{"name", "Login server"}, {"host", "atlas"}, {"addr", "10.0.4.1:47180"}, {"pid", 4410},
              {"restarts", 3}, {"uptime_s", 2400}, {"silent_s", 1.2}, {"cpu", 0.84}, {"rps", 4.2},
              {"err_rps", 0}, {"p95_ms", 190}, {"in_flight", 2}}},
            {"os", "linux"}, {"arch", "amd64"}, {"go", "go1.22.5"}, {"interval_ms", 10000},
            {"info", {{"store", "/var/lib/qv"}, {"listen", "10.0.4.1:47180"}, {"Zeta", 1.5}}},
            {"runtime",
             {{"gomaxprocs", 4}, {"heap_inuse", 3 * 1048576}, {"stack_inuse", 512 * 1024}, {"goroutines", 1234},
              {"heap_objects", 2'345'678}, {"num_gc", 98765}, {"gc_last_pause_us", 1500}}},
            {"process", {{"rss", 420 * 1048576}, {"threads", 21}, {"handles", 0}}},
            {"gc_avg_ms", 0.25}};
}

TEST(ServersWords, InstanceRowsAndTags) {
    json d = instanceAnswer();
    using kv = std::pair<std::string, std::string>;
    // Four fixed rows come first, then the info entries in key order. The json object sorts its
    // keys by character code, so Zeta, written last, comes before the lower-case names. The times
    // are converted on the way: 2400 s up is 40m 0s, an interval of 10000 ms is 10 s, and 1.2 s of
    // silence reads as 1s.
    const std::vector<kv> rows = {
        {"Machine", "atlas (linux/amd64, go1.22.5)"},
        {"Address", "10.0.4.1:47180"},
        {"Process", "pid 4410, up 40m 0s, restarted 3x"},
        {"Reports", "every 10 s, last 1s ago"},
        {"Zeta", "1.5"},
        {"listen", "10.0.4.1:47180"},
        {"store", "/var/lib/qv"},
    };
    EXPECT_EQ(instanceRows(d), rows);
    // Each line is a title, a figure and, after two spaces, a hint. A handle count of 0 is taken
    // as not available and reads n/a. Large counts are shortened, 2,345,678 to 2.35 M, and the
    // last pause is converted from 1500 microseconds to 1.5 ms.
    const std::vector<std::string> tags = {
        "CPU: 0.84 cores  of 4 allowed",
        "Memory: 420 MiB  heap 3.0 MiB, stacks 512 KiB",
        "Goroutines: 1,234  heap objects 2.35 M",
        "Threads: 21  limit 10,000",
        "Handles: n/a  open files / sockets",
        "Garbage collector: 98,765 runs  avg pause 0.25 ms, last 1.5 ms",
        "Requests: 4.20/s  p95 190 ms",
        "In flight: 2  being served now",
    };
    EXPECT_EQ(instanceTags(d), tags);

    // Changes only the figures that switch a wording: an empty address becomes a dash, 0 restarts
    // drops that part of the line, a real handle count is printed with separators, and failing
    // requests push out the p95 hint.
    d["instance"]["addr"] = "";
    d["instance"]["restarts"] = 0;
    d["instance"]["err_rps"] = 0.5;
    d["process"]["handles"] = 1234;
    EXPECT_EQ(instanceRows(d)[1], kv("Address", "-"));
    EXPECT_EQ(instanceRows(d)[2], kv("Process", "pid 4410, up 40m 0s"));
    EXPECT_EQ(instanceTags(d)[4], "Handles: 1,234  open files / sockets");
    EXPECT_EQ(instanceTags(d)[6], "Requests: 4.20/s  0.50 failing/s");
    // Nothing at all still reads: zeros and empty texts.
    const auto bare = instanceTags(json::object());
    EXPECT_EQ(bare[0], "CPU: 0.00 cores  of 0 allowed");
    EXPECT_EQ(bare[7], "In flight: 0  being served now");
}

TEST(ServersWords, SeriesCutKeepsTheRangeFromTheStampAtTheCut) {
    // An hour of 10 s samples; the values count up so the cut is visible.
    json t = json::array(), cpu = json::array(), rps = json::array();
    const double t0 = 1'700'000'000'000;
    // 361 stamps make 360 steps of 10 s, exactly 3600 s from the first to the last.
    for (int i = 0; i < 361; ++i) {
        t.push_back(t0 + i * 10000.0);
        cpu.push_back(i);
        rps.push_back(std::to_string(i));  // numbers written as text read too
    }
    // Much shorter than the stamps, so a cut at index 270 or 330 lies beyond its end. It must then
    // come out empty and not be read past the end; only a cut at 0 keeps its three values.
    json short3 = {1, 2, 3};
    const json d = {{"series", {{"t", t}, {"cpu", cpu}, {"rps", rps}, {"err_rps", short3}, {"mem", "none"}}},
                    {"runtime", {{"gomaxprocs", 4}}},
                    {"machine", {{"mem_total", 8e9}}}};
    struct row {
        double range;
        std::size_t kept;
        double firstValue;
    };
    // The range is measured back from the last stamp, number 360. For 300 s that is 30 steps back,
    // so the cut falls on index 330, the stamp there is kept, and 361 - 330 = 31 remain. A range
    // longer than the history, such as 7200 s, keeps everything.
    for (const auto& r : {row{300, 31, 330}, row{900, 91, 270}, row{3600, 361, 0}, row{7200, 361, 0}}) {
        std::vector<std::int64_t> ts;
        const auto charts = instanceCharts(d, r.range, ts);
        ASSERT_EQ(charts.size(), 10u);
        // Must hold before front() and back() are called on the list below.
        ASSERT_EQ(ts.size(), r.kept) << r.range;
        // 31 stamps span 30 steps, 300000 ms.
        EXPECT_EQ(ts.back() - ts.front(), std::int64_t(r.kept - 1) * 10000) << r.range;
        const auto& c = charts[0].series[0].v;
        ASSERT_EQ(c.size(), r.kept) << "cpu, " << r.range;
        EXPECT_EQ(c.front(), r.firstValue) << r.range;
        // The values of this series were written as text, so equal numbers here show that they
        // were converted as well as cut.
        const auto& all = charts[4].series[0].v;
        ASSERT_EQ(all.size(), r.kept) << "every series is cut at the same index";
        EXPECT_EQ(all.front(), r.firstValue);
        EXPECT_TRUE(charts[4].series[1].v.empty() == (r.kept < 361)) << "a list no longer than the cut is empty";
        EXPECT_TRUE(charts[1].series[0].v.empty()) << "a series that is not a list";
    }
    std::vector<std::int64_t> ts;
    const auto charts = instanceCharts(d, 900, ts);
    const std::vector<std::string> titles = {"CPU (cores)", "Memory", "Goroutines", "Threads",
                                             "Requests per second", "Request time, 95th percentile",
                                             "Time inside timed tasks (s per s)",
                                             "Garbage collection (ms paused per s)", "Whole machine CPU (%)",
                                             "Machine memory free"};
    // 4 and 8e9 come from gomaxprocs and mem_total in the data above. The data holds no 10000 or
    // 100, so those two are the charts' own.
    const std::vector<double> floors = {4, 0, 0, 10000, 0, 0, 0, 0, 100, 8e9};
    // Indexes titles and floors by the number of charts, which the loop above has already asserted
    // to be ten for the same data.
    for (std::size_t i = 0; i < charts.size(); ++i) {
        EXPECT_EQ(charts[i].title, titles[i]);
        EXPECT_EQ(charts[i].floor, floors[i]) << titles[i];
    }
    EXPECT_EQ(charts[1].series[1].name, "heap");
    EXPECT_EQ(charts[4].series[1].name, "failed");
    // The units each chart writes its values in.
    struct unit {
        std::size_t chart;
        double v;
        std::string text;
    };
    // Rounding differs between charts: goroutines are cut to whole numbers, 12345.6 to 12,345,
    // while threads are rounded, 21.6 to 22. A rate too small for two decimals reads <0.01 and not
    // 0.00. Request times arrive in ms and change to seconds when large, 1500 to 1.50 s.
    for (const auto& u : {unit{0, 1.25, "1.25"}, unit{1, 1536, "1.5 KiB"}, unit{2, 12345.6, "12,345"},
                          unit{3, 21.6, "22"}, unit{4, 0.004, "<0.01"}, unit{5, 1500, "1.50 s"},
                          unit{7, 2.5, "2.50 ms"}, unit{8, 45.4, "45%"}, unit{9, 0, "0"}})
        EXPECT_EQ(charts[u.chart].fmt(u.v), u.text) << titles[u.chart];

    // One stamp, or none: nothing to draw a line through.
    const json one = {{"series", {{"t", {t0}}, {"cpu", {0.5}}}}};
    // The comma runs the cut first and then reads the size of ts. The same vector held 91 stamps
    // before, so 1 and then 0 also show that each call replaces its contents.
    EXPECT_EQ((instanceCharts(one, 300, ts), ts.size()), 1u);
    EXPECT_EQ((instanceCharts(json::object(), 300, ts), ts.size()), 0u);
    EXPECT_EQ(seriesFirst({}, 300), 0u);
    // A range of 0 still keeps the last stamp, at index 1; the empty list above gives 0 and reads
    // no last element.
    EXPECT_EQ(seriesFirst({5000, 6000}, 0), 1u);
}

// Without calls in the window the average and the percentiles are dashes even when avg_ms is
// given, while the maximum stays. The window may be a flag or a number: 0 counts as none, 3 as
// some. A time of 0 or a missing one is a dash as well. The last cell joins the total and the time
// spent, where 3725 s reads 1h 2m and 0.8 s rounds to 1s.
TEST(ServersWords, RouteRows) {
    // also: the failed count is drawn in the bad colour.
    const serverTextRow<bool> rows[] = {
        {{{"name", "POST /api/login"}, {"rate", 0.4}, {"window", true}, {"avg_ms", 210}, {"p50_ms", 150},
          {"p95_ms", 480}, {"p99_ms", 1500}, {"max_ms", 2200}, {"errors", 2}, {"share", 0.256}, {"total", 12345},
          {"total_time_s", 3725}},
         {"POST /api/login", "0.40", "210 ms", "150 ms", "480 ms", "1.50 s", "2.20 s", "2", "25.6%",
          "12,345 - 1h 2m"},
         true},
        {{{"name", "POST /api/register"}, {"rate", 0}, {"window", false}, {"avg_ms", 210}, {"max_ms", 260},
          {"errors", 0}, {"share", 0.0004}, {"total", 3}, {"total_time_s", 0.8}},
         {"POST /api/register", "0", "-", "-", "-", "-", "260 ms", "0", "0.0%", "3 - 1s"},
         false},
        {{{"name", "snapshot"}, {"window", 0}, {"avg_ms", 9}, {"max_ms", 900}}, 
         {"snapshot", "0", "-", "-", "-", "-", "900 ms", "0", "0.0%", "0 - 0s"},
         false},
        {{{"name", "tick"}, {"window", 3}, {"avg_ms", 0.5}, {"p50_ms", 0}},
         {"tick", "0", "0.50 ms", "-", "-", "-", "-", "0", "0.0%", "0 - 0s"},
         false},
    };
    for (const auto& r : rows) {
        const auto cells = routeCells(r.in);
        EXPECT_EQ(serverTexts(cells, [](const auto& c) { return c.t; }), r.texts) << r.in;
        // Cell 7 is the failed count. At 0 it carries no colour of its own.
        EXPECT_EQ(cells[7].c.has_value(), r.also) << r.in;
    }
}

// The answers applied as the tab's requests would hand them back.
class ServersAnswers : public ::testing::Test {
protected:
    // Builds a refused answer as a request would return it. The message is empty by default, which
    // makes the tab fall back to showing the code.
    static adminResult fail(std::string code, std::string msg = "") {
        return std::unexpected(platform::Error::of<auth::APIError>(503, std::move(code), std::move(msg), ""));
    }
    // The order of these members matters: the scene is built from g, and t refers to the tab
    // inside the scene, so each needs the one before it.
    Game g{Config{}};
    std::shared_ptr<adminScene> s = std::make_shared<adminScene>(g);
    serversTab& t = s->servers;
};

TEST_F(ServersAnswers, AnOlderAnswerNeverReplacesANewerOne) {
    // "All events" is out; the filter changes to "Slow", whose answer comes first.
    auto all = t.eventsDone(*s);
    // A handler is numbered when it is made, not when it is called, so making them in the order
    // the requests go out is what marks this one as the newer.
    auto slow = t.eventsDone(*s);
    slow(json{{"modules", {{{"role", "login"}, {"slow", 1}}}}});
    // This answer has two modules and the newer one had one, so the size below tells which of them
    // was kept.
    all(json{{"modules", {{{"role", "login"}}, {{"role", "world"}}}}});
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(ji(t.events[0], "slow"), 1);
    all(fail("boom"));
    EXPECT_TRUE(t.evNote.empty()) << "an older failure is dropped too";
    // The 7 becomes an empty object instead of being left out, so the list keeps its length and
    // code that reads the modules finds an object at each place.
    t.eventsDone(*s)(json{{"modules", {7, {{"role", "chat"}}}}});
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_TRUE(t.events[0].is_object() && t.events[0].empty()) << "an entry that is not an object";

    auto older = t.overviewDone(*s);
    t.overviewDone(*s)(json{{"now", 5}});
    // A late failure must not wipe the newer overview or put its note beside it.
    older(fail("timeout"));
    ASSERT_TRUE(t.overview);
    EXPECT_EQ(ji(*t.overview, "now"), 5);
    // The failure of the newest request does clear the overview. Its note is the code when there
    // is no message, and the message when there is one, as in the next case.
    t.overviewDone(*s)(fail("monitor_not_configured"));
    EXPECT_FALSE(t.overview);
    EXPECT_EQ(t.note, "monitor_not_configured");
    t.overviewDone(*s)(fail("monitor_down", "The monitoring service does not answer."));
    EXPECT_EQ(t.note, "The monitoring service does not answer.");
    t.overviewDone(*s)(json{{"now", 6}});
    EXPECT_TRUE(t.note.empty());
    // An overview answer starts a detail request only when an instance is selected, and sel is
    // empty throughout this test.
    EXPECT_EQ(s->pending, 0) << "no detail asked for without a selection";
}

TEST_F(ServersAnswers, DetailOfAnotherOrAnEarlierRequestIsDropped) {
    // Asked while login-1 was selected; then gw-1 was clicked, and its detail asked for twice.
    t.sel = "login-1";
    // The handler remembers the id selected at this moment, which is how it can later tell that
    // the selection has moved on.
    auto forLogin = t.detailDone(*s);
    t.sel = "gw-1";
    auto earlier = t.detailDone(*s);
    auto later = t.detailDone(*s);
    forLogin(json{{"window_s", 1}});
    EXPECT_FALSE(t.detail) << "for an instance no longer selected";
    // A failure for the former selection is dropped just like a good answer, so its error never
    // appears under gw-1.
    forLogin(fail("not_found"));
    EXPECT_TRUE(t.detErr.empty());
    later(json{{"window_s", 3}});
    // Both requests are for gw-1, so comparing ids cannot separate them; the order in which they
    // were made has to.
    earlier(json{{"window_s", 2}});
    earlier(fail("timeout"));
    ASSERT_TRUE(t.detail) << "an earlier request of the same instance";
    EXPECT_EQ(ji(*t.detail, "window_s"), 3);
    EXPECT_TRUE(t.detErr.empty());
    // The newest request for the selected instance does count, so its failure removes the detail
    // shown and leaves the server's message in its place.
    t.detailDone(*s)(fail("not_found", "No server instance has that id."));
    EXPECT_FALSE(t.detail);
    EXPECT_EQ(t.detErr, "No server instance has that id.");
}

}  // namespace
