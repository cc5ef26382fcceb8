#include "core/auth/account.hpp"

#include <cstdio>

#include "core/auth/credentials.hpp"
#include "core/auth/device.hpp"
#include "core/auth/password.hpp"

#include "platform/utf8.hpp"

namespace auth {
namespace {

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

QV_JSON_FIELDS(auth::meAnswer, field("account", &auth::meAnswer::account))
QV_JSON_FIELDS(auth::recoveryAnswer, field("recovery_codes", &auth::recoveryAnswer::codes))
QV_JSON_FIELDS(auth::verifyAnswer, field("already_verified", &auth::verifyAnswer::alreadyVerified))
QV_JSON_FIELDS(auth::messageAnswer, field("message", &auth::messageAnswer::message))
QV_JSON_FIELDS(auth::accessConfig, field("required", &auth::accessConfig::required))
QV_JSON_FIELDS(auth::passAnswer, field("pass", &auth::passAnswer::pass))

namespace auth {
namespace {

const char* defaultCheckEmail = "Check your email for a link to confirm your address, then sign in.";

// The credential of an existing account from its prelogin answer.
platform::Expect<std::string> existingCredential(const PreloginInfo& info, const std::string& password) {
    auto salt = B64Decode(info.Salt);
    if (!salt) return platform::fail(salt.error());
    auto cred = Derive(password, *salt, info.Params);
    if (!cred) return platform::fail(cred.error());
    return B64(*cred);
}

}  // namespace

platform::Expect<Session> login(const Client& c, const platform::Context& ctx, const std::string& loginName,
                                const std::string& password, const std::string& code,
                                const std::optional<DeviceInfo>& device) {
    auto info = Prelogin(c, ctx, loginName);
    if (!info) return platform::fail(info.error());

    platform::json body = {{"login", loginName}, {"code", code}};
    if (device) {
        body["remember_device"] = true;
        body["device"] = {{"fp", device->FP}, {"name", device->Name}};
    }
    if (info->Scheme == "legacy") {
        // Sending the password itself for an upgrade is never allowed here: the
        // sign-in screen promises that passwords never leave this computer.
        return platform::fail(ErrLegacyAccount);
    }
    if (info->Scheme != "qvc1") return platform::fail("auth: unknown scheme " + platform::utf8::quote(info->Scheme));

    auto cred = existingCredential(*info, password);
    if (!cred) return platform::fail(cred.error());
    body["credential"] = *cred;

    Session s;
    if (auto st = c.Do(ctx, "POST", "/api/login", body, "", s); !st) return platform::fail(st.error());
    return s;
}

platform::Expect<Session> LoginWith(const Client& c, const platform::Context& ctx, const std::string& loginName,
                                    const std::string& password, const std::string& code, bool remember) {
    std::optional<DeviceInfo> device;
    if (remember) device = ThisDevice();
    return login(c, ctx, loginName, password, code, device);
}

platform::Expect<Session> Register(const Client& c, const platform::Context& ctx, const std::string& username,
                                   const std::string& email, const std::string& password) {
    if (auto st = CheckNewPassword(ctx, password, username, email, c.Breach.get()); !st)
        return platform::fail(st.error());
    auto info = Prelogin(c, ctx, username);
    if (!info) return platform::fail(info.error());
    auto fresh = newCredential(c, password, info->Current);
    if (!fresh) return platform::fail(fresh.error());

    platform::json body = {{"username", username},
                           {"email", email},
                           {"credential", fresh->Credential},
                           {"salt", fresh->Salt},
                           {"params", info->Current}};
    Session s;
    if (auto st = c.Do(ctx, "POST", "/api/register", body, "", s); !st) return platform::fail(st.error());
    if (s.Token.empty() && s.Pending)
        return platform::fail(
            platform::Error::of<CheckEmailError>(s.Message.empty() ? std::string(defaultCheckEmail) : s.Message));
    return s;
}

platform::Expect<std::string> ResendConfirmation(const Client& c, const platform::Context& ctx,
                                                 const std::string& email) {
    messageAnswer out;
    if (auto st = c.Do(ctx, "POST", "/api/resend-confirm", platform::json{{"email", email}}, "", out); !st)
        return platform::fail(st.error());
    return out.message;
}

platform::Expect<Account> Me(const Client& c, const platform::Context& ctx, const std::string& token) {
    meAnswer out;
    if (auto st = c.Do(ctx, "GET", "/api/me", std::nullopt, token, out); !st) return platform::fail(st.error());
    return out.account;
}

platform::Status ChangeEmail(const Client& c, const platform::Context& ctx, const std::string& token,
                             const std::string& loginName, const std::string& password, const std::string& newEmail,
                             const std::string& code) {
    auto cred = credentialFor(c, ctx, loginName, password);
    if (!cred) return platform::fail(cred.error());
    platform::json body = {{"credential", *cred}, {"new_email", trimSpace(newEmail)}, {"code", code}};
    return c.Do(ctx, "POST", "/api/email", body, token);
}

platform::Status ChangePassword(const Client& c, const platform::Context& ctx, const std::string& token,
                                const std::string& loginName, const std::string& current, const std::string& next,
                                const std::string& code, const std::string& username, const std::string& email) {
    if (auto st = CheckNewPassword(ctx, next, username, email, c.Breach.get()); !st) return st;
    auto info = Prelogin(c, ctx, loginName);
    if (!info) return platform::fail(info.error());
    if (info->Scheme != "qvc1") return platform::fail(ErrLegacyAccount);
    auto cur = existingCredential(*info, current);
    if (!cur) return platform::fail(cur.error());
    auto fresh = newCredential(c, next, info->Current);
    if (!fresh) return platform::fail(fresh.error());

    platform::json body = {{"current_credential", *cur},
                           {"new_credential", fresh->Credential},
                           {"new_salt", fresh->Salt},
                           {"new_params", info->Current},
                           {"code", code}};
    return c.Do(ctx, "POST", "/api/password", body, token);
}

platform::Expect<TwoFactorSetup> StartTwoFactor(const Client& c, const platform::Context& ctx,
                                                const std::string& token, const std::string& loginName,
                                                const std::string& password) {
    auto cred = credentialFor(c, ctx, loginName, password);
    if (!cred) return platform::fail(cred.error());
    TwoFactorSetup out;
    if (auto st = c.Do(ctx, "POST", "/api/2fa/setup", platform::json{{"credential", *cred}}, token, out); !st)
        return platform::fail(st.error());
    return out;
}

platform::Expect<std::vector<std::string>> FinishTwoFactor(const Client& c, const platform::Context& ctx,
                                                           const std::string& token, const std::string& code) {
    recoveryAnswer out;
    if (auto st = c.Do(ctx, "POST", "/api/2fa/enable", platform::json{{"code", trimSpace(code)}}, token, out); !st)
        return platform::fail(st.error());
    return out.codes;
}

platform::Status DisableTwoFactor(const Client& c, const platform::Context& ctx, const std::string& token,
                                  const std::string& loginName, const std::string& password,
                                  const std::string& code) {
    auto cred = credentialFor(c, ctx, loginName, password);
    if (!cred) return platform::fail(cred.error());
    platform::json body = {{"credential", *cred}, {"code", trimSpace(code)}};
    return c.Do(ctx, "POST", "/api/2fa/disable", body, token);
}

platform::Expect<bool> ResendVerification(const Client& c, const platform::Context& ctx, const std::string& token) {
    verifyAnswer out;
    if (auto st = c.Do(ctx, "POST", "/api/resend-verification", std::nullopt, token, out); !st)
        return platform::fail(st.error());
    return out.alreadyVerified;
}

void Logout(const Client& c, const platform::Context& ctx, const std::string& token) {
    (void)c.Do(ctx, "POST", "/api/logout", std::nullopt, token);
}

platform::Expect<platform::json> AdminCall(const Client& c, const platform::Context& ctx, const std::string& token,
                                           const std::string& method, const std::string& path,
                                           const std::optional<platform::json>& body) {
    platform::json out;
    if (auto st = c.Do(ctx, method, path, body, token, out); !st) return platform::fail(st.error());
    if (out.is_null()) return platform::json::object();
    if (!out.is_object()) return platform::fail(platform::jsonTypeError("object", out));
    return out;
}

platform::Expect<bool> AccessRequired(const Client& c, const platform::Context& ctx) {
    accessConfig out;
    if (auto st = c.Do(ctx, "GET", "/api/access/config", std::nullopt, "", out); !st) {
        if (auto api = st.error().as<APIError>(); api && api->Status == 404) return false;
        return platform::fail(st.error());
    }
    return out.required;
}

platform::Expect<std::string> RequestAccess(const Client& c, const platform::Context& ctx,
                                            const std::string& password) {
    passAnswer out;
    if (auto st = c.Do(ctx, "POST", "/api/access", platform::json{{"password", password}}, "", out); !st)
        return platform::fail(st.error());
    return out.pass;
}

bool IsAccessRequired(const platform::Error& err) {
    auto api = err.as<APIError>();
    return api && api->Code == "access_required";
}

}  // namespace auth
