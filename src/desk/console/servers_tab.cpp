// The Servers tab's record: polling, the three requests and their answers,
// and the split into the list and the detail pane.
#include "desk/console/servers_tab.hpp"

#include "desk/console/admin_scene.hpp"
#include "platform/encode.hpp"
#include "desk/ui/context.hpp"

namespace desk {

void serversTab::tick(adminScene& s) {
    if (serversDue(platform::steadyNow(), at, s.pending)) load(s);
}

void serversTab::load(adminScene& s) {
    at = platform::steadyNow();
    s.call("GET", "/api/admin/monitor/overview", std::nullopt, overviewDone(s));
    s.call("GET", "/api/admin/monitor/events" + serversKindQuery(ui().kit.choice("sv.evkind")), std::nullopt,
           eventsDone(s));
}

// A newer load out means older figures; a newer filter, events of another kind; a newer selection, another card.
adminDone serversTab::overviewDone(adminScene& s) {
    return ovReq.bind(s.weak_from_this(),
                      [](adminScene& sc, const adminResult& res) { sc.servers.overviewAnswer(sc, res); });
}

adminDone serversTab::eventsDone(adminScene& s) {
    return evReq.bind(s.weak_from_this(), [](adminScene& sc, const adminResult& res) { sc.servers.eventsAnswer(res); });
}

adminDone serversTab::detailDone(adminScene& s) {
    return detReq.bind(s.weak_from_this(),
                       [](adminScene& sc, const adminResult& res) { sc.servers.detailAnswer(res); });
}

void serversTab::overviewAnswer(adminScene& s, const adminResult& res) {
    if (!res) {
        overview.reset();
        note = adminError(res.error());
        // The instance's figures are not left on show beside the failure as if they were current;
        // the next good overview asks for them again.
        detail.reset();
        chartsCut = false;
        return;
    }
    overview = *res;
    note.clear();
    if (!sel.empty()) loadDetail(s);
}

void serversTab::eventsAnswer(const adminResult& res) {
    events.clear();
    if (!res) {
        evNote = adminError(res.error());
        return;
    }
    evNote.clear();
    for (const auto& m : ja(*res, "modules")) events.push_back(jm(m));
}

void serversTab::loadDetail(adminScene& s) {
    s.call("GET", "/api/admin/monitor/instance?id=" + platform::percentEncode(sel, platform::UrlPart::QueryValue),
           std::nullopt, detailDone(s));
}

void serversTab::detailAnswer(const adminResult& res) {
    chartsCut = false;
    if (!res) {
        detail.reset();
        detErr = adminError(res.error());
        return;
    }
    detail = *res;
    detErr.clear();
}

void serversTab::select(adminScene& s, const std::string& id) {
    sel = id;
    ui().kit.resetScroll("sv.det");
    detail.reset();
    chartsCut = false;
    loadDetail(s);
}

void serversTab::draw(adminScene& s, Image& dst, const rect& a) {
    const double L = std::min(a.w * 0.46, 640.0);
    fillRect(dst, a.x + L + 4, a.y + 1, 1, a.h - 2, colLine);
    drawList(s, dst, {a.x + 1, a.y + 1, L, a.h - 2});
    drawDetail(s, dst, {a.x + L + 8, a.y + 1, a.w - L - 9, a.h - 2});
}

}  // namespace desk
