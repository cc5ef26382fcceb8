// The Security tab: the login server's remember-device policy for two-factor
// sign-ins, per kind of account: loaded, checked, confirmed and saved.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/console/console_tab.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

class adminScene;

struct securityTab final : consoleTab {
    std::optional<json> data;  // the last good answer's remember_device; none before it and after a failure
    std::string err;           // the last load's failure
    std::string msg;           // the last check's or save's outcome
    bool bad = false;
    latestSlot loadReq;        // its loads: only the newest one's answer fills the fields

    // Opening the tab, Refresh and after a save: the fields get the server's values.
    void load(adminScene& s) override;
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r) override;
};

// Each kind's key and days as typed in its field, checked against 0..max_days
// in list order; the range message at the first that fails.
std::expected<std::vector<std::pair<std::string, std::int64_t>>, std::string> securityCheck(const json& data);
// One line per kind: its label, ": " and "never" or the days.
std::string securitySummary(const json& data, const std::vector<std::pair<std::string, std::int64_t>>& days);

}  // namespace desk
