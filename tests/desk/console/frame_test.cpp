#include "desk/screens/home_scene.hpp"
#include "console_rig.hpp"

using namespace consoletest;

namespace {

class FrameTest : public Console {};

TEST_F(FrameTest, OpensWithItsThreeRequestsAndLeavesWithBack) {
    open();
    EXPECT_EQ(asked("/api/me"), 2u) << "the rig's own, then the console's";
    EXPECT_EQ(asked("/api/admin/alerts"), 1u);
    EXPECT_GT(console->selfID, 0);
    EXPECT_EQ(console->alerts.size(), 3u);
    EXPECT_EQ(console->tab, tabUsers);
    shoot("console_frame.png");
    clickIn(console->backButton());
    EXPECT_TRUE(at<homeScene>());
}

}  // namespace
