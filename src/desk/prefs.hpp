// The player's local settings, kept in "settings.json" in the state folder.
// Every writer loads the file afresh, changes its one value and writes it back.
#pragma once
#include <map>
#include <string>

namespace desk {

struct prefs {
    std::string View = "standard";
    bool FullVision = false;
    bool PanelLeft = false;
    std::map<std::string, std::string> WelcomeSeen;
    bool ResNoticeOff = false;
    bool NotifyOff = false;

    // Writes the settings; failures are not reported.
    void save(const std::string& folder) const;
};

std::string prefsPath(const std::string& folder);
prefs loadPrefs(const std::string& folder);

}  // namespace desk
