/*
 * Answers the HTTP requests of a login API from one LoginStore: access passes, sign-in,
 * registration, address changes, two-factor setup and session lists. loginRoutes registers the
 * handlers, and most are wrapped in routes::open, which checks the access pass and parses the
 * body, or in routes::signedIn, which adds the lookup of the bearer token. Apart from the final
 * catch-all, a handler does its work inside store->with, so one request reads and changes the
 * state under the store's lock. The plain helpers take the state or an account by reference and
 * count on being called there. Mailers live outside the store, in a map with a mutex of its own.
 */
#include "fake/login_routes.hpp"
#include "fake/local_state.hpp"
#include "fake/login_mail.hpp"

#include "fake/util.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <optional>

#include "core/auth/credentials.hpp"
#include "platform/encode.hpp"

namespace fake {
namespace {

using nlohmann::json;

// A character's position is its five-bit value, so 'A' is 0, 'Z' is 25 and '2' is 26. base32
// indexes it and unbase32 searches it, so the two stay inverse as long as they share it.
const char* base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Writes five bits per character, highest first, without "=" padding. The 20 random bytes used for
// secrets are 160 bits and give exactly 32 characters.
std::string base32(const std::vector<unsigned char>& b) {
    std::string out;
    unsigned buf = 0;
    int bits = 0;
    for (unsigned char c : b) {
        // Bits already written are left in buf and drift out at the top. That is harmless because
        // buf is unsigned, at most 12 bits are waiting, and the & 31 below cuts the older ones
        // off.
        buf = buf << 8 | c;
        bits += 8;
        while (bits >= 5) {
            out += base32Alphabet[(buf >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // One to four leftover bits are filled up with zeros on the right. The single byte 0xFF gives
    // '7' for its first five bits, then 111 becomes 11100, which is 28 or '4', so the result is
    // "74".
    if (bits > 0) out += base32Alphabet[(buf << (5 - bits)) & 31];
    return out;
}

// The reverse of base32. Characters outside the alphabet, such as spaces or "=", are skipped, and
// fewer than eight bits at the end are dropped: "74" holds ten bits and gives back the one byte
// 0xFF.
std::vector<unsigned char> unbase32(const std::string& s) {
    std::vector<unsigned char> out;
    unsigned buf = 0;
    int bits = 0;
    for (char c : s) {
        // strchr also finds the terminating zero of the alphabet, which would count as position
        // 32, so a zero character is sorted out first. Subtracting 32 turns a lower-case ASCII
        // letter into its capital.
        const char* p = c ? std::strchr(base32Alphabet, c >= 'a' && c <= 'z' ? c - 32 : c) : nullptr;
        if (!p) continue;
        buf = buf << 5 | static_cast<unsigned>(p - base32Alphabet);
        bits += 5;
        if (bits >= 8) {
            out.push_back(static_cast<unsigned char>(buf >> (bits - 8)));
            bits -= 8;
        }
    }
    return out;
}

const Reply ok = Reply::json(200, {{"ok", true}});

// What the login server says with the refusals it gives on many routes.
const std::string signInAgain = "Sign in again.";
const std::string wrongCode = "That authenticator code is not valid.";
const std::string wrongPassword = "That password is not right.";
const std::string badEmail = "That e-mail address does not look right.";
const std::string emailInUse = "An account with that e-mail address exists already.";

// An address a real server would take: an "@" and no white space.
bool plausibleEmail(const std::string& email) {
    return email.find('@') != std::string::npos && email.find_first_of(" \t\r\n") == std::string::npos;
}

// The view of an account that goes to clients. It leaves out salt, credential, authenticator
// secret, recovery codes and the pending address, so during an address change the client still
// sees the old one.
json accountJSON(const LoginAccount& a) {
    return {{"id", a.id},
            {"username", a.username},
            {"email", a.email},
            {"email_verified", a.verified},
            {"two_factor", a.twoFactor},
            {"two_factor_required", a.twoFactorRequired},
            {"two_factor_locked_by", a.twoFactorLockedBy},
            {"roles", {{"super_admin", a.superAdmin}, {"worlds", a.worlds}}}};
}

// A missing key and a value that is not a string both come back as "", so callers need only one
// test for empty and a wrong type does not throw.
std::string str(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Matches username or e-mail address without regard to case, and gives nullptr when there is none.
// The pointer leads into st.accounts, so use it only within the same store->with call.
LoginAccount* byLogin(LoginState& st, const std::string& login) {
    const std::string l = lower(login);
    for (auto& [id, a] : st.accounts)
        if (lower(a.username) == l || lower(a.email) == l) return &a;
    return nullptr;
}

// The account with the id in except is passed over, so someone may change just the capitals of
// their own address. Pending addresses are not counted, which is why /verify-email asks again
// before it moves one in.
bool emailTaken(LoginState& st, const std::string& email, std::uint64_t except = 0) {
    for (auto& [id, a] : st.accounts)
        if (id != except && lower(a.email) == lower(email)) return true;
    return false;
}

// A code from the authenticator (this step or one beside it) or an unused recovery code.
bool codeValid(LoginAccount& a, const std::string& secret, const std::string& code) {
    // Without a secret even a recovery code is refused, so these codes count only beside an
    // authenticator secret.
    if (code.empty() || secret.empty()) return false;
    const std::int64_t now = codeNowMs() / 1000;
    // Accepts the step before and after the current one, to allow for clocks that differ and for
    // slow typing. At second 1000 the times tried are 970, 1000 and 1030, which fall in steps 32,
    // 33 and 34.
    for (int step = -1; step <= 1; ++step)
        if (totpCode(secret, now + step * 30) == code) return true;
    for (auto it = a.recoveryCodes.begin(); it != a.recoveryCodes.end(); ++it)
        if (*it == code) {
            // A recovery code works once, so a must be the stored account and not a copy. The
            // erase invalidates the iterator, so the loop has to end here.
            a.recoveryCodes.erase(it);
            return true;
        }
    return false;
}

// The second factor of an account that has one; nullopt when it is satisfied.
std::optional<Reply> secondFactor(LoginAccount& a, const std::string& code) {
    if (!a.twoFactor) return std::nullopt;
    // A missing code has an error name of its own, so a client can tell "ask for the code" from
    // "the code was wrong". Success may use up a recovery code, so callers check the credential
    // before they come here.
    if (code.empty()) return refuse(401, "two_factor_required", "Enter the code from your authenticator app.", "code");
    if (!codeValid(a, a.totpSecret, code)) return refuse(401, "invalid_code", wrongCode, "code");
    return std::nullopt;
}

// Adds a session for the account and returns its token. The body must be a JSON object, since
// value() throws on any other kind; register passes an empty one.
std::string newSession(LoginState& st, const LoginAccount& a, const json& body) {
    LoginSession s;
    // The id names the session in the list and in the DELETE route, so the list need not give away
    // the tokens that sign in.
    s.id = randomHex(8);
    s.token = randomHex(24);
    s.account = a.id;
    s.created = nowMs();
    s.label = "signed in";
    // A remembered session needs the flag, a device object and, for an account with two-factor
    // sign-in, the store's consent through rememberTwoFactor. If one is missing the sign-in still
    // succeeds, but with the plain session below.
    if (body.value("remember_device", false) && body.contains("device") && body["device"].is_object() &&
        (!a.twoFactor || st.rememberTwoFactor)) {
        s.remembered = true;
        s.fp = str(body["device"], "fp");
        s.device = str(body["device"], "name");
        s.expires = s.created + st.rememberDays * 24 * 3600 * 1000;
    } else {
        // Times are in milliseconds, so an ordinary session lasts one day, or 86,400,000.
        s.expires = s.created + 24 * 3600 * 1000;
    }
    st.sessions[s.token] = s;
    return s.token;
}

json sessionAnswer(const LoginState& st, const LoginAccount& a, const std::string& token) {
    // at() throws for an unknown token, so newSession has to come first. The two "remembered"
    // fields of the answer are 0 for an ordinary session.
    const LoginSession& s = st.sessions.at(token);
    return {{"token", token},
            {"expires_at", s.expires},
            {"account", accountJSON(a)},
            {"device_remembered_until", s.remembered ? s.expires : 0},
            {"two_factor_days", s.remembered && a.twoFactor ? st.twoFactorDays : 0}};
}

// A picture in the two-factor form's QR format: the quiet zone and one square per set bit
// of the secret's hash. It is not a scannable code; the form only draws it.
std::string qrPicture(const std::string& uri) {
    unsigned char d[32];
    unsigned int n = 0;
    EVP_Digest(uri.data(), uri.size(), d, &n, EVP_sha256(), nullptr);
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 29 29"><path d=")";
    // The 441 cells take their bits from a 256-bit digest, so the pattern starts over at cell 256.
    // Cell 22 reads bit 6 of byte 2 and sits in column 1, row 1; with the margin of 4 it is drawn
    // at 5 5. Margins on both sides make the view box 21 + 8 = 29 wide.
    for (int i = 0; i < 21 * 21; ++i)
        if (d[(i / 8) % 32] >> (i % 8) & 1)
            svg += "M" + std::to_string(4 + i % 21) + " " + std::to_string(4 + i / 21) + "h1v1h-1z";
    return svg + R"("/></svg>)";
}

// The mailers set for the stores, by store; a store that is gone has none.
std::mutex mailersMu;
// Guarded by mailersMu. The weak pointer keeps no store alive and shows whether the entry still
// belongs to the store at that address.
std::map<const LoginStore*, std::pair<std::weak_ptr<LoginStore>, Mailer>> mailers;

// Returns a copy, so mailersMu is free again before the mailer runs and a mailer may itself call
// setMailer.
Mailer mailerOf(const LoginStore* store) {
    std::lock_guard l(mailersMu);
    auto it = mailers.find(store);
    // An expired entry locks to null and never equals store, so a new store that lands on the
    // address of a dead one does not inherit its mailer.
    if (it == mailers.end() || it->second.first.lock().get() != store) return {};
    return it->second.second;
}

// The e-mail a real server would send with the verification link, handed to
// the store's mailer.
void mailLink(const LoginStore* store, const LoginAccount& a, const Request& r, const std::string& to) {
    Mailer mailer = mailerOf(store);
    // Calling an empty std::function would throw, so with no mailer set the mail is dropped here.
    if (!mailer) return;
    // The link leads back to the host name the client itself used, port included when the header
    // has one. The recipient is a separate argument because an address change writes to the
    // pending address and not to a.email.
    const std::string host = r.header("Host").empty() ? "127.0.0.1" : r.header("Host");
    mailer(to, "verification link for " + a.username + " (" + to + "): http://" + host +
                   "/verify-email?code=" + verifyCode(a));
}

// Wraps route functions in the checks they share. The object is needed only while routes are
// registered, because each handler it makes holds the store itself.
class routes {
public:
    routes(std::shared_ptr<LoginStore> store) : store_(std::move(store)) {}

    // A route of the login API: the access gate first, then the JSON body.
    Handler open(std::function<Reply(LoginState&, const Request&, const json&)> fn) const {
        // Copied into a local so that the lambda captures the shared pointer and not this, which
        // is gone once loginRoutes returns.
        auto store = store_;
        return [store, fn](const Request& r) {
            return store->with([&](LoginState& st) {
                // An empty access password leaves the gate open. Otherwise the header must carry a
                // pass handed out by POST /api/access.
                if (!st.accessPassword.empty() && !st.passes.contains(r.header("X-QV-Access")))
                    return refuse(403, "access_required", "This server is open to testers only.");
                // A request without a body counts as {}, so GET routes and bare POSTs get through
                // and fn can rely on having an object.
                json body = r.body.empty() ? json::object() : r.json();
                if (!body.is_object()) return refuse(400, "bad_request", "The request is not a JSON object.");
                return fn(st, r, body);
            });
        };
    }

    // The same for a signed-in account, found by its bearer token.
    Handler signedIn(std::function<Reply(LoginState&, LoginAccount&, LoginSession&, const Request&, const json&)> fn)
        const {
        // Built on open, so the access gate comes before the token check, and fn gets references
        // to the stored account and session that it may change in place.
        return open([fn](LoginState& st, const Request& r, const json& body) {
            std::string auth = r.header("Authorization");
            if (auth.rfind("Bearer ", 0) != 0) return refuse(401, "unauthorized", signInAgain);
            // The prefix "Bearer " is 7 characters long; what follows is the key in st.sessions.
            auto it = st.sessions.find(auth.substr(7));
            // The order matters: the iterator is tested before it is read, and the account is
            // known to exist before at() fetches it. All three cases get the same answer.
            if (it == st.sessions.end() || it->second.expires < nowMs() || !st.accounts.contains(it->second.account))
                return refuse(401, "unauthorized", signInAgain);
            return fn(st, st.accounts.at(it->second.account), it->second, r, body);
        });
    }

private:
    std::shared_ptr<LoginStore> store_;
};

}  // namespace

// Computes the six-digit time-based code: an HMAC-SHA1 of the number of the 30-second step, cut
// down to a number. Seconds 30 to 59 all give step 1 and so the same code.
std::string totpCode(const std::string& secret, std::int64_t unixSeconds) {
    auto key = unbase32(secret);
    std::uint64_t counter = static_cast<std::uint64_t>(unixSeconds / 30);
    unsigned char msg[8];
    // The counter goes in with its highest byte first, so the array is filled from the back while
    // counter is shifted down.
    for (int i = 7; i >= 0; --i, counter >>= 8) msg[i] = static_cast<unsigned char>(counter & 255);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), msg, sizeof msg, mac, &len);
    // The low four bits of the last byte choose where to read, 0 to 15. A SHA-1 MAC has 20 bytes,
    // so the four bytes read end at index 18 at the latest. The 0x7f mask below drops the top bit
    // and leaves a 31-bit number.
    int off = mac[len - 1] & 15;
    std::uint32_t v = (mac[off] & 0x7f) << 24 | mac[off + 1] << 16 | mac[off + 2] << 8 | mac[off + 3];
    char out[8];
    // Leading zeros must stay, because codeValid compares strings: 1234 becomes "001234".
    std::snprintf(out, sizeof out, "%06u", static_cast<unsigned>(v % 1000000));
    return out;
}

// The same account state gives the same code, so nothing has to be stored. Changing the password,
// or setting or clearing the pending address, changes the code, and links mailed before then no
// longer match.
std::string verifyCode(const LoginAccount& a) {
    const std::string seed = "verify|" + std::to_string(a.id) + "|" + a.pendingEmail + "|" + a.salt + "|" +
                             a.credential;
    unsigned char d[32];
    unsigned int n = 0;
    EVP_Digest(seed.data(), seed.size(), d, &n, EVP_sha256(), nullptr);
    std::string out;
    // Eight of the 32 digest bytes are used, which makes 16 hex digits.
    for (int i = 0; i < 8; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", d[i]);
        out += two;
    }
    return out;
}

namespace {
// A salt and its credential (base64) for a new account. Deriving costs tens of
// milliseconds and a rig adds the same accounts test after test, so one salt
// serves every account made with the same password and cost in this process.
std::pair<std::string, std::string> savedCredential(const std::string& password, nlohmann::json params) {
    static std::mutex mu;
    static std::map<std::string, std::pair<std::string, std::string>> saved;
    // dump() escapes line breaks inside strings, so the first '\n' in the key marks where the cost
    // ends and the password begins.
    const std::string key = params.dump() + '\n' + password;
    {
        // The lock is held for the lookup and again for the insertion, but not while deriving, so
        // a slow derivation does not hold up other threads.
        std::lock_guard l(mu);
        if (auto it = saved.find(key); it != saved.end()) return it->second;
    }
    auth::Bytes salt = *auth::NewSalt();
    // The params must hold the numbers m, t and p; get throws if one is missing or of another
    // type.
    auto cost = auth::Params{params["m"].get<std::uint32_t>(), params["t"].get<std::uint32_t>(),
                             static_cast<std::uint8_t>(params["p"].get<int>())};
    auto cred = auth::Derive(password, salt, cost);
    // A failed derivation is not saved, so the next call tries again. The account then has an
    // empty credential, which /api/login refuses.
    if (!cred) return {auth::B64(salt), std::string()};
    std::pair<std::string, std::string> out{auth::B64(salt), auth::B64(*cred)};
    std::lock_guard l(mu);
    // If two threads derived for the same key, emplace keeps the first result and both return that
    // pair, so salt and credential still belong together.
    return saved.emplace(key, out).first->second;
}
}  // namespace

// Three to 20 ASCII letters, digits, "_" or "-". The ranges are spelled out so that the result
// does not depend on the locale, and a name can contain no "@" and so cannot look like an address.
bool usernameFits(const std::string& name) {
    return name.size() >= 3 && name.size() <= 20 && std::ranges::all_of(name, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-';
           });
}

std::uint64_t LoginStore::addAccount(const std::string& username, const std::string& email,
                                     const std::string& password) {
    // The cost is copied out under the lock first, so the slow derivation runs between two short
    // with calls and not inside one.
    auto params = with([](LoginState& st) { return st.params; });
    LoginAccount a;
    a.username = username;
    a.email = email;
    a.params = params;
    std::tie(a.salt, a.credential) = savedCredential(password, params);
    return with([&](LoginState& st) -> std::uint64_t {
        // Without a free id nothing is stored, and the caller gets 0 in place of an id.
        auto id = st.newAccountID();
        if (!id) return 0;
        a.id = *id;
        st.accounts[a.id] = a;
        return a.id;
    });
}

// fn changes the stored account itself, under the store's lock. If nobody matches the login, fn is
// not called and the result is false.
bool LoginStore::editAccount(const std::string& login, const std::function<void(LoginAccount&)>& fn) {
    return with([&](LoginState& st) {
        LoginAccount* a = byLogin(st, login);
        if (a) fn(*a);
        return a != nullptr;
    });
}

// Turns the second factor on directly, without the setup and enable routes, and makes no recovery
// codes. The secret comes back so that the caller can work out codes with totpCode.
std::string LoginStore::enableTwoFactor(const std::string& username) {
    std::vector<unsigned char> raw(20);
    randomBytes(raw.data(), raw.size());
    std::string secret = base32(raw);
    with([&](LoginState& st) {
        if (auto* a = byLogin(st, username)) {
            a->twoFactor = true;
            a->totpSecret = secret;
        }
        return 0;
    });
    return secret;
}

void setMailer(const std::shared_ptr<LoginStore>& store, Mailer mailer) {
    std::lock_guard l(mailersMu);
    // Entries of stores that are gone are cleared on each call, so the map does not grow as a
    // process makes store after store.
    std::erase_if(mailers, [](const auto& kv) { return kv.second.first.expired(); });
    mailers[store.get()] = {store, std::move(mailer)};
}

void loginRoutes(Server& s, std::shared_ptr<LoginStore> store) {
    // Serves only as the key for mailerOf. The handlers that capture it also hold the store
    // through open, so the pointer stays valid as long as they do.
    const LoginStore* self = store.get();
    routes rt(store);

    // Not wrapped in open, because a client must be able to ask whether a pass is needed before it
    // has one.
    s.route("GET", "/api/access/config", [store](const Request&) {
        return store->with([](LoginState& st) { return Reply::json(200, {{"required", !st.accessPassword.empty()}}); });
    });
    s.route("POST", "/api/access", [store](const Request& r) {
        return store->with([&](LoginState& st) {
            json body = r.json();
            if (st.accessPassword.empty()) return refuse(404, "not_found", "This server is open to everyone; it takes no access password.");
            if (!body.is_object() || str(body, "password") != st.accessPassword)
                return refuse(403, "invalid_access_password", "That access password is not right.");
            // The pass is tied to no account. It lets the holder through the gate in open, and
            // signing in is still a separate step.
            std::string pass = randomHex(16);
            st.passes.insert(pass);
            return Reply::json(200, {{"pass", pass}});
        });
    });

    // First step of a sign-in: the client fetches salt and cost here, derives the credential from
    // the password itself and sends only that to /api/login.
    s.route("POST", "/api/prelogin", rt.open([](LoginState& st, const Request&, const json& body) {
        std::string login = str(body, "login");
        json min = {{"m", 19456}, {"t", 2}, {"p", 1}};
        if (auto* a = byLogin(st, login))
            return Reply::json(200, {{"scheme", a->scheme}, {"salt", a->salt}, {"params", a->params},
                                     {"current", st.params}, {"min", min}});
        // An unknown login gets a salt of its own, so answers do not tell which names exist.
        unsigned char d[32];
        unsigned int n = 0;
        // Hashing the lower-cased login gives the same salt each time and for any capitals, just
        // as a stored account would.
        std::string seed = "unknown|" + lower(login);
        EVP_Digest(seed.data(), seed.size(), d, &n, EVP_sha256(), nullptr);
        return Reply::json(200, {{"scheme", "qvc1"}, {"salt", auth::B64(auth::Bytes(d, d + 16))},
                                 {"params", st.params}, {"current", st.params}, {"min", min}});
    }));

    s.route("POST", "/api/login", rt.open([](LoginState& st, const Request&, const json& body) {
        auto* a = byLogin(st, str(body, "login"));
        if (body.contains("password"))
            return refuse(400, "bad_request", "The password itself is never sent; send its credential.");
        // str gives "" for a missing credential, so an empty stored one is ruled out first, or the
        // two would match. An unknown login and a wrong credential get the same answer.
        if (!a || a->credential.empty() || str(body, "credential") != a->credential)
            return refuse(401, "invalid_credentials", "That username/email or password is not right.");
        // Ban and missing confirmation are reported only after the credential has matched, so
        // others do not learn of them. The second factor comes last, so an attempt refused for
        // these reasons uses up no recovery code.
        if (!a->confirmed) return refuse(403, "email_unconfirmed", "Confirm your e-mail address first.");
        if (a->banned) return refuse(403, "account_banned", "This account has been banned.");
        if (auto no = secondFactor(*a, str(body, "code"))) return *no;
        a->lastActive = nowMs();
        std::string token = newSession(st, *a, body);
        return Reply::json(200, sessionAnswer(st, *a, token));
    }));

    s.route("POST", "/api/register", rt.open([self](LoginState& st, const Request& r, const json& body) {
        std::string username = str(body, "username"), email = str(body, "email");
        if (username.empty()) return refuse(400, "bad_request", "Choose a username.", "username");
        if (!usernameFits(username))
            return refuse(400, "invalid_username", badUsername, "username");
        if (!plausibleEmail(email)) return refuse(400, "invalid_email", badEmail, "email");
        if (str(body, "credential").empty() || str(body, "salt").empty() || !body.contains("params") ||
            !body["params"].is_object())
            return refuse(400, "bad_request", "The registration lacks its credential, salt or cost.");
        // byLogin ignores case, so "Bob" is refused once "bob" exists.
        if (byLogin(st, username))
            return refuse(409, "username_taken", "That username is already taken. Choose another.", "username");
        if (emailTaken(st, email)) return refuse(409, "email_taken", emailInUse, "email");
        // The id is drawn only when all checks have passed, so a refused registration takes none.
        auto id = st.newAccountID();
        if (!id) return refuse(503, "accounts_full", id.error().text());
        LoginAccount a;
        a.id = *id;
        a.username = username;
        a.email = email;
        a.verified = false;
        // Two separate flags: confirmed decides whether /api/login lets the account in, while
        // verified is what clients are shown. Without confirmEmail a new account can sign in
        // before its address is verified.
        a.confirmed = !st.confirmEmail;
        a.salt = str(body, "salt");
        a.params = body["params"];
        a.credential = str(body, "credential");
        // Joined now, and signed in by the session it is handed (none while a confirmation waits).
        a.created = nowMs();
        if (!st.confirmEmail) a.lastActive = a.created;
        // Stored before the session is made and after the id is set, since the session refers to
        // the id and the mailed code is worked out from it.
        st.accounts[a.id] = a;
        mailLink(self, a, r, a.email);
        if (st.confirmEmail)
            return Reply::json(200, {{"pending", true}, {"message", "We sent a link to " + email + "."}});
        // The empty object asks for no remembered device, so registering gives a one-day session.
        std::string token = newSession(st, a, json::object());
        return Reply::json(200, sessionAnswer(st, a, token));
    }));

    s.route("POST", "/api/resend-confirm", rt.open([](LoginState&, const Request&, const json&) {
        return Reply::json(200, {{"message", "If that address waits for confirmation, a new link is on its way."}});
    }));

    s.route("GET", "/api/me", rt.signedIn([](LoginState&, LoginAccount& a, LoginSession&, const Request&, const json&) {
        return Reply::json(200, {{"account", accountJSON(a)}});
    }));

    s.route("POST", "/api/email", rt.signedIn([self](LoginState& st, LoginAccount& a, LoginSession&, const Request& r,
                                                     const json& body) {
        // A session alone is not enough to move the address: the credential is asked for again,
        // and the second factor where there is one.
        if (str(body, "credential") != a.credential) return refuse(401, "invalid_credentials", wrongPassword);
        if (auto no = secondFactor(a, str(body, "code"))) return *no;
        std::string email = str(body, "new_email");
        if (!plausibleEmail(email)) return refuse(400, "invalid_email", badEmail, "new_email");
        if (emailTaken(st, email, a.id)) return refuse(409, "email_taken", emailInUse, "new_email");
        // A link goes to the new address; the account keeps its address until it is opened.
        a.pendingEmail = email;
        // Must follow the assignment of pendingEmail, because verifyCode hashes it; a link made
        // earlier would not match. Asking again with another address makes the previous link
        // invalid in the same way.
        mailLink(self, a, r, email);
        return ok;
    }));

    s.route("POST", "/api/password", rt.signedIn([](LoginState& st, LoginAccount& a, LoginSession& cur,
                                                    const Request&, const json& body) {
        if (str(body, "current_credential") != a.credential) return refuse(401, "invalid_credentials", wrongPassword);
        if (auto no = secondFactor(a, str(body, "code"))) return *no;
        if (str(body, "new_credential").empty() || str(body, "new_salt").empty() || !body.contains("new_params") ||
            !body["new_params"].is_object())
            return refuse(400, "bad_request", "The change lacks the new credential, salt or cost.");
        // Credential, salt and cost change together. /api/prelogin hands out the salt and cost,
        // and a client could not derive the stored credential from a mixed set.
        a.credential = str(body, "new_credential");
        a.salt = str(body, "new_salt");
        a.params = body["new_params"];
        // Every other session of the account ends with the old password.
        const std::string keep = cur.token;
        // The session that made the change stays, so the user is not signed out by their own
        // request.
        std::erase_if(st.sessions, [&](const auto& kv) { return kv.second.account == a.id && kv.first != keep; });
        return ok;
    }));

    s.route("POST", "/api/2fa/setup", rt.signedIn([](LoginState&, LoginAccount& a, LoginSession&, const Request&,
                                                     const json& body) {
        if (str(body, "credential") != a.credential) return refuse(401, "invalid_credentials", wrongPassword);
        if (a.twoFactor) return refuse(409, "two_factor_on", "Two-factor sign-in is already on.");
        std::vector<unsigned char> raw(20);
        randomBytes(raw.data(), raw.size());
        // The secret is stored while twoFactor is still false, so sign-in does not ask for codes
        // yet. Calling setup again replaces it, and codes from the earlier secret stop working.
        a.totpSecret = base32(raw);
        std::string uri = "otpauth://totp/Quorvane:" + a.username + "?secret=" + a.totpSecret + "&issuer=Quorvane";
        return Reply::json(200, {{"secret", a.totpSecret}, {"otpauth_uri", uri}, {"qr_svg", qrPicture(uri)}});
    }));

    s.route("POST", "/api/2fa/enable", rt.signedIn([](LoginState&, LoginAccount& a, LoginSession&, const Request&,
                                                      const json& body) {
        if (a.twoFactor || a.totpSecret.empty())
            return refuse(409, "two_factor_not_started", "Start setting up two-factor sign-in first.");
        // The switch is made only after a valid code, which shows that the authenticator really
        // holds the secret; otherwise a failed setup could lock the user out.
        if (!codeValid(a, a.totpSecret, str(body, "code"))) return refuse(401, "invalid_code", wrongCode, "code");
        a.twoFactor = true;
        a.recoveryCodes.clear();
        // This answer is the only one that lists the recovery codes, and codeValid removes them
        // one by one as they are used.
        for (int i = 0; i < 8; ++i) a.recoveryCodes.push_back(randomHex(5));
        return Reply::json(200, {{"recovery_codes", a.recoveryCodes}});
    }));

    s.route("POST", "/api/2fa/disable", rt.signedIn([](LoginState&, LoginAccount& a, LoginSession&, const Request&,
                                                       const json& body) {
        if (str(body, "credential") != a.credential) return refuse(401, "invalid_credentials", wrongPassword);
        if (!a.twoFactor) return refuse(409, "two_factor_off", "Two-factor sign-in is already off.");
        // A lock set on the account outranks its owner's wish. It is tested before the code, so
        // this refusal uses up no recovery code.
        if (!a.twoFactorLockedBy.empty())
            return refuse(403, "two_factor_locked", "Your role requires two-factor sign-in; it stays on.");
        if (!codeValid(a, a.totpSecret, str(body, "code"))) return refuse(401, "invalid_code", wrongCode, "code");
        a.twoFactor = false;
        // With the secret gone, /api/2fa/enable refuses until setup has made a new one.
        a.totpSecret.clear();
        a.recoveryCodes.clear();
        return ok;
    }));

    s.route("POST", "/api/resend-verification",
            rt.signedIn([self](LoginState&, LoginAccount& a, LoginSession&, const Request& r, const json&) {
                if (!a.verified) mailLink(self, a, r, a.email);
                return Reply::json(200, {{"already_verified", a.verified}});
            }));

    // The link in the e-mail, opened in a browser: no access pass, no session.
    s.route("GET", "/verify-email", [store](const Request& r) {
        return store->with([&](LoginState& st) {
            const std::string code = r.param("code");
            // The link carries no account id, so the code of each account is worked out and
            // compared until one fits. An empty code matches none.
            for (auto& [id, a] : st.accounts) {
                if (code.empty() || verifyCode(a) != code) continue;
                if (!a.pendingEmail.empty()) {
                    // Someone else may have taken the address since the change was asked for. The
                    // account then keeps its old address and the link is answered as not valid.
                    if (emailTaken(st, a.pendingEmail, a.id)) break;
                    a.email = a.pendingEmail;
                    a.pendingEmail.clear();
                }
                // Sets both flags, so the same link also ends the wait of an account registered
                // under confirmEmail. Clearing the pending address above changed the code, so a
                // link for an address change works once.
                a.verified = a.confirmed = true;
                return Reply::text(200, "The e-mail address of " + a.username + " is verified (" + a.email +
                                            "). Go back to the game and press Check again.\n");
            }
            return Reply::text(404, "This link is not valid.\n");
        });
    });

    s.route("POST", "/api/logout", rt.signedIn([](LoginState& st, LoginAccount&, LoginSession& s, const Request&,
                                                  const json&) {
        // s is the very entry being erased, so its token is copied first and the key does not
        // vanish during the erase.
        st.sessions.erase(std::string(s.token));
        return ok;
    }));

    s.route("POST", "/api/session/resume", rt.signedIn([](LoginState&, LoginAccount& a, LoginSession& s,
                                                          const Request&, const json& body) {
        const json device = body.contains("device") ? body["device"] : json();
        std::string fp = device.is_object() ? str(device, "fp") : std::string();
        // The token has already passed signedIn; here the fingerprint must also equal the one
        // saved at sign-in. An empty one is refused before the comparison, so two missing
        // fingerprints do not count as a match. Resuming does not extend the session.
        if (!s.remembered || fp.empty() || fp != s.fp) return refuse(403, "device_not_recognised", "This device is not remembered. Sign in again.");
        return Reply::json(200, {{"account", accountJSON(a)}});
    }));

    s.route("GET", "/api/sessions", rt.signedIn([](LoginState& st, LoginAccount& a, LoginSession& cur,
                                                   const Request&, const json&) {
        json list = json::array();
        for (const auto& [token, s] : st.sessions) {
            if (s.account != a.id) continue;
            json one = {{"id", s.id},       {"label", s.label},           {"created_at", s.created},
                        {"expires_at", s.expires}, {"current", token == cur.token}, {"remembered", s.remembered},
                        {"two_factor_kept", false}};
            // The key is left out, not sent empty, when no device name was saved.
            if (!s.device.empty()) one["device"] = s.device;
            list.push_back(one);
        }
        return Reply::json(200, {{"sessions", list}});
    }));

    s.route("DELETE", "/api/sessions/*", rt.signedIn([](LoginState& st, LoginAccount& a, LoginSession&,
                                                        const Request& r, const json&) {
        // The id is whatever follows the prefix in the path, decoded because clients may
        // percent-encode it.
        std::string id = platform::percentDecode(r.path.substr(std::string("/api/sessions/").size()), platform::UrlPart::PathSegment);
        for (auto it = st.sessions.begin(); it != st.sessions.end(); ++it)
            if (it->second.account == a.id && it->second.id == id) {
                // Only a session of the caller's own account gets this far, so an id of someone
                // else's ends in the same 404 as an unknown one. The erase invalidates the
                // iterator, so the handler returns at once. The caller may end its current session
                // this way too.
                st.sessions.erase(it);
                return ok;
            }
        return refuse(404, "not_found", "That session has ended already.");
    }));

    // Any other path: the server's own refusal, worded like the rest (the routes above come first).
    s.route("*", "/*", [](const Request&) { return refuse(404, "not_found", "There is no such request."); });
}

}  // namespace fake
