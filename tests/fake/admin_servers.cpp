// The administration's monitoring requests: the overview of the simulated
// fleet, its event log by server module, and one instance's detail with an
// hour of 10 s samples. Only a super admin gets here (the gate in
// admin_routes.cpp).
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {

// Instances refer to a machine by its name, as plain text, so the name has to match
// FleetInstance::host exactly.
struct FleetHost {
    std::string name;
    int cpus = 4;
    double memTotal = 0;  // bytes
};

// The load, mem, rps and p95 values are the centres that fleetWave swings around, not readings.
// The id seeds those curves, so changing an id changes the whole history of the instance.
// fleetMade uses designated initializers, which C++ accepts only in the order of declaration, so
// moving a field here means moving it there.
struct FleetInstance {
    std::string id, role, name, addr, host;
    double cores = 2;        // what its CPU meter counts against
    double load = 0.3;       // its usual share of them
    double mem = 200e6;      // usual resident bytes
    double rps = 10;         // usual requests per second
    double p95 = 20;         // usual 95th percentile, ms
    std::int64_t pid = 0, restarts = 0;
    std::int64_t started = 0;     // Unix ms
    std::int64_t lastReport = 0;  // 0: it reports on time; else its last report (stale or down)
    // Set lastReport along with this: with 0 there, fleetHeard would treat a down instance as
    // heard right now.
    bool down = false;
    json flags = json::array();
};

// Two machines, a few instances of a few roles and the event log. Made
// when the routes are installed and never changed: the figures are smooth
// functions of the time asked about, so every refresh moves them and an
// hour of history is there from the start.
struct AdminFleet {
    std::vector<FleetHost> hosts;
    std::vector<FleetInstance> instances;
    std::vector<std::string> roles;  // the order of the overview's groups
    // role, type ("slow" or "capacity"), at, end, open, value, what, name, host, detail; newest first.
    std::vector<json> events;
};

constexpr std::int64_t fleetStepMs = 10000;   // one sample every 10 s
// At one sample per step this makes at most 360 samples in each series of fleetDetail.
constexpr std::int64_t fleetHistoryMs = 3600000;  // an hour kept
constexpr double fleetGiB = 1024.0 * 1024 * 1024;

// Scrambles all 64 bits, so that neighbouring inputs such as knots 7 and 8 give unrelated results.
// It keeps no state: the same input gives the same output, which is what makes the history
// repeatable. The multiplications wrap, which is well defined for unsigned types.
std::uint64_t fleetHash(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
// Folds the channel and then each byte of the text into one seed, so every figure of every
// instance gets a curve of its own. The loop variable is unsigned, so a byte above 127 is not
// sign-extended into the upper bits.
std::uint64_t fleetSeed(const std::string& s, int channel) {
    std::uint64_t h = 1469598103934665603ULL ^ std::uint64_t(channel);
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return h;
}
// Smooth noise in [0, 1] over time: random knots every 20 s, eased between.
double fleetNoise(std::uint64_t seed, double ms) {
    // The whole part picks the knot and the fraction the place between two knots. At 50000 ms k is
    // 2.5, so f is 2, u is 0.5 and the result is the mean of knots 2 and 3.
    const double k = ms / 20000;
    const double f = std::floor(k), u = k - f;
    // The top 53 bits fill the mantissa of a double exactly, so a knot lies from 0 to just below
    // 1. The index goes through a signed integer first, because converting a negative double
    // straight to unsigned is undefined.
    auto knot = [&](double i) { return double(fleetHash(seed ^ std::uint64_t(std::int64_t(i))) >> 11) / double(1ULL << 53); };
    // This easing has slope 0 at both ends, so the curve passes through each knot without a kink.
    const double e = u * u * (3 - 2 * u);
    return knot(f) * (1 - e) + knot(f + 1) * e;
}
// A figure around base: a slow wave with its own phase plus the noise, never below 0.
double fleetWave(const FleetInstance& in, int channel, double ms, double base, double swing) {
    const std::uint64_t seed = fleetSeed(in.id, channel);
    // The remainder runs from 0 to 6282, which gives a phase from 0 to 6.282, just under a full
    // turn.
    const double phase = double(seed % 6283) / 1000;
    // One turn takes 900000 ms, or 15 minutes, so an hour of history shows four waves.
    const double w = std::sin(2 * std::numbers::pi * ms / 900000 + phase);
    // The wave adds at most 0.6 and the noise at most 0.4 either way, so the result stays within
    // base * (1 ± swing). A base of 0.88 with swing 0.7 moves between 0.264 and 1.496. The floor
    // at 0 only matters for a swing above 1, as the gc figure has.
    return std::max(0.0, base * (1 + swing * (0.6 * w + 0.8 * (fleetNoise(seed, ms) - 0.5))));
}

// The order of the tests matters: a down instance has an old lastReport too and would otherwise
// read as stale.
std::string fleetStatus(const FleetInstance& in) {
    if (in.down) return "down";
    return in.lastReport ? "stale" : "up";
}
// The time of its last report: now for one that reports on time.
std::int64_t fleetHeard(const FleetInstance& in, std::int64_t now) { return in.lastReport ? in.lastReport : now; }

// Every figure of one instance at one moment.
struct fleetSample {
    // cpu and busy count cores, mem, heap and hostAvail are bytes, p95 is in milliseconds and
    // hostCPU is a percentage up to 100.
    double cpu, mem, heap, goroutines, threads, rps, errRps, p95, busy, gc, hostCPU, hostAvail;
};
// The pointer leads into f.hosts and holds as long as the fleet is alive and unchanged. It is null
// for an unknown name, which the callers turn into 0.
const FleetHost* fleetHostOf(const AdminFleet& f, const std::string& name) {
    for (const auto& h : f.hosts)
        if (h.name == name) return &h;
    return nullptr;
}
// Adds up the same channel 0 waves that fleetAt gives as cpu, so the machine's figure agrees with
// its instances at the same moment. A down instance adds nothing, whatever moment is asked about.
double fleetHostCPU(const AdminFleet& f, const std::string& host, double ms) {
    const FleetHost* h = fleetHostOf(f, host);
    if (!h) return 0;
    double used = 0;
    for (const auto& in : f.instances)
        if (in.host == host && !in.down) used += fleetWave(in, 0, ms, in.cores * in.load, 0.7);
    // The machine itself takes 6 %. Two cores in use out of 8 give 6 + 25 = 31, and the cap keeps
    // a crowded machine at 100.
    return std::min(100.0, 6 + 100 * used / h->cpus);
}
double fleetHostAvail(const AdminFleet& f, const std::string& host, double ms) {
    const FleetHost* h = fleetHostOf(f, host);
    if (!h) return 0;
    // The machine itself takes 18 % of its memory, 5.76 GiB out of 32. The channel 1 waves of the
    // instances, the same as their mem in fleetAt, come on top.
    double used = 0.18 * h->memTotal;
    for (const auto& in : f.instances)
        if (in.host == host && !in.down) used += fleetWave(in, 1, ms, in.mem, 0.15);
    return std::max(0.0, h->memTotal - used);
}
// Computes every figure afresh from the instance and the moment, so the card, the spark line and
// the series agree wherever they ask about the same time. Each figure needs its own channel
// number, or two of them would share phase and noise. The cpu and mem lines are repeated in
// fleetHostCPU and fleetHostAvail; change base, swing or channel in both places.
fleetSample fleetAt(const AdminFleet& f, const FleetInstance& in, double ms) {
    fleetSample s{};
    s.cpu = fleetWave(in, 0, ms, in.cores * in.load, 0.7);
    s.mem = fleetWave(in, 1, ms, in.mem, 0.15);
    s.heap = s.mem * 0.62;
    s.goroutines = std::round(fleetWave(in, 2, ms, 40 + in.rps * 3, 0.4));
    s.threads = std::round(12 + in.cores * 2 + fleetWave(in, 3, ms, 4, 1));
    s.rps = fleetWave(in, 4, ms, in.rps, 0.8);
    const double bad = fleetNoise(fleetSeed(in.id, 5), ms);
    // Errors appear only in the peaks of the noise. At 0.9 and 10 requests per second this gives
    // 10 * 0.1 * 0.2 = 0.2 errors per second, and the share stays below 4 % of the requests.
    s.errRps = bad > 0.8 ? s.rps * (bad - 0.8) * 0.2 : 0;
    s.p95 = fleetWave(in, 6, ms, in.p95, 0.9);
    s.busy = fleetWave(in, 7, ms, in.cores * in.load * 0.4, 1);
    s.gc = fleetWave(in, 8, ms, 1.5, 1.2);
    s.hostCPU = fleetHostCPU(f, in.host, ms);
    s.hostAvail = fleetHostAvail(f, in.host, ms);
    return s;
}

// Takes the figures at the time of the last report, not at now. The card of a stale or down
// instance therefore stands still between refreshes while silent_s grows.
json fleetCard(const AdminFleet& f, const FleetInstance& in, std::int64_t now) {
    const std::int64_t heard = fleetHeard(in, now);
    const fleetSample s = fleetAt(f, in, double(heard));
    json spark = json::array();
    // Twenty values, oldest first, from 190 s before the last report up to it; the last one equals
    // the card's cpu.
    for (int i = 19; i >= 0; --i) spark.push_back(fleetAt(f, in, double(heard - i * fleetStepMs)).cpu);
    // One that reports on time was heard within its last few seconds.
    const double silent = in.lastReport ? double(now - in.lastReport) / 1000 : double(now % 3000) / 1000;
    // The uptime ends at the last report as well: started 2 days ago and last heard 9 minutes ago
    // gives 172800 - 540 = 172260 s.
    return {{"id", in.id},
            {"role", in.role},
            {"status", fleetStatus(in)},
            {"name", in.name},
            {"addr", in.addr},
            {"host", in.host},
            {"flags", in.flags},
            {"silent_s", silent},
            {"cores", in.cores},
            {"cpu", s.cpu},
            {"spark", spark},
            {"mem", std::round(s.mem)},
            {"rps", s.rps},
            {"err_rps", s.errRps},
            {"p95_ms", s.p95},
            {"uptime_s", double(heard - in.started) / 1000}};
}

// One now serves the whole reply, so the cards and the machines describe the same moment. Machines
// are computed at now even where an instance on them was last heard earlier.
json fleetOverview(const AdminFleet& f, std::int64_t now) {
    json hosts = json::array(), insts = json::array(), roles = json::array();
    int up = 0, stale = 0, down = 0, attention = 0;
    for (const auto& in : f.instances) {
        insts.push_back(fleetCard(f, in, now));
        const std::string st = fleetStatus(in);
        up += st == "up";
        stale += st == "stale";
        down += st == "down";
        // The or makes an instance count once, however many reasons it has. In the fleet of
        // fleetMade the result is 3: the stale gateway, the down world and the chat, which is up
        // but carries a flag.
        attention += st != "up" || !in.flags.empty();
    }
    for (const auto& h : f.hosts) {
        int n = 0;
        // A stale instance still counts for its machine, a down one does not, which matches what
        // fleetHostCPU adds up.
        for (const auto& in : f.instances) n += in.host == h.name && !in.down;
        hosts.push_back({{"host", h.name},
                         {"cpus", h.cpus},
                         {"instances", n},
                         {"cpu_pct", fleetHostCPU(f, h.name, double(now))},
                         {"mem_total", h.memTotal},
                         {"mem_avail", std::round(fleetHostAvail(f, h.name, double(now)))}});
    }
    // Every role is sent in the order of f.roles, even one that has no instance.
    for (const auto& r : f.roles) roles.push_back({{"role", r}});
    return {{"summary",
             {{"Instances", f.instances.size()}, {"Up", up}, {"Stale", stale}, {"Down", down}, {"Attention", attention}}},
            {"now", now},
            {"hosts", hosts},
            {"instances", insts},
            {"roles", roles}};
}

// The slow and capacity counts cover all events of a module whatever the kind, so they stay the
// same while the filter narrows the list. A module without events is still sent, with zeros and an
// empty list.
json fleetEvents(const AdminFleet& f, const std::string& kind) {
    json modules = json::array();
    for (const auto& role : f.roles) {
        if (role == "monitor") continue;  // the monitoring does not log itself
        int slow = 0, cap = 0;
        json evs = json::array();
        for (const auto& e : f.events) {
            if (e.value("role", "") != role) continue;
            const bool isSlow = e.value("type", "") == "slow";
            (isSlow ? slow : cap)++;
            // An empty kind lets everything through. Any text other than "slow" would select the
            // capacity events, so this relies on the route having refused unknown kinds before.
            if (kind.empty() || (kind == "slow") == isSlow) {
                // The events belong to the shared constant fleet, so the role is taken off a copy.
                // The module around it already carries the role.
                json out = e;
                out.erase("role");
                evs.push_back(out);
            }
        }
        modules.push_back({{"role", role}, {"slow", slow}, {"capacity", cap}, {"events", evs}});
    }
    return {{"modules", modules}};
}

// One row of the tasks or routes table, its figures drawn around base at now.
json fleetRow(const FleetInstance& in, const std::string& name, double rate, double avgMs, int idx, std::int64_t now,
              bool recent) {
    // A copy of the instance with the row's name added to its id gives each row its own curves,
    // while started and lastReport stay those of the real instance.
    FleetInstance key = in;
    key.id += "/" + name;
    // A row without recent runs has rate 0 and hence share 0, but keeps its average and its total
    // since the start.
    const double r = recent ? fleetWave(key, 10 + idx, double(now), rate, 0.6) : 0;
    const double avg = fleetWave(key, 20 + idx, double(now), avgMs, 0.5);
    // At least one second of uptime. A rate of 0.4 over 2400 s gives a total of 960.
    const double up = std::max(1.0, double(fleetHeard(in, now) - in.started) / 1000);
    const double total = std::round(rate * up);
    // Cutting off the fraction gives 0 to 5 and the subtraction -3 to 2; the reply raises
    // negatives to 0. About half of the range thus shows no errors, and 0.9 gives 5 - 3 = 2.
    const auto errors = std::int64_t(fleetNoise(fleetSeed(key.id, 30), double(now)) * 6) - 3;
    // The percentiles and the maximum are fixed multiples, which keeps them in rising order. The
    // share is seconds of work per second: 0.4 runs of 180 ms give 0.072.
    return {{"name", name},
            {"rate", r},
            {"window", recent},
            {"avg_ms", avg},
            {"p50_ms", avg * 0.8},
            {"p95_ms", avg * 2.6},
            {"p99_ms", avg * 4.1},
            {"max_ms", avgMs * 9.5},
            {"errors", std::max<std::int64_t>(0, errors)},
            {"share", r * avg / 1000},
            {"total", total},
            {"total_time_s", total * avgMs / 1000}};
}

// The usual figures of one row, written out in fleetDetail. When recent is false the row has
// nothing in the current window.
struct fleetWork {
    const char* name;
    double rate, avgMs;
    bool recent;
};
// Rows are numbered from base in the order written, before sorting, so a row keeps its curves when
// its rank changes. The sort is stable: rows with equal shares, such as those at 0, stay in the
// order written.
json fleetTable(const FleetInstance& in, std::int64_t now, std::initializer_list<fleetWork> rows, int base) {
    json out = json::array();
    int i = base;
    for (const auto& w : rows) out.push_back(fleetRow(in, w.name, w.rate, w.avgMs, i++, now, w.recent));
    // The busiest first, as the monitoring sorts them.
    std::stable_sort(out.begin(), out.end(),
                     [](const json& a, const json& b) { return a["share"].get<double>() > b["share"].get<double>(); });
    return out;
}

// Extends the card with the figures of the same moment, the hour of samples and the tables of the
// role. Everything derived from s or up stops at the last report, so the detail of a silent
// instance agrees with its card.
json fleetDetail(const AdminFleet& f, const FleetInstance& in, std::int64_t now) {
    json inst = fleetCard(f, in, now);
    const std::int64_t heard = fleetHeard(in, now);
    const fleetSample s = fleetAt(f, in, double(heard));
    inst["pid"] = in.pid;
    inst["restarts"] = in.restarts;
    // Arrival rate times duration gives the requests under way: 4 per second at 190 ms is 0.76,
    // plus 1 and cut to a whole number makes 1. An instance that is not down thus shows at least
    // 1.
    inst["in_flight"] = in.down ? 0 : std::int64_t(s.rps * s.p95 / 1000 + 1);

    // An hour of samples up to the last report, from the start of the process at the earliest.
    json t = json::array(), cpu = json::array(), mem = json::array(), heap = json::array(), gor = json::array(),
         thr = json::array(), rps = json::array(), err = json::array(), p95 = json::array(), busy = json::array(),
         gc = json::array(), hcpu = json::array(), havail = json::array();
    // Starting one step late makes 360 samples instead of 361, with the last exactly at the last
    // report.
    for (std::int64_t at = heard - fleetHistoryMs + fleetStepMs; at <= heard; at += fleetStepMs) {
        // Skipping before the first push keeps all the arrays equally long, so one index means one
        // moment in each. A process started exactly 40 minutes before its last report gets 241
        // samples.
        if (at < in.started) continue;
        const fleetSample x = fleetAt(f, in, double(at));
        t.push_back(at);
        cpu.push_back(x.cpu);
        mem.push_back(std::round(x.mem));
        heap.push_back(std::round(x.heap));
        gor.push_back(x.goroutines);
        thr.push_back(x.threads);
        rps.push_back(x.rps);
        err.push_back(x.errRps);
        p95.push_back(x.p95);
        busy.push_back(x.busy);
        gc.push_back(x.gc);
        hcpu.push_back(x.hostCPU);
        havail.push_back(std::round(x.hostAvail));
    }
    const FleetHost* h = fleetHostOf(f, in.host);
    // tasks and routes start as null, so each branch below has to set both. The other three start
    // as empty objects, so a role without gauges, counters or info sends {} and not null.
    json tasks, routes, gauges = json::object(), counters = json::object(), info = json::object();
    const double up = double(heard - in.started) / 1000;
    if (in.role == "login") {
        tasks = fleetTable(in, now, {{"password hashing", 0.4, 180, true}, {"session flush", 0.2, 9, true},
                                     {"snapshot", 0.003, 900, false}}, 0);
        routes = fleetTable(in, now, {{"POST /api/login", 0.4, 210, true}, {"GET /api/worlds", 3, 4, true},
                                      {"GET /api/admin/monitor/overview", 0.2, 12, true},
                                      {"POST /api/register", 0.01, 260, false}}, 10);
        gauges = {{"sessions_open", std::round(120 + s.rps * 4)}, {"accounts", 1284}};
        // Counters grow with the uptime: after 2400 s logins_ok is 840.
        counters = {{"logins_ok", std::round(up * 0.35)}, {"logins_refused", std::round(up * 0.02)}};
        info = {{"listen", in.addr}, {"store", "/var/lib/qv/login"}};
    } else if (in.role == "world") {
        tasks = fleetTable(in, now, {{"world tick", 1, 38, true}, {"snapshot", 1.0 / 60, 1400, true},
                                     {"path search", 6, 2.5, true}}, 0);
        routes = fleetTable(in, now, {{"GET /ws", 0.5, 3, true}, {"GET /api/chat/history", 1.5, 7, true},
                                      {"GET /api/ranking", 0.3, 45, true}, {"POST /api/join", 0.02, 30, false}}, 10);
        gauges = {{"players_online", std::round(s.goroutines / 2)}, {"entities", 48211}};
        counters = {{"orders", std::round(up * 2.4)}, {"fights", std::round(up * 0.03)}};
        info = {{"world", in.name}, {"map", "512 x 512"}};
    } else if (in.role == "gateway") {
        tasks = fleetTable(in, now, {{"ticket check", 2, 1.2, true}}, 0);
        routes = fleetTable(in, now, {{"GET /queue", 4, 2, true}, {"GET /ticket", 1, 6, true}}, 10);
        gauges = {{"waiting", std::round(s.rps)}};
        counters = {{"tickets", std::round(up)}};
    } else if (in.role == "chat") {
        tasks = fleetTable(in, now, {{"history flush", 0.5, 22, true}}, 0);
        routes = fleetTable(in, now, {{"POST /chat/send", 14, 3, true}, {"GET /chat/history", 5, 9, true}}, 10);
        counters = {{"messages", std::round(up * 11)}};
    } else {
        // Reached by the monitor and by any role without a branch of its own. It sets tasks to an
        // empty array, because null is not a list.
        tasks = json::array();
        routes = fleetTable(in, now, {{"POST /report", 0.7, 1.5, true}, {"GET /read/overview", 0.2, 8, true}}, 10);
    }
    // The runtime figures follow from the sample: 8192 bytes of stack for each goroutine, 160
    // bytes for each heap object and one collection for every 7 s of uptime. The machine's memory
    // is 0 when the host is unknown.
    return {{"instance", inst},
            {"os", "linux"},
            {"arch", "amd64"},
            {"go", "go1.22.5"},
            {"interval_ms", fleetStepMs},
            {"info", info},
            {"runtime",
             {{"gomaxprocs", std::int64_t(in.cores)},
              {"heap_inuse", std::round(s.heap)},
              {"stack_inuse", std::round(s.goroutines * 8192)},
              {"goroutines", s.goroutines},
              {"heap_objects", std::round(s.heap / 160)},
              {"num_gc", std::int64_t(up / 7)},
              {"gc_last_pause_us", std::round(s.gc * 300)}}},
            // The monitoring runs where no handle count is given.
            {"process", {{"rss", std::round(s.mem)}, {"threads", s.threads}, {"handles", in.role == "monitor" ? 0 : 40 + std::int64_t(s.goroutines)}}},
            {"machine", {{"mem_total", h ? h->memTotal : 0}}},
            {"gc_avg_ms", s.gc * 0.25},
            {"series",
             {{"t", t}, {"cpu", cpu}, {"mem", mem}, {"heap", heap}, {"goroutines", gor}, {"threads", thr},
              {"rps", rps}, {"err_rps", err}, {"p95_ms", p95}, {"busy", busy}, {"gc_ms_per_s", gc},
              {"host_cpu", hcpu}, {"host_avail", havail}}},
            {"window_s", 300},
            {"tasks", tasks},
            {"routes", routes},
            {"gauges", gauges},
            {"counters", counters}};
}

// All times count back from now, so the uptimes and the ages of the events are the same at each
// start of the program. Afterwards they age with the clock.
AdminFleet fleetMade(std::int64_t now) {
    constexpr std::int64_t min = 60000, day = 86400000;
    AdminFleet f;
    f.hosts = {{"atlas", 8, 32 * fleetGiB}, {"borealis", 4, 16 * fleetGiB}};
    f.roles = {"monitor", "login", "gateway", "world", "chat"};
    // Fields left out keep their defaults, so an entry without lastReport reports on time. Each
    // host has to be in f.hosts and each role in f.roles, or the machine figures become 0 and the
    // role is missing from the overview's list.
    f.instances = {
        {.id = "mon-1", .role = "monitor", .name = "qvmon", .addr = "10.0.4.1:47190", .host = "atlas", .cores = 1,
         .load = 0.08, .mem = 60e6, .rps = 0.9, .p95 = 3, .pid = 812, .started = now - 6 * day},
        {.id = "login-1", .role = "login", .name = "Login server", .addr = "10.0.4.1:47180", .host = "atlas",
         .cores = 4, .load = 0.22, .mem = 420e6, .rps = 4, .p95 = 190, .pid = 4410, .restarts = 1,
         .started = now - 40 * min},
        {.id = "gw-1", .role = "gateway", .name = "Gateway 1", .addr = "10.0.4.1:47201", .host = "atlas", .cores = 2,
         .load = 0.15, .mem = 90e6, .rps = 5, .p95 = 6, .pid = 902, .started = now - 6 * day},
        {.id = "gw-2", .role = "gateway", .name = "Gateway 2", .addr = "10.0.4.2:47202", .host = "borealis",
         .cores = 2, .load = 0.12, .mem = 85e6, .rps = 4, .p95 = 7, .pid = 655, .started = now - 6 * day,
         .lastReport = now - 45000, .flags = json::array({{{"text", "no report for 45 s"}, {"level", "warn"}}})},
        {.id = "world-local", .role = "world", .name = "Local World", .addr = "10.0.4.1:47181", .host = "atlas",
         .cores = 4, .load = 0.45, .mem = 1.6e9, .rps = 9, .p95 = 42, .pid = 5120, .started = now - 3 * day},
        {.id = "world-frostmere", .role = "world", .name = "Frostmere", .addr = "10.0.4.2:47182",
         .host = "borealis", .cores = 2, .load = 0.4, .mem = 1.1e9, .rps = 6, .p95 = 55, .pid = 733, .restarts = 3,
         .started = now - 2 * day, .lastReport = now - 9 * min, .down = true,
         .flags = json::array({{{"text", "not reporting"}, {"level", "bad"}}, {{"text", "restarted 3x"}, {"level", "warn"}}})},
        {.id = "chat-1", .role = "chat", .name = "Chat", .addr = "10.0.4.2:47210", .host = "borealis", .cores = 2,
         .load = 0.85, .mem = 310e6, .rps = 22, .p95 = 12, .pid = 690, .started = now - 6 * day,
         .flags = json::array({{{"text", "CPU over 80%"}, {"level", "warn"}}})},
    };
    // Both times are minutes. The values 50 and 12 mean it began 50 minutes ago and ended 38
    // minutes ago; a duration of 0 sends end as 0.
    auto ev = [&](const char* role, const char* type, std::int64_t agoMin, std::int64_t lastedMin, bool open,
                  double value, const char* what, const char* name, const char* host, const char* detail) {
        const std::int64_t at = now - agoMin * min;
        return json{{"role", role}, {"type", type}, {"at", at}, {"end", lastedMin > 0 ? at + lastedMin * min : 0},
                    {"open", open}, {"value", value}, {"what", what}, {"name", name}, {"host", host},
                    {"detail", detail}};
    };
    // Keep these sorted by the minutes ago, smallest first: fleetEvents passes them on in this
    // order and does not sort.
    f.events = {
        ev("chat", "capacity", 6, 0, true, 91, "CPU", "Chat", "borealis", "history flush behind"),
        ev("world", "slow", 14, 0, false, 14.2, "snapshot", "Local World", "atlas", "48,211 entities"),
        ev("login", "slow", 25, 0, false, 12.4, "password hashing", "Login server", "atlas", "1,024 queued"),
        ev("world", "capacity", 50, 12, false, 86, "memory", "Frostmere", "borealis", ""),
        ev("world", "capacity", 130, 0, false, 93, "machine CPU", "Frostmere", "borealis", "report lost"),
        ev("chat", "slow", 300, 0, false, 31, "history flush", "Chat", "borealis", "disk busy"),
    };
    return f;
}

}  // namespace

// The handlers outlive this function, so each holds a share of the fleet. It is const, so no
// request can change what another sees; only the time, read anew for each request, moves the
// figures.
void adminServersRoutes(AdminRoutes& r) {
    auto fleet = std::make_shared<const AdminFleet>(fleetMade(nowMs()));
    r.on("GET", "/api/admin/monitor/overview",
         [fleet](AdminCall&) { return Reply::json(200, fleetOverview(*fleet, nowMs())); });
    r.on("GET", "/api/admin/monitor/events", [fleet](AdminCall& c) {
        const std::string kind = c.req.param("kind");
        // An empty kind asks for both types. This check is what lets fleetEvents tell only "slow"
        // from the rest.
        if (!kind.empty() && kind != "slow" && kind != "capacity")
            return refuse(400, "bad_kind", "The kind of event is \"slow\" or \"capacity\".");
        return Reply::json(200, fleetEvents(*fleet, kind));
    });
    r.on("GET", "/api/admin/monitor/instance", [fleet](AdminCall& c) {
        const AdminFleet& f = *fleet;
        const std::string id = c.req.param("id");
        if (id.empty()) return refuse(400, "bad_request", "Name the instance.");
        for (const auto& in : f.instances)
            if (in.id == id) return Reply::json(200, fleetDetail(f, in, nowMs()));
        return refuse(404, "not_found", "No server instance has that id.");
    });
}

}  // namespace fake
