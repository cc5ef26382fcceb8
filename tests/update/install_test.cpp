/*
 * Checks how a downloaded release takes the place of the installed program: the old one is moved
 * aside as .old, the new one gets its name and is started, and a failure along the way puts the
 * old one back. Small text files in a temporary folder stand for the programs, and hooks for the
 * program's path and for starting it keep the tests from touching the test binary or launching a
 * process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/hooks.hpp"
#include "common/temp_dir.hpp"
#include "common/until.hpp"
#include "core/update/install.hpp"

namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so comparing with a non-empty text also proves that the
// file exists.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
// The stream is a temporary that closes at the end of the statement, so the content is on hand for
// the next line.
void writeFile(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

class Install : public testing::Test {
protected:
    void SetUp() override {
        exe = dir / "qvdesktop";
        writeFile(exe, "old program");
        writeFile(dir / "qvdesktop.new", "new program");
        hooks.replace(update::executablePath, [this]() -> platform::Expect<std::string> { return exe.string(); });
        hooks.replace(update::startProgram,
                      [this](const std::string& path, const std::vector<std::string>& args) -> platform::Status {
                          started.push_back(path);
                          startedArgs = args;
                          // Read at the moment of starting, which proves that the swap came before
                          // the start.
                          startedContent = readFile(path);
                          if (refuseStart) return platform::fail("cannot start");
                          return {};
                      });
        update::SetArguments({"-server", "https://login.example.com"});
    }
    void TearDown() override {
        // The hooks hold this fixture's pointer and the arguments are global, so both are reset
        // before the next test.
        hooks.restore();
        update::SetArguments({});
    }

    qvtest::TempDir dir{"qv-install"};
    fs::path exe;
    std::vector<std::string> started, startedArgs;
    std::string startedContent;
    bool refuseStart = false;
    qvtest::ScopedHooks hooks;
};

TEST_F(Install, ApplySwapsTheReleaseInAndStartsItWithTheSameArguments) {
    auto np = update::NewFilePath();
    ASSERT_TRUE(np);
    EXPECT_EQ(*np, exe.string() + ".new");
    ASSERT_TRUE(update::Apply(*np));
    EXPECT_EQ(readFile(exe), "new program");
    EXPECT_EQ(readFile(dir / "qvdesktop.old"), "old program");
    EXPECT_FALSE(fs::exists(dir / "qvdesktop.new"));
    ASSERT_EQ(started.size(), 1u);
    // The program is started by its resolved path, which can differ from exe if the temporary
    // folder lies behind a symbolic link.
    EXPECT_EQ(started[0], fs::canonical(exe).string());
    EXPECT_EQ(startedContent, "new program");
    EXPECT_EQ(startedArgs, (std::vector<std::string>{"-server", "https://login.example.com"}));
}

TEST_F(Install, AReleaseThatCannotStartIsRemovedAndThePreviousProgramPutBack) {
    refuseStart = true;
    auto st = update::Apply((dir / "qvdesktop.new").string());
    ASSERT_FALSE(st);
    // The .old file is gone because it was renamed back.
    EXPECT_EQ(readFile(exe), "old program");
    EXPECT_FALSE(fs::exists(dir / "qvdesktop.old"));
}

TEST_F(Install, ASwapThatCannotMoveTheProgramMovesNothingAndSaysWhy) {
    // The program is not where the swap looks: the first rename fails.
    auto st = update::Swap((dir / "elsewhere").string(), (dir / "qvdesktop.new").string());
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().text().starts_with(
        "update: the game cannot replace itself in this folder (move the game to a folder of your own): "));
    EXPECT_EQ(readFile(exe), "old program");
    EXPECT_EQ(readFile(dir / "qvdesktop.new"), "new program");

    // The new file is missing: the program is put back under its name.
    fs::remove(dir / "qvdesktop.new");
    // The first rename succeeds and the second finds no file, so the first has to be undone.
    st = update::Swap(exe.string(), (dir / "qvdesktop.new").string());
    ASSERT_FALSE(st);
    EXPECT_EQ(readFile(exe), "old program");
    EXPECT_FALSE(fs::exists(dir / "qvdesktop.old"));
}

TEST_F(Install, CleanupRemovesWhatTheLastSwapLeft) {
    writeFile(dir / "qvdesktop.old", "older program");
    update::CleanupOld();
    EXPECT_FALSE(fs::exists(dir / "qvdesktop.new"));
    // The .old file may go only after CleanupOld has returned, so it is polled for up to five
    // seconds; the .new file must be gone at once.
    qvtest::until([&] { return !fs::exists(dir / "qvdesktop.old"); }, std::chrono::seconds(5), {},
                  std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(dir / "qvdesktop.old"));
    EXPECT_EQ(readFile(exe), "old program");
}

TEST(RemoveWhenFree, TriesUntilTheFileGoesOrTheTriesRunOut) {
    int calls = 0;
    // The third try succeeds, so the other 57 are never made.
    EXPECT_TRUE(update::removeWhenFree("x", [&](const std::string&) { return ++calls == 3; }, 60,
                                       std::chrono::milliseconds(0)));
    EXPECT_EQ(calls, 3);
    calls = 0;
    // The remover never reports success here, so all five tries are used up.
    EXPECT_FALSE(update::removeWhenFree("x", [&](const std::string&) { return ++calls < 0; }, 5,
                                        std::chrono::milliseconds(0)));
    EXPECT_EQ(calls, 5);
}

}  // namespace
