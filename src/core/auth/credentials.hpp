// Credentials: a password leaves the program only as a 32-byte value derived
// with a keyed pre-hash and Argon2id, with a salt and a cost the server names.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/auth/client.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace auth {

using Bytes = std::vector<std::uint8_t>;

inline const platform::Error ErrParams = platform::Error::make("auth: parameters outside the allowed range");
inline const platform::Error ErrServerParams =
    platform::Error::make("auth: the server asked for weaker or absurd hashing parameters: refused");
inline const platform::Error ErrSalt = platform::Error::make("auth: the salt must be 16 to 64 bytes");
inline const platform::Error ErrPasswordIn = platform::Error::make("auth: empty or too long a password");
inline const platform::Error ErrLegacyAccount =
    platform::Error::make("auth: this account still has a legacy password and the client may not send one");
inline const platform::Error ErrOnFrameLoop =
    platform::Error::make("auth: password hashing may not run on the frame loop");

inline constexpr std::size_t CredentialLen = 32;
inline constexpr std::size_t SaltMinLen = 16;
inline constexpr std::size_t SaltMaxLen = 64;
inline constexpr std::size_t MaxPasswordBytes = 512;

// The pre-hash key shared with the login server (a build setting, 27 bytes).
extern const std::string_view domain;

// The Argon2id cost: memory in KiB, passes, lanes.
struct Params {
    std::uint32_t M = 0;
    std::uint32_t T = 0;
    std::uint8_t P = 0;

    // Nothing when every field lies within Min..Max, else ErrParams with the values.
    platform::Status Valid() const;
    bool operator==(const Params&) const = default;
};

// Params as the JSON object {"m", "t", "p"} (request bodies).
void to_json(platform::json& j, const Params& p);

inline constexpr Params Min{19456, 2, 1};
inline constexpr Params Max{1048576, 10, 16};

// The answer of /api/prelogin.
struct PreloginInfo {
    std::string Scheme;  // "qvc1" or "legacy"
    std::string Salt;    // the account's salt, B64
    auth::Params Params;   // the cost of the account's credential
    auth::Params Current;  // the cost wanted for new credentials
    auth::Params Min;      // the server's lower bounds; not used
};

// A new credential and the salt it was made with, both B64.
struct NewCredential {
    std::string Credential;
    std::string Salt;
};

// Unpadded URL-safe Base64.
std::string B64(const Bytes& b);
platform::Expect<Bytes> B64Decode(std::string_view s);

// The password in Unicode normalisation form NFKC; bytes that are not UTF-8 stay as they are.
std::string Normalize(std::string_view password);

// The 32-byte credential of a password. Costs up to 1 GiB and 16 threads for
// seconds, so it runs only on a background task (platform::go), never on the
// frame loop; there it refuses with ErrOnFrameLoop.
platform::Expect<Bytes> Derive(std::string_view password, const Bytes& salt, const Params& p);

// 16 bytes from the system's random source.
platform::Expect<Bytes> NewSalt();

// The salt and cost of an account; refuses parameters outside the bounds (ErrServerParams).
platform::Expect<PreloginInfo> Prelogin(const Client& c, const platform::Context& ctx, std::string_view login);

// A credential with a fresh salt (registration, new password). Background task only.
platform::Expect<NewCredential> newCredential(const Client& c, std::string_view password, const Params& p);

// The credential of an existing account, after a prelogin. Background task only.
platform::Expect<std::string> credentialFor(const Client& c, const platform::Context& ctx, std::string_view login,
                                            std::string_view password);

// Tells whether the calling thread is the frame loop; the shell sets it.
extern std::function<bool()> onFrameLoop;

}  // namespace auth

QV_JSON_FIELDS(auth::Params, field("m", &auth::Params::M), field("t", &auth::Params::T), field("p", &auth::Params::P))
QV_JSON_FIELDS(auth::PreloginInfo, field("scheme", &auth::PreloginInfo::Scheme),
               field("salt", &auth::PreloginInfo::Salt), field("params", &auth::PreloginInfo::Params),
               field("current", &auth::PreloginInfo::Current), field("min", &auth::PreloginInfo::Min))
