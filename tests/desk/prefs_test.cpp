#include "desk/prefs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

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

TEST(Prefs, SettingsAreReadOnlyFromThisUsersOwnFile) {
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
    fs::permissions(file, fs::perms(0664));
    p.FullVision = true;
    p.save(dir.string());
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_TRUE(desk::loadPrefs(dir.string()).FullVision);

    if (::chown(file.c_str(), 54321, 54321) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "files cannot be given to another user here";
    }
    // Someone else's settings are neither taken nor written through.
    EXPECT_EQ(desk::loadPrefs(dir.string()).View, "standard");
    const std::string before = slurp(file);
    desk::prefs{}.save(dir.string());
    EXPECT_EQ(slurp(file), before);
    fs::remove_all(dir);
}
