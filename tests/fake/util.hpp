// Helpers the fake servers' route files share.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>

#include "fake/server.hpp"

namespace fake {

// Now, in Unix milliseconds: the moment the servers' clock stands at
// (standingClockMs) or the real time, moved by clockShiftMs.
std::int64_t nowMs();
// The time authenticator codes are checked at: the real time moved by
// clockShiftMs, as a phone's clock runs on while the servers' stands.
std::int64_t codeNowMs();
// Moves the fake servers' clock (tests that need authenticator codes of later
// 30-second steps move it instead of waiting).
extern std::atomic<std::int64_t> clockShiftMs;
// Not 0: the servers' clock stands at this moment (Unix milliseconds), so the
// dates they hand out are the same in every run.
extern std::atomic<std::int64_t> standingClockMs;
// bytes random bytes as lower-case hex (tokens, ids, codes).
std::string randomHex(std::size_t bytes);
// Random bytes: the system's, or after seedRandom a fixed sequence.
void randomBytes(unsigned char* out, std::size_t n);
// From now on the random bytes are a sequence fixed by seed (the same keys,
// codes and ids in every run that asks in the same order); none: the system's again.
void seedRandom(std::optional<std::uint64_t> seed);
// ASCII lower case.
std::string lower(std::string s);
// A refusal as the real servers word it: {"error": code, "message": ...}, and
// the form field it concerns when there is one ("field").
Reply refuse(int status, const std::string& code, const std::string& message = "", const std::string& field = "");
// The bearer token of a request's Authorization header, "" when it has none.
std::string bearerOf(const Request& r);
// The world socket's answers to an order: done with data, or refused with a
// code and a sentence.
nlohmann::json okFrame(const nlohmann::json& id, nlohmann::json data = nlohmann::json::object());
nlohmann::json refusedFrame(const nlohmann::json& id, const char* code, const std::string& message);

}  // namespace fake
