// The ids the local servers hand out to accounts and players. Every one is
// taken through takeID, which stops at the largest id a kept state may hold:
// an id past it would keep the next start from reading the state back, and
// every later save would stop.
//
//   auto id = st.newAccountID();   // LoginState; WorldsState has newPlayerID()
//   if (!id) return refuse(503, "accounts_full", id.error().text());
#pragma once
#include <cstdint>

#include "platform/error.hpp"

namespace fake {

// The largest account or player id a kept state may hold: every id after it
// still counts exactly, as a JSON number and in the servers' own arithmetic.
inline constexpr std::int64_t stateMaxID = (std::int64_t(1) << 53) - 1;

// What a server says once its ids are used up.
inline const platform::Error ErrAccountsFull = platform::Error::make("This server takes no more accounts.");
inline const platform::Error ErrWorldFull = platform::Error::make("This world takes no more players.");

// The counter's next id, moving it on; full, and the counter left as it is,
// once that id would pass stateMaxID.
template <class N>
platform::Expect<N> takeID(N& next, const platform::Error& full) {
    if (next < 1 || std::uint64_t(next) > std::uint64_t(stateMaxID)) return platform::fail(full);
    return next++;
}

}  // namespace fake
