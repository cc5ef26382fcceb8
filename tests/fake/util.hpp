// Helpers the fake servers' route files share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "fake/server.hpp"

namespace fake {

// Now, in Unix milliseconds.
std::int64_t nowMs();
// bytes random bytes as lower-case hex (tokens, ids, codes).
std::string randomHex(std::size_t bytes);
// ASCII lower case.
std::string lower(std::string s);
// A refusal as the real servers word it: {"error": code, "message": ...}.
Reply refuse(int status, const std::string& code, const std::string& message = "");

}  // namespace fake
