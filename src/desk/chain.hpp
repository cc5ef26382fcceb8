// The chain of screens from start to home, and the steps that lead into it.
#pragma once
#include "desk/game.hpp"

namespace desk {

// The update screen when update checks are on, else next() at once.
scenePtr withUpdate(Game& g, sceneMaker next);
// The access gate of a closed test when one is needed, else next() at once.
scenePtr withAccessGate(Game& g, sceneMaker next);
// A fresh sign-in screen.
scenePtr newLoginScene(Game& g);
// The first screen after start.
scenePtr firstScene(Game& g);
// Leaves the current screen for the update (from the out-of-date notice).
void startUpdate(Game& g);
// Whether this run looks for updates at all.
bool updatesOn(const Game& g);

}  // namespace desk
