// The player's local settings, kept in "settings.json" in the state folder.
// Every writer loads the file afresh, changes its one value and writes it back.
#pragma once
#include <map>
#include <string>

#include "platform/error.hpp"

namespace desk {

struct prefs {
    std::string View = "standard";
    bool FullVision = false;
    bool PanelLeft = false;
    std::map<std::string, std::string> WelcomeSeen;
    bool ResNoticeOff = false;
    bool NotifyOff = false;

    // Writes the settings (the whole file, replaced at once); a failure is
    // logged and returned for the player to be told (prefsNotSaved).
    platform::Status save(const std::string& folder) const;
};

// What the player is told when the settings could not be written.
inline constexpr const char* prefsNotSaved = "Your settings could not be saved; they last until you leave.";

std::string prefsPath(const std::string& folder);
// The settings, with defaults for whatever the file does not give. A file that is
// not a JSON object is set aside under a new name (logged), so that the next save
// does not overwrite what the player may still want back.
prefs loadPrefs(const std::string& folder);

}  // namespace desk
