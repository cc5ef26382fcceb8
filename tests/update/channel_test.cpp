/*
 * Checks an update from key to file: release keys are decoded, a signed manifest is verified
 * against them, and the file it names is downloaded and compared with its size and digest. The key
 * and manifest tests work on texts in memory, while those on the Channel fixture talk to a local
 * fake server, where a release must be published before a fetch can succeed. The fake channel
 * signs whatever text it is given, so a manifest can break one rule while its signature stays
 * good. Failed downloads are expected to leave no file behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"
#include "core/game/http.hpp"
#include "core/update/channel.hpp"
#include "fake/server.hpp"
#include "fake/update_routes.hpp"

namespace {

namespace fs = std::filesystem;
using update::Manifest;

std::string manifestOf(nlohmann::json j) { return j.dump(); }

// The base that each manifest case alters. Version and file name must agree (8 and
// qvdesktop-8.exe), and the size is that of the given text, 13 for the default one.
nlohmann::json goodFields(const std::string& file = "release bytes") {
    return {{"version", 8},
            {"file", "qvdesktop-8.exe"},
            {"sha256", fake::sha256Hex(file)},
            {"size", static_cast<std::int64_t>(file.size())}};
}

TEST(UpdateKeys, OnlyTextsOfThirtyTwoBytesBecomeKeys) {
    fake::UpdateChannel ch;
    // Of the five texts one survives: the key with white space around it, which is trimmed. "QUJD"
    // is proper base64 but gives three bytes, and one extra character spoils an otherwise good
    // key. Bad entries are dropped without failing the whole list.
    auto keys = update::DecodeKeys({"", "not base64!", "QUJD", "  " + ch.publicKey() + "\n", ch.publicKey() + "A"});
    ASSERT_EQ(keys.size(), 1u);
    // The build's own list is decoded the same way (empty unless the build sets a key).
    for (const auto& t : update::PublicKeys())
        if (t.empty()) {
            EXPECT_TRUE(update::DecodeKeys({t}).empty());
        }
}

TEST(UpdateVerify, RefusesWhatTheReleaseKeyDidNotSignOrTheRulesDoNotAllow) {
    fake::UpdateChannel ch, other;
    auto keys = update::DecodeKeys({ch.publicKey()});
    auto signedBy = [](const fake::UpdateChannel& c, const std::string& m) { return c.sign(m); };

    struct Case {
        const char* name;
        // Fields not named here keep their good values, so a case that changes the version must
        // change the file name too; otherwise the name rule could refuse it first and hide the
        // rule under test.
        nlohmann::json patch;  // merged into the good manifest
        // Null means the manifest must be accepted.
        const platform::Error* want;
    };
    const std::string big = std::to_string(update::MaxSize);
    // Limits are tried from both sides: MaxSize itself passes and MaxSize + 1 does not; a digest
    // of 64 hex digits passes, in capitals too, while 63 and 65 fail. Version 1234567 is refused
    // although its file name matches.
    const std::vector<Case> cases = {
        {"good", nlohmann::json::object(), nullptr},
        {"file names another version", {{"file", "qvdesktop-7.exe"}}, &update::ErrBadManif},
        {"version zero", {{"version", 0}, {"file", "qvdesktop-0.exe"}}, &update::ErrBadManif},
        {"seven digits", {{"version", 1234567}, {"file", "qvdesktop-1234567.exe"}}, &update::ErrBadManif},
        {"other file name", {{"file", "qvdesktop-8.exe.sh"}}, &update::ErrBadManif},
        {"size zero", {{"size", 0}}, &update::ErrBadManif},
        {"size one over the limit", {{"size", update::MaxSize + 1}}, &update::ErrBadManif},
        {"size at the limit", {{"size", update::MaxSize}}, nullptr},
        {"digest of 63", {{"sha256", std::string(63, 'a')}}, &update::ErrBadManif},
        {"digest of 65", {{"sha256", std::string(65, 'a')}}, &update::ErrBadManif},
        {"digest not hex", {{"sha256", std::string(63, 'a') + "g"}}, &update::ErrBadManif},
        {"digest in capitals", {{"sha256", std::string(64, 'A')}}, nullptr},
        {"size as text", {{"size", "12"}}, &update::ErrBadManif},
    };
    for (const auto& c : cases) {
        auto j = goodFields();
        j.merge_patch(c.patch);
        // The altered text itself is signed, so the signature is good in every case and a refusal
        // can come only from the manifest rules.
        const std::string m = manifestOf(j);
        auto r = update::Verify(m, signedBy(ch, m), keys);
        if (!c.want) {
            EXPECT_TRUE(r) << c.name << ": " << r.error().text();
        } else {
            ASSERT_FALSE(r) << c.name;
            EXPECT_TRUE(r.error().is(*c.want)) << c.name << ": " << r.error().text();
        }
    }

    const std::string m = manifestOf(goodFields());
    struct SigCase {
        const char* name;
        std::string sig;
        std::vector<update::Key> keys;
        const platform::Error* want;
    };
    // The manifest is good throughout; only signature and keys vary. A 64-byte signature takes 88
    // base64 characters, and the first 84 are 21 whole groups of 3 bytes, so "63 bytes" decodes
    // cleanly and fails on its length alone. The last case shows that a match with a later key in
    // the list is enough.
    const std::vector<SigCase> sigs = {
        {"no keys", ch.sign(m), {}, &update::ErrNoKeys},
        {"signed by another key", other.sign(m), keys, &update::ErrBadSig},
        {"not base64", "%%%%", keys, &update::ErrBadSig},
        {"63 bytes", ch.sign(m).substr(0, 84), keys, &update::ErrBadSig},
        {"over other bytes", ch.sign(m + " "), keys, &update::ErrBadSig},
        {"white space around", "\n  " + ch.sign(m) + " \r\n", keys, nullptr},
        {"second of two keys", ch.sign(m), update::DecodeKeys({other.publicKey(), ch.publicKey()}), nullptr},
    };
    for (const auto& c : sigs) {
        auto r = update::Verify(m, c.sig, c.keys);
        if (!c.want) {
            EXPECT_TRUE(r) << c.name;
        } else {
            ASSERT_FALSE(r) << c.name;
            EXPECT_TRUE(r.error().is(*c.want)) << c.name << ": " << r.error().text();
        }
    }
    // Not JSON at all, yet signed.
    auto r = update::Verify("not json", ch.sign("not json"), keys);
    // The signature is good here, so the error must be about the manifest and not about the
    // signature.
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(update::ErrBadManif));
}

// Both comparisons are strict: version 15 is newer than 14 but not than 15, and a minimum of 14
// forces an update on 13 but not on 14. Without a name the version number is displayed.
TEST(UpdateManifest, NewerMandatoryAndDisplay) {
    Manifest m;
    m.Version = 15;
    m.MinVersion = 14;
    EXPECT_TRUE(m.Newer(14));
    EXPECT_FALSE(m.Newer(15));
    EXPECT_TRUE(m.Mandatory(13));
    EXPECT_FALSE(m.Mandatory(14));
    EXPECT_EQ(m.Display(), "15");
    m.Name = "Harvest";
    EXPECT_EQ(m.Display(), "Harvest");
}

// Gives each test its own running server, signing channel and folder. The key list holds just this
// channel's public key, so a manifest signed by any other key fails.
class Channel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(srv.start());
        keys = update::DecodeKeys({ch.publicKey()});
    }

    // The ten seconds start anew at each call, so a request that hangs fails its own test instead
    // of blocking the run.
    platform::Context ctx() const { return platform::Context::background().withTimeout(std::chrono::seconds(10)); }

    fake::Server srv;
    fake::UpdateChannel ch;
    std::vector<update::Key> keys;
    qvtest::TempDir dir{"qv-update"};
};

TEST_F(Channel, LatestFetchesAndVerifiesTheManifest) {
    ch.publish(srv, {.version = 15, .minVersion = 12, .name = "Harvest", .notes = "Faster maps.", .file = "x"});
    // The slash at the end of the address must not double up in the request path; the count of one
    // request for /dl/manifest.json below confirms it.
    auto m = update::Latest(ctx(), srv.url() + "/", keys);
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(m->Version, 15);
    EXPECT_EQ(m->MinVersion, 12);
    EXPECT_EQ(m->Display(), "Harvest");
    EXPECT_EQ(m->Notes, "Faster maps.");
    EXPECT_EQ(srv.requests("/dl/manifest.json").size(), 1u);

    // Publishing again replaces the manifest, this time with a signature that does not fit.
    ch.publish(srv, {.version = 15, .file = "x", .flaw = fake::ReleaseFlaw::badSignature});
    auto bad = update::Latest(ctx(), srv.url(), keys);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().is(update::ErrBadSig));
}

TEST_F(Channel, AMissingManifestNamesItsAddressAndStatus) {
    // Nothing has been published, so the server has no manifest to give.
    auto m = update::Latest(ctx(), srv.url(), keys);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().text(), "update: " + srv.url() + "/dl/manifest.json answered 404");
}

TEST_F(Channel, AnInsecureAddressIsRefusedBeforeAnythingIsSent) {
    auto m = update::Latest(ctx(), "http://updates.example.com", keys);
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().is(game::ErrInsecureURL));
    // No digest is set, yet the expected error is the one about the address.
    Manifest man;
    man.Version = 8;
    man.File = "qvdesktop-8.exe";
    man.Size = 3;
    auto st = update::Download(ctx(), "http://updates.example.com", man, (dir / "x.new").string(), nullptr);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(game::ErrInsecureURL));
    EXPECT_FALSE(fs::exists(dir / "x.new"));
}

TEST_F(Channel, DownloadChecksSizeAndDigestAndLeavesNothingBehindOnFailure) {
    const std::string file(200'000, 'q');  // several pieces
    struct Case {
        const char* name;
        fake::ReleaseFlaw flaw;
        // Shifts the size after verification, so the signature plays no part: with 1 the manifest
        // promises 200,001 bytes while the server sends 200,000.
        std::int64_t sizeDelta;  // added to the manifest's size after publishing
        bool ok;
    };
    const std::vector<Case> cases = {
        {"good", fake::ReleaseFlaw::none, 0, true},
        {"wrong digest", fake::ReleaseFlaw::wrongDigest, 0, false},
        {"one byte longer than its size", fake::ReleaseFlaw::wrongSize, 0, false},
        {"one byte shorter than its size", fake::ReleaseFlaw::none, 1, false},
    };
    for (const auto& c : cases) {
        const fake::Release rel{.version = 9, .file = file, .flaw = c.flaw};
        ch.publish(srv, rel);
        // The manifest is built here rather than fetched. Even a flawed release must pass this
        // step, because its digest and size are well formed and only the download can show them to
        // be wrong.
        auto m = update::Verify(ch.manifestText(rel), ch.sign(ch.manifestText(rel)), keys);
        ASSERT_TRUE(m) << c.name;
        m->Size += c.sizeDelta;
        // The path is shared by all cases. The good one runs first and leaves its file, so the
        // failing ones must also get rid of what already stood there.
        const auto dst = dir / "qvdesktop.new";
        std::int64_t lastDone = 0, lastTotal = 0, calls = 0;
        auto st = update::Download(ctx(), srv.url(), *m, dst.string(), [&](std::int64_t d, std::int64_t t) {
            // Progress counts the bytes so far and must grow with each call, starting above zero.
            EXPECT_GT(d, lastDone);
            lastDone = d;
            lastTotal = t;
            ++calls;
        });
        if (c.ok) {
            ASSERT_TRUE(st) << c.name << ": " << st.error().text();
            std::ifstream in(dst, std::ios::binary);
            std::string got((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(got, file);
            struct stat sb{};
            ASSERT_EQ(::stat(dst.c_str(), &sb), 0);
            // The file is to be run as the program, so it needs its execute bits.
            EXPECT_EQ(sb.st_mode & 0777, 0755u);
            EXPECT_EQ(lastDone, static_cast<std::int64_t>(file.size()));
            EXPECT_EQ(lastTotal, m->Size);
            EXPECT_GE(calls, 4);
        } else {
            ASSERT_FALSE(st) << c.name;
            EXPECT_TRUE(st.error().is(update::ErrBadFile)) << c.name << ": " << st.error().text();
            EXPECT_FALSE(fs::exists(dst)) << c.name;
            // A file longer than its size is cut off as soon as the extra byte arrives.
            EXPECT_LE(lastDone, m->Size) << c.name;
        }
    }
}

TEST_F(Channel, ADownloadThatAnswersAnotherStatusWritesNothing) {
    Manifest m;
    m.Version = 9;
    m.File = "qvdesktop-9.exe";
    m.Size = 5;
    // Well formed though it matches no file, so the manifest passes the rules and the request
    // really goes out to meet the 404.
    m.SHA256 = std::string(64, '0');
    auto st = update::Download(ctx(), srv.url(), m, (dir / "a.new").string(), nullptr);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), "update: the download answered 404");
    EXPECT_FALSE(fs::exists(dir / "a.new"));

    // A manifest the rules refuse is never fetched.
    m.File = "../qvdesktop-9.exe";
    // The download above has already been counted; without this the check for zero requests would
    // fail.
    srv.clearRequests();
    st = update::Download(ctx(), srv.url(), m, (dir / "a.new").string(), nullptr);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(update::ErrBadManif));
    EXPECT_EQ(srv.requestCount(), 0u);
}

TEST_F(Channel, AStalledDownloadEndsAtItsDeadlineAndIsRemoved) {
    const fake::Release rel{.version = 9, .file = std::string(100'000, 's'), .flaw = fake::ReleaseFlaw::stalledBody};
    ch.publish(srv, rel);
    auto m = update::Verify(ch.manifestText(rel), ch.sign(ch.manifestText(rel)), keys);
    ASSERT_TRUE(m);
    const auto dst = dir / "s.new";
    // A short deadline of its own, since ctx() would let the stalled body hold the test for ten
    // seconds.
    auto st = update::Download(platform::Context::background().withTimeout(std::chrono::milliseconds(300)), srv.url(),
                               *m, dst.string(), nullptr);
    ASSERT_FALSE(st);
    // Whatever arrived before the stall must be gone too.
    EXPECT_FALSE(fs::exists(dst));
}

}  // namespace
