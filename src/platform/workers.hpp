// A small fixed pool of tasks working through a bounded line of jobs: for
// requests a server can make the program want thousands of at once (names of
// unknown players), where a task each would start a thread each.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/error.hpp"

namespace platform {

class Workers {
public:
    // How a worker's task is started (a task group's go, usually).
    using Starter = std::function<Status(std::function<void()>)>;
    // At most `tasks` workers at once, at most `line` jobs waiting.
    Workers(Starter start, std::size_t tasks, std::size_t line);
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Queues a job; false (and the job dropped) when the line is full, or
    // when no worker runs and none could start.
    bool add(std::function<void()> job);
    // Jobs waiting, and workers running.
    std::size_t waiting() const;
    std::size_t running() const;

    struct State;

private:
    Starter start_;
    std::shared_ptr<State> s_;
};

}  // namespace platform
