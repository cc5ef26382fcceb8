// What the stand-alone local servers keep across starts: the accounts that can
// sign in (demo, warden, steward and every account registered since) with
// their credentials, authenticator keys, recovery codes and last sign-in, and
// the players the accounts joined the local world with. The worlds themselves
// start afresh each time (a returning player founds a new start). A scripted
// run (scripts/tour.sh) and the tests keep nothing.
//
//   auto kept = fake::readLocalState(path);              // nothing when there is no file yet
//   if (kept) fake::restoreLocalState(game, *kept);     // after listLocalWorld
//   ... later, when it changed ...
//   fake::writeLocalState(path, fake::localState(game));
#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fake/roles.hpp"
#include "platform/error.hpp"

namespace fake {

// The file in the user's data folder: $XDG_DATA_HOME/quorvane/local-servers.json,
// or ~/.local/share/quorvane/local-servers.json; empty when neither is known.
std::filesystem::path defaultStatePath();

// What to keep of game now.
nlohmann::json localState(LocalGame& game);
// Puts kept accounts, keys and players back into a freshly served game whose
// world is listed; an account whose id another took gets a new one. The
// game's printed keys become the kept ones.
void restoreLocalState(LocalGame& game, const nlohmann::json& kept);

// The kept state from path: none when there is no file; an error for a file
// that cannot be read or is not such a state.
platform::Expect<std::optional<nlohmann::json>> readLocalState(const std::filesystem::path& path);
// Writes it through a temporary file renamed over the old one, readable by its owner only.
platform::Status writeLocalState(const std::filesystem::path& path, const nlohmann::json& state);

}  // namespace fake
