// The console's Servers tab reading the login server's monitoring answers:
// the overview, the events and one instance's detail, each applied to the tab
// as its answer and drawn, the detail's charts over the range the first byte
// picks; and the readers on their own (tags, meters, event cells, rows, the
// series cut, the unit words). Input: a byte for the range, then up to three
// answers separated by 0x1E, each a byte and a body: the byte's low bit makes
// the answer a refusal whose code and message are the body's "error" and
// "message"; else the body is the answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/auth/client.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/console/servers_tab.hpp"
#include "desk/game.hpp"
#include "desk/ui/formats.hpp"
#include "fuzz_util.hpp"
#include "platform/jsonrec.hpp"
#include "desk/ui/context.hpp"

namespace {

using json = nlohmann::json;

// One answer as the gateway hands it over: an object, or why there is none.
desk::adminResult serversAnswer(std::string_view part) {
    if (part.empty()) return json::object();
    auto doc = platform::parseJSON(part.substr(1));
    if (part[0] & 1) {
        const json body = doc ? std::move(*doc) : json();
        return platform::fail(platform::Error::of<auth::APIError>(400 + (part[0] >> 1) % 100, desk::js(body, "error"),
                                                                  desk::js(body, "message"), ""));
    }
    if (!doc) return platform::fail(doc.error());
    if (doc->is_null()) return json::object();
    if (!doc->is_object()) return platform::fail("not an object");
    return std::move(*doc);
}

// The readers the tab draws with, called on everything the answers hold.
void serversRead(const desk::serversTab& sv, double range) {
    if (sv.overview) {
        const json& ov = *sv.overview;
        (void)desk::summaryTags(desk::jm(ov, "summary"));
        (void)desk::clockOf(desk::jn(ov, "now"));
        for (const auto& h : desk::ja(ov, "hosts")) (void)desk::hostMeters(h);
        for (const auto& in : desk::ja(ov, "instances")) {
            (void)desk::cardCPU(in);
            (void)desk::requestText(in);
            (void)desk::durationText(desk::nearestSecond(desk::jn(in, "silent_s")), desk::durStyle::plain);
            (void)desk::floats(desk::jat(in, "spark"));
        }
    }
    for (const auto& m : sv.events)
        for (const auto& e : desk::ja(m, "events")) (void)desk::eventCells(e);
    if (!sv.detail) return;
    const json& d = *sv.detail;
    (void)desk::instanceRows(d);
    (void)desk::instanceTags(d);
    for (const char* key : {"tasks", "routes"})
        for (const auto& r : desk::ja(d, key)) (void)desk::routeCells(r);
    std::vector<std::int64_t> t;
    const auto charts = desk::instanceCharts(d, range, t);
    if (charts.size() != 10) fuzz::broken("not ten charts");
    const auto all = desk::floats(desk::jat(desk::jm(d, "series"), "t"));
    if (t.size() > all.size() || (!all.empty() && t.empty())) fuzz::broken("the cut lost the last time stamp");
    // A series may run longer than its time stamps: the chart draws the points both provide.
    for (const auto& c : charts)
        for (const auto& s : c.series)
            for (double v : s.v) (void)c.fmt(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        if (!desk::loadFontOnce()) fuzz::broken("no font");
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    static desk::Game game{desk::Config{}};
    static const auto scene = std::make_shared<desk::adminScene>(game);
    static desk::Image canvas(1000, 1500);

    static constexpr const char* ranges[] = {"300", "900", "3600"};
    const double range = data[0] % 3 == 0 ? 300 : data[0] % 3 == 1 ? 900 : 3600;
    desk::ui().kit = desk::kitState{};
    desk::ui().kit.setChoice("sv.range", ranges[data[0] % 3]);
    auto& sv = scene->servers;
    sv = desk::serversTab{};

    const auto p = fuzz::parts(data + 1, size - 1, 3);
    // No instance selected while the overview is applied: a selection would send a request.
    sv.overviewDone(*scene)(serversAnswer(p[0]));
    if (p.size() > 1) sv.eventsDone(*scene)(serversAnswer(p[1]));
    if (p.size() > 2) {
        sv.sel = "fuzz-1";
        sv.detailDone(*scene)(serversAnswer(p[2]));
    }
    serversRead(sv, range);

    // Drawn twice: the top of both panes, then scrolled to the detail's tables.
    const desk::rect area{0, 0, double(canvas.width()), double(canvas.height())};
    for (double scroll : {0.0, 900.0}) {
        desk::ui().kit.scroll("sv.det").y = scroll;
        desk::ui().kit.scroll("sv.list").y = scroll;
        canvas.fill(desk::colPanel);
        sv.draw(*scene, canvas, area);
        desk::ui().kit.endFrame();
    }
    return 0;
}
