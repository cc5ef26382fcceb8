#include "desk/prefs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/auth/device.hpp"
#include "platform/files.hpp"
#include "platform/jsonrec.hpp"

QV_JSON_FIELDS(desk::prefs, field("view", &desk::prefs::View), field("full_vision", &desk::prefs::FullVision),
               field("panel_left", &desk::prefs::PanelLeft), field("welcome_seen", &desk::prefs::WelcomeSeen),
               field("res_notice_off", &desk::prefs::ResNoticeOff), field("notify_off", &desk::prefs::NotifyOff))

namespace desk {

// The settings are a few hundred bytes; anything far larger is not ours.
constexpr std::size_t maxPrefsFile = 1 << 20;

std::string prefsPath(const std::string& folder) { return auth::StateDir(folder) + "/settings.json"; }

prefs loadPrefs(const std::string& folder) {
    prefs p;
    // Settings that someone else placed (or can read) are not taken.
    if (auto text = auth::readStateFile(folder, "settings.json", maxPrefsFile)) {
        if (auto j = platform::parseJSON(*text))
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
    const std::string path = prefsPath(folder);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return;
    // Emptied only once it is known to be ours.
    if (platform::keepOwn(fd, path) && ::ftruncate(fd, 0) == 0) (void)platform::writeAll(fd, out);
    ::close(fd);
}

}  // namespace desk
