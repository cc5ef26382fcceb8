// The chain of screens from start to home and the steps that lead into it;
// app/chain.cpp builds the screens it names.
#pragma once
#include <memory>
#include <string>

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
// The administration console, from the home screen's Admin, its first requests sent.
scenePtr openConsole(Game& g);
// The sign-in screen with why on its status line as an error (a session the console found ended).
scenePtr openSignIn(Game& g, std::string why);
// The sign-in screen after Game::signOut, behind the access gate; the Game's
// note, set by the time the gate lets the player through, becomes its error.
scenePtr afterSignOut(Game& g);

}  // namespace desk
