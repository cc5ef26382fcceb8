/*
 * Drives the login client's account calls, from sign-in and registration to two-factor set-up and
 * the access gate, against a fake login server reached over real HTTP. The tests check both the
 * results and the request bodies that the server recorded. Each server test has its own fixture,
 * in which the store holds the accounts and the server holds the requests and scripted replies. A
 * test edits the store to put the server in another state, or scripts a reply where the exact
 * answer matters. The access pass lives outside the fixture, so it is cleared before and after
 * each test. The QR picture reader is tested last, on pictures built in memory.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "common/hooks.hpp"
#include "core/auth/access.hpp"
#include "core/auth/account.hpp"
#include "core/auth/credentials.hpp"
#include "core/auth/device.hpp"
#include "core/auth/password.hpp"
#include "core/auth/qr.hpp"
#include "fake/login_routes.hpp"
#include "fake/server.hpp"
#include "platform/http.hpp"

using platform::Context;
using platform::json;

namespace {

// SetUp gives this password to alice, so it yields the right credential until a test changes it
// with ChangePassword.
const std::string alicePassword = "correct horse battery";

// The fake login server with one account, alice, over the real HTTP transport.
class LoginServer : public testing::Test {
protected:
    // If the server does not start, the ASSERT leaves SetUp before the client has an address;
    // googletest then skips the test body but still runs TearDown.
    void SetUp() override {
        hooks.replace(platform::http::transport, platform::http::setTransport, platform::http::curlTransport());
        // A pass left over from an earlier test would otherwise still be in force for this one.
        auth::SetAccessPass("");
        store->addAccount("alice", "alice@example.com", alicePassword);
        fake::loginRoutes(srv, store);
        ASSERT_TRUE(srv.start());
        c.BaseURL = srv.url();
    }
    // One test stops the server itself, so stop() can run a second time here.
    void TearDown() override {
        srv.stop();
        hooks.restore();
        auth::SetAccessPass("");
    }

    // The body of the last request to path.
    json lastBody(const std::string& path) {
        // With no request recorded the result is a null json, because back() on an empty list is
        // undefined. A comparison such as body["login"] with "alice" then simply fails.
        auto rs = srv.requests(path);
        return rs.empty() ? json() : rs.back().json();
    }
    // This uses EXPECT because googletest allows ASSERT only in functions that return void. A
    // failed sign-in is therefore recorded and the test goes on with an empty token.
    std::string signIn(const std::string& code = "", bool remember = false) {
        auto s = auth::LoginWith(c, ctx, "alice", alicePassword, code, remember);
        EXPECT_TRUE(s) << s.error().text();
        return s ? s->Token : std::string();
    }
    std::string codeFor(const std::string& secret) { return fake::totpCode(secret, std::time(nullptr)); }
    // Null means the failure was not an answer from the login server, for instance a broken
    // connection; tests that are not sure of the kind check for null before reading Status or
    // Code.
    const auth::APIError* refusal(const platform::Error& e) { return e.as<auth::APIError>(); }

    fake::Server srv;
    // Shared because the routes work on the same store that the tests go on editing while the
    // server runs.
    std::shared_ptr<fake::LoginStore> store = std::make_shared<fake::LoginStore>();
    auth::Client c;
    Context ctx = Context::background();
    qvtest::ScopedHooks hooks;
};

}  // namespace

TEST_F(LoginServer, SignInBodyWithAndWithoutRemembering) {
    auto plain = auth::LoginWith(c, ctx, "alice", alicePassword, "", false);
    ASSERT_TRUE(plain) << plain.error().text();
    EXPECT_FALSE(plain->Token.empty());
    // Zero and negative values both count as a device that is not remembered.
    EXPECT_LE(plain->DeviceRememberedUntil, 0);
    json body = lastBody("/api/login");
    EXPECT_EQ(body["login"], "alice");
    EXPECT_EQ(body["code"], "");  // sent also when empty
    // The length does not depend on the password: the registration test expects 43 for another
    // one.
    EXPECT_EQ(body["credential"].get<std::string>().size(), 43u);
    EXPECT_FALSE(body.contains("remember_device"));
    EXPECT_FALSE(body.contains("device"));
    EXPECT_FALSE(body.contains("password"));

    // The e-mail address in another case reaches the same account, though the body carries it as
    // typed, so the folding is left to the server. Alice has no second factor here, which is why
    // the odd code does not stop the sign-in.
    auto kept = auth::LoginWith(c, ctx, "ALICE@example.com", alicePassword, " 12 ", true);
    ASSERT_TRUE(kept) << kept.error().text();
    EXPECT_GT(kept->DeviceRememberedUntil, 0);
    body = lastBody("/api/login");
    EXPECT_EQ(body["login"], "ALICE@example.com");  // as typed
    EXPECT_EQ(body["code"], " 12 ");                // sign-in codes go unchanged
    EXPECT_EQ(body["remember_device"], true);
    // ThisDevice must give the same fingerprint and name when asked again, or this comparison with
    // the body already sent would fail.
    auto me = auth::ThisDevice();
    EXPECT_EQ(body["device"], (json{{"fp", me.FP}, {"name", me.Name}}));
}

// A wrong password for a known account and a login that does not exist must give the same status
// and code, so the answer does not tell which of the two was wrong.
TEST_F(LoginServer, WrongCredentialsAreRefused) {
    for (auto [login, password] : {std::pair{"alice", "correct horse battery!"}, std::pair{"nobody", "whatever it is"}}) {
        SCOPED_TRACE(login);
        auto s = auth::LoginWith(c, ctx, login, password, "", false);
        ASSERT_FALSE(s);
        ASSERT_NE(refusal(s.error()), nullptr) << s.error().text();
        EXPECT_EQ(refusal(s.error())->Status, 401);
        EXPECT_EQ(refusal(s.error())->Code, "invalid_credentials");
    }
}

TEST_F(LoginServer, TwoFactorAccountNeedsAValidCode) {
    std::string secret = store->enableTwoFactor("alice");
    // The letter in "000000x" keeps it from ever matching a real code, which has digits only. The
    // valid code is computed from the current time as the table is built.
    struct {
        std::string code;
        const char* refused;  // null: signed in
    } cases[] = {{"", "two_factor_required"}, {"000000x", "invalid_code"}, {codeFor(secret), nullptr}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.code);
        auto s = auth::LoginWith(c, ctx, "alice", alicePassword, tc.code, false);
        if (!tc.refused) {
            // The message must not ask a successful result for its error, hence the choice inside
            // it.
            EXPECT_TRUE(s && !s->Token.empty()) << (s ? "" : s.error().text());
            continue;
        }
        ASSERT_FALSE(s);
        ASSERT_NE(refusal(s.error()), nullptr);
        EXPECT_EQ(refusal(s.error())->Code, tc.refused);
    }
}

TEST_F(LoginServer, SchemesOtherThanQvc1) {
    // Alice is the only account in the store, so begin() is hers.
    auto setScheme = [&](const std::string& scheme) {
        store->with([&](fake::LoginState& st) { return st.accounts.begin()->second.scheme = scheme; });
    };
    setScheme("scrypt\"9");
    auto s = auth::LoginWith(c, ctx, "alice", alicePassword, "", false);
    ASSERT_FALSE(s);
    // The scheme name comes from the server, so it is quoted with escapes: the name scrypt"9
    // appears as "scrypt\"9" in the text.
    EXPECT_EQ(s.error().text(), R"(auth: unknown scheme "scrypt\"9")");

    // A legacy account is refused before anything but the prelogin is sent: the
    // password itself never leaves this computer.
    setScheme("legacy");
    s = auth::LoginWith(c, ctx, "alice", alicePassword, "", false);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().is(auth::ErrLegacyAccount));
    // This covers the attempt with the unknown scheme too, as the record has not been cleared
    // since the test began.
    EXPECT_TRUE(srv.requests("/api/login").empty());

    // Every other call that needs the account's credential refuses any scheme but qvc1.
    for (std::string scheme : {"legacy", "scrypt"}) {
        // LoginWith tells an unknown scheme from a legacy one, while these calls report
        // ErrLegacyAccount for both.
        SCOPED_TRACE(scheme);
        setScheme(scheme);
        // No sign-in has taken place, so the token is made up; the refusal has to come before any
        // request that would need a real one.
        const std::string t = "token";
        EXPECT_TRUE(auth::ChangeEmail(c, ctx, t, "alice", alicePassword, "a@b.example", "").error().is(
            auth::ErrLegacyAccount));
        EXPECT_TRUE(auth::ChangePassword(c, ctx, t, "alice", alicePassword, "a much newer secret", "", "alice",
                                         "alice@example.com")
                        .error()
                        .is(auth::ErrLegacyAccount));
        EXPECT_TRUE(auth::StartTwoFactor(c, ctx, t, "alice", alicePassword).error().is(auth::ErrLegacyAccount));
        EXPECT_TRUE(
            auth::DisableTwoFactor(c, ctx, t, "alice", alicePassword, "123456").error().is(auth::ErrLegacyAccount));
    }
    // If the total equals the number of prelogin requests, nothing else was sent in the whole
    // test.
    EXPECT_EQ(srv.requestCount(), srv.requests("/api/prelogin").size());
}

TEST_F(LoginServer, RegistrationGivesASessionOrWaitsForTheEmail) {
    // Name and address are sent in the case typed here, yet the sign-in below as "bob" reaches the
    // same account.
    auto s = auth::Register(c, ctx, "Bob", "Bob@Example.com", "a fine long secret");
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_FALSE(s->Token.empty());
    json body = lastBody("/api/register");
    EXPECT_EQ(body["username"], "Bob");
    EXPECT_EQ(body["email"], "Bob@Example.com");
    EXPECT_EQ(body["credential"].get<std::string>().size(), 43u);
    EXPECT_EQ(body["salt"].get<std::string>().size(), 22u);
    EXPECT_EQ(body["params"], (json{{"m", 19456}, {"t", 2}, {"p", 1}}));
    // The new account signs in with the same password.
    EXPECT_TRUE(auth::LoginWith(c, ctx, "bob", "a fine long secret", "", false));

    // From here on the server holds a new account back until its address is confirmed, and
    // Register reports that as an error instead of a session.
    store->with([](fake::LoginState& st) { return st.confirmEmail = true; });
    s = auth::Register(c, ctx, "carol", "carol@example.com", "a fine long secret");
    ASSERT_FALSE(s);
    auto* wait = s.error().as<auth::CheckEmailError>();
    ASSERT_NE(wait, nullptr) << s.error().text();
    EXPECT_EQ(s.error().text(), "We sent a link to carol@example.com.");

    // A weak password stops before any request.
    srv.clearRequests();
    EXPECT_TRUE(auth::Register(c, ctx, "dave", "dave@example.com", "password").error().is(auth::ErrWeak));
    // The record was cleared just above, so the earlier registrations do not count and zero speaks
    // for this call alone.
    EXPECT_EQ(srv.requestCount(), 0u);
}

// The rows fix the order of precedence. A token gives a session even if pending is true; pending
// without a token gives CheckEmailError, with the server's message or else the built-in one;
// neither of them gives a session with an empty token.
TEST_F(LoginServer, PendingRegistrationAnswers) {
    struct {
        json answer;
        std::string token;  // empty: a CheckEmailError with text
        std::string text;
    } cases[] = {
        {{{"pending", true}}, "", "Check your email for a link to confirm your address, then sign in."},
        {{{"pending", true}, {"message", "Look in your inbox."}}, "", "Look in your inbox."},
        {{{"pending", true}, {"token", "tok"}}, "tok", ""},
        {{{"pending", false}}, "", ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.answer.dump());
        // The scripted reply stands in for the fake's own registration route, and each pass
        // replaces the one before.
        srv.reply("POST", "/api/register", fake::Reply::json(200, tc.answer));
        auto s = auth::Register(c, ctx, "erin", "erin@example.com", "a fine long secret");
        // The text decides the branch, not the token: the last row has both empty and is still a
        // success.
        if (tc.text.empty()) {
            ASSERT_TRUE(s) << s.error().text();
            EXPECT_EQ(s->Token, tc.token);
        } else {
            ASSERT_FALSE(s);
            ASSERT_NE(s.error().as<auth::CheckEmailError>(), nullptr);
            EXPECT_EQ(s.error().text(), tc.text);
        }
    }
}

TEST_F(LoginServer, AccountRecordAndItsRoles) {
    // The store is edited before the sign-in, so the record read below reflects these values from
    // the start.
    store->with([](fake::LoginState& st) {
        auto& a = st.accounts.begin()->second;
        a.superAdmin = true;
        a.worlds = {{"w1", 2}, {"w7", 1}};
        a.twoFactorRequired = true;
        a.twoFactorLockedBy = "role";
        return 0;
    });
    std::string token = signIn();
    auto me = auth::Me(c, ctx, token);
    ASSERT_TRUE(me) << me.error().text();
    // Alice is the first account added to a new store, hence 1.
    EXPECT_EQ(me->ID, 1u);
    EXPECT_EQ(me->Username, "alice");
    EXPECT_EQ(me->Email, "alice@example.com");
    EXPECT_TRUE(me->Verified);
    EXPECT_FALSE(me->TwoFactor);
    EXPECT_TRUE(me->TwoFactorRequired);
    EXPECT_EQ(me->TwoFactorLockedBy, "role");
    EXPECT_TRUE(me->Roles.SuperAdmin);
    EXPECT_EQ(me->Roles.Worlds, (std::map<std::string, std::int64_t>{{"w1", 2}, {"w7", 1}}));
    EXPECT_EQ(srv.requests("/api/me").back().header("Authorization"), "Bearer " + token);

    auto verified = auth::ResendVerification(c, ctx, token);
    // The result has to be checked first, as the flag inside it exists only on success.
    ASSERT_TRUE(verified);
    EXPECT_TRUE(*verified);
    // This call takes an address and no token, so it needs no session.
    auto note = auth::ResendConfirmation(c, ctx, "alice@example.com");
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->empty());

    // After sign-out the token no longer works.
    auth::Logout(c, ctx, token);
    EXPECT_EQ(refusal(auth::Me(c, ctx, token).error())->Status, 401);
}

TEST_F(LoginServer, AnAccountWithBadBytesInItsNameStillLoads) {
    std::string token = signIn();
    // A Latin-1 byte in the name and a lone surrogate in the e-mail: each
    // becomes U+FFFD and the rest of the record stands.
    srv.reply("GET", "/api/me",
              fake::Reply::text(200, "{\"account\":{\"id\":1,\"username\":\"Ren\xe9\",\"email\":\"a\\uDC00@example.com\","
                                "\"email_verified\":true}}",
                                "application/json"));
    auto me = auth::Me(c, ctx, token);
    ASSERT_TRUE(me) << me.error().text();
    // The byte 0xe9 would open a three-byte sequence in UTF-8, but the closing quote follows it.
    // Only that one byte may be replaced; swallowing the quote as well would break the rest of the
    // record.
    EXPECT_EQ(me->Username, "Ren\uFFFD");
    // DC00 is the second half of a surrogate pair with no first half before it. The escape becomes
    // one U+FFFD, and the text after it is kept.
    EXPECT_EQ(me->Email, "a\uFFFD@example.com");
    EXPECT_TRUE(me->Verified);
}

TEST_F(LoginServer, EmailAndPasswordChanges) {
    std::string token = signIn();
    // The new address is passed with blanks and a tab around it and must arrive trimmed, whereas
    // the code " 7 " must arrive as given.
    ASSERT_TRUE(auth::ChangeEmail(c, ctx, token, "alice", alicePassword, "  new@example.com \t", " 7 "));
    json body = lastBody("/api/email");
    EXPECT_EQ(body["new_email"], "new@example.com");
    EXPECT_EQ(body["code"], " 7 ");
    EXPECT_EQ(body["credential"].get<std::string>().size(), 43u);
    auto me = auth::Me(c, ctx, token);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->Email, "alice@example.com") << "the address changes once the link is opened";
    EXPECT_TRUE(me->Verified);
    // The new address waits in pendingEmail, while Me still shows the old one.
    store->editAccount("alice", [](fake::LoginAccount& a) { EXPECT_EQ(a.pendingEmail, "new@example.com"); });

    // The session token is valid here, but the call needs the right password as well.
    auto wrong = auth::ChangeEmail(c, ctx, token, "alice", "not the password", "x@example.com", "");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(refusal(wrong.error())->Code, "invalid_credentials");

    const std::string fresh = "an entirely new secret";
    ASSERT_TRUE(auth::ChangePassword(c, ctx, token, "alice", alicePassword, fresh, "", "alice", "new@example.com"));
    body = lastBody("/api/password");
    // The code has to be present even though it was passed empty.
    for (const char* key : {"current_credential", "new_credential", "new_salt", "new_params", "code"})
        EXPECT_TRUE(body.contains(key)) << key;
    EXPECT_NE(body["current_credential"], body["new_credential"]);
    EXPECT_EQ(body["new_params"], (json{{"m", 19456}, {"t", 2}, {"p", 1}}));
    // The pair of sign-ins shows that the old password stopped working and the new one took its
    // place.
    EXPECT_FALSE(auth::LoginWith(c, ctx, "alice", alicePassword, "", false));
    EXPECT_TRUE(auth::LoginWith(c, ctx, "alice", fresh, "", false));

    // The policy runs first, with the account's name.
    srv.clearRequests();
    // The current password passed here is the right one, so only the new one, which contains the
    // user name, can cause the refusal.
    EXPECT_TRUE(auth::ChangePassword(c, ctx, token, "alice", fresh, "alice-rules-2024", "", "alice", "new@example.com")
                    .error()
                    .is(auth::ErrWeak));
    EXPECT_EQ(srv.requestCount(), 0u);
}

TEST_F(LoginServer, TwoFactorSetUpEnableAndDisable) {
    std::string token = signIn();
    auto setup = auth::StartTwoFactor(c, ctx, token, "alice", alicePassword);
    ASSERT_TRUE(setup) << setup.error().text();
    EXPECT_FALSE(setup->Secret.empty());
    // rfind with position 0 looks only at the start of the string, so a result of 0 means that the
    // URI begins with this prefix.
    EXPECT_EQ(setup->URI.rfind("otpauth://", 0), 0u);
    auto grid = auth::QRModules(setup->QRSVG);
    // The picture from the set-up answer goes through the real reader, which ties the server's SVG
    // form to what QRModules accepts.
    ASSERT_TRUE(grid) << grid.error().text();
    EXPECT_EQ(grid->size(), 21u);

    // A wrong code does not end the set-up: the next call succeeds with the same secret.
    EXPECT_EQ(refusal(auth::FinishTwoFactor(c, ctx, token, "000000x").error())->Code, "invalid_code");
    // Blanks and the newline around the code are stripped before sending, unlike the code of a
    // sign-in, which goes unchanged.
    auto codes = auth::FinishTwoFactor(c, ctx, token, "  " + codeFor(setup->Secret) + "\n");
    ASSERT_TRUE(codes) << codes.error().text();
    EXPECT_EQ(lastBody("/api/2fa/enable")["code"], codeFor(setup->Secret));
    EXPECT_EQ(codes->size(), 8u);

    // Sign-in now needs the code.
    EXPECT_EQ(refusal(auth::LoginWith(c, ctx, "alice", alicePassword, "", false).error())->Code,
              "two_factor_required");

    // One of the codes handed out by FinishTwoFactor serves in place of a time-based one, and it
    // is trimmed in the same way.
    ASSERT_TRUE(auth::DisableTwoFactor(c, ctx, token, "alice", alicePassword, " " + (*codes)[0] + " "));
    EXPECT_EQ(lastBody("/api/2fa/disable")["code"], (*codes)[0]);
    EXPECT_TRUE(auth::LoginWith(c, ctx, "alice", alicePassword, "", false));
}

// AdminCall returns a JSON object: null counts as an empty one, an object comes back unchanged,
// numbers with a fraction included, and an array is an error even with status 200.
TEST_F(LoginServer, AdminCallAnswers) {
    std::string token = signIn();
    struct {
        fake::Reply reply;
        std::optional<json> want;  // none: a decoding error
    } cases[] = {
        {fake::Reply::text(200, "null", "application/json"), json::object()},
        {fake::Reply::json(200, {{"users", {1, 2}}, {"total", 2.5}}), json{{"users", {1, 2}}, {"total", 2.5}}},
        {fake::Reply::json(200, json::array({1, 2})), std::nullopt},
    };
    for (auto& tc : cases) {
        SCOPED_TRACE(tc.reply.body);
        srv.reply("PATCH", "/api/admin/users/5", tc.reply);
        auto r = auth::AdminCall(c, ctx, token, "PATCH", "/api/admin/users/5", json{{"banned", true}});
        if (tc.want) {
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(*r, *tc.want);
        } else {
            EXPECT_FALSE(r);
        }
    }
    // The loop has sent three requests to this path; the last one is copied out, so it does not
    // depend on how long the returned list lives.
    auto sent = srv.requests("/api/admin/users/5").back();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.json(), (json{{"banned", true}}));
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + token);

    srv.reply("GET", "/api/admin/alerts", fake::Reply::json(401, {{"error", "unauthorized"}}));
    // With nullopt the call has no body, in contrast to the PATCH above.
    auto refused = auth::AdminCall(c, ctx, token, "GET", "/api/admin/alerts", std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refusal(refused.error())->Status, 401);
}

// The steps build on each other: no gate, a gate without a pass, a wrong password, then the right
// one.
TEST_F(LoginServer, AccessGate) {
    auto open = auth::AccessRequired(c, ctx);
    ASSERT_TRUE(open) << open.error().text();
    EXPECT_FALSE(*open);

    store->with([](fake::LoginState& st) { return st.accessPassword = "let me in"; });
    auto gated = auth::AccessRequired(c, ctx);
    ASSERT_TRUE(gated);
    EXPECT_TRUE(*gated);

    // Without a pass every call is refused for want of one.
    auto s = auth::LoginWith(c, ctx, "alice", alicePassword, "", false);
    ASSERT_FALSE(s);
    // The refusal must be recognised through an outer error wrapped around it. The next check
    // shows that the same words in a plain error are not enough.
    EXPECT_TRUE(auth::IsAccessRequired(platform::Error::wrap("sign-in", s.error())));
    EXPECT_FALSE(auth::IsAccessRequired(platform::Error::make("access_required")));

    auto bad = auth::RequestAccess(c, ctx, "let me out");
    ASSERT_FALSE(bad);
    EXPECT_EQ(refusal(bad.error())->Status, 403);
    EXPECT_EQ(lastBody("/api/access"), (json{{"password", "let me out"}}));

    auto pass = auth::RequestAccess(c, ctx, "let me in");
    ASSERT_TRUE(pass) << pass.error().text();
    // RequestAccess hands the pass back, and SetAccessPass puts it in force for later calls.
    // TearDown clears it again.
    auth::SetAccessPass(*pass);
    EXPECT_TRUE(auth::LoginWith(c, ctx, "alice", alicePassword, "", false));
}

// A 404 means that the server has no gate, so the answer is a successful false. A 500 or a lost
// connection must stay an error, or a gated server in trouble would look open.
TEST_F(LoginServer, AccessRequiredWithoutTheGateOrWithoutAServer) {
    srv.reply("GET", "/api/access/config", fake::Reply::json(404, {{"error", "not_found"}}));
    auto r = auth::AccessRequired(c, ctx);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_FALSE(*r);

    srv.reply("GET", "/api/access/config", fake::Reply::json(500, {{"error", "boom"}}));
    EXPECT_FALSE(auth::AccessRequired(c, ctx));

    srv.stop();
    r = auth::AccessRequired(c, ctx);
    ASSERT_FALSE(r);
    EXPECT_EQ(refusal(r.error()), nullptr);  // a transport failure, not an answer
}

namespace {

// The background rectangle comes before the path, so the reader has to pass over it to find the
// modules.
std::string svg(const std::string& viewBox, const std::string& path) {
    return R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" viewBox=")" + viewBox +
           R"("><rect width="100%" height="100%" fill="#fff"/><path d=")" + path + R"(" fill="#000"/></svg>)";
}

}  // namespace

TEST(QRModules, BoundsAndModules) {
    // The picture has a margin of 4 on each side, so a width of 29 leaves 29 - 8 = 21 modules. The
    // grid is indexed by row, then column: "M24 5" is column 24 - 4 = 20 and row 5 - 4 = 1, and
    // "M10 24" is column 6 and row 20.
    auto grid = auth::QRModules(svg("0 0 29 29", "M4 4h1v1h-1zM24 5h1v1h-1zM10 24h1v1h-1z"));
    ASSERT_TRUE(grid) << grid.error().text();
    ASSERT_EQ(grid->size(), 21u);
    for (const auto& row : *grid) EXPECT_EQ(row.size(), 21u);
    EXPECT_TRUE((*grid)[0][0]);
    EXPECT_TRUE((*grid)[1][20]);
    EXPECT_TRUE((*grid)[20][6]);
    EXPECT_FALSE((*grid)[0][1]);
    int set = 0;
    for (const auto& row : *grid)
        for (bool b : row) set += b;
    // The count shows that no module is set besides the three drawn.
    EXPECT_EQ(set, 3);

    // The widest picture accepted: 80 - 8 = 72 modules, and the module at 75 lands on the last
    // index, 75 - 4 = 71.
    auto widest = auth::QRModules(svg("0 0 80 80", "M75 75h1v1h-1z"));
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->size(), 72u);
    EXPECT_TRUE((*widest)[71][71]);
}

// Widths 28 and 81 lie just past the two limits. For a width of 29, modules may start from 4 to
// 24: 3 would give index -1, and 25 would give 21 where the last is 20. A good module beside a bad
// one does not save the picture, and the huge coordinate must not wrap round into the valid range.
TEST(QRModules, Refusals) {
    const std::string one = "M4 4h1v1h-1z";
    struct {
        const char* name;
        std::string svg;
        bool outside;  // refused with the module note
    } cases[] = {
        {"width 28", svg("0 0 28 28", one), false},
        {"width 81", svg("0 0 81 81", one), false},
        {"a width with a fraction", svg("0 0 29.5 29", one), false},
        {"no viewBox", "<svg><path d=\"" + one + "\"/></svg>", false},
        {"another origin", svg("1 1 29 29", one), false},
        {"no module", svg("0 0 29 29", "M4 4h2v1h-2z"), false},
        {"a module left of the grid", svg("0 0 29 29", "M3 4h1v1h-1z"), true},
        {"a module right of the grid", svg("0 0 29 29", one + "M25 4h1v1h-1z"), true},
        {"a module below the grid", svg("0 0 29 29", "M4 25h1v1h-1z"), true},
        {"a module far beyond any number", svg("0 0 29 29", "M99999999999999999999999 4h1v1h-1z"), true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto r = auth::QRModules(tc.svg);
        ASSERT_FALSE(r);
        // Both kinds of refusal match ErrQR; only the text tells a module outside the grid from
        // the rest.
        EXPECT_TRUE(r.error().is(auth::ErrQR));
        const std::string base = "auth: the QR picture is not in a form this program reads";
        EXPECT_EQ(r.error().text(), tc.outside ? base + ": a module outside the picture" : base);
    }
}
