/*
 * Runs the saved sign-in and the access pass through real files in a temporary folder, with a fake
 * key store and a fixed clock behind them. Saving seals the data into signin.json or access.json
 * with owner-only modes; loading gives the data back, or nothing when the file cannot be used. The
 * tests change what lies between the two, such as the owner, the mode, the key, the clock or the
 * bytes, then check both the result and what is left on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/fake_clock.hpp"
#include "common/files.hpp"
#include "common/hooks.hpp"
#include "common/key_store.hpp"
#include "common/temp_dir.hpp"
#include "core/auth/secrets.hpp"
#include "platform/seal.hpp"

namespace fs = std::filesystem;
using platform::json;

namespace {

// A state folder in a fresh temporary folder, a fake key store and a fixed clock.
class Secrets : public testing::Test {
protected:
    void SetUp() override {
        hooks.replace(platform::keyStore, platform::setKeyStore, store);
        clock.setWallMillis(now);
    }

    fs::path file(const char* name) const { return fs::path(folder) / name; }
    void writePlain(const char* name, const json& j) {
        fs::create_directories(folder);
        std::ofstream(file(name)) << j.dump();
    }
    // Parsing with exceptions off turns a file that is not JSON into a discarded value, which is
    // no object, so the answer is false rather than a throw. A plain file has no "v" and falls
    // back to 0.
    bool sealedOnDisk(const char* name) {
        auto j = json::parse(qvtest::slurp(file(name)), nullptr, false);
        return j.is_object() && j.value("v", 0) == 2 && !j.value("dpapi", std::string()).empty();
    }
    // Searches from the temporary root rather than from the state folder, so a leftover beside or
    // above that folder is found too.
    bool tmpLeft() const {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().extension() == ".tmp") return true;
        return false;
    }

    // Members are initialised in the order they are declared, so root has to stay above folder,
    // whose path is built from it. The clock and the hooks come last and are therefore destroyed
    // first, while the key store still exists.
    qvtest::TempDir root{"qv-secrets"};
    std::string folder = (root / "state" / "Quorvane").string();
    std::shared_ptr<qvtest::MemKeyStore> store = std::make_shared<qvtest::MemKeyStore>();
    std::int64_t now = 1'760'000'000'000;
    auth::Saved saved{"https://login.example.com", "tok-123", "Alice", 0};

private:
    qvtest::FakeClock clock;
    qvtest::ScopedHooks hooks;
};

// Gives p to another user; only root can, so false elsewhere.
bool giveAway(const fs::path& p) { return ::chown(p.c_str(), 54321, 54321) == 0; }
// An ASSERT in a helper leaves the helper alone; the calling test records the failure and carries
// on.
void takeBack(const fs::path& p) { ASSERT_EQ(::chown(p.c_str(), ::geteuid(), ::getegid()), 0); }

}  // namespace

TEST_F(Secrets, AFolderOrFileOfAnotherUserIsNotTrusted) {
    ASSERT_TRUE(saved.Save(folder));
    ASSERT_TRUE(auth::SaveAccess(folder, "https://login.example.com", "pass"));
    if (!giveAway(folder)) GTEST_SKIP() << "files cannot be given to another user here";
    // Only the folder changed hands; both files in it still belong to this user. The refusal
    // therefore hangs on the folder's owner, and a process able to give files away could normally
    // read them whatever their mode.
    EXPECT_FALSE(auth::LoadSaved(folder));
    EXPECT_EQ(auth::LoadAccess(folder, "https://login.example.com"), "");
    EXPECT_FALSE(saved.Save(folder));

    // Our folder again, but one file in it planted by someone else (an unsealed one too).
    takeBack(folder);
    ASSERT_TRUE(giveAway(file("signin.json")));
    EXPECT_FALSE(auth::LoadSaved(folder));
    // Each file is judged by its own owner: the foreign signin.json does not take the access pass
    // down with it.
    EXPECT_EQ(auth::LoadAccess(folder, "https://login.example.com"), "pass");
    fs::remove(file("access.json"));
    // A plain file of our own would be accepted, as PlainFileIsUsedAndSealedOnUse shows, so the
    // owner is what makes this one fail.
    writePlain("access.json", {{"login_url", "https://login.example.com"}, {"pass", "planted"}});
    ASSERT_TRUE(giveAway(file("access.json")));
    EXPECT_EQ(auth::LoadAccess(folder, "https://login.example.com"), "");
}

TEST_F(Secrets, ALooserFolderOrFileIsKeptToItsOwner) {
    ASSERT_TRUE(saved.Save(folder));
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(file("signin.json"), fs::perms(0644));
    // Loading is enough to tighten the modes, here 0755 to 0700 and 0644 to 0600; the second half
    // shows that saving does the same for a folder open to everyone.
    ASSERT_TRUE(auth::LoadSaved(folder));
    EXPECT_EQ(qvtest::fileMode(folder), 0700u);
    EXPECT_EQ(qvtest::fileMode(file("signin.json")), 0600u);

    fs::permissions(folder, fs::perms(0777));
    ASSERT_TRUE(auth::SaveAccess(folder, "https://login.example.com", "p"));
    EXPECT_EQ(qvtest::fileMode(folder), 0700u);
    EXPECT_EQ(qvtest::fileMode(file("access.json")), 0600u);
}

TEST_F(Secrets, SavedSignInIsSealedOwnerOnlyAndReadBack) {
    ASSERT_TRUE(saved.Save(folder));
    std::string text = qvtest::slurp(file("signin.json"));
    // The prefix pins the order of the keys as well as their values, with "v" ahead of "dpapi".
    EXPECT_EQ(text.rfind(R"({"v":2,"dpapi":")", 0), 0u) << text;
    EXPECT_EQ(text.find("tok-123"), std::string::npos);
    EXPECT_EQ(text.find("Alice"), std::string::npos);
    EXPECT_EQ(qvtest::fileMode(file("signin.json")), 0600u);
    EXPECT_EQ(qvtest::fileMode(folder), 0700u);
    // The parent folder did not exist either, so Save has to create it with the same owner-only
    // mode.
    EXPECT_EQ(qvtest::fileMode(root / "state"), 0700u);
    EXPECT_FALSE(tmpLeft());

    auto back = auth::LoadSaved(folder);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->LoginURL, saved.LoginURL);
    EXPECT_EQ(back->Token, saved.Token);
    EXPECT_EQ(back->Username, saved.Username);

    auth::ClearSaved(folder);
    EXPECT_FALSE(fs::exists(file("signin.json")));
    EXPECT_FALSE(auth::LoadSaved(folder));
    auth::ClearSaved(folder);  // nothing there: no harm
}

// Zero and negative values mean no expiry. Otherwise a sign-in lasts through the very millisecond
// it names: an expiry equal to now is still found, now - 1 is not. Save takes a date already past;
// the check happens on loading.
TEST_F(Secrets, ExpiryBoundaries) {
    struct {
        std::int64_t expires;
        bool found;
    } cases[] = {{0, true}, {-5, true}, {now, true}, {now + 1, true}, {now - 1, false}, {now - 1000, false}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.expires);
        saved.Expires = tc.expires;
        ASSERT_TRUE(saved.Save(folder));
        EXPECT_EQ(auth::LoadSaved(folder).has_value(), tc.found);
        EXPECT_EQ(fs::exists(file("signin.json")), tc.found);  // an expired one is removed
    }
}

TEST_F(Secrets, PlainFileIsUsedAndSealedOnUse) {
    writePlain("signin.json", {{"login_url", "https://login.example.com"}, {"token", "old-tok"}, {"username", "a"}});
    auto s = auth::LoadSaved(folder);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Token, "old-tok");
    EXPECT_TRUE(sealedOnDisk("signin.json"));
    EXPECT_EQ(qvtest::slurp(file("signin.json")).find("old-tok"), std::string::npos);
    // This second load reads the sealed copy that the first one wrote, which proves that the
    // conversion kept the token.
    EXPECT_EQ(auth::LoadSaved(folder)->Token, "old-tok");

    writePlain("access.json", {{"login_url", "https://login.example.com"}, {"pass", "p-1"}});
    EXPECT_EQ(auth::LoadAccess(folder, "https://login.example.com"), "p-1");
    EXPECT_TRUE(sealedOnDisk("access.json"));
    EXPECT_FALSE(tmpLeft());
}

// A file that cannot be used gives no sign-in but stays on disk byte for byte, unlike an expired
// one, which loading removes.
TEST_F(Secrets, UnusableFilesCountAsAbsentAndStay) {
    // The two stores need different keys, or the file sealed under the other one would open and
    // its case would prove nothing.
    store->key = std::string(32, 'y');
    auto otherKey = std::make_shared<qvtest::MemKeyStore>();
    otherKey->key = std::string(32, 'x');
    struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"sealed with v 1 is plain, without a token",
         [&] { writePlain("signin.json", {{"v", 1}, {"dpapi", "AAAA"}}); }},
        {"plain without a token", [&] { writePlain("signin.json", {{"login_url", "https://x.example"}}); }},
        {"plain without a login address", [&] { writePlain("signin.json", {{"token", "t"}}); }},
        {"not JSON", [&] {
             fs::create_directories(folder);
             std::ofstream(file("signin.json")) << "\x01garbage";
         }},
        {"dpapi not Base64", [&] { writePlain("signin.json", {{"v", 2}, {"dpapi", "@@@="}}); }},
        {"sealed under another key",
         [&] {
             platform::setKeyStore(otherKey);
             ASSERT_TRUE(saved.Save(folder));
             // Loading must run with the usual store again; with the other still set, the seal
             // would open.
             platform::setKeyStore(store);
         }},
        {"sealed with another entropy",
         [&] {
             // The key store is the usual one here, so the entropy value is the one thing that
             // keeps the seal from opening.
             auto blob = platform::protect(json{{"login_url", "https://x.example"}, {"token", "t"}}.dump(),
                                           "another-build-s-entropy-value!");
             ASSERT_TRUE(blob);
             std::string b64;
             {
                 // The file as such a build would write it.
                 static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
                 const std::string& in = *blob;
                 // Each group of three bytes fills 24 bits and gives four characters of 6 bits. A
                 // lone last byte 0x4D makes v = 0x4D0000, hence indexes 19 and 16 and the text
                 // "TQ==".
                 for (std::size_t i = 0; i < in.size(); i += 3) {
                     // Without the cast, a byte of 0x80 or more would be sign-extended where char
                     // is signed and would spoil the higher bits.
                     unsigned v = static_cast<unsigned char>(in[i]) << 16;
                     if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
                     if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
                     b64 += a[v >> 18];
                     b64 += a[(v >> 12) & 63];
                     b64 += i + 1 < in.size() ? a[(v >> 6) & 63] : '=';
                     b64 += i + 2 < in.size() ? a[v & 63] : '=';
                 }
             }
             writePlain("signin.json", {{"v", 2}, {"dpapi", b64}});
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        tc.make();
        // The copy is taken after the case has made its file and before loading, so any rewrite by
        // LoadSaved shows up.
        std::string before = qvtest::slurp(file("signin.json"));
        EXPECT_FALSE(auth::LoadSaved(folder));
        EXPECT_EQ(qvtest::slurp(file("signin.json")), before);
    }
}

TEST_F(Secrets, WithoutAKeyStoreNothingIsWrittenInTheClear) {
    ASSERT_TRUE(saved.Save(folder));
    std::string before = qvtest::slurp(file("signin.json"));
    // The store goes down after a good save, so the failed one has an older sealed file it could
    // damage; that file must come through unchanged.
    store->down = true;
    auth::Saved next = saved;
    next.Token = "new-token";
    auto st = next.Save(folder);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(platform::ErrKeyStore));
    EXPECT_EQ(qvtest::slurp(file("signin.json")), before);
    EXPECT_FALSE(auth::SaveAccess(folder, "https://login.example.com", "pass"));
    EXPECT_FALSE(fs::exists(file("access.json")));
    EXPECT_FALSE(tmpLeft());

    // A plain file stays plain (and usable) rather than being rewritten in the clear.
    writePlain("access.json", {{"login_url", "https://login.example.com"}, {"pass", "p-2"}});
    EXPECT_EQ(auth::LoadAccess(folder, "https://login.example.com"), "p-2");
    EXPECT_FALSE(sealedOnDisk("access.json"));
}

TEST_F(Secrets, FailedWriteLeavesNoTemporaryFile) {
    // The target is a folder, so the final rename fails after the write.
    fs::create_directories(file("signin.json") / "inside");
    auto st = saved.Save(folder);
    EXPECT_FALSE(st);
    EXPECT_FALSE(tmpLeft());

    // A ".tmp" left by a crash is replaced, and gone after the write.
    std::ofstream(file("access.json.tmp")) << "stale";
    // The stale file bears the target's name plus ".tmp", and the folder for it exists because of
    // the first half of this test.
    ASSERT_TRUE(auth::SaveAccess(folder, "https://login.example.com", "p"));
    EXPECT_FALSE(tmpLeft());

    // Sealing nothing is refused before any file is touched.
    auto empty = auth::writeSecret(file("empty.json").string(), "");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "auth: nothing to protect");
    EXPECT_FALSE(fs::exists(file("empty.json")));
    EXPECT_EQ(auth::unprotect("").error().text(), "auth: empty blob");
}

// The JSON library throws when it dumps text that is not UTF-8, so saving has to turn that into a
// failed status. The second case ends in 0xC3, which opens a two-byte sequence that is never
// completed.
TEST_F(Secrets, TextThatIsNotUTF8IsRefusedNotThrown) {
    const std::string bad = "https://login.example.com/\xff\xfe";
    auth::Saved s = saved;
    s.LoginURL = bad;
    platform::Status st;
    EXPECT_NO_THROW(st = s.Save(folder));
    EXPECT_FALSE(st);
    s = saved;
    s.Username = "Al\xc3";
    EXPECT_NO_THROW(st = s.Save(folder));
    EXPECT_FALSE(st);
    EXPECT_NO_THROW(st = auth::SaveAccess(folder, bad, "pass"));
    EXPECT_FALSE(st);
    EXPECT_FALSE(fs::exists(file("signin.json")));
    EXPECT_FALSE(fs::exists(file("access.json")));
    EXPECT_FALSE(tmpLeft());
}

TEST_F(Secrets, AccessPassBelongsToOneLogin) {
    ASSERT_TRUE(auth::SaveAccess(folder, "https://Login.Example.com/", "pass-1"));
    EXPECT_TRUE(sealedOnDisk("access.json"));
    EXPECT_EQ(qvtest::slurp(file("access.json")).find("pass-1"), std::string::npos);

    // The address matches despite blanks, capitals and a different number of trailing slashes; the
    // SameLogin table sets out these rules.
    EXPECT_EQ(auth::LoadAccess(folder, "  https://login.example.COM// "), "pass-1");
    EXPECT_EQ(auth::LoadAccess(folder, "https://other.example.com"), "");
    EXPECT_TRUE(fs::exists(file("access.json")));  // another address leaves it in place

    // One file holds one pass, so saving for a second address replaces the first instead of adding
    // to it.
    ASSERT_TRUE(auth::SaveAccess(folder, "https://other.example.com", "pass-2"));
    EXPECT_EQ(auth::LoadAccess(folder, "https://login.example.com"), "");
    EXPECT_EQ(auth::LoadAccess(folder, "https://other.example.com"), "pass-2");

    auth::ClearAccess(folder);
    EXPECT_EQ(auth::LoadAccess(folder, "https://other.example.com"), "");
}

TEST(SameLogin, Table) {
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://login.example.com", "https://login.example.com", true},
        {"https://login.example.com/", "HTTPS://LOGIN.EXAMPLE.COM", true},
        {" https://login.example.com/// \n", "https://login.example.com", true},
        {"https://login.example.com/ /", "https://login.example.com", false},
        {"https://login.example.com/a", "https://login.example.com", false},
        {"https://login.example.com", "http://login.example.com", false},
        {"", "  /", true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.a) + " | " + tc.b);
        EXPECT_EQ(auth::sameLogin(tc.a, tc.b), tc.same);
        EXPECT_EQ(auth::sameLogin(tc.b, tc.a), tc.same);
    }
}
