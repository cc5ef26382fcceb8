// Context: the deadline and cancellation of one background task. Cheap to copy;
// children see their parents' cancellation and never outlive their deadline.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/error.hpp"

namespace platform {

using Clock = std::chrono::steady_clock;
using Duration = std::chrono::nanoseconds;

extern const Error ErrCanceled;          // "context canceled"
extern const Error ErrDeadlineExceeded;  // "context deadline exceeded"

class Context {
public:
    // A context that never ends by itself.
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
    // registration lives as long as the returned handle.
    std::shared_ptr<void> onDone(std::function<void()> fn) const;

    struct State;

private:
    explicit Context(std::shared_ptr<State> s) : s_(std::move(s)) {}
    std::shared_ptr<State> s_;
};

// Starts fn as a background task. Tasks are detached: they must hold what
// they use by value or shared ownership.
void go(std::function<void()> fn);

}  // namespace platform
