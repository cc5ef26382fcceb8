// Context: the deadline and cancellation of one background task. Cheap to copy;
// children see their parents' cancellation and never outlive their deadline.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/error.hpp"

namespace platform {

using Clock = std::chrono::steady_clock;
using Duration = std::chrono::nanoseconds;

extern const Error ErrCanceled;          // "context canceled"
extern const Error ErrDeadlineExceeded;  // "context deadline exceeded"

class Context {
public:
    // A context that ends only when the process drains its tasks (drainTasks).
    static Context background();

    // A child that ends at the earlier of the parent's deadline and now + d.
    Context withTimeout(Duration d) const;
    // A child that ends when cancel() is called on it (or on a parent).
    Context withCancel() const;

    void cancel() const;
    bool done() const;
    // ErrCanceled or ErrDeadlineExceeded once done, else a null error.
    Error err() const;
    std::optional<Clock::time_point> deadline() const;
    // Time left before the deadline (a large value when there is none).
    Duration remaining() const;

    // Sleeps for d or until the context ends; false when it ended first.
    bool sleep(Duration d) const;

    // Runs fn once when the context ends (at once when it has ended). The
    // registration lives as long as the returned handle: dropping it takes
    // fn off the context, so a long-lived context gathers nothing.
    std::shared_ptr<void> onDone(std::function<void()> fn) const;
    // Registrations waiting on this context itself (not its parents).
    std::size_t watchers() const;

    struct State;

private:
    explicit Context(std::shared_ptr<State> s) : s_(std::move(s)) {}
    std::shared_ptr<State> s_;
};

extern const Error ErrNoThread;  // "no thread could be started for the task"

// Starts fn as a background task of the process. Tasks must hold what they
// use by value or shared ownership; the process waits for them before it
// ends (drainTasks). A task whose thread cannot start (the process is at its
// limit) fails with ErrNoThread and fn is dropped: the caller tells so.
[[nodiscard]] Status go(std::function<void()> fn);
// Starts a task's thread (tests refuse, as a process at its limit would).
extern std::function<std::thread(std::function<void()>)> startThread;

// Cancels every context made from background() and waits, at most bound,
// until every task has ended and its thread is gone. False when some task
// is still running. Later tasks and contexts start afresh.
bool drainTasks(Duration bound);
// Tasks started and not yet ended.
std::size_t runningTasks();

// Tasks with one owner: its context ends with cancel() and the owner's end
// waits for them. The tasks belong to the process as well.
class TaskGroup {
public:
    TaskGroup();
    // Cancels and waits for every task.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Ends with cancel() and with the process's drain.
    Context context() const;
    // As platform::go; a task that cannot start is not counted.
    [[nodiscard]] Status go(std::function<void()> fn);
    void cancel();
    // Waits until no task of the group runs.
    void wait();
    std::size_t running() const;

    struct State;

private:
    std::shared_ptr<State> s_;
};

}  // namespace platform
