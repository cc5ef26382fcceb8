#include "platform/context.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

const Error ErrCanceled = Error::make("context canceled");
const Error ErrDeadlineExceeded = Error::make("context deadline exceeded");

struct Context::State {
    std::mutex mu;
    std::condition_variable cv;
    bool canceled = false;
    std::optional<Clock::time_point> deadline;
    std::shared_ptr<State> parent;
    std::vector<std::weak_ptr<State>> children;
    std::vector<std::weak_ptr<std::function<void()>>> watchers;

    void cancelTree() {
        std::vector<std::weak_ptr<State>> kids;
        std::vector<std::weak_ptr<std::function<void()>>> ws;
        {
            std::lock_guard l(mu);
            if (canceled) return;
            canceled = true;
            kids.swap(children);
            ws.swap(watchers);
        }
        cv.notify_all();
        for (auto& w : ws)
            if (auto f = w.lock()) (*f)();
        for (auto& k : kids)
            if (auto s = k.lock()) s->cancelTree();
    }
    bool isCanceled() {
        for (State* s = this; s; s = s->parent.get()) {
            std::lock_guard l(s->mu);
            if (s->canceled) return true;
        }
        return false;
    }
};

Context Context::background() { return Context(std::make_shared<State>()); }

static std::shared_ptr<Context::State> child(const std::shared_ptr<Context::State>& p) {
    auto s = std::make_shared<Context::State>();
    s->parent = p;
    s->deadline = p->deadline;
    bool parentDone;
    {
        std::lock_guard l(p->mu);
        parentDone = p->canceled;
        if (!parentDone) {
            std::erase_if(p->children, [](auto& w) { return w.expired(); });
            p->children.push_back(s);
        }
    }
    if (parentDone) s->canceled = true;
    return s;
}

Context Context::withTimeout(Duration d) const {
    auto s = child(s_);
    auto dl = Clock::now() + d;
    if (!s->deadline || dl < *s->deadline) s->deadline = dl;
    return Context(s);
}

Context Context::withCancel() const { return Context(child(s_)); }

void Context::cancel() const { s_->cancelTree(); }

Error Context::err() const {
    if (s_->isCanceled()) return ErrCanceled;
    if (s_->deadline && Clock::now() >= *s_->deadline) return ErrDeadlineExceeded;
    return {};
}

bool Context::done() const { return static_cast<bool>(err()); }

std::optional<Clock::time_point> Context::deadline() const { return s_->deadline; }

Duration Context::remaining() const {
    if (!s_->deadline) return std::chrono::hours(24 * 365);
    return std::max(Duration::zero(), Duration(*s_->deadline - Clock::now()));
}

bool Context::sleep(Duration d) const {
    auto until = Clock::now() + d;
    std::unique_lock l(s_->mu);
    while (true) {
        if (s_->canceled) return false;
        l.unlock();
        if (s_->isCanceled()) return false;
        l.lock();
        auto now = Clock::now();
        if (s_->deadline && now >= *s_->deadline) return false;
        if (now >= until) return true;
        auto wake = until;
        if (s_->deadline && *s_->deadline < wake) wake = *s_->deadline;
        // Parents notify their children on cancel, so a bounded wait suffices.
        s_->cv.wait_until(l, std::min(wake, now + std::chrono::milliseconds(200)));
    }
}

std::shared_ptr<void> Context::onDone(std::function<void()> fn) const {
    auto f = std::make_shared<std::function<void()>>(std::move(fn));
    bool now = false;
    {
        std::lock_guard l(s_->mu);
        if (s_->canceled) now = true;
        else s_->watchers.push_back(f);
    }
    if (!now && s_->isCanceled()) now = true;
    if (now) (*f)();
    // A deadline is not an event: watchers that care about it poll err().
    return f;
}

void go(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

}  // namespace platform
