// This computer's identity for the login server, the state folder, and the
// account's remembered devices.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"
#include "platform/utf8.hpp"

namespace auth {

// This computer as the login server knows it.
struct DeviceInfo {
    std::string FP;    // 24 lower-case hex digits
    std::string Name;  // "<host name> (<system>)"
};

// One signed-in device of the account.
struct DeviceSession {
    std::string ID;
    std::string Label;
    std::int64_t Created = 0;  // Unix ms
    std::int64_t Expires = 0;  // Unix ms
    bool Current = false;
    bool Remembered = false;
    std::string Device;
    bool TwoFactorKept = false;

    // Device, else Label, else "(unnamed device)".
    std::string Name() const;
};

// "auth: the saved sign-in could not be verified"
extern const platform::Error ErrDeviceNotVerified;

// folder when not empty; else the user's configuration folder joined with
// "Quorvane", else the temporary folder joined with it. Creates nothing.
std::string StateDir(const std::string& folder);
// Creates the state folder of folder (each missing part owner-only, 0700); the
// folder must belong to this user and is kept to it (0700).
platform::Status MakeStateDir(const std::string& folder);
// A file of the state folder (name inside it), read only when the folder and
// the file belong to this user; both are kept to it (0700, 0600).
platform::Expect<std::string> readStateFile(const std::string& folder, const char* name, std::size_t maxBytes);

// Sets the folder that holds "device.id" and forgets the cached identity.
void SetDeviceDir(const std::string& folder);
// This computer's identity, computed once per process (or per SetDeviceDir).
DeviceInfo ThisDevice();
// This build's system and processor words: "linux", "windows", "darwin"; "amd64", "arm64".
const char* SystemWord();
const char* ArchWord();
// The installation id of folder's state folder, made on first use; empty when
// it can neither be read nor made.
std::string installID(const std::string& folder);

// s without surrounding white space (Unicode spaces included).
using platform::utf8::trimSpace;

// The host name as the system reports it (replaceable for tests).
extern std::function<std::string()> hostName;

// Checks a saved token for this device; refusals 401 and 403 give ErrDeviceNotVerified.
platform::Expect<Account> Resume(const Client& c, const platform::Context& ctx, const std::string& token,
                                 const DeviceInfo& dev);
// The account's signed-in devices.
platform::Expect<std::vector<DeviceSession>> Devices(const Client& c, const platform::Context& ctx,
                                                     const std::string& token);
// Signs one session off.
platform::Status ForgetDevice(const Client& c, const platform::Context& ctx, const std::string& token,
                              const std::string& id);

}  // namespace auth

QV_JSON_FIELDS(auth::DeviceInfo, field("fp", &auth::DeviceInfo::FP), field("name", &auth::DeviceInfo::Name))
QV_JSON_FIELDS(auth::DeviceSession, field("id", &auth::DeviceSession::ID), field("label", &auth::DeviceSession::Label),
               field("created_at", &auth::DeviceSession::Created), field("expires_at", &auth::DeviceSession::Expires),
               field("current", &auth::DeviceSession::Current), field("remembered", &auth::DeviceSession::Remembered),
               field("device", &auth::DeviceSession::Device),
               field("two_factor_kept", &auth::DeviceSession::TwoFactorKept))
