// The e-mails of the fake login server: a real one would send a new account
// the link that verifies its address (and an address change the link that
// makes it). The fake one hands each to the mailer set for its store; the
// stand-alone servers print them on their console.
//
//   fake::setMailer(store, [](const std::string& to, const std::string& text) { ... });
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "fake/login_routes.hpp"

namespace fake {

using Mailer = std::function<void(const std::string& to, const std::string& text)>;

// From now on the e-mails of the routes on store go to mailer (called under the
// store's lock); an empty one drops them, as before any is set.
void setMailer(const std::shared_ptr<LoginStore>& store, Mailer mailer);

// The code of the link that verifies the account's e-mail address (or, while an
// address change waits, makes the new address its own). Worked out from the
// account, so it draws nothing from the random sequence a seeded run follows.
std::string verifyCode(const LoginAccount& a);

}  // namespace fake
