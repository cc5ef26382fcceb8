// The Servers tab: the fleet's monitoring as the login server relays it. The
// list pane (servers_overview, servers_events) shows the summary, the
// machines, one card per instance by role and the event log; the detail pane
// (server_instance) shows the selected instance with its charts and tables.
// The pure pieces (words, colours, units, the series cut) are in
// servers_words.cpp, so tests reach them without a server.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/console/admin_call.hpp"
#include "desk/console/console_tab.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "platform/clock.hpp"

namespace desk {

class adminScene;

// How often the monitoring is asked for again while the tab is current.
inline constexpr auto serversEvery = std::chrono::seconds(5);

// One chart of the detail, ready to draw: its series already cut to the range.
struct serverChart {
    std::string title;
    std::vector<chartSeries> series;
    std::function<std::string(double)> fmt;
    double floor = 0;  // the lowest top of its scale
};

struct serversTab final : consoleTab {
    std::optional<json> overview;  // the last good overview answer
    std::string note;              // the last failed overview request's words
    std::vector<json> events;      // the modules of the last events answer
    std::string evNote;            // the last failed events request's words
    platform::Clock::time_point at{};  // when the last load started
    std::string sel;                   // the selected instance, "" for none
    std::optional<json> detail;        // its last detail answer
    std::string detErr;                // the last failed detail request's words

    // One slot per kind of request: only the newest answer is applied (a
    // filter change can overtake a poll that is still out, and a click on
    // another card the detail of the one before).
    latestSlot ovReq, evReq, detReq;
    // Each card's rectangle in the last frame, by instance id (tests, tour).
    std::vector<std::pair<std::string, rect>> cards;

    // The charts cut from detail for one range, remade only when either
    // changes (not every frame: an hour of samples is thousands of numbers).
    std::vector<std::int64_t> chartT;
    std::vector<serverChart> charts;
    bool chartsCut = false;
    double chartsRange = 0;

    void tick(adminScene& s) override;
    void load(adminScene& s) override;
    void loadDetail(adminScene& s);
    // A click on instance id's card: selects it afresh and asks for its detail.
    void select(adminScene& s, const std::string& id);

    void draw(adminScene& s, Image& dst, const rect& r) override;
    void drawList(adminScene& s, Image& dst, const rect& r);
    void drawEvents(adminScene& s, pane& p);
    void card(adminScene& s, pane& p, const json& inst);
    void drawDetail(adminScene& s, Image& dst, const rect& r);

    // The callback of a new request of each kind: it applies its answer
    // unless a later request of the same kind was started meanwhile.
    adminDone overviewDone(adminScene& s);
    adminDone eventsDone(adminScene& s);
    adminDone detailDone(adminScene& s);
    // Applying an answer that is still the newest of its kind.
    void overviewAnswer(adminScene& s, const adminResult& res);
    void eventsAnswer(const adminResult& res);
    void detailAnswer(const adminResult& res);
};

// Whether the tab polls now: more than serversEvery since the last load and
// no console request in flight.
bool serversDue(platform::Clock::time_point now, platform::Clock::time_point last, int pending);
// "?kind=" and the events filter's choice, or "" for all events.
std::string serversKindQuery(const std::string& kind);
// The heading of a role, or the role id itself.
std::string rname(const std::string& role);
Color meterColor(double frac);
Color flagColor(const std::string& level);
// An instance status's colour: up, stale, down, anything else.
Color serverStatusColor(const std::string& status);

// A framed label's text and colour.
struct svTag {
    std::string text;
    Color c;
};
// The summary's tags in their order.
std::vector<svTag> summaryTags(const json& summary);

// One meter: its label, fill and colour.
struct svMeter {
    std::string label;
    double frac = 0;
    Color c;
};
// A machine's CPU and memory meters.
std::pair<svMeter, svMeter> hostMeters(const json& host);
// A card's CPU meter.
svMeter cardCPU(const json& inst);
// A card's request text: "12.5/s p95 40.0 ms" or "12.5/s (0.20 failing/s)".
std::string requestText(const json& inst);

// The six cells of an event row: When, Event, What, Server, Size, Detail.
std::vector<cell> eventCells(const json& ev);

// The detail's "Now" rows, after the heading: label and value.
std::vector<std::pair<std::string, std::string>> instanceRows(const json& detail);
// The eight tags under them.
std::vector<std::string> instanceTags(const json& detail);

// A JSON list as numbers (jn each); anything else is empty.
std::vector<double> floats(const json& v);
// The index of the first time stamp within rangeS seconds of the last one.
std::size_t seriesFirst(const std::vector<double>& t, double rangeS);
// The ten charts of a detail answer over the last rangeS seconds, and their
// time stamps.
std::vector<serverChart> instanceCharts(const json& detail, double rangeS, std::vector<std::int64_t>& t);

// A tasks or routes row's cells, in the table's column order.
std::vector<cell> routeCells(const json& row);

// The local time of day of Unix milliseconds: "HH:MM:SS".
std::string clockOf(double ms);

}  // namespace desk
