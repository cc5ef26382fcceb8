// Helpers the fake servers' route files share.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fake/server.hpp"

namespace fake {

// Now, in Unix milliseconds, moved by clockShiftMs.
std::int64_t nowMs();
// Moves the fake servers' clock (tests that need authenticator codes of later
// 30-second steps move it instead of waiting).
extern std::atomic<std::int64_t> clockShiftMs;
// bytes random bytes as lower-case hex (tokens, ids, codes).
std::string randomHex(std::size_t bytes);
// ASCII lower case.
std::string lower(std::string s);
// A refusal as the real servers word it: {"error": code, "message": ...}.
Reply refuse(int status, const std::string& code, const std::string& message = "");
// The world socket's answers to an order: done with data, or refused with a
// code and a sentence.
nlohmann::json okFrame(const nlohmann::json& id, nlohmann::json data = nlohmann::json::object());
nlohmann::json refusedFrame(const nlohmann::json& id, const char* code, const std::string& message);

}  // namespace fake
