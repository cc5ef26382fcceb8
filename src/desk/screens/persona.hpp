// The super admin's player account (persona): its creation form.
#pragma once
#include <string>

#include "desk/game.hpp"

namespace desk {

// Makes the persona creation form the current scene.
void personaForm(Game& g);
// The sentence for a failed creation.
std::string personaError(const platform::Error& err);

}  // namespace desk
