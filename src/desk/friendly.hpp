// The sentences shown for a failed call to the login server.
#pragma once
#include <cstdint>
#include <string>

#include "platform/error.hpp"

namespace desk {

// The one sentence shown for a failed login-server call.
std::string friendly(const platform::Error& err);
// The sentence for a failed account operation (the account forms, the home
// screen's verification mail).
std::string accountError(const platform::Error& err);
// "1 day", else the number followed by " days".
std::string daysWord(std::int64_t n);

}  // namespace desk
