// The settings file: its exact bytes, the whole-file replacement, and a broken
// file set aside instead of overwritten.
#include "desk/prefs.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/fake_clock.hpp"
#include "platform/log.hpp"

namespace {

namespace fs = std::filesystem;
using desk::prefs;

// Gives a test its own folder, named by process id and test name so that runs side by side don't
// share files, and collects log lines instead of printing them. The folder "state" is not created
// here: a save or put() does that.
class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qv-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a killed run could otherwise add files
        // to others().
        fs::remove_all(root);
        dir = (root / "state").string();  // made by the first save
        savedLog = platform::logLine;
        // The hook holds this, so TearDown has to put the saved one back before the fixture is
        // gone. It appends without a lock and so suits one thread at a time.
        platform::logLine = [this](std::string_view l) { logged.emplace_back(l); };
    }
    void TearDown() override {
        platform::logLine = savedLog;
        fs::remove_all(root);
    }
    std::string path() const { return desk::prefsPath(dir); }
    // A file that is missing or cannot be opened gives "", the same as an empty one.
    std::string bytes() const {
        std::ifstream f(path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Writes around save(), so any bytes can be planted. The unnamed stream closes at the end of
    // its statement, so a load that follows sees the whole text.
    void put(const std::string& text) {
        fs::create_directories(dir);
        std::ofstream(path(), std::ios::binary) << text;
    }
    // Files in the folder other than settings.json.
    std::vector<std::string> others() const {
        // The iterator throws when the folder does not exist, so a save or put() must come first.
        // Names come in no fixed order; sort them before comparing several.
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "settings.json") out.push_back(e.path().filename().string());
        return out;
    }

    fs::path root;
    std::string dir;
    std::vector<std::string> logged;
    std::function<void(std::string_view)> savedLog;
};

TEST_F(Prefs, SavedBytesAreExact) {
    struct Case {
        const char* name;
        prefs p;
        std::string want;
        bool readsBackWhole = true;
    };
    prefs iso;
    iso.View = "isometric";
    iso.PanelLeft = true;
    prefs flags;
    flags.FullVision = flags.ResNoticeOff = flags.NotifyOff = true;
    prefs welcome;
    // Keys are expected in byte order: "W1" comes first because capitals sort before small
    // letters, and "w10" precedes "w2" because '1' is less than '2'. The literal is split after
    // \x01 because the following f would be taken as another hex digit.
    welcome.WelcomeSeen = {{"w2|bob", "h2"}, {"w10|al", "<b>&amp;"}, {"W1|zed", "a\"b\\c\nd\te\x01" "f\bg"}};
    prefs odd;
    odd.View = "isometric";
    // The first value holds the UTF-8 bytes of U+2028 and U+2029, then 0x7f, which is written as
    // it is, and 0xff, which is not valid UTF-8.
    odd.WelcomeSeen = {{"w|\xc3\xa9l\xc3\xa8ve", "\xe2\x80\xa8" "x\xe2\x80\xa9/\x7f\xff"}};
    // An empty WelcomeSeen leaves the welcome_seen key out altogether, as the first three rows
    // show; the flags are written even when false.
    const Case cases[] = {
        {"defaults", {},
         R"({"view":"standard","full_vision":false,"panel_left":false,"res_notice_off":false,"notify_off":false})"},
        {"isometric, panel on the left", iso,
         R"({"view":"isometric","full_vision":false,"panel_left":true,"res_notice_off":false,"notify_off":false})"},
        {"every flag on", flags,
         R"({"view":"standard","full_vision":true,"panel_left":false,"res_notice_off":true,"notify_off":true})"},
        {"welcome keys sorted, texts escaped", welcome,
         R"({"view":"standard","full_vision":false,"panel_left":false,"welcome_seen":{"W1|zed":"a\"b\\c\nd\te\u0001f\u0008g","w10|al":"\u003cb\u003e\u0026amp;","w2|bob":"h2"},"res_notice_off":false,"notify_off":false})"},
        {"non-ASCII as is; line separators and stray bytes escaped", odd,
         "{\"view\":\"isometric\",\"full_vision\":false,\"panel_left\":false,\"welcome_seen\":{\"w|\xc3\xa9l\xc3\xa8ve\":"
         "\"\\u2028x\\u2029/\x7f\\ufffd\"},\"res_notice_off\":false,\"notify_off\":false}",
         false},
    };
    // The cases save over one another in the same folder, so from the second on they also check
    // that nothing of the former, perhaps longer, text remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.p.save(dir);
        EXPECT_EQ(bytes(), c.want);
        auto back = desk::loadPrefs(dir);
        EXPECT_EQ(back.View, c.p.View);
        EXPECT_EQ(back.PanelLeft, c.p.PanelLeft);
        EXPECT_EQ(back.NotifyOff, c.p.NotifyOff);
        if (c.readsBackWhole) {
            EXPECT_EQ(back.WelcomeSeen, c.p.WelcomeSeen);
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: owner alone for the file, and
    // likewise for the folder save() made.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(others().empty());  // no temporary file stays behind
    EXPECT_TRUE(logged.empty());
}

TEST_F(Prefs, LoadingMatchesKeysWithoutCaseAndValuesExactly) {
    struct Case {
        const char* file;
        std::string view;
        bool panelLeft;
    };
    // A value of the wrong type costs that one field and not the file: with "panel_left":"yes" the
    // view is still taken as isometric. An unknown view falls back to standard, and an empty or
    // blank file counts as defaults, not as broken.
    const Case cases[] = {
        {R"({"view":"ISOMETRIC","panel_left":true})", "standard", true},
        {R"({"VIEW":"isometric","Panel_Left":true,"extra":[1,2]})", "isometric", true},
        {R"({"view":"sideways"})", "standard", false},
        {R"({"view":"isometric","panel_left":"yes","notify_off":true})", "isometric", false},
        {"", "standard", false},
        {"  \n", "standard", false},
        {"{\"view\":\"\xff\",\"panel_left\":true}", "standard", true},  // stray bytes are read as U+FFFD
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        put(c.file);
        auto p = desk::loadPrefs(dir);
        EXPECT_EQ(p.View, c.view);
        EXPECT_EQ(p.PanelLeft, c.panelLeft);
        EXPECT_TRUE(others().empty());  // all of these are settings files, if poor ones
    }
    EXPECT_TRUE(logged.empty());
    // With the folder there but no file, loading gives defaults as well.
    fs::remove(path());
    EXPECT_EQ(desk::loadPrefs(dir).View, "standard");
}

TEST_F(Prefs, AFailedWriteLeavesTheOldFileWhole) {
    prefs old;
    old.PanelLeft = true;
    old.save(dir);
    const std::string before = bytes();
    prefs big;
    big.View = "isometric";
    // Fifty entries take the text far past the 100-byte limit set below, and their count shows at
    // the end that the later save was complete.
    for (int i = 0; i < 50; ++i) big.WelcomeSeen["world-" + std::to_string(i) + "|player"] = "hash";

    // The disk fills up part way through the new file.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which would end the test process. Ignored, it
    // lets the write fail with an error that save() can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers the soft limit alone; with the hard limit untouched, the old value can be restored
    // without privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = bool(big.save(dir));
    // The limit holds for the whole process, so it is lifted before the checks below write any
    // output.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote) << "the failure is told";
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(others().empty());

    // What a crash left under the one temporary name earlier clients used is
    // no longer in the way.
    fs::create_directory(path() + ".tmp");
    // With something inside it, the directory can be neither opened for writing nor replaced by a
    // rename, so a save that relied on this name would fail.
    fs::create_directory(path() + ".tmp/x");
    EXPECT_TRUE(big.save(dir));
    EXPECT_EQ(desk::loadPrefs(dir).WelcomeSeen.size(), 50u);
}

// Two writers of the settings at once (two clients, or two threads): each
// write has its own temporary, so none fails for the other's and none is left.
TEST_F(Prefs, TwoWritersAtOnceBothSave) {
    std::atomic<int> failed{0};
    // Both threads may log, and the fixture's hook would append to one vector from two threads.
    // TearDown still restores the original hook.
    platform::logLine = [](std::string_view) {};
    auto writer = [&](bool iso) {
        for (int i = 0; i < 200; ++i) {
            prefs p;
            p.View = iso ? "isometric" : "standard";
            // A fresh key every round means one save holds one entry, however many saves came
            // before it.
            p.WelcomeSeen["w|" + std::to_string(i)] = std::string(2000, 'h');
            if (!p.save(dir)) ++failed;
        }
    };
    // Creates the folder and a first file before the threads start.
    ASSERT_TRUE(prefs{}.save(dir));
    std::thread a(writer, true), b(writer, false);
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_TRUE(others().empty());
    // A torn file would load as defaults with no entries, and a merged one could hold more than
    // one.
    EXPECT_EQ(desk::loadPrefs(dir).WelcomeSeen.size(), 1u) << "the file is one whole save";
}

TEST_F(Prefs, ABrokenFileIsSetAsideAndDefaultsAreUsed) {
    // Fixes the time that goes into the name of the set-aside copy, which the checks below spell
    // out to the second.
    qvtest::FakeClock clock;
    // The last two are valid JSON but not objects, and are treated as broken too. The NUL text is
    // built by count because a plain literal would end at its first NUL.
    const std::string broken[] = {
        R"({"view":"isometric","panel_left":tr)",  // cut short
        std::string(4, '\0'),
        R"(["view","isometric"])",
        R"("isometric")",
    };
    for (const auto& text : broken) {
        SCOPED_TRACE(text);
        // The clock stands still, so a copy left from the round before would hold the expected
        // name and push this one to a numbered name.
        fs::remove_all(dir);
        logged.clear();
        put(text);
        auto p = desk::loadPrefs(dir);
        EXPECT_EQ(p.View, "standard");
        EXPECT_FALSE(p.PanelLeft);
        EXPECT_FALSE(fs::exists(path()));
        auto aside = others();
        ASSERT_EQ(aside.size(), 1u);
        // Named by the program's clock, in UTC.
        EXPECT_EQ(aside[0], "settings.json.bad-20231114-221320");
        std::ifstream f(dir + "/" + aside[0], std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        EXPECT_EQ(ss.str(), text);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(aside[0]), std::string::npos) << logged[0];
        // The broken text must not spill into the log as extra lines.
        EXPECT_EQ(logged[0].find('\n'), std::string::npos);

        // The next writer starts afresh beside the kept copy.
        p.NotifyOff = true;
        p.save(dir);
        EXPECT_TRUE(desk::loadPrefs(dir).NotifyOff);
        EXPECT_EQ(others(), aside);
    }
    // A second broken file in the same second keeps the first copy too.
    put("{");
    (void)desk::loadPrefs(dir);
    // The earlier load moved "{" away, so this writes a new settings.json. With the plain name
    // taken by the last round of the loop, the two copies get -2 and -3.
    put("}");
    (void)desk::loadPrefs(dir);
    auto kept = others();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"settings.json.bad-20231114-221320", "settings.json.bad-20231114-221320-2",
                                              "settings.json.bad-20231114-221320-3"}));
}

}  // namespace

namespace ownership {

namespace fs = std::filesystem;

namespace {

// The struct starts zeroed, so a failed stat gives 0, which matches no mode expected here.
unsigned mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST(PrefsOwnership, SettingsAreReadOnlyFromThisUsersOwnFile) {
    // mkdtemp writes the final name over the X's, so this must be a writable array. It creates the
    // folder for the owner alone, hence the wider modes set below.
    char tmpl[] = "/tmp/qv-prefs-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path file = dir / "settings.json";
    std::ofstream(file) << R"({"view":"isometric","panel_left":true})";
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(file, fs::perms(0644));

    // Ours but open to others: read, and kept to the owner from now on.
    auto p = desk::loadPrefs(dir.string());
    EXPECT_EQ(p.View, "isometric");
    EXPECT_TRUE(p.PanelLeft);
    EXPECT_EQ(mode(dir), 0700u);
    EXPECT_EQ(mode(file), 0600u);
    // Widened again to show that a save also ends with 0600, whatever the replaced file allowed.
    fs::permissions(file, fs::perms(0664));
    p.FullVision = true;
    p.save(dir.string());
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_TRUE(desk::loadPrefs(dir.string()).FullVision);

    // Giving a file away normally needs root, so an ordinary run stops here. There is no fixture
    // to clean up, so the folder is removed before the skip returns.
    if (::chown(file.c_str(), 54321, 54321) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "files cannot be given to another user here";
    }
    // Someone else's settings are neither taken nor written through.
    EXPECT_EQ(desk::loadPrefs(dir.string()).View, "standard");
    // Compared as bytes, because loading the file gives defaults whether or not the save went
    // through.
    const std::string before = slurp(file);
    desk::prefs{}.save(dir.string());
    EXPECT_EQ(slurp(file), before);
    fs::remove_all(dir);
}

}  // namespace ownership
