// A world's feedback switch: whether its players see the Feedback button.
// The Worlds tab reads it when it opens a world and draws its button in the
// world's detail.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "desk/ui/kit.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

class adminScene;

// Each world's switch as last read or set, for the program's life; a world
// without an entry counts as off.
extern std::map<std::string, bool> fbWorldOn;

// Reads world's switch from the login server into fbWorldOn; a failure keeps
// what was known. Of a world's reads and flips, the newest sent sets it.
void loadFeedbackSwitch(adminScene& s, const std::string& world);

// After a click: the sentence for the Worlds tab's status line and whether it
// is an error, with the ticket about the world shown at the click. On success
// the world is worth opening again.
using feedbackSwitched = std::function<void(const latestSlot::ticket& here, const std::string& sentence, bool bad)>;
// Draws world's switch into p (enabled when known) and flips it on a click.
void feedbackSwitchButton(pane& p, adminScene& s, const std::string& world, bool known, feedbackSwitched done);

}  // namespace desk
