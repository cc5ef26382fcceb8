/*
 * Runs the account calls of the login server: signing in, registering, changing email or password,
 * two-factor, and the closed-test access pass. Where an account password must be proven, a
 * credential is derived from it on this computer with the salt and parameters that Prelogin
 * reports, and that credential is what goes into the request body. Each call then makes its
 * request through the client's Do, which fills a small answer struct or a Session. Failures return
 * to the caller at the step where they occur, so later steps don't run; Logout alone drops its
 * result.
 */
#include "core/auth/account.hpp"

#include <cstdio>

#include "core/auth/credentials.hpp"
#include "core/auth/device.hpp"
#include "core/auth/password.hpp"

#include "platform/utf8.hpp"

namespace auth {
namespace {

// The structs from here on are the JSON shapes of single answers; callers get only the member
// inside.
struct meAnswer {
    Account account;
};
struct recoveryAnswer {
    std::vector<std::string> codes;
};
struct verifyAnswer {
    bool alreadyVerified = false;
};
struct messageAnswer {
    std::string message;
};
struct accessConfig {
    bool required = false;
};
struct passAnswer {
    std::string pass;
};

}  // namespace
}  // namespace auth

// The mappings stand at global scope, so the namespace is closed before them and reopened after.
// They must also come before the first Do call that decodes into one of these types.
QV_JSON_FIELDS(auth::meAnswer, field("account", &auth::meAnswer::account))
QV_JSON_FIELDS(auth::recoveryAnswer, field("recovery_codes", &auth::recoveryAnswer::codes))
QV_JSON_FIELDS(auth::verifyAnswer, field("already_verified", &auth::verifyAnswer::alreadyVerified))
QV_JSON_FIELDS(auth::messageAnswer, field("message", &auth::messageAnswer::message))
QV_JSON_FIELDS(auth::accessConfig, field("required", &auth::accessConfig::required))
QV_JSON_FIELDS(auth::passAnswer, field("pass", &auth::passAnswer::pass))

namespace auth {
namespace {

// Shown by Register when the server leaves a registration pending and sends no message of its own.
const char* defaultCheckEmail = "Check your email for a link to confirm your address, then sign in.";

// The credential of an existing account from its prelogin answer.
platform::Expect<std::string> existingCredential(const PreloginInfo& info, const std::string& password) {
    // Uses info.Params, the parameters this account's credential was made with, not info.Current,
    // which is for new credentials. Swapping them would derive a different value from the right
    // password.
    QV_TRY(auto salt, B64Decode(info.Salt));
    QV_TRY(auto cred, Derive(password, salt, info.Params));
    return B64(cred);
}

}  // namespace

// Signs in with Prelogin first, then one POST. The body is begun early, but nothing is posted
// until the scheme is accepted and the credential derived. Without a device, both remember_device
// and device are left out of the body.
platform::Expect<Session> login(const Client& c, const platform::Context& ctx, const std::string& loginName,
                                const std::string& password, const std::string& code,
                                const std::optional<DeviceInfo>& device) {
    QV_TRY(auto info, Prelogin(c, ctx, loginName));

    platform::json body = {{"login", loginName}, {"code", code}};
    if (device) {
        body["remember_device"] = true;
        body["device"] = {{"fp", device->FP}, {"name", device->Name}};
    }
    if (info.Scheme == "legacy") {
        // Sending the password itself for an upgrade is never allowed here: the
        // sign-in screen promises that passwords never leave this computer.
        return platform::fail(ErrLegacyAccount);
    }
    // The derivation below fits qvc1 only, so any other scheme stops here, quoted in the error.
    if (info.Scheme != "qvc1") return platform::fail("auth: unknown scheme " + platform::utf8::quote(info.Scheme));

    QV_TRY(auto cred, existingCredential(info, password));
    body["credential"] = cred;

    Session s;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/login", body, "", s));
    return s;
}

// ThisDevice is asked only when the player wants to be remembered; otherwise login gets an empty
// optional.
platform::Expect<Session> LoginWith(const Client& c, const platform::Context& ctx, const std::string& loginName,
                                    const std::string& password, const std::string& code, bool remember) {
    std::optional<DeviceInfo> device;
    if (remember) device = ThisDevice();
    return login(c, ctx, loginName, password, code, device);
}

// Checks the password before the first Prelogin, so a refused one registers nothing. The params
// sent must be the same info.Current that newCredential used, or the credential could not be
// derived again at sign-in.
platform::Expect<Session> Register(const Client& c, const platform::Context& ctx, const std::string& username,
                                   const std::string& email, const std::string& password) {
    QV_TRY_STATUS(CheckNewPassword(ctx, password, username, email, c.Breach.get()));
    QV_TRY(auto info, Prelogin(c, ctx, username));
    QV_TRY(auto fresh, newCredential(c, password, info.Current));

    platform::json body = {{"username", username},
                           {"email", email},
                           {"credential", fresh.Credential},
                           {"salt", fresh.Salt},
                           {"params", info.Current}};
    Session s;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/register", body, "", s));
    // An empty token together with Pending means the address must be confirmed first, so it is
    // returned as a CheckEmailError, not a Session. With an empty Message the error carries
    // defaultCheckEmail.
    if (s.Token.empty() && s.Pending)
        return platform::fail(
            platform::Error::of<CheckEmailError>(s.Message.empty() ? std::string(defaultCheckEmail) : s.Message));
    return s;
}

platform::Expect<std::string> ResendConfirmation(const Client& c, const platform::Context& ctx,
                                                 const std::string& email) {
    messageAnswer out;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/resend-confirm", platform::json{{"email", email}}, "", out));
    return out.message;
}

platform::Expect<Account> Me(const Client& c, const platform::Context& ctx, const std::string& token) {
    meAnswer out;
    QV_TRY_STATUS(c.Do(ctx, "GET", "/api/me", std::nullopt, token, out));
    return out.account;
}

// Needs the account password as well as the token. The new address is trimmed of surrounding
// blanks before it is sent.
platform::Status ChangeEmail(const Client& c, const platform::Context& ctx, const std::string& token,
                             const std::string& loginName, const std::string& password, const std::string& newEmail,
                             const std::string& code) {
    QV_TRY(auto cred, credentialFor(c, ctx, loginName, password));
    platform::json body = {{"credential", cred}, {"new_email", trimSpace(newEmail)}, {"code", code}};
    return c.Do(ctx, "POST", "/api/email", body, token);
}

// One Prelogin serves both credentials: the current password uses the account's own salt and
// Params, the next one a fresh salt and Current. Here loginName finds the account, while username
// and email only feed the password check.
platform::Status ChangePassword(const Client& c, const platform::Context& ctx, const std::string& token,
                                const std::string& loginName, const std::string& current, const std::string& next,
                                const std::string& code, const std::string& username, const std::string& email) {
    QV_TRY_STATUS(CheckNewPassword(ctx, next, username, email, c.Breach.get()));
    QV_TRY(auto info, Prelogin(c, ctx, loginName));
    if (info.Scheme != "qvc1") return platform::fail(ErrLegacyAccount);
    QV_TRY(auto cur, existingCredential(info, current));
    QV_TRY(auto fresh, newCredential(c, next, info.Current));

    platform::json body = {{"current_credential", cur},
                           {"new_credential", fresh.Credential},
                           {"new_salt", fresh.Salt},
                           {"new_params", info.Current},
                           {"code", code}};
    return c.Do(ctx, "POST", "/api/password", body, token);
}

// First step of two; FinishTwoFactor then sends a code to enable it and returns the recovery
// codes.
platform::Expect<TwoFactorSetup> StartTwoFactor(const Client& c, const platform::Context& ctx,
                                                const std::string& token, const std::string& loginName,
                                                const std::string& password) {
    QV_TRY(auto cred, credentialFor(c, ctx, loginName, password));
    TwoFactorSetup out;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/2fa/setup", platform::json{{"credential", cred}}, token, out));
    return out;
}

platform::Expect<std::vector<std::string>> FinishTwoFactor(const Client& c, const platform::Context& ctx,
                                                           const std::string& token, const std::string& code) {
    recoveryAnswer out;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/2fa/enable", platform::json{{"code", trimSpace(code)}}, token, out));
    return out.codes;
}

// Takes both proofs in one request: the password's credential and a code, trimmed of blanks.
platform::Status DisableTwoFactor(const Client& c, const platform::Context& ctx, const std::string& token,
                                  const std::string& loginName, const std::string& password,
                                  const std::string& code) {
    QV_TRY(auto cred, credentialFor(c, ctx, loginName, password));
    platform::json body = {{"credential", cred}, {"code", trimSpace(code)}};
    return c.Do(ctx, "POST", "/api/2fa/disable", body, token);
}

// True means the server reports the address as already verified.
platform::Expect<bool> ResendVerification(const Client& c, const platform::Context& ctx, const std::string& token) {
    verifyAnswer out;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/resend-verification", std::nullopt, token, out));
    return out.alreadyVerified;
}

// The result is discarded on purpose, so a caller cannot learn whether the server ended the
// session.
void Logout(const Client& c, const platform::Context& ctx, const std::string& token) {
    (void)c.Do(ctx, "POST", "/api/logout", std::nullopt, token);
}

// Gives callers a JSON object or an error: an answer of null, which is also how out starts,
// becomes {}, while an array such as [1] fails with a type error.
platform::Expect<platform::json> AdminCall(const Client& c, const platform::Context& ctx, const std::string& token,
                                           const std::string& method, const std::string& path,
                                           const std::optional<platform::json>& body) {
    platform::json out;
    QV_TRY_STATUS(c.Do(ctx, method, path, body, token, out));
    if (out.is_null()) return platform::json::object();
    if (!out.is_object()) return platform::fail(platform::jsonTypeError("object", out));
    return out;
}

platform::Expect<bool> AccessRequired(const Client& c, const platform::Context& ctx) {
    accessConfig out;
    if (auto st = c.Do(ctx, "GET", "/api/access/config", std::nullopt, "", out); !st) {
        // A 404 counts as a server that asks for no access pass. Other failures, including those
        // that are not an APIError, are passed on, so false never stands for an unreachable
        // server.
        if (auto api = st.error().as<APIError>(); api && api->Status == 404) return false;
        return platform::fail(st.error());
    }
    return out.required;
}

// Trades the access password, sent as given without derivation, for a pass. The pass is only
// returned here; SetAccessPass is what stores it for the process.
platform::Expect<std::string> RequestAccess(const Client& c, const platform::Context& ctx,
                                            const std::string& password) {
    passAnswer out;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/access", platform::json{{"password", password}}, "", out));
    return out.pass;
}

// Decides by the error's code, not its HTTP status; an error that is not an APIError gives false.
bool IsAccessRequired(const platform::Error& err) {
    auto api = err.as<APIError>();
    return api && api->Code == "access_required";
}

}  // namespace auth
