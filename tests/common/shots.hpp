// Pictures for a person to look at: saved only while QV_SHOT_DIR names a
// folder. Tests that do nothing but take pictures are named *Screenshots*;
// they carry the ctest label "shots" and are skipped without the folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gfx/image.hpp"

namespace qvtest {

// The folder pictures go to, or empty.
inline std::string shotDir() {
    const char* dir = std::getenv("QV_SHOT_DIR");
    return dir ? dir : "";
}

// Saves img as name in the pictures' folder (made when missing); nothing
// without one.
inline void shoot(const platform::gfx::Image& img, const std::string& name) {
    const std::string dir = shotDir();
    if (dir.empty()) return;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::gfx::savePNG(img, (std::filesystem::path(dir) / name).string(), true,
                                       platform::gfx::pngEffort::fast))
        << name;
}

// Draws the game's state as it stands (no tick, so nothing moves on) into
// screen and saves the game's canvas as name; nothing without a folder.
template <class G>
void shootDrawn(G& game, platform::gfx::Image& screen, const std::string& name) {
    if (shotDir().empty()) return;
    game.Draw(screen);
    shoot(game.canvas, name);
}

}  // namespace qvtest

// The first line of a test that only takes pictures.
#define QV_SHOTS_ONLY() \
    if (qvtest::shotDir().empty()) GTEST_SKIP() << "QV_SHOT_DIR not set"
