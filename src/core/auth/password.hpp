// The policy for new passwords, checked locally before any request.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace auth {

// Plain sentences for the user, returned unwrapped so that screens show them as they are.
inline const platform::Error ErrPassword = platform::Error::make("password must be 8-128 characters");
inline const platform::Error ErrWeak = platform::Error::make("that password is too easy to guess");
inline const platform::Error ErrBreached =
    platform::Error::make("that password has appeared in a known data breach; choose a different one");

// A breached-password service.
class BreachChecker {
public:
    virtual ~BreachChecker() = default;
    // How often the password occurs in known breaches; must honour ctx.
    virtual platform::Expect<std::int64_t> Pwned(const platform::Context& ctx, std::string_view password) = 0;
};

// Nothing when the password meets the policy, else ErrPassword or ErrWeak.
platform::Status ValidatePassword(std::string_view password, std::string_view username, std::string_view email);

// The policy, then the breach check when a checker is given (2.5 s; its failure lets the password pass).
platform::Status CheckNewPassword(const platform::Context& ctx, std::string_view password, std::string_view username,
                                  std::string_view email, BreachChecker* checker);

}  // namespace auth
