/*
 * Drives the console's feedback tab, and the switch that gives a world's players a Feedback
 * button, against the rig's fake servers. A change is only sent by the call that asks for it;
 * settled() then lets the answer in, and the checks read the list, the message and the note field
 * afterwards. The switch's state lies in the global fbWorldOn, which outlives a test, so the test
 * that uses it clears it before and after.
 */
#include <atomic>
#include <memory>

#include "desk/console/feedback_switch.hpp"
#include "desk/console/feedback_tab.hpp"
#include "common/console_rig.hpp"
#include "desk/ui/context.hpp"

using namespace consoletest;

namespace {

// The two fallbacks differ: a kind that is not known, even an empty one, reads as "Feedback",
// while an unknown status such as "parked" is shown as it came.
TEST(FeedbackWordsTest, KindsAndStatusesReadAsTheirTexts) {
    EXPECT_EQ(feedbackKindText("bug"), "Bug");
    EXPECT_EQ(feedbackKindText("idea"), "Feedback");
    EXPECT_EQ(feedbackKindText(""), "Feedback");
    EXPECT_EQ(feedbackStatusText("closed_declined"), "Closed - declined");
    EXPECT_EQ(feedbackStatusText("in_progress"), "In progress");
    EXPECT_EQ(feedbackStatusText("parked"), "parked");
}

class FeedbackTest : public Console {
protected:
    // A missing report fails the test but still gives an empty object, so the checks after it read
    // blanks instead of following a null pointer. The object is static because a reference to it
    // is returned.
    const json& report(std::int64_t id) {
        const json* e = console->feedback.find(id);
        EXPECT_TRUE(e) << id;
        static const json none = json::object();
        return e ? *e : none;
    }
};

TEST_F(FeedbackTest, WorksAReportKindStatusAndNotes) {
    open();
    tab(adminTab::feedback);
    ASSERT_TRUE(console->feedback.loaded);
    EXPECT_EQ(console->feedback.entries.size(), 4u);
    console->feedback.sel = 1;
    tick();
    shoot("console_feedback.png");

    auto& t = console->feedback;
    t.change(*console, 1, {{"kind", "feedback"}}, "Report #1 is now feedback.");
    ASSERT_TRUE(settled());
    EXPECT_EQ(t.msg, "Report #1 is now feedback.");
    EXPECT_EQ(js(report(1), "kind"), "feedback");
    t.change(*console, 1, {{"status", "in_progress"}}, "Report #1: in progress.");
    ASSERT_TRUE(settled());
    EXPECT_EQ(js(report(1), "status"), "in_progress");

    // A note stays in its field until the server has it.
    ui().kit.setValue("fb.note", "Seen on two machines.");
    t.change(*console, 99, {{"note", ui().kit.value("fb.note")}}, "Note added.");  // no such report
    ASSERT_TRUE(settled());
    EXPECT_TRUE(t.bad);
    EXPECT_EQ(t.msg, "There is no such report.");
    EXPECT_EQ(ui().kit.value("fb.note"), "Seen on two machines.");
    // The text is read from the field again, so a field emptied by the refused try would send an
    // empty note and fail the last check below.
    t.change(*console, 1, {{"note", ui().kit.value("fb.note")}}, "Note added.");
    ASSERT_TRUE(settled());
    EXPECT_EQ(t.msg, "Note added.");
    EXPECT_FALSE(t.bad);
    EXPECT_EQ(ui().kit.value("fb.note"), "");
    EXPECT_EQ(js(ja(report(1), "notes")[0], "text"), "Seen on two machines.");
}

TEST_F(FeedbackTest, TheServersAnswerToANoteReachesTheList) {
    open();
    tab(adminTab::feedback);
    auto& t = console->feedback;
    t.change(*console, 2, {{"note", "Scheduled."}}, "Note added.");
    ASSERT_TRUE(settled());
    const json& notes = ja(report(2), "notes");
    // One note stood there before, so the new one is at index 1. The change names no author; "by"
    // is the account signed in.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(js(notes[1], "text"), "Scheduled.");
    EXPECT_EQ(js(notes[1], "by"), fake::superUser);
    // Filters hide rows but never the selected report's detail.
    ui().kit.setChoice("fb.kind", "bug");
    ui().kit.setChoice("fb.status", "roadmap");
    t.sel = 2;
    tick();
    shoot("console_feedback_filtered.png");
    EXPECT_TRUE(t.find(2));
    // A load failure empties the list and shows the words.
    login.reply("GET", "/api/admin/feedback", fake::refuse(500, "down", "Reports are resting."));
    // Refresh reloads the tab that is open, which is how the prepared 500 reaches the list. What
    // is shown is the refusal's message, not its code "down".
    clickIn(console->refreshButton());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(t.entries.empty());
    EXPECT_EQ(t.err, "Reports are resting.");
}

// Clicks on "Add note" while its answer is out send nothing more: one note.
TEST_F(FeedbackTest, AddNoteSendsOnceWhileItsAnswerIsOut) {
    open();
    tab(adminTab::feedback);
    auto& t = console->feedback;
    t.sel = 1;
    tick();
    const std::size_t notesBefore = ja(report(1), "notes").size();
    // Shared with the callback that the rig keeps, and atomic so that it can be raised on another
    // thread while until() reads it.
    auto posts = std::make_shared<std::atomic<int>>(0);
    // Each request for this report is counted before it is held, so a second one would show in the
    // count even with the gate shut. Other paths pass at once.
    holdBack([posts](const std::string& path) {
        if (path != "/api/admin/feedback/1") return false;
        ++*posts;
        return true;
    });
    ui().kit.setValue("fb.note", "Seen twice?");
    for (int i = 0; i < 3; ++i) {
        press("fb", "Add note");
        tick();
    }
    ASSERT_TRUE(until([&] { return *posts >= 1; }));
    // The gate opens only after all three clicks, so the second and third fell while the first
    // answer was still out.
    gate.set_value();
    ASSERT_TRUE(settled());
    EXPECT_EQ(*posts, 1);
    EXPECT_EQ(ja(report(1), "notes").size(), notesBefore + 1);
    EXPECT_EQ(t.msg, "Note added.");
    // With the answer in, the button takes the next note.
    ui().kit.setValue("fb.note", "And again.");
    // The gate stays open from before, so this request is counted and goes straight through,
    // bringing the count from 1 to 2.
    press("fb", "Add note");
    ASSERT_TRUE(settled());
    EXPECT_EQ(*posts, 2);
}

TEST_F(FeedbackTest, AWorldsSwitchIsReadWithItsIdAsAQueryValueAndFlipped) {
    open();
    fbWorldOn.clear();
    // An id that a path escape would leave as it is: "&", "=" and "+" must not change the query.
    const std::string odd = "w&x=1+2";
    local.feedback->enable(odd, true);
    loadFeedbackSwitch(*console, odd);
    ASSERT_TRUE(settled());
    // Put into the query unescaped, "w&x=1+2" would arrive as world "w" and a second parameter x,
    // and the switch of another world would be read.
    EXPECT_EQ(login.requests("/api/feedback/config").back().param("world"), odd);
    EXPECT_TRUE(fbWorldOn[odd]);

    // The button of the offline world: off, then on after a click.
    std::string said;
    bool saidBad = true;
    // Draws the button once with a click waiting just inside the pane's top left padding. The
    // click must be set before the drawing, which consumes it, and is cleared after so that no
    // later frame takes it. The callback writes to said and saidBad when the answer comes, so both
    // live outside the lambda.
    auto press = [&](const std::string& world) {
        pane p = beginPane(screen, "fbswitch", {100, 100, 600, 200});
        ui().pendingClick = {100 + int(panePadLeft) + 5, 100 + 12 + 5, true};
        feedbackSwitchButton(p, *console, world, true, [&](const latestSlot::ticket&, const std::string& s, bool bad) {
            said = s;
            saidBad = bad;
        });
        p.end();
        ui().pendingClick = {};
    };
    press("frostmere");
    ASSERT_TRUE(settled());
    EXPECT_EQ(said, "Players in this world now see a Feedback button.");
    EXPECT_FALSE(saidBad);
    EXPECT_TRUE(fbWorldOn["frostmere"]);
    // The request carries the wanted state itself. The world had no entry in the map, which counts
    // as off, so the first click asks for true.
    EXPECT_TRUE(login.requests("/api/admin/worlds/frostmere/feedback").back().json()["enabled"].get<bool>());
    press("frostmere");
    ASSERT_TRUE(settled());
    EXPECT_EQ(said, "Players in this world no longer see a Feedback button.");
    EXPECT_FALSE(fbWorldOn["frostmere"]);
    // A refusal keeps the switch and gives the words.
    fbWorldOn["nowhere"] = true;
    press("nowhere");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(saidBad);
    EXPECT_EQ(said, "There is no such world.");
    EXPECT_TRUE(fbWorldOn["nowhere"]);
    fbWorldOn.clear();
}

}  // namespace
