/*
 * Checks how a world's launch plan becomes text, how that text is saved to a file and how the
 * console reports the result. The world's id is turned into a file name first, and an id that is
 * refused there stops the save before anything is written. The text may hold the world's key, so
 * the folder and the file must be open to their owner only.
 */
#include "desk/console/launch_plan.hpp"
#include "common/files.hpp"
#include "common/console_rig.hpp"
#include "desk/ui/context.hpp"

using namespace consoletest;

namespace {

// The access, program and dirs entries do not appear in the text; the expected strings below show
// that only the steps, the command and, along with a key, key_file are used.
const json launchTestPlan = {{"key_file", "/srv/qv/world.key"},
                             {"steps", {"Copy the program to the host.", "Put the key in place."}},
                             {"command", "qvworld --id frostmere"},
                             {"access", "testers only"},
                             {"program", "qvworld"},
                             {"dirs", json::array()}};

TEST(LaunchPlanTextTest, StepsThenTheCommandAndTheKeyOnlyWhenThereIsOne) {
    EXPECT_EQ(launchPlanText(launchTestPlan, ""),
              "Steps:\n1. Copy the program to the host.\n2. Put the key in place.\n\nCommand:\nqvworld --id frostmere\n");
    EXPECT_EQ(launchPlanText(launchTestPlan, "K3Y"),
              "WORLD KEY (shown once): K3Y\nPut it in /srv/qv/world.key\n\nSteps:\n1. Copy the program to the host.\n"
              "2. Put the key in place.\n\nCommand:\nqvworld --id frostmere\n");
    // An empty plan keeps both headings and does not fail on the missing fields.
    EXPECT_EQ(launchPlanText(json::object(), ""), "Steps:\n\nCommand:\n\n");
}

TEST(LaunchPlanNameTest, AWorldIdStaysOnePlainFileName) {
    struct Case {
        // A std::string and not a char pointer, because one case has a NUL inside: built with its
        // length 3 it stays "a\0b", where a plain literal would end at "a" and pass as a good id.
        std::string id;
        const char* name;  // none: refused
    } cases[] = {
        {"frostmere", "world-frostmere-launch.txt"},
        {"w.1_b-2", "world-w.1_b-2-launch.txt"},
        {"a/b", nullptr},
        {"../etc", nullptr},
        {"a\\b", nullptr},
        {"..", nullptr},
        {"a..b", nullptr},
        {std::string("a\0b", 3), nullptr},
        {"c:evil", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto n = launchPlanName(c.id);
        // Stops the test on a mismatch, so the name is read below only when there is one.
        ASSERT_EQ(bool(n), c.name != nullptr) << c.id;
        if (c.name) {
            EXPECT_EQ(*n, c.name);
        }
    }
}

TEST(LaunchPlanFileTest, SavedOwnerOnlyInTheStateFolderAndReplacedOnTheNextSave) {
    qvtest::TempDir dir{"qv-launch"};
    // Neither folder exists yet, so the save has to create them both.
    const std::string state = (dir / "state" / "deeper").string();
    auto path = saveLaunchPlan(state, "frostmere", launchTestPlan, "");
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, state + "/world-frostmere-launch.txt");
    EXPECT_EQ(qvtest::fileMode(state), 0700u);
    EXPECT_EQ(qvtest::fileMode(*path), 0600u);
    EXPECT_EQ(qvtest::slurp(*path), launchPlanText(launchTestPlan, ""));
    // The same world gives the same path, so the text with the key takes the place of the one
    // without.
    ASSERT_TRUE(saveLaunchPlan(state, "frostmere", launchTestPlan, "K3Y"));
    EXPECT_EQ(qvtest::slurp(*path).rfind("WORLD KEY (shown once): K3Y\n", 0), 0u);
    auto bad = saveLaunchPlan(state, "../../escape", launchTestPlan, "");
    EXPECT_FALSE(bad);
    EXPECT_FALSE(std::filesystem::exists(dir / "escape-launch.txt"));
    // Counts the folder's entries: the one saved file, with nothing left behind by the replacing
    // or by the refused id.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(state), {}), 1) << "nothing else was written";
}

class LaunchPlanTest : public Console {};

TEST_F(LaunchPlanTest, SaveToAFileSaysWhereOnTheStatusLine) {
    open();
    // The button lies at the end of the flow: found by clicking down the pane.
    for (const auto& [world, ok] : {std::pair{std::string("frostmere"), true}, std::pair{std::string("a/b"), false}}) {
        // The loop below runs until a status appears, so the words of the previous world must go
        // first.
        console->setStatus("", false);
        // Each pass draws the pane afresh with one click 5 pixels lower than the last, at most 78
        // times, and stops as soon as a click has set the status.
        for (double y = console->content.y + 12; y < console->content.y + 400 && console->status.empty(); y += 5) {
            pane p = beginPane(screen, "plantest", console->content);
            ui().pendingClick = {int(console->content.x) + 30, int(y), true};
            drawPlan(*console, p, launchTestPlan, "K3Y", world);
            p.end();
            ui().pendingClick = {};
        }
        SCOPED_TRACE(world);
        ASSERT_FALSE(console->status.empty());
        EXPECT_EQ(console->statusBad, !ok);
        // For the refused id only the start is compared, since the reason follows it.
        const std::string want = ok ? "Saved to " + dir.string() + "/world-frostmere-launch.txt"
                                    : "Could not save the file: ";
        EXPECT_EQ(console->status.substr(0, want.size()), want);
    }
}

}  // namespace
