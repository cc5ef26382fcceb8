// The chain of screens from start to home and the steps that lead into it.
#pragma once
#include <memory>

#include "desk/game.hpp"

namespace desk {

// The update screen when update checks are on, else next() at once.
scenePtr withUpdate(Game& g, sceneMaker next);
// The first screen after start: update, access gate, then resume or sign-in.
scenePtr firstScene(Game& g);
// Leaves the current screen for the update (from the out-of-date notice).
void startUpdate(Game& g);
// The world list, from the home screen's Play.
scenePtr openWorlds(Game& g);
// The account screen, from the home screen's "Account settings".
scenePtr openAccount(Game& g);

}  // namespace desk
