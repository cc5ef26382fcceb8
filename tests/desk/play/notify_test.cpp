// The notices without a screen: the toast's kinds and lengths, when a
// notification chimes, and when a rise of unread messages is announced.
#include <gtest/gtest.h>

#include <chrono>

#include "common/fake_clock.hpp"
#include "desk/play/notify.hpp"

namespace desk {
namespace {

using namespace std::chrono_literals;

TEST(Notices, AToastLastsSixSecondsAFailureEight) {
    qvtest::FakeClock clock;
    noticeBoard n;
    n.say("Built.");
    EXPECT_EQ(n.toast().text, "Built.");
    EXPECT_FALSE(n.toast().bad);
    EXPECT_EQ(n.toast().until, clock.steady() + 6s);
    n.sayBad("Not enough gold.");
    EXPECT_EQ(n.toast().text, "Not enough gold.");
    EXPECT_TRUE(n.toast().bad);
    EXPECT_EQ(n.toast().until, clock.steady() + 8s);
    n.clearToast();
    EXPECT_TRUE(n.toast().text.empty());
}

TEST(Notices, OneChimeABatchAndNoneWhileOff) {
    struct Step {
        const char* name;
        enum { Notify, Begin, End, Off, On } what;
        bool chime;  // a notification chimes
        bool toast;  // and shows its toast
    };
    const Step steps[] = {
        {"a notification alone", Step::Notify, true, true},
        {"and another", Step::Notify, true, true},
        {"a batch's first line", Step::Begin, true, true},
        {"its second", Step::Notify, false, true},
        {"its third", Step::Notify, false, true},
        {"after the batch", Step::End, true, true},
        {"off", Step::Off, false, false},
        {"off in a batch", Step::Begin, false, false},
        {"on again in the same batch", Step::On, true, true},
        {"then its next line", Step::Notify, false, true},
        {"the next batch", Step::End, true, true},
    };
    noticeBoard n;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.what == Step::Begin) n.beginBatch();
        if (s.what == Step::End) {
            n.endBatch();
            n.beginBatch();
        }
        if (s.what == Step::Off) n.setOff(true);
        if (s.what == Step::On) n.setOff(false);
        n.clearToast();
        EXPECT_EQ(n.notify(s.name), s.chime);
        EXPECT_EQ(n.toast().text == s.name, s.toast);
    }
}

TEST(Notices, ARiseInUnreadMessagesIsAnnouncedAtMostEveryTwoSeconds) {
    qvtest::FakeClock clock;
    const auto start = clock.steady();
    struct Step {
        double at;  // seconds
        int unread;
        bool off;
        bool announced;
    };
    const Step steps[] = {
        {0.0, 3, false, false},  // waiting before the player came in
        {0.1, 4, false, true},
        {1.0, 5, false, false},  // within 2 s of the last notice
        {2.1, 5, false, false},  // no rise
        {3.0, 4, false, false},  // a fall moves the baseline down
        {3.5, 5, false, true},
        {5.5, 6, false, false},  // exactly 2 s is not more than 2 s
        {5.6, 7, false, true},
        {8.0, 8, true, false},   // off: a rise says nothing
        {9.0, 9, false, false},  // but counted as a notice: 1 s ago
        {10.5, 10, false, true},
    };
    noticeBoard n;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        clock.advance(start + std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(s.at)) -
                      clock.steady());
        n.setOff(s.off);
        n.clearToast();
        EXPECT_EQ(n.unread(s.unread), s.announced);
        EXPECT_EQ(n.toast().text == "You have a new message.", s.announced);
    }
}

}  // namespace
}  // namespace desk
