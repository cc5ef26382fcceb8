// The chain of screens from start to home and the steps that lead into it.
#pragma once
#include <memory>

#include "desk/game.hpp"

namespace game {
struct World;
}

namespace desk {

// The update screen when update checks are on, else next() at once.
scenePtr withUpdate(Game& g, sceneMaker next);
// The first screen after start: update, access gate, then resume or sign-in.
scenePtr firstScene(Game& g);
// Leaves the current screen for the update (from the out-of-date notice).
void startUpdate(Game& g);
// The world list, from the home screen's Play and the play screen's Worlds.
scenePtr openWorlds(Game& g);
// The home screen, from the play screen's Exit while the link is down.
scenePtr openHome(Game& g);
// The play screen for a world the player has entered.
scenePtr openPlay(Game& g, const game::World& w);
// The account screen, from the home screen's "Account settings".
scenePtr openAccount(Game& g);

}  // namespace desk
