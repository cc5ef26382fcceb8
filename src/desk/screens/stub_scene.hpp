// Stand-ins for screens of the road that are not built yet: a titled panel
// with a line of text and a way back home.
#pragma once
#include <string>

#include "desk/game.hpp"

namespace desk {

// A stand-in screen: title, text, and Back (or Escape) to a new home screen.
scenePtr newStubScene(Game& g, std::string title, std::string text);

}  // namespace desk
