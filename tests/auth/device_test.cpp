/*
 * Checks how a computer is recognised across sign-ins: an install ID kept in a file, a fingerprint
 * hashed from it or from the host name, and the server calls that resume, list and forget
 * remembered devices. The Device tests work on a temporary folder and swap the host-name hook; the
 * state folder and the cached device behind ThisDevice are global, so each test sets the folder it
 * needs and TearDown resets it. The Remembered tests send requests through the curl transport to a
 * fake server and pass a fixed DeviceInfo, so they do not depend on the machine they run on.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/files.hpp"
#include "common/hooks.hpp"
#include "common/temp_dir.hpp"
#include "core/auth/access.hpp"
#include "core/auth/device.hpp"
#include "fake/login_routes.hpp"
#include "fake/server.hpp"
#include "platform/http.hpp"
#include "platform/encode.hpp"

namespace fs = std::filesystem;
using platform::Context;
using platform::json;

namespace {

// Encodes only the first 12 of the 32 digest bytes, which gives the 24 hex digits expected of a
// fingerprint.
std::string sha256Hex24(const std::string& s) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_sha256(), nullptr);
    return platform::hexEncode(d, 12);
}

// An empty string passes as well, so the tests check the length separately.
bool isLowerHex(const std::string& s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A temporary folder, and the device state put back to "not set" afterwards.
class Device : public testing::Test {
protected:
    // Tests assign auth::hostName directly; keeping it here lets TearDown put the original back.
    void SetUp() override { hooks.keep(auth::hostName); }
    void TearDown() override {
        hooks.restore();
        // Setting the folder also drops the cached device, so no fingerprint from this test
        // reaches the next one, and no ID can be written to a folder that cannot exist.
        auth::SetDeviceDir(unwritable());
    }
    // A folder that can never be made: its parent is a file.
    static std::string unwritable() { return "/dev/null/state"; }

    qvtest::TempDir dir{"qv-device"};
    qvtest::ScopedHooks hooks;
};

}  // namespace

TEST_F(Device, InstallIDIsReadOrReplaced) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    // A file is kept when it holds 32 lower-case hex digits, with blanks around them allowed.
    // Upper case, 31 digits or a letter such as g make the ID invalid, and a new one replaces it.
    struct {
        const char* name;
        std::optional<std::string> file;  // none: no file
        bool kept;
    } cases[] = {
        {"digits, line break and blanks", id + "\n  \t", true},
        {"blanks before", "  " + id, true},
        {"upper case", "0123456789ABCDEF0123456789ABCDEF\n", false},
        {"one digit short", id.substr(1) + "\n", false},
        {"not hex", std::string(32, 'g'), false},
        {"missing", std::nullopt, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case has a folder of its own, so an ID written by one case is never read by the
        // next.
        fs::path folder = dir / "nested" / tc.name;
        fs::path file = folder / "device.id";
        if (tc.file) {
            fs::create_directories(folder);
            // The stream is a temporary and closes at the end of this statement, so the text is on
            // file before installID reads it.
            std::ofstream(file) << *tc.file;
        }
        std::string got = auth::installID(folder.string());
        if (tc.kept) {
            EXPECT_EQ(got, id);
            EXPECT_EQ(qvtest::slurp(file), *tc.file);  // a good file is left alone
            continue;
        }
        ASSERT_EQ(got.size(), 32u);
        EXPECT_TRUE(isLowerHex(got));
        // The returned ID and the stored one must agree, with one line break added in the file.
        EXPECT_EQ(qvtest::slurp(file), got + "\n");
        // This holds for replaced files too, which the test had created without asking for any
        // mode.
        EXPECT_EQ(qvtest::fileMode(file), 0600u);
        if (!tc.file) {
            EXPECT_EQ(qvtest::fileMode(folder), 0700u);  // made by us, owner-only
        }
        EXPECT_EQ(auth::installID(folder.string()), got);  // and kept from now on
    }
    // Failure to store an ID is reported as an empty string; ThisDevice then falls back to the
    // host name, as tested further down.
    EXPECT_EQ(auth::installID(unwritable()), "");
}

TEST_F(Device, AnInstallIDIsTakenOnlyFromThisUsersOwnFolderAndFile) {
    const std::string planted = "0123456789abcdef0123456789abcdef";
    fs::path folder = dir / "state";
    fs::create_directories(folder);
    std::ofstream(folder / "device.id") << planted << "\n";
    // The modes are set explicitly so that the umask of the test run does not decide what
    // installID finds.
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(folder / "device.id", fs::perms(0644));

    // Ours but open to others: read, and kept to the owner from now on.
    EXPECT_EQ(auth::installID(folder.string()), planted);
    EXPECT_EQ(qvtest::fileMode(folder), 0700u);
    EXPECT_EQ(qvtest::fileMode(folder / "device.id"), 0600u);

    // Giving a file away usually takes root rights, so an ordinary run ends here as skipped, with
    // the checks above already done.
    if (::chown((folder / "device.id").c_str(), 54321, 54321) != 0)
        GTEST_SKIP() << "files cannot be given to another user here";
    EXPECT_NE(auth::installID(folder.string()), planted);
    EXPECT_EQ(qvtest::slurp(folder / "device.id"), planted + "\n");  // and not written through either

    // The file goes back to its owner first, so that in the last check only the folder belongs to
    // someone else.
    ASSERT_EQ(::chown((folder / "device.id").c_str(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chown(folder.c_str(), 54321, 54321), 0);
    EXPECT_NE(auth::installID(folder.string()), planted);
}

TEST_F(Device, FingerprintFollowsTheInstallID) {
    auth::hostName = [] { return std::string("gamebox"); };
    auth::SetDeviceDir(dir.string());
    // The folder is still empty, so this call has to create the ID; installID below then reads the
    // same one back.
    auto a = auth::ThisDevice();
    std::string id = auth::installID(dir.string());
    // The host name is not part of the hash, it only shows in Name. Renaming the computer
    // therefore keeps the fingerprint.
    EXPECT_EQ(a.FP, sha256Hex24("qv-device-v2|" + id));
    EXPECT_EQ(a.Name, "gamebox (linux)");
    EXPECT_EQ(auth::ThisDevice().FP, a.FP);

    // The cache holds until the folder is set again; a new id gives a new fingerprint.
    fs::remove(dir / "device.id");
    // The file is gone, so the old value can come only from the cache.
    EXPECT_EQ(auth::ThisDevice().FP, a.FP);
    // Setting the same folder again is enough to drop the cache.
    auth::SetDeviceDir(dir.string());
    auto b = auth::ThisDevice();
    EXPECT_NE(b.FP, a.FP);
    EXPECT_EQ(b.FP.size(), 24u);
}

TEST_F(Device, WithoutAnInstallIDTheHostNameDecides) {
    // The host name is trimmed and lowered before hashing, so the first two rows give the same
    // fingerprint. Lowering covers letters beyond ASCII, and a blank name hashes as empty text but
    // is shown as "this computer".
    struct {
        std::string host;
        std::string lowered;
        std::string name;
    } cases[] = {
        {"  GameBox.LAN \n", "gamebox.lan", "gamebox.lan (linux)"},
        {"gamebox.lan", "gamebox.lan", "gamebox.lan (linux)"},
        {"ÄRGER-PC", "ärger-pc", "ärger-pc (linux)"},
        {"", "", "this computer (linux)"},
        {" \t ", "", "this computer (linux)"},
    };
    const std::string folder = unwritable();
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.host);
        // The lambda refers to tc, so it must not be called after this pass; the next pass or
        // TearDown replaces it.
        auth::hostName = [&] { return tc.host; };
        // Needed in each pass although the folder is the same: otherwise the cache would return
        // the device of the previous host name.
        auth::SetDeviceDir(folder);
        auto d = auth::ThisDevice();
        // The v1 prefix keeps fingerprints made from a host name apart from the v2 ones made from
        // an install ID.
        EXPECT_EQ(d.FP, sha256Hex24("qv-device-v1|linux|amd64|" + tc.lowered));
        EXPECT_EQ(d.FP.size(), 24u);
        EXPECT_TRUE(isLowerHex(d.FP));
        EXPECT_EQ(d.Name, tc.name);
    }
}

TEST_F(Device, StateDirFollowsTheConfigurationFolder) {
    struct env {
        const char* name;
        std::optional<std::string> saved;
    } vars[] = {{"XDG_CONFIG_HOME", {}}, {"HOME", {}}, {"TMPDIR", {}}};
    // The value is copied because a later setenv may invalidate the pointer from getenv. A
    // variable that was not set stays nullopt, so it can be unset again at the end and not left
    // empty.
    for (auto& v : vars)
        if (const char* s = std::getenv(v.name)) v.saved = s;
    auto set = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    // An absolute XDG_CONFIG_HOME wins. If it is unset, empty or relative, HOME with .config is
    // used, then TMPDIR, then /tmp. So "relative/conf" with HOME=/home/u gives
    // /home/u/.config/Quorvane.
    struct {
        const char* xdg;
        const char* home;
        const char* tmp;
        std::string want;
    } cases[] = {
        {"/xdg/conf", "/home/u", "/t", "/xdg/conf/Quorvane"},
        {"/xdg/conf/", "/home/u", "/t", "/xdg/conf/Quorvane"},
        {nullptr, "/home/u", "/t", "/home/u/.config/Quorvane"},
        {"", "/home/u", "/t", "/home/u/.config/Quorvane"},
        {"relative/conf", "/home/u", "/t", "/home/u/.config/Quorvane"},
        {nullptr, nullptr, "/t", "/t/Quorvane"},
        {nullptr, "", nullptr, "/tmp/Quorvane"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.want);
        set("XDG_CONFIG_HOME", tc.xdg);
        set("HOME", tc.home);
        set("TMPDIR", tc.tmp);
        EXPECT_EQ(auth::StateDir(""), tc.want);
        // A folder given by the caller is returned unchanged, with no Quorvane added and whatever
        // the environment says.
        EXPECT_EQ(auth::StateDir("/given/folder"), "/given/folder");
    }
    // The loop uses EXPECT and not ASSERT, so the environment is restored even after a mismatch.
    for (auto& v : vars) set(v.name, v.saved ? v.saved->c_str() : nullptr);
}

// The device name comes first, then the label, then a fixed text, so a list entry is never blank.
TEST(DeviceSession, Name) {
    auto named = [](std::string device, std::string label) {
        auth::DeviceSession s;
        s.Device = std::move(device);
        s.Label = std::move(label);
        return s.Name();
    };
    EXPECT_EQ(named("desk (linux)", "Firefox"), "desk (linux)");
    EXPECT_EQ(named("", "Firefox"), "Firefox");
    EXPECT_EQ(named("", ""), "(unnamed device)");
}

namespace {

// Each test has its own server and store, so sessions from one test do not add to the list sizes
// another one counts.
class Remembered : public testing::Test {
protected:
    void SetUp() override {
        // The transport is shared by the whole process; curl is installed here because the fake
        // server has to be reached over real HTTP.
        hooks.replace(platform::http::transport, platform::http::setTransport, platform::http::curlTransport());
        auth::SetAccessPass("");
        store->addAccount("alice", "alice@example.com", "correct horse battery");
        fake::loginRoutes(srv, store);
        // If the server cannot start, this fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(srv.start());
        c.BaseURL = srv.url();
    }
    void TearDown() override {
        srv.stop();
        hooks.restore();
    }

    fake::Server srv;
    std::shared_ptr<fake::LoginStore> store = std::make_shared<fake::LoginStore>();
    auth::Client c;
    Context ctx = Context::background();
    // The fingerprint is made up but has the real form of 24 hex digits.
    auth::DeviceInfo me{"0123456789abcdef01234567", "desk (linux)"};
    qvtest::ScopedHooks hooks;
};

// A sign-in remembered for the device me.
std::string rememberedToken(const auth::Client& c, const Context& ctx, const auth::DeviceInfo& dev) {
    auto s = auth::login(c, ctx, "alice", "correct horse battery", "", dev);
    // ASSERT needs a function that returns void, so a failed sign-in is recorded here and yields
    // an empty token.
    EXPECT_TRUE(s) << s.error().text();
    return s ? s->Token : "";
}

}  // namespace

TEST_F(Remembered, ResumeRefusalsAndOtherFailures) {
    // Only 401 and 403 mean that the device has to sign in again. Other statuses stay an APIError
    // with their number, so a server fault is not mistaken for a refusal.
    struct {
        int status;
        bool notVerified;
    } cases[] = {{401, true}, {403, true}, {500, false}, {404, false}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.status);
        // The canned reply means the token "saved" needs no entry in the store.
        srv.reply("POST", "/api/session/resume", fake::Reply::json(tc.status, {{"error", "nope"}}));
        auto r = auth::Resume(c, ctx, "saved", me);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().is(auth::ErrDeviceNotVerified), tc.notVerified);
        if (!tc.notVerified) {
            auto* api = r.error().as<auth::APIError>();
            ASSERT_NE(api, nullptr) << r.error().text();
            EXPECT_EQ(api->Status, tc.status);
        }
    }
    auto sent = srv.requests("/api/session/resume").back();
    EXPECT_EQ(sent.json(), (json{{"device", {{"fp", me.FP}}}}));  // the name stays home
    EXPECT_EQ(sent.header("Authorization"), "Bearer saved");

    // With no server there is no status at all, and that must not count as a refusal either.
    // TearDown calls stop() a second time.
    srv.stop();
    auto down = auth::Resume(c, ctx, "saved", me);
    ASSERT_FALSE(down);
    EXPECT_FALSE(down.error().is(auth::ErrDeviceNotVerified));
}

TEST_F(Remembered, ResumeListAndForget) {
    std::string token = rememberedToken(c, ctx, me);
    auto acc = auth::Resume(c, ctx, token, me);
    ASSERT_TRUE(acc) << acc.error().text();
    EXPECT_EQ(acc->Username, "alice");

    // The token is tied to the device that asked.
    auth::DeviceInfo other{"ffffffffffffffffffffffff", "other (linux)"};
    EXPECT_TRUE(auth::Resume(c, ctx, token, other).error().is(auth::ErrDeviceNotVerified));

    // From a second session, list the devices and forget the first one.
    std::string second = rememberedToken(c, ctx, other);
    auto list = auth::Devices(c, ctx, second);
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->size(), 2u);
    // Points into the list, which stays alive and unchanged until the last use below.
    const auth::DeviceSession* first = nullptr;
    for (const auto& s : *list) {
        EXPECT_TRUE(s.Remembered);
        EXPECT_GT(s.Expires, s.Created);
        // Current marks the session whose token asked for the list, here the second one.
        if (s.Current) {
            EXPECT_EQ(s.Name(), "other (linux)");
        } else {
            first = &s;
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "desk (linux)");
    ASSERT_TRUE(auth::ForgetDevice(c, ctx, second, first->ID));

    EXPECT_TRUE(auth::Resume(c, ctx, token, me).error().is(auth::ErrDeviceNotVerified));
    // The other session still resumes, so forgetting removed just the one ID and not the whole
    // account's sessions.
    EXPECT_TRUE(auth::Resume(c, ctx, second, other));
    EXPECT_EQ(auth::Devices(c, ctx, second)->size(), 1u);
}

TEST_F(Remembered, ForgottenIdIsOnePathSegment) {
    // The wildcard accepts any ID, so the test can look at the path exactly as it was sent.
    srv.route("DELETE", "/api/sessions/*", [](const fake::Request&) { return fake::Reply::json(200, json()); });
    ASSERT_TRUE(auth::ForgetDevice(c, ctx, "tok", "a/b c?d"));
    auto sent = srv.requests().back();
    EXPECT_EQ(sent.method, "DELETE");
    // Slash, blank and question mark are escaped. A raw slash would add a path segment, and a raw
    // question mark would start a query.
    EXPECT_EQ(sent.target, "/api/sessions/a%2Fb%20c%3Fd");
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok");
}
