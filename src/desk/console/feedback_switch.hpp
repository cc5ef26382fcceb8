// A world's feedback switch: whether its players see the Feedback button.
// The Worlds tab reads it when it opens a world and draws its button in the
// world's detail.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "desk/ui/kit.hpp"

namespace desk {

class adminScene;

// Each world's switch as last read or set, for the program's life; a world
// without an entry counts as off.
extern std::map<std::string, bool> fbWorldOn;

// Reads world's switch from the login server into fbWorldOn; a failure keeps what was known.
void loadFeedbackSwitch(adminScene& s, const std::string& world);

// After a click: the sentence for the Worlds tab's status line and whether it
// is an error. On success the world is worth opening again.
using feedbackSwitched = std::function<void(const std::string& sentence, bool bad)>;
// Draws world's switch into p (enabled when known) and flips it on a click.
void feedbackSwitchButton(pane& p, adminScene& s, const std::string& world, bool known, feedbackSwitched done);

}  // namespace desk
