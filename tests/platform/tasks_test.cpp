// Background tasks have owners: a group cancels and waits for its own, the
// process drains every one before it ends; a context gathers no watchers.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <openssl/rand.h>

#include "common/until.hpp"
#include "platform/context.hpp"
#include "platform/workers.hpp"

using namespace platform;
using namespace std::chrono_literals;

TEST(Context, DroppedWatchersLeaveNothingBehind) {
    auto ctx = Context::background().withCancel();
    auto ran = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 100000; ++i) {
        auto reg = ctx.onDone([ran] { ++*ran; });
        ASSERT_EQ(ctx.watchers(), 1u);
    }
    EXPECT_EQ(ctx.watchers(), 0u);
    EXPECT_EQ(ran.use_count(), 1) << "the dropped watchers' captures are freed";
    // A registration still held runs on cancel; the dropped ones do not.
    auto kept = ctx.onDone([ran] { ++*ran; });
    ctx.cancel();
    EXPECT_EQ(ran->load(), 1);
    EXPECT_EQ(ctx.watchers(), 0u);
    // On an ended context the watcher runs at once and is not filed.
    auto late = ctx.onDone([ran] { ++*ran; });
    EXPECT_EQ(ran->load(), 2);
    EXPECT_EQ(ctx.watchers(), 0u);
}

namespace {
// A gate a task waits at until the test opens it.
struct gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock l(mu);
        cv.wait(l, [&] { return open; });
    }
    void release() {
        {
            std::lock_guard l(mu);
            open = true;
        }
        cv.notify_all();
    }
};
}  // namespace

TEST(Tasks, AGroupCancelsAndWaitsForItsOwnOnly) {
    auto stray = std::make_shared<gate>();
    ASSERT_TRUE(go([stray] { stray->wait(); }));  // not the group's
    auto held = std::make_shared<int>(0);
    std::atomic<int> ended{0};
    {
        TaskGroup group;
        auto ctx = group.context();
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(group.go([ctx, held, &ended] {
                ctx.sleep(1h);
                ++ended;
            }));
        // A task may start another; the group waits for that one too.
        std::atomic<bool> handedOn{false};
        ASSERT_TRUE(group.go([&group, held, &ended, &handedOn] {
            EXPECT_TRUE(group.go([ctx = group.context(), &ended] {
                ctx.sleep(1h);
                ++ended;
            }));
            handedOn = true;
        }));
        // Five once the starter has handed on and ended (six while it still runs).
        EXPECT_TRUE(qvtest::until([&] { return handedOn && group.running() == 5; })) << group.running();
    }  // the group's end cancels and waits
    EXPECT_EQ(ended.load(), 5);
    EXPECT_EQ(held.use_count(), 1) << "what the tasks held is freed when the group has ended";
    EXPECT_GE(runningTasks(), 1u);
    stray->release();
    ASSERT_TRUE(drainTasks(30s));
    EXPECT_EQ(runningTasks(), 0u);
}

TEST(Tasks, DrainCancelsBackgroundWorkAndReportsATaskThatWillNotEnd) {
    std::atomic<bool> sawCancel{false};
    ASSERT_TRUE(go([&sawCancel] { sawCancel = !Context::background().withTimeout(1h).sleep(1h); }));
    TaskGroup group;
    ASSERT_TRUE(group.go([ctx = group.context()] { ctx.sleep(1h); }));
    ASSERT_TRUE(drainTasks(30s));
    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(runningTasks(), 0u);
    EXPECT_TRUE(group.context().done()) << "a group made before the drain was cancelled by it";
    // After a drain, new work starts afresh.
    EXPECT_FALSE(Context::background().done());

    // A task that ignores cancellation keeps the drain from finishing within its bound.
    auto stuck = std::make_shared<gate>();
    ASSERT_TRUE(go([stuck] { stuck->wait(); }));
    EXPECT_FALSE(drainTasks(20ms));
    EXPECT_EQ(runningTasks(), 1u);
    stuck->release();
    ASSERT_TRUE(drainTasks(30s));
    EXPECT_EQ(runningTasks(), 0u);
}

// A program that exits with a task still in OpenSSL: the task is ended and joined before OpenSSL's own exit
// handler frees its locks. Under ThreadSanitizer, whose runtime reorders std::atexit handlers, OpenSSL went
// first and the task's next lock was a race (the child's exit code 66).
TEST(TasksDeathTest, ATaskStillInOpenSSLAtExitEndsBeforeOpenSSLIsTornDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto inside = std::make_shared<gate>();
            (void)go([ctx = Context::background(), inside] {
                unsigned char b[16];
                while (!ctx.done()) {
                    (void)RAND_bytes(b, sizeof b);
                    inside->release();
                }
            });
            inside->wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A process at its thread limit: the task fails as a value, nothing throws
// into the caller, and the group's count stays right so its wait returns.
TEST(Tasks, ATaskThatCannotStartFailsAndLeavesTheGroupsCountRight) {
    auto saved = startThread;
    startThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    Status plain, grouped;
    std::size_t left = 1;
    {
        TaskGroup group;
        plain = go([] {});
        grouped = group.go([] {});
        left = group.running();
        startThread = saved;
        group.wait();  // returns at once: nothing runs
    }
    startThread = saved;
    ASSERT_FALSE(plain);
    EXPECT_TRUE(plain.error().is(ErrNoThread));
    ASSERT_FALSE(grouped);
    EXPECT_TRUE(grouped.error().is(ErrNoThread));
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(go([] {}));
    ASSERT_TRUE(drainTasks(30s));
}

// Thousands of jobs: a few workers take them in turn from a bounded line;
// a worker that cannot start leaves the job refused, not lost in the line.
TEST(Tasks, WorkersRunManyJobsOnAFewTasks) {
    TaskGroup group;
    std::atomic<int> started{0};
    auto start = [&](std::function<void()> fn) {
        ++started;
        return group.go(std::move(fn));
    };
    Workers w(start, 3, 100);
    auto hold = std::make_shared<gate>();
    std::atomic<int> done{0};
    int accepted = 0;
    for (int i = 0; i < 5000; ++i)
        accepted += w.add([hold, &done] {
            hold->wait();
            ++done;
        });
    EXPECT_EQ(started.load(), 3);
    EXPECT_LE(accepted, 103);
    EXPECT_GE(accepted, 100);
    hold->release();
    group.wait();
    EXPECT_EQ(done.load(), accepted);
    EXPECT_EQ(w.running(), 0u);
    EXPECT_EQ(w.waiting(), 0u);

    Workers refused([](std::function<void()>) -> Status { return std::unexpected(ErrNoThread); }, 2, 10);
    EXPECT_FALSE(refused.add([] {}));
    EXPECT_EQ(refused.waiting(), 0u);
    EXPECT_EQ(refused.running(), 0u);
}
