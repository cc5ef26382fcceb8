// A session at the local login server made without a password: signing in
// for real derives the credential, which is slow and beside the point of
// most screen tests.
#pragma once
#include <string>
#include <utility>

#include "fake/login_routes.hpp"
#include "fake/util.hpp"

namespace qvtest {

// Opens an hour's session for the account named user; its token, or empty
// when no account has that name. idPrefix keeps tokens of different rigs apart.
inline std::string sessionWithoutPassword(fake::LoginState& st, const std::string& user, const std::string& idPrefix,
                                          bool remembered = false, std::string fp = "") {
    for (auto& [id, a] : st.accounts) {
        if (a.username != user) continue;
        fake::LoginSession s;
        s.id = idPrefix + std::to_string(st.sessions.size() + 1);
        s.token = "tok-" + user + "-" + s.id;
        s.account = id;
        s.remembered = remembered;
        s.fp = std::move(fp);
        s.created = fake::nowMs();
        s.expires = s.created + 3600 * 1000;
        st.sessions[s.token] = s;
        return s.token;
    }
    return std::string();
}

}  // namespace qvtest
