// A world's launch plan: the login server's steps and command for starting a
// world by hand, shown in a pane with "Save to a file". The New world tab
// shows it with the world key right after creating a world; a world's detail
// shows it without one.
#pragma once
#include <string>

#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "platform/error.hpp"

namespace desk {

class adminScene;

// Draws plan at p's cursor, with the key's warning when key is not empty;
// "Save to a file" writes world-<world>-launch.txt into the state folder and
// says so on the console's status line.
void drawPlan(adminScene& s, pane& p, const json& plan, const std::string& key, const std::string& world);

// The saved file's text: the key's lines when there is one, the steps, the command.
std::string launchPlanText(const json& plan, const std::string& key);
// The file's name for a world id; an error for an id that is not a plain name
// ("/", "\", "..", NUL, ":" or empty), which could lead the file elsewhere.
platform::Expect<std::string> launchPlanName(const std::string& world);
// Writes the plan's file into the state folder (0700) of stateDir (empty:
// the default folder) atomically with owner-only permissions; its full path.
platform::Expect<std::string> saveLaunchPlan(const std::string& stateDir, const std::string& world, const json& plan,
                                             const std::string& key);

}  // namespace desk
