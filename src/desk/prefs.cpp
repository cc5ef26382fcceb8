#include "desk/prefs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/auth/device.hpp"
#include "platform/jsonrec.hpp"

QV_JSON_FIELDS(desk::prefs, field("view", &desk::prefs::View), field("full_vision", &desk::prefs::FullVision),
               field("panel_left", &desk::prefs::PanelLeft), field("welcome_seen", &desk::prefs::WelcomeSeen),
               field("res_notice_off", &desk::prefs::ResNoticeOff), field("notify_off", &desk::prefs::NotifyOff))

namespace desk {

std::string prefsPath(const std::string& folder) { return auth::StateDir(folder) + "/settings.json"; }

prefs loadPrefs(const std::string& folder) {
    prefs p;
    std::ifstream f(prefsPath(folder), std::ios::binary);
    if (f) {
        std::stringstream ss;
        ss << f.rdbuf();
        if (auto j = platform::parseJSON(ss.str()))
            // A field of the wrong type stops the reading there; what was read stays.
            (void)platform::readRecord(*j, p);
    }
    if (p.View != "isometric") p.View = "standard";
    return p;
}

// Writes JSON text as the usual writer does: <, > and & as Unicode escapes.
static std::string quote(const std::string& s) {
    std::string out = platform::json(s).dump(-1, ' ', false, platform::json::error_handler_t::replace);
    std::string r;
    for (char c : out) {
        if (c == '<') r += "\\u003c";
        else if (c == '>') r += "\\u003e";
        else if (c == '&') r += "\\u0026";
        else r += c;
    }
    return r;
}

void prefs::save(const std::string& folder) const {
    if (!auth::MakeStateDir(folder)) return;
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::string out = "{\"view\":" + quote(View) + ",\"full_vision\":" + b(FullVision) + ",\"panel_left\":" + b(PanelLeft);
    if (!WelcomeSeen.empty()) {
        out += ",\"welcome_seen\":{";
        bool first = true;
        for (const auto& [k, v] : WelcomeSeen) {
            if (!first) out += ",";
            first = false;
            out += quote(k) + ":" + quote(v);
        }
        out += "}";
    }
    out += ",\"res_notice_off\":" + std::string(b(ResNoticeOff)) + ",\"notify_off\":" + b(NotifyOff) + "}";
    int fd = ::open(prefsPath(folder).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t n = ::write(fd, out.data(), out.size());
    (void)n;
    ::close(fd);
}

}  // namespace desk
