// The chain of screens from start to home, the steps that lead into it, and
// the small helpers the screens of that road share.
#pragma once
#include <memory>
#include <string_view>

#include "desk/ui/draw.hpp"
#include "desk/game.hpp"
#include "desk/screens/access_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "desk/screens/resume_scene.hpp"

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

// The screen behind self when it is still the current one, else none: a late
// result for a screen the player has left must not write into the new state.
template <class S>
std::shared_ptr<S> stillCurrent(const std::weak_ptr<S>& self, const Game& g) {
    auto s = self.lock();
    if (!s || g.scene.get() != static_cast<const scene*>(s.get())) return nullptr;
    return s;
}

// s centred across [x, x + w) with its top at y.
void centredText(Image& dst, std::string_view s, double x, double w, double y, double size, Color c);

}  // namespace desk
