#include "desk/prefs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/auth/device.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/jsonrec.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"

QV_JSON_FIELDS(desk::prefs, field("view", &desk::prefs::View), field("full_vision", &desk::prefs::FullVision),
               field("panel_left", &desk::prefs::PanelLeft), field("welcome_seen", &desk::prefs::WelcomeSeen),
               field("res_notice_off", &desk::prefs::ResNoticeOff), field("notify_off", &desk::prefs::NotifyOff))

namespace desk {

namespace {

// Far more than any settings file holds.
constexpr std::size_t maxPrefsFile = 1 << 20;

// Moves a settings file that cannot be read as settings out of the way, under a
// name of its own ("settings.json.bad-YYYYMMDD-HHMMSS", "-2" and on when taken).
void setAside(const std::string& path, const std::string& why) {
    std::time_t now = std::time_t(platform::unixSeconds());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".bad-" + stamp, aside = base;
    struct stat st {};
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0 && n < 100; ++n) aside = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        platform::logLine("settings: " + path + " " + why + " and could not be set aside (" + std::strerror(errno) +
                          "); using the defaults");
        return;
    }
    platform::logLine("settings: " + path + " " + why + "; kept as " + aside + ", using the defaults");
}

// A JSON string as the usual writer makes it: short escapes for quote, backslash,
// newline, return and tab; other control characters, <, >, &, U+2028 and U+2029 as
// \u escapes; stray bytes as \ufffd; everything else as is.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t r = platform::utf8::next(s, i);
        bool stray = r == 0xfffd && s.substr(at, i - at) != "\xef\xbf\xbd";
        switch (r) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (r < 0x20 || r == '<' || r == '>' || r == '&' || r == 0x2028 || r == 0x2029 || stray) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(stray ? 0xfffd : r));
            out += buf;
        } else {
            out.append(s.substr(at, i - at));
        }
    }
    return out + "\"";
}

std::string encode(const prefs& p) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::string out = "{\"view\":" + quote(p.View) + ",\"full_vision\":" + b(p.FullVision) +
                      ",\"panel_left\":" + b(p.PanelLeft);
    if (!p.WelcomeSeen.empty()) {
        out += ",\"welcome_seen\":{";
        bool first = true;
        for (const auto& [k, v] : p.WelcomeSeen) {  // a std::map: keys in byte order
            if (!first) out += ",";
            first = false;
            out += quote(k) + ":" + quote(v);
        }
        out += "}";
    }
    return out + ",\"res_notice_off\":" + b(p.ResNoticeOff) + ",\"notify_off\":" + b(p.NotifyOff) + "}";
}

}  // namespace

std::string prefsPath(const std::string& folder) { return auth::StateDir(folder) + "/settings.json"; }

prefs loadPrefs(const std::string& folder) {
    prefs p;
    const std::string path = prefsPath(folder);
    // Settings that someone else placed (or can read) are not taken.
    auto text = auth::readStateFile(folder, "settings.json", maxPrefsFile);
    if (text) {
        // An empty file holds nothing to keep.
        bool blank = platform::utf8::trimSpace(*text).empty();
        auto j = platform::parseJSON(*text);
        if (!blank && (!j || !j->is_object())) setAside(path, j ? "is not a JSON object" : "is not valid JSON");
        else if (j)
            // A field of the wrong type stops the reading there; what was read stays.
            (void)platform::readRecord(*j, p);
    } else if (struct stat st {}; ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                  st.st_uid == ::geteuid() && std::size_t(st.st_size) > maxPrefsFile) {
        setAside(path, "is too large");
    }
    if (p.View != "isometric") p.View = "standard";
    return p;
}

platform::Status prefs::save(const std::string& folder) const {
    if (auto made = auth::MakeStateDir(folder); !made) {
        platform::logLine("settings: " + made.error().text() + "; the settings were not saved");
        return made;
    }
    const std::string path = prefsPath(folder);
    // Settings that someone else put there are left alone, not replaced.
    if (struct stat st {}; ::lstat(path.c_str(), &st) == 0 && (st.st_uid != ::geteuid() || !S_ISREG(st.st_mode))) {
        platform::logLine("settings: " + path + " belongs to someone else; the settings were not saved");
        return platform::fail("settings: " + path + " belongs to someone else");
    }
    auto st = platform::writeFileAtomic(path, encode(*this));
    if (!st) platform::logLine("settings: " + st.error().text() + "; the settings were not saved");
    return st;
}

}  // namespace desk
