/*
 * Checks how a password becomes the credential sent to the login server: the bounds on the Argon2
 * parameters, the order of input checks, the derivation, the URL-safe base64 and the prelogin
 * exchange that supplies salt and parameters. The Params, Derive, B64 and salt tests call the
 * functions directly, while the LoginCredentials tests script JSON replies with serve() before the
 * calls that talk to the server. Expected credentials there are rebuilt with Derive and B64, so
 * those tests show that the pieces agree; KnownAnswers pins the actual hash bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "auth/fixture.hpp"
#include "core/auth/credentials.hpp"
#include "platform/encode.hpp"

using platform::Context;
using platform::json;

namespace {

auth::Bytes bytes(std::string_view s) { return auth::Bytes(s.begin(), s.end()); }

std::string hex(const auth::Bytes& b) { return platform::hexEncode(b.data(), b.size()); }

TEST(Params, BoundsAreInclusive) {
    // Each refused row moves one field out of range and keeps the other two legal, so a missing
    // check on a single field shows up. For example, m=19455 is one below the 19456 of auth::Min;
    // t is refused at 1 and 11, p at 0 and 17.
    struct {
        auth::Params p;
        bool ok;
    } cases[] = {
        {auth::Min, true},
        {auth::Max, true},
        {{19455, 2, 1}, false},
        {{1048577, 2, 1}, false},
        {{19456, 1, 1}, false},
        {{19456, 11, 1}, false},
        {{19456, 2, 0}, false},
        {{19456, 2, 17}, false},
        {{65536, 3, 4}, true},
    };
    for (const auto& tc : cases) {
        // Without the cast a byte-sized P would be streamed as a character, not as a number.
        SCOPED_TRACE(testing::Message() << tc.p.M << " " << tc.p.T << " " << int(tc.p.P));
        auto st = tc.p.Valid();
        EXPECT_EQ(bool(st), tc.ok);
        if (!st) {
            EXPECT_TRUE(st.error().is(auth::ErrParams));
        }
    }
    // The text carries the refused values. The prelogin test below expects the same sentence form
    // at the end of its wrapped error, so a change of wording touches both.
    EXPECT_EQ(auth::Params({19455, 2, 1}).Valid().error().text(),
              "auth: parameters outside the allowed range: m=19455 t=2 p=1");
}

TEST(Derive, ChecksParametersThenSaltThenPassword) {
    // 16 and 64 bytes are accepted salt lengths, 15 and 65 lie one step outside.
    const auth::Bytes salt16(16, 1), salt15(15, 1), salt64(64, 2), salt65(65, 2);
    const std::string tooLong(513, 'a');
    // Every ligature below grows to 18 characters under NFKC: 60 bytes typed, 660 normalised.
    std::string grows;
    // Each ligature takes 3 bytes as typed and 33 once normalised. The typed text is therefore
    // well under 512 bytes, and only a length check made after NFKC can refuse it.
    for (int i = 0; i < 20; ++i) grows += "\uFDFA";
    // The rows mend one input after another, so the error tells which check ran first: with
    // everything wrong it is ErrParams, with good parameters ErrSalt, and ErrPasswordIn appears
    // only once the salt is good too.
    struct {
        const char* name;
        std::string password;
        auth::Bytes salt;
        auth::Params p;
        platform::Error want;
    } cases[] = {
        {"all wrong", "", salt15, {1, 1, 1}, auth::ErrParams},
        {"salt and password wrong", "", salt15, auth::Min, auth::ErrSalt},
        {"salt too long", tooLong, salt65, auth::Min, auth::ErrSalt},
        {"empty password", "", salt16, auth::Min, auth::ErrPasswordIn},
        {"513 bytes", tooLong, salt64, auth::Min, auth::ErrPasswordIn},
        {"grows past 512 bytes", grows, salt16, auth::Min, auth::ErrPasswordIn},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto r = auth::Derive(tc.password, tc.salt, tc.p);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().is(tc.want)) << r.error().text();
    }
    // The accepted ends: one byte with the shortest salt, then 512 bytes with the longest.
    EXPECT_TRUE(auth::Derive("a", salt16, auth::Min));
    EXPECT_TRUE(auth::Derive(std::string(512, 'a'), salt64, auth::Min));
}

// Vectors made once with the argon2 command-line tool over the HMAC-SHA-256 of
// "correct-horse" under the default pre-hash key, salt "NaCl-for-the-KAT",
// t=2, m=19456 KiB, 32 bytes, with 1 and with 4 lanes.
TEST(Derive, KnownAnswers) {
    // The password is hashed under this key before Argon2 sees it, so with another key the same
    // inputs give other bytes and the vectors below cannot match.
    if (auth::domain != "quorvane-credential-v1-2026") GTEST_SKIP() << "built with another pre-hash key";
    const auto salt = bytes("NaCl-for-the-KAT");
    // Written in full-width forms: NFKC turns them into "correct-horse".
    const std::string password = "\uFF43\uFF4F\uFF52\uFF52\uFF45\uFF43\uFF54\uFF0D\uFF48\uFF4F\uFF52\uFF53\uFF45";
    // The lane count is an input of Argon2 and not just a speed setting, so each count needs a
    // vector of its own.
    struct {
        std::uint8_t lanes;
        const char* want;
    } cases[] = {
        {1, "a5859e3e46c185f050fe02a9276481dcd3a2ea59e732baf3f475d9a4e5b2fa67"},
        {4, "9b0cab8e02c2afe4c02fc1101810a96ab072e6e41eb5d076493cafe0763b62ab"},
    };
    for (const auto& tc : cases) {
        auto r = auth::Derive(password, salt, {19456, 2, tc.lanes});
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(hex(*r), tc.want) << int(tc.lanes) << " lanes";
    }
}

TEST(Derive, NormalisesButKeepsCase) {
    const auth::Bytes salt(16, 7);
    // Full-width letters and digit with an ideographic space; NFKC folds them to "Pass Word9", the
    // space included.
    auto wide = auth::Derive("\uFF30\uFF41\uFF53\uFF53\u3000\uFF37\uFF4F\uFF52\uFF44\uFF19", salt, auth::Min);
    auto plain = auth::Derive("Pass Word9", salt, auth::Min);
    auto again = auth::Derive("Pass Word9", salt, auth::Min);
    auto lower = auth::Derive("pass word9", salt, auth::Min);
    ASSERT_TRUE(wide && plain && again && lower);
    EXPECT_EQ(*wide, *plain);
    EXPECT_EQ(*plain, *again);
    EXPECT_NE(*plain, *lower);
    // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters without padding.
    EXPECT_EQ(auth::B64(*plain).size(), 43u);

    // Blanks at the ends and capitals survive: normalising neither trims nor lowers.
    EXPECT_EQ(auth::Normalize("  Ab\t"), "  Ab\t");
    EXPECT_EQ(auth::Normalize("e\u0301"), "\u00e9");
    // A byte that is not valid UTF-8 stays as it is while the text around it is still folded. The
    // expected literal is split because B is a hex digit and would be read as part of the \xff
    // escape.
    EXPECT_EQ(auth::Normalize("\uFF21\xff\uFF22"), "A\xff" "B");
}

TEST(Derive, RefusesTheFrameLoop) {
    auth::onFrameLoop = [] { return true; };
    auto r = auth::Derive("password", auth::Bytes(16, 1), auth::Min);
    // The hook is global, so it is reset before the first ASSERT; a failed ASSERT leaves the test
    // at once, and later Derive calls would then be refused too.
    auth::onFrameLoop = [] { return false; };
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(auth::ErrOnFrameLoop));
}

TEST(B64, UnpaddedUrlSafe) {
    EXPECT_EQ(auth::B64(auth::Bytes(16, 0)).size(), 22u);
    EXPECT_EQ(auth::B64(auth::Bytes(32, 0)).size(), 43u);
    // These 24 bits split into 62, 63, 62, 63, the two values for which the URL-safe alphabet
    // differs from the standard one.
    EXPECT_EQ(auth::B64({0xfb, 0xff, 0xbf}), "-_-_");
    EXPECT_EQ(auth::B64(bytes("hi")), "aGk");
    // Lengths 0 to 7 cover the empty input and every remainder modulo 3, which decides how many
    // characters the last group has.
    for (std::size_t n = 0; n < 8; ++n) {
        auth::Bytes b;
        // The cast wraps above 255: i = 3 gives 261, stored as 5.
        for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(0xf0 + i * 7));
        auto back = auth::B64Decode(auth::B64(b));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, b);
    }
    // Refused are padding, a lone character (6 bits, less than one byte), the + and / of the
    // standard alphabet, and a blank.
    for (const char* bad : {"aGk=", "a", "ab+c", "ab/c", "a b"}) EXPECT_FALSE(auth::B64Decode(bad)) << bad;
}

TEST(NewSalt, SixteenFreshBytes) {
    auto a = auth::NewSalt(), b = auth::NewSalt();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 16u);
    EXPECT_NE(*a, *b);
}

class LoginCredentials : public authtest::LoginFixture {};

// Builds a prelogin reply body. The default min lies far below auth::Min, and replies that carry
// it are accepted, so a low min alone is no reason for refusal.
std::string prelogin(const std::string& scheme, const std::string& salt, json params, json current,
                     json min = {{"m", 1}, {"t", 1}, {"p", 1}}) {
    return json{{"scheme", scheme}, {"salt", salt}, {"params", params}, {"current", current}, {"min", min}}.dump();
}

const json minJSON = {{"m", 19456}, {"t", 2}, {"p", 1}};
// Only m is out of range here, so a refusal must come from the memory setting.
const json weakJSON = {{"m", 1024}, {"t", 2}, {"p", 1}};

TEST_F(LoginCredentials, PreloginRefusesParametersOutsideTheBounds) {
    auto t = serve({{200, prelogin("qvc1", "c2FsdHNhbHRzYWx0c2FsdA", minJSON, {{"m", 65536}, {"t", 3}, {"p", 4}})}});
    auto info = auth::Prelogin(client(), Context::background(), "Alice");
    ASSERT_TRUE(info) << info.error().text();
    EXPECT_EQ(info->Scheme, "qvc1");
    EXPECT_EQ(info->Params, auth::Min);
    EXPECT_EQ(info->Current, (auth::Params{65536, 3, 4}));
    auto seen = t->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].url, "https://login.example.com/api/prelogin");
    EXPECT_EQ(json::parse(seen[0].body), (json{{"login", "Alice"}}));
    EXPECT_FALSE(seen[0].headers.has("Authorization"));

    // Each pair makes one of the two parameter sets weak, so both must be checked, whichever of
    // them is good.
    for (auto [params, current] : {std::pair{minJSON, weakJSON}, std::pair{weakJSON, minJSON}}) {
        serve({{200, prelogin("qvc1", "", params, current)}});
        auto bad = auth::Prelogin(client(), Context::background(), "Alice");
        ASSERT_FALSE(bad);
        EXPECT_TRUE(bad.error().is(auth::ErrServerParams));
        EXPECT_EQ(bad.error().text(),
                  "auth: the server asked for weaker or absurd hashing parameters: refused: "
                  "auth: parameters outside the allowed range: m=1024 t=2 p=1");
    }
}

TEST_F(LoginCredentials, CredentialOfAnExistingAccount) {
    // The text is 18 bytes long, within the 16 to 64 that Derive accepts.
    const auth::Bytes salt = bytes("sixteen byte salt!");
    serve({{200, prelogin("qvc1", auth::B64(salt), minJSON, minJSON)}});
    auto cred = auth::credentialFor(client(), Context::background(), "alice", "horse battery");
    ASSERT_TRUE(cred) << cred.error().text();
    auto want = auth::Derive("horse battery", salt, auth::Min);
    ASSERT_TRUE(want);
    EXPECT_EQ(*cred, auth::B64(*want));

    // Salt and parameters stay valid, so the scheme name alone must cause this refusal.
    serve({{200, prelogin("legacy", auth::B64(salt), minJSON, minJSON)}});
    auto legacy = auth::credentialFor(client(), Context::background(), "alice", "horse battery");
    ASSERT_FALSE(legacy);
    EXPECT_TRUE(legacy.error().is(auth::ErrLegacyAccount));

    serve({{200, prelogin("qvc1", "not base64!", minJSON, minJSON)}});
    EXPECT_FALSE(auth::credentialFor(client(), Context::background(), "alice", "horse battery"));
}

TEST_F(LoginCredentials, NewCredentialHasAFreshSalt) {
    // The caller chose these parameters, so the error is ErrParams and not the ErrServerParams
    // used for a server's reply.
    auto bad = auth::newCredential(client(), "horse battery", {1024, 2, 1});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().is(auth::ErrParams));

    auto a = auth::newCredential(client(), "horse battery", auth::Min);
    auto b = auth::newCredential(client(), "horse battery", auth::Min);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Credential.size(), 43u);
    EXPECT_EQ(a->Salt.size(), 22u);
    EXPECT_NE(a->Salt, b->Salt);
    // Hashing again with the returned salt must give the same credential, otherwise the account
    // could not be signed in to later.
    auto salt = auth::B64Decode(a->Salt);
    ASSERT_TRUE(salt);
    auto again = auth::Derive("horse battery", *salt, auth::Min);
    ASSERT_TRUE(again);
    EXPECT_EQ(a->Credential, auth::B64(*again));
    EXPECT_EQ(json(auth::Min), (json{{"m", 19456}, {"t", 2}, {"p", 1}}));
}

}  // namespace
