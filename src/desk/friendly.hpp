// The sentences shown for a failed call to the login server.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace desk {

// What the player reads when a call's background task could not start (the
// process is at its limit of threads): nothing was sent.
inline constexpr std::string_view notStartedMsg =
    "This could not be started: the system would not let the game start another task. Try again in a moment.";

// The one sentence shown for a failed login-server call.
std::string friendly(const platform::Error& err);
// The sentence shown for a failed account operation: a few answers of the
// login server worded for the account pages, anything else as friendly().
std::string accountError(const platform::Error& err);
// "1 day", else the number followed by " days".
std::string daysWord(std::int64_t n);

}  // namespace desk
