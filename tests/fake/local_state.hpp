// What the stand-alone local servers keep across starts: the accounts that can
// sign in (demo, warden, steward and every account registered since) with
// their credentials, authenticator keys, recovery codes and last sign-in, and
// the players the accounts joined the local world with. The worlds themselves
// start afresh each time (a returning player founds a new start). A scripted
// run (scripts/tour.sh) and the tests keep nothing.
//
//   auto took = fake::takeLocalState(path);             // before the servers start
//   if (!took) ... a folder stands there: say so, keep nothing, move nothing
//   if (took->kept) fake::restoreLocalState(game, *took->kept);  // after listLocalWorld
//   ... later, when it changed ...
//   fake::writeLocalState(path, fake::localState(game));
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fake/ids.hpp"
#include "fake/roles.hpp"
#include "platform/error.hpp"

namespace fake {

// The state path names a folder: it is neither read, nor set aside, nor written over.
inline const platform::Error ErrStateFolder = platform::Error::make("it is a folder, not a file");
// The largest file a start reads (and so the largest one written).
inline constexpr std::size_t stateMaxBytes = 16 << 20;
// The state is larger than a start reads; the file keeps what it had.
inline const platform::Error ErrStateTooLarge = platform::Error::make(
    "more than the 16,777,216 bytes a start reads; the file keeps the last state written");
static_assert(stateMaxBytes == 16'777'216, "the error above names the limit");

// The file in the user's data folder: $XDG_DATA_HOME/quorvane/local-servers.json,
// or ~/.local/share/quorvane/local-servers.json; empty when neither is known.
std::filesystem::path defaultStatePath();

// What to keep of game now.
nlohmann::json localState(LocalGame& game);
// Whether kept is a state of these servers: the version they write, each
// field of its type, every id in range, two-factor login never on without a
// key. The error names the entry and the field.
platform::Status checkLocalState(const nlohmann::json& kept);
// Puts kept accounts, keys and players back into a freshly served game whose
// world is listed; an account or player whose id another took gets a new one,
// and a field an entry leaves out stays as the game made it. The game's
// printed keys become the kept ones. A state that does not check changes
// nothing; one that needs a new id when none is left fails, naming the entry,
// and the servers do not start on it (the file stays as it is).
platform::Status restoreLocalState(LocalGame& game, const nlohmann::json& kept);

// The kept state from path: none when there is no file; an error for a file
// that cannot be read or is not such a state (checkLocalState), and
// ErrStateFolder for a folder.
platform::Expect<std::optional<nlohmann::json>> readLocalState(const std::filesystem::path& path);
// Writes it compact through a temporary file renamed over the old one,
// readable by its owner only. Nothing is written that a start would refuse:
// ErrStateTooLarge past stateMaxBytes, ErrStateFolder for a folder, the
// check's error for a state that does not check; the file keeps what it had.
platform::Status writeLocalState(const std::filesystem::path& path, const nlohmann::json& state);

// What a start takes from the state file.
struct TakenState {
    std::optional<nlohmann::json> kept;  // none: no file, or one set aside
    std::string note;                    // why a file was set aside and where it is now; empty otherwise
};
// Reads the state at path for a start. A file that cannot be read or is no
// such state is set aside beside it (".bad", or ".bad-2" and on when that is
// taken) and the note says why and where. An error, with nothing moved, for a
// folder (ErrStateFolder) and for a file that cannot be set aside.
platform::Expect<TakenState> takeLocalState(const std::filesystem::path& path);

}  // namespace fake
