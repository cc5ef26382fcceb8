/*
 * Runs queued jobs on a limited number of workers that exist only while there is work. add queues
 * the job first and starts a worker if fewer than the limit run; each worker takes jobs from the
 * front until the line is empty. The shared State, guarded by mu, is also held by each worker's
 * closure, so it outlives the Workers object if need be.
 */
#include "platform/workers.hpp"

#include <deque>
#include <mutex>

namespace platform {

struct Workers::State {
    mutable std::mutex mu;
    std::deque<std::function<void()>> jobs;
    std::size_t running = 0, tasks = 0, line = 0;

    // A worker takes jobs until none waits.
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard l(mu);
                if (jobs.empty()) {
                    // Counted out under the lock that saw the line empty, so add cannot rely on a
                    // worker about to leave.
                    --running;
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};

Workers::Workers(Starter start, std::size_t tasks, std::size_t line)
    : start_(std::move(start)), s_(std::make_shared<State>()) {
    s_->tasks = tasks > 0 ? tasks : 1;
    s_->line = line;
}

bool Workers::add(std::function<void()> job) {
    {
        std::lock_guard l(s_->mu);
        if (s_->jobs.size() >= s_->line) return false;
        s_->jobs.push_back(std::move(job));
        if (s_->running >= s_->tasks) return true;
        ++s_->running;
    }
    // Called without the lock, which work takes itself.
    if (start_([st = s_] { st->work(); })) return true;
    std::deque<std::function<void()>> dropped;  // freed outside the lock
    std::lock_guard l(s_->mu);
    --s_->running;
    if (s_->running > 0) return true;  // a running worker will take it
    dropped.swap(s_->jobs);
    return false;
}

std::size_t Workers::waiting() const {
    std::lock_guard l(s_->mu);
    return s_->jobs.size();
}

std::size_t Workers::running() const {
    std::lock_guard l(s_->mu);
    return s_->running;
}

}  // namespace platform
