// The program as a process: its command line and a headless run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/temp_dir.hpp"
#include "fake/roles.hpp"
#include "platform/gfx/image.hpp"

namespace {

struct runResult {
    int status = -1;
    std::string err;
};

runResult run(const std::string& env, const std::string& args) {
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " " + std::string(QV_EXE) + " " + args +
                      " 2>&1 >/dev/null";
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

// A malformed command line is named on the line before the usage; a request for help is the usage alone.
TEST(CommandLine, ExitStatusTable) {
    qvtest::TempDir home{"qv-cli"};
    const char* refusedServer =
        "qvdesktop: option -server: this address does not use a secure connection (https), so the game will not "
        "send your sign-in over it\n";
    struct Case {
        const char* args;
        int status;  // 1: the command line was taken and the run ended at the window, which cannot open here
        const char* says;  // the line before the usage
    };
    for (auto c : {Case{"-h", 0, ""}, Case{"-help", 0, ""}, Case{"--help", 0, ""},
                   Case{"-bogus", 2, "qvdesktop: unknown option -bogus\n"},
                   Case{"--bogus=3", 2, "qvdesktop: unknown option --bogus\n"},
                   Case{"-server", 2, "qvdesktop: option -server needs a value\n"},
                   Case{"-server=", 2, "qvdesktop: option -server needs a value\n"},
                   Case{"-server ''", 2, "qvdesktop: option -server needs a value\n"},
                   // Blanks alone are as empty: spaces, a tab, white space of any kind.
                   Case{"-server ' '", 2, "qvdesktop: option -server needs a value\n"},
                   Case{"-server='   '", 2, "qvdesktop: option -server needs a value\n"},
                   Case{R"a(--server "$(printf '\t')")a", 2, "qvdesktop: option --server needs a value\n"},
                   Case{R"a(-server "$(printf ' \t\r\302\240 ')")a", 2, "qvdesktop: option -server needs a value\n"},
                   Case{"-shots=", 2, "qvdesktop: option -shots needs a value\n"},
                   Case{"-shots ' '", 2, "qvdesktop: option -shots needs a value\n"},
                   Case{R"a(-shots="$(printf ' \t')")a", 2, "qvdesktop: option -shots needs a value\n"},
                   // An address the game would never send a sign-in to is named with the reason.
                   Case{"-server 127.0.0.1:47900", 2, refusedServer},
                   Case{"-server localhost:47180", 2, refusedServer},
                   Case{"-server=http://example.com", 2, refusedServer},
                   Case{"-server 'http://172.32.0.1:80 '", 2, refusedServer},
                   Case{"--server ftp://x", 2,
                        "qvdesktop: option --server: this address does not use a secure connection (https), so the "
                        "game will not send your sign-in over it\n"},
                   Case{"-server http:///x", 2,
                        "qvdesktop: option -server: parse \"http:///x\": the scheme must be followed by \"//\" and a "
                        "host\n"},
                   // What the rule accepts goes on: the scheme in capitals, blanks and a slash around it.
                   Case{"-no-update -server HTTP://127.0.0.1:1", 1, ""},
                   Case{"-no-update -server ' http://localhost:47180/ '", 1, ""},
                   Case{"-no-update -server 'http://[::1]:8080'", 1, ""},
                   Case{"-no-update -server http://192.168.1.20", 1, ""},
                   Case{"-no-update -server https://example.com", 1, ""},
                   Case{"stray", 2, "qvdesktop: unexpected argument stray\n"},
                   Case{"-- stray -bogus", 2, "qvdesktop: unexpected argument stray\n"},
                   Case{"-- -bogus", 2, "qvdesktop: unexpected argument -bogus\n"},
                   Case{"-no-update ''", 2, "qvdesktop: unexpected empty argument\n"},
                   Case{"-no-update=maybe", 2, "qvdesktop: option -no-update takes true or false, not maybe\n"}}) {
        // A line taken by mistake ends at the window, which cannot open, rather than run on.
        auto r = run("SDL_VIDEODRIVER=nosuch HOME=" + home.string() + " XDG_CONFIG_HOME=" + home.string(), c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        if (c.status == 1) {
            EXPECT_EQ(r.err.find("Usage"), std::string::npos) << c.args << ": " << r.err;
            continue;
        }
        EXPECT_TRUE(r.err.starts_with(std::string(c.says) + "Usage of qvdesktop:\n")) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("-server"), std::string::npos) << c.args;
        EXPECT_NE(r.err.find("address of the login server"), std::string::npos);
        EXPECT_NE(r.err.find("do not look for a newer version of the game when it starts"), std::string::npos);
    }
}

TEST(CommandLine, AServerAddressThatIsNotTextIsRefused) {
    // The shell's printf makes the raw bytes: \377 is never UTF-8, \303 alone is a cut sequence.
    for (const char* args : {R"a(-server "$(printf 'http://127.0.0.1:1/\377')")a",
                             R"a(-server="$(printf 'https://h\303.example')")a"}) {
        auto r = run("", std::string("-no-update ") + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("-server address is not valid UTF-8"), std::string::npos) << args << ": " << r.err;
    }
}

TEST(Headless, AWindowThatCannotOpenEndsWithItsOneLineEveryTime) {
    // A login server that never answers: the start's background calls are still
    // in flight when the program gives up on the window and leaves.
    fake::Server login;
    login.route("*", "/*", [](const fake::Request&) { return fake::Reply::held(); });
    ASSERT_TRUE(login.start());
    auto home = std::filesystem::temp_directory_path() / ("qv-nowindow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::string env = "SDL_VIDEODRIVER=nosuch HOME=" + home.string() + " XDG_CONFIG_HOME=" + home.string();
    for (int i = 0; i < 10; ++i) {
        auto r = run(env, "-server " + login.url() + " -no-update");
        EXPECT_EQ(r.status, 1) << "run " << i << ": " << r.err;
        EXPECT_TRUE(r.err.starts_with("qvdesktop: ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    std::filesystem::remove_all(home);
}

TEST(Headless, WithoutADisplayOrADriverAskedForItEndsAndSaysSo) {
    // Every display taken away, and no driver named: nothing may stand in for a
    // window. Without XDG_RUNTIME_DIR, looking for a Wayland compositor has its
    // library complain; the program's own line is still the only one.
    auto r = run("timeout -k 5 60 env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR",
                 "-no-update -server=http://127.0.0.1:9");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("qvdesktop: no display")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line says it: " << r.err;
}
