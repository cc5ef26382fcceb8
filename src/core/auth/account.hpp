// The login server's account calls: sign-in, registration, the account record,
// e-mail and password, two-factor login, sign-out, the access gate and the
// administration console's general call. Each runs on its caller's background task.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/auth/client.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace auth {

struct DeviceInfo;

// The account's roles: super admin, and a level per world (above 0 staff, 2 world admin).
struct Roles {
    bool SuperAdmin = false;
    std::map<std::string, std::int64_t> Worlds;
};

// The signed-in account.
struct Account {
    std::uint64_t ID = 0;
    std::string Username;
    std::string Email;
    bool Verified = false;
    bool TwoFactor = false;
    bool TwoFactorRequired = false;
    std::string TwoFactorLockedBy;  // "role", "admin" or empty
    auth::Roles Roles;
};

// The answer of sign-in and registration.
struct Session {
    std::string Token;  // empty while a registration waits for its e-mail confirmation
    std::int64_t ExpiresAt = 0;
    platform::json Account;  // kept unparsed
    bool CredentialOutdated = false;
    std::int64_t DeviceRememberedUntil = 0;  // Unix ms; 0 or less: not remembered
    std::int64_t TwoFactorDays = 0;
    bool Pending = false;
    std::string Message;
};

// The answer of the two-factor set-up.
struct TwoFactorSetup {
    std::string Secret;
    std::string URI;    // otpauth:// address
    std::string QRSVG;  // the QR code of URI as SVG
};

// A registration that waits for its e-mail confirmation; the text is Message.
class CheckEmailError final : public platform::ErrorBase {
public:
    explicit CheckEmailError(std::string m) : Message(std::move(m)) {}
    std::string message() const override { return Message; }
    std::string Message;
};

// Signs in; a device record asks the server to remember this computer.
platform::Expect<Session> login(const Client& c, const platform::Context& ctx, const std::string& loginName,
                                const std::string& password, const std::string& code,
                                const std::optional<DeviceInfo>& device);
// Signs in, remembering this computer (ThisDevice) when remember is set.
platform::Expect<Session> LoginWith(const Client& c, const platform::Context& ctx, const std::string& loginName,
                                    const std::string& password, const std::string& code, bool remember);
// Registers; a registration waiting for its e-mail confirmation gives CheckEmailError.
platform::Expect<Session> Register(const Client& c, const platform::Context& ctx, const std::string& username,
                                   const std::string& email, const std::string& password);
// Asks for the confirmation e-mail again; the server's sentence.
platform::Expect<std::string> ResendConfirmation(const Client& c, const platform::Context& ctx,
                                                 const std::string& email);

platform::Expect<Account> Me(const Client& c, const platform::Context& ctx, const std::string& token);
platform::Status ChangeEmail(const Client& c, const platform::Context& ctx, const std::string& token,
                             const std::string& loginName, const std::string& password, const std::string& newEmail,
                             const std::string& code);
platform::Status ChangePassword(const Client& c, const platform::Context& ctx, const std::string& token,
                                const std::string& loginName, const std::string& current, const std::string& next,
                                const std::string& code, const std::string& username, const std::string& email);
platform::Expect<TwoFactorSetup> StartTwoFactor(const Client& c, const platform::Context& ctx,
                                                const std::string& token, const std::string& loginName,
                                                const std::string& password);
// Turns two-factor login on; the recovery codes.
platform::Expect<std::vector<std::string>> FinishTwoFactor(const Client& c, const platform::Context& ctx,
                                                           const std::string& token, const std::string& code);
platform::Status DisableTwoFactor(const Client& c, const platform::Context& ctx, const std::string& token,
                                  const std::string& loginName, const std::string& password,
                                  const std::string& code);
// Sends the verification e-mail again; true when the address was confirmed already.
platform::Expect<bool> ResendVerification(const Client& c, const platform::Context& ctx, const std::string& token);
// Ends the session on the server; failures are dropped (the local sign-out goes on).
void Logout(const Client& c, const platform::Context& ctx, const std::string& token);

// The console's call: any method and path, the answer as a JSON object (null gives {}).
platform::Expect<platform::json> AdminCall(const Client& c, const platform::Context& ctx, const std::string& token,
                                           const std::string& method, const std::string& path,
                                           const std::optional<platform::json>& body);

// Whether the login server requires an access pass (a server without the gate answers 404).
platform::Expect<bool> AccessRequired(const Client& c, const platform::Context& ctx);
// Exchanges the access password for a pass.
platform::Expect<std::string> RequestAccess(const Client& c, const platform::Context& ctx,
                                            const std::string& password);
// The server refused a request for want of a valid pass ("access_required").
bool IsAccessRequired(const platform::Error& err);

}  // namespace auth

QV_JSON_FIELDS(auth::Roles, field("super_admin", &auth::Roles::SuperAdmin), field("worlds", &auth::Roles::Worlds))
QV_JSON_FIELDS(auth::Account, field("id", &auth::Account::ID), field("username", &auth::Account::Username),
               field("email", &auth::Account::Email), field("email_verified", &auth::Account::Verified),
               field("two_factor", &auth::Account::TwoFactor),
               field("two_factor_required", &auth::Account::TwoFactorRequired),
               field("two_factor_locked_by", &auth::Account::TwoFactorLockedBy),
               field("roles", &auth::Account::Roles))
QV_JSON_FIELDS(auth::Session, field("token", &auth::Session::Token), field("expires_at", &auth::Session::ExpiresAt),
               field("account", &auth::Session::Account),
               field("credential_outdated", &auth::Session::CredentialOutdated),
               field("device_remembered_until", &auth::Session::DeviceRememberedUntil),
               field("two_factor_days", &auth::Session::TwoFactorDays), field("pending", &auth::Session::Pending),
               field("message", &auth::Session::Message))
QV_JSON_FIELDS(auth::TwoFactorSetup, field("secret", &auth::TwoFactorSetup::Secret),
               field("otpauth_uri", &auth::TwoFactorSetup::URI), field("qr_svg", &auth::TwoFactorSetup::QRSVG))
