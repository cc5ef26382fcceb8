// The program as a process: its command line and a headless run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gfx/image.hpp"

namespace {

struct runResult {
    int status = -1;
    std::string err;
};

runResult run(const std::string& args) {
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(QV_EXE) + " " + args + " 2>&1 >/dev/null";
    runResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.err += buf;
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(CommandLine, ExitStatusTable) {
    struct Case {
        const char* args;
        int status;
        bool listsOptions;
    };
    for (auto c : {Case{"-h", 0, true}, Case{"-help", 0, true}, Case{"--help", 0, true}, Case{"-bogus", 2, true},
                   Case{"-server", 2, true}, Case{"stray", 2, true}, Case{"-no-update=maybe", 2, true}}) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        if (c.listsOptions) {
            EXPECT_NE(r.err.find("-server"), std::string::npos) << c.args;
            EXPECT_NE(r.err.find("address of the login server"), std::string::npos);
            EXPECT_NE(r.err.find("do not look for a newer version of the game when it starts"), std::string::npos);
        }
    }
}

TEST(Headless, TourModeCreatesTheFolderAndSavesThePictureOfTheFirstScreen) {
    auto dir = std::filesystem::temp_directory_path() / ("qv-shots-" + std::to_string(::getpid())) / "deep";
    std::filesystem::remove_all(dir.parent_path());
    auto r = run("-server=http://127.0.0.1:9 -shots " + dir.string());
    ASSERT_EQ(r.status, 0) << r.err;
    auto file = dir / "01_login.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream f(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    auto img = platform::gfx::decodeImage(bytes, "01_login.png");
    ASSERT_TRUE(img) << img.error().text();
    EXPECT_EQ(img->width(), 1280);
    EXPECT_EQ(img->height(), 720);
    platform::gfx::Color bg{0x17, 0x15, 0x12, 0xff};
    EXPECT_EQ(img->at(0, 0), bg);
    EXPECT_EQ(img->at(1279, 719), bg);
    // The title is drawn in gold somewhere in its line.
    bool gold = false;
    for (int y = 230; y < 290 && !gold; ++y)
        for (int x = 500; x < 780 && !gold; ++x) gold = img->at(x, y) == platform::gfx::Color{0xd4, 0xaa, 0x4f, 0xff};
    EXPECT_TRUE(gold);
    std::filesystem::remove_all(dir.parent_path());
}
