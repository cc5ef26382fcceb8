// The high-priority alerts strip: at most three rows, each with a button
// into the Users or the Worlds tab.
#include <cstdio>

#include "desk/console/admin_scene.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"

namespace desk {

namespace {
// The strip's background: a dark red under the alert lines.
constexpr Color colAlertStrip{74, 36, 30, 255};
constexpr std::size_t alertsShown = 3;
}  // namespace

std::string alertLine(const json& a) {
    if (js(a, "kind") == "zone_failed")
        return "EMERGENCY: " + js(a, "world_name") + " cannot take new players (" + std::to_string(ji(a, "attempts")) +
               " joins refused since " + fmtMs(jn(a, "since")) +
               "): no zone is open and a new one could not be made.";
    std::string titles;
    for (const auto& t : ja(a, "titles")) titles += (titles.empty() ? "" : ", ") + js(t);
    if (titles.empty()) titles = "staff";
    const std::string who = js(a, "username") + " (" + titles + ")";
    if (jb(a, "never"))
        return "Staff member " + who + " has never logged in; the account was made " + std::to_string(ji(a, "days")) +
               " days ago.";
    return "Staff member " + who + " has been inactive for " + std::to_string(ji(a, "days")) + " days (last active " +
           dayMs(jn(a, "since")) + ").";
}

double adminScene::drawAlerts(Image& dst, double top, double fw) {
    if (!alerts.is_array() || alerts.empty()) return top;
    const std::size_t shown = std::min(alerts.size(), alertsShown);
    const double h = double(shown) * 26 + 28;
    fillRect(dst, 24, top, fw - 48, h, colAlertStrip);
    strokeRect(dst, 24, top, fw - 48, h, 1, colBad);
    char title[64];
    std::snprintf(title, sizeof title, "High priority alerts (%zu)", alerts.size());
    drawText(dst, title, 34, top + 5, 14, colBad);
    for (std::size_t i = 0; i < shown; ++i) {
        // A copy: a click below may open a tab whose answer replaces the list.
        const json a = alerts[i];
        const double y = top + 26 + 26 * double(i);
        drawText(dst, fit(alertLine(a), 13, fw - 250), 34, y, 13, colText);
        const bool zone = js(a, "kind") == "zone_failed";
        if (buttonColored(dst, {fw - 190, y - 3, 130, 24}, zone ? "Open world" : "Open profile", !underModal(),
                          colButton, colButtonH)) {
            if (zone) openWorld(js(a, "world"), false);
            else openUser(ji(a, "account"));
        }
    }
    return top + h + 8;
}

}  // namespace desk
