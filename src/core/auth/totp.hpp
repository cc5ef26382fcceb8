// Time-based one-time codes (HMAC-SHA-1, 30-second steps, 6 digits), as an
// authenticator app makes them from its setup key.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace auth {

// The 30-second time step of a Unix time.
std::int64_t totpStep(std::int64_t unixSeconds);
// The six-digit code of a base32 setup key at a Unix time; "" when the key does not decode.
std::string totpCode(std::string_view key, std::int64_t unixSeconds);

}  // namespace auth
