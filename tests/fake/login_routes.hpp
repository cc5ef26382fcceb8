// The fake login server's account routes: access gate, prelogin, sign-in,
// registration, the account, two-factor login, sign-out and remembered devices,
// over a small in-memory account store that tests (and later routes) share.
//
//   auto store = std::make_shared<fake::LoginStore>();
//   store->addAccount("alice", "alice@example.com", "correct horse battery");
//   fake::loginRoutes(srv, store);
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake/admin_data.hpp"
#include "fake/ids.hpp"
#include "fake/guarded.hpp"
#include "fake/server.hpp"

namespace fake {

struct LoginAccount {
    std::uint64_t id = 0;
    std::string username;
    std::string email;
    std::string pendingEmail;  // asked for; it replaces email once its link is opened
    bool verified = true;      // the e-mail address is confirmed
    bool confirmed = true;     // false while a registration waits for its confirmation
    std::string scheme = "qvc1";
    std::string salt;          // B64, as the client decodes it
    nlohmann::json params;     // the cost of credential
    std::string credential;    // B64, what the client derives from the password
    bool twoFactor = false;
    std::string totpSecret;    // base32; while two-factor login is on or being set up
    std::vector<std::string> recoveryCodes;
    bool twoFactorRequired = false;
    std::string twoFactorLockedBy;
    bool superAdmin = false;
    std::map<std::string, std::int64_t> worlds;
    // What the administration shows of an account.
    bool banned = false;              // signing in is refused
    std::int64_t premium = 0;         // premium level, 0 for none
    std::vector<std::string> titles;  // staff titles
    std::int64_t created = 0;         // Unix ms
    std::int64_t lastActive = 0;      // Unix ms; 0: never signed in
};

struct LoginSession {
    std::string id;
    std::string token;
    std::uint64_t account = 0;
    std::string label;
    std::string device;  // the name the device gave
    std::string fp;      // the fingerprint it gave when it asked to be remembered
    bool remembered = false;
    std::int64_t created = 0;  // Unix ms
    std::int64_t expires = 0;  // Unix ms
};

// Everything the routes know; read and change it only through LoginStore::with.
struct LoginState {
    std::map<std::uint64_t, LoginAccount> accounts;
    std::map<std::string, LoginSession> sessions;  // by token
    std::string accessPassword;                     // not empty: the access gate is up
    std::set<std::string> passes;                   // passes granted for it
    bool confirmEmail = false;                      // registrations wait for an e-mail confirmation
    nlohmann::json params = {{"m", 19456}, {"t", 2}, {"p", 1}};  // the cost for new credentials
    std::int64_t rememberDays = 30;
    bool rememberTwoFactor = true;  // false: sign-ins of two-factor accounts are never remembered
    std::int64_t twoFactorDays = 0;  // days a remembered two-factor device is not asked for its code
    std::uint64_t nextID = 1;  // handed out by newAccountID only
    AdminData admin;  // the administration's data set (admin_data.hpp)
    // A new account's id; ErrAccountsFull once none is left.
    platform::Expect<std::uint64_t> newAccountID() { return takeID(nextID, ErrAccountsFull); }
};

class LoginStore : public Guarded<LoginState> {
public:
    // Adds a confirmed account whose credential is derived from password as a
    // client would; its id, 0 when no id is left.
    std::uint64_t addAccount(const std::string& username, const std::string& email, const std::string& password);
    // Turns two-factor login on for username; the authenticator secret (base32).
    std::string enableTwoFactor(const std::string& username);

    // Runs fn on the account whose user name or e-mail is login; false when there is none.
    bool editAccount(const std::string& login, const std::function<void(LoginAccount&)>& fn);
};

// The rule the registration form shows its users, which every name an account
// is made with follows, and the sentence a name outside it is refused with.
bool usernameFits(const std::string& name);
inline const std::string badUsername = "A username is 3 to 20 letters, digits, _ or -.";

// Installs the routes on s; they share store.
void loginRoutes(Server& s, std::shared_ptr<LoginStore> store);

// The authenticator code of a base32 secret at a Unix time (30-second steps, 6 digits).
std::string totpCode(const std::string& secret, std::int64_t unixSeconds);

}  // namespace fake
