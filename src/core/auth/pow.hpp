// Proof of work: a counter whose hash with the server's challenge starts with
// enough zero bits, sent back with the next attempt of the same request.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace auth {

// Difficulties above this would keep the machine busy for days; they are refused.
inline constexpr std::int64_t MaxPoWBits = 40;

inline const platform::Error ErrPoWTooHard =
    platform::Error::make("auth: the server asked for a proof of work too hard to solve");

// The proof "challenge~counter" for the first counter whose SHA-256 of
// "challenge:counter" (counter in base 36) has at least bits leading zero
// bits. Stops with ctx's error when ctx ends first; ErrPoWTooHard above 40 bits.
platform::Expect<std::string> solvePoW(const platform::Context& ctx, std::string_view challenge, std::int64_t bits);

// n in base 36, digits "0"-"9" then "a"-"z", no leading zeros.
std::string base36(std::uint64_t n);

// Leading zero bits of a digest, first byte first, most significant bit first.
int leadingZeroBits(const unsigned char* digest, std::size_t len);

}  // namespace auth
