#include "platform/context.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

const Error ErrCanceled = Error::make("context canceled");
const Error ErrDeadlineExceeded = Error::make("context deadline exceeded");

struct Context::State {
    std::mutex mu;
    std::condition_variable cv;
    std::atomic<bool> canceled{false};  // written under mu
    std::optional<Clock::time_point> deadline;
    std::shared_ptr<State> parent;
    std::vector<std::weak_ptr<State>> children;
    std::uint64_t nextWatcher = 0;
    std::unordered_map<std::uint64_t, std::weak_ptr<std::function<void()>>> watchers;

    void cancelTree() {
        std::vector<std::weak_ptr<State>> kids;
        std::unordered_map<std::uint64_t, std::weak_ptr<std::function<void()>>> ws;
        {
            std::lock_guard l(mu);
            if (canceled) return;
            canceled = true;
            kids.swap(children);
            ws.swap(watchers);
        }
        cv.notify_all();
        for (auto& [id, w] : ws)
            if (auto f = w.lock()) (*f)();
        for (auto& k : kids)
            if (auto s = k.lock()) s->cancelTree();
    }
    bool isCanceled() const {
        for (const State* s = this; s; s = s->parent.get())
            if (s->canceled) return true;
        return false;
    }
};

namespace {

// The threads of every task, and the root that background contexts come
// from. Never destroyed: a thread may still be on its way out while the
// process's exit handlers run.
struct Tasks {
    std::mutex mu;
    std::condition_variable cv;
    std::uint64_t next = 0;
    std::unordered_map<std::uint64_t, std::thread> running;
    std::vector<std::thread> ended;
    std::shared_ptr<Context::State> root = std::make_shared<Context::State>();
};

Tasks& tasks() {
    static Tasks* t = [] {
        auto* made = new Tasks;
        // Whatever exits without draining (a test program, a library user)
        // still ends its tasks and joins their threads before the exit
        // handlers tear down what they use. OpenSSL tears itself down in an
        // exit handler of its own, registered when it first starts: start it
        // now, so that its handler runs after ours, not under a task's feet.
        // (With no options the call returns at once and registers nothing.)
        OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
        std::atexit([] { (void)drainTasks(std::chrono::seconds(5)); });
        return made;
    }();
    return *t;
}

std::shared_ptr<Context::State> child(const std::shared_ptr<Context::State>& p) {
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

}  // namespace

Context Context::background() {
    std::shared_ptr<State> root;
    {
        auto& t = tasks();
        std::lock_guard l(t.mu);
        root = t.root;
    }
    return Context(child(root));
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
        if (s_->isCanceled()) return false;
        auto now = Clock::now();
        if (s_->deadline && now >= *s_->deadline) return false;
        if (now >= until) return true;
        auto wake = until;
        if (s_->deadline && *s_->deadline < wake) wake = *s_->deadline;
        // Parents notify their children on cancel, so a bounded wait suffices.
        s_->cv.wait_until(l, std::min(wake, now + std::chrono::milliseconds(200)));
    }
}

namespace {
// One registration of onDone: dropping it takes the watcher off its context.
struct Watch {
    std::weak_ptr<Context::State> st;
    std::uint64_t id = 0;
    std::shared_ptr<std::function<void()>> fn;
    ~Watch() {
        if (auto s = st.lock()) {
            std::lock_guard l(s->mu);
            s->watchers.erase(id);
        }
    }
};
}  // namespace

std::shared_ptr<void> Context::onDone(std::function<void()> fn) const {
    auto w = std::make_shared<Watch>();
    w->fn = std::make_shared<std::function<void()>>(std::move(fn));
    bool now = false;
    {
        std::lock_guard l(s_->mu);
        if (s_->canceled) {
            now = true;
        } else {
            w->st = s_;
            w->id = s_->nextWatcher++;
            s_->watchers.emplace(w->id, w->fn);
        }
    }
    if (!now && s_->isCanceled()) now = true;
    if (now) (*w->fn)();
    // A deadline is not an event: watchers that care about it poll err().
    return w;
}

std::size_t Context::watchers() const {
    std::lock_guard l(s_->mu);
    return s_->watchers.size();
}

const Error ErrNoThread = Error::make("no thread could be started for the task");

std::function<std::thread(std::function<void()>)> startThread = [](std::function<void()> fn) {
    return std::thread(std::move(fn));
};

Status go(std::function<void()> fn) {
    auto& t = tasks();
    std::vector<std::thread> reap;
    Status started;
    {
        std::lock_guard l(t.mu);
        reap.swap(t.ended);
        auto id = t.next++;
        // Made under the lock, so the task cannot end before it is filed.
        try {
            t.running.emplace(id, startThread([id, fn = std::move(fn)]() mutable {
            {
                auto f = std::move(fn);
                f();
            }  // what the task held is freed before it counts as ended
            auto& all = tasks();
            std::lock_guard l(all.mu);
            auto it = all.running.find(id);
            all.ended.push_back(std::move(it->second));
            all.running.erase(it);
            all.cv.notify_all();
        }));
        } catch (const std::system_error& e) {
            started = fail(Error::wrap(std::string(e.what()), ErrNoThread));
        }
    }
    for (auto& th : reap) th.join();
    return started;
}

bool drainTasks(Duration bound) {
    auto& t = tasks();
    std::shared_ptr<Context::State> root;
    {
        std::lock_guard l(t.mu);
        root = t.root;
    }
    root->cancelTree();
    std::vector<std::thread> reap;
    bool all;
    {
        std::unique_lock l(t.mu);
        all = t.cv.wait_for(l, bound, [&] { return t.running.empty(); });
        reap.swap(t.ended);
        if (all) t.root = std::make_shared<Context::State>();
    }
    for (auto& th : reap) th.join();
    return all;
}

std::size_t runningTasks() {
    auto& t = tasks();
    std::lock_guard l(t.mu);
    return t.running.size();
}

struct TaskGroup::State {
    std::mutex mu;
    std::condition_variable cv;
    std::size_t live = 0;
    Context ctx = Context::background().withCancel();
};

TaskGroup::TaskGroup() : s_(std::make_shared<State>()) {}

TaskGroup::~TaskGroup() {
    cancel();
    wait();
}

Context TaskGroup::context() const { return s_->ctx; }

Status TaskGroup::go(std::function<void()> fn) {
    {
        std::lock_guard l(s_->mu);
        ++s_->live;
    }
    auto started = platform::go([st = s_, fn = std::move(fn)]() mutable {
        {
            auto f = std::move(fn);
            f();
        }
        {
            std::lock_guard l(st->mu);
            --st->live;
        }
        st->cv.notify_all();
    });
    if (!started) {
        {
            std::lock_guard l(s_->mu);
            --s_->live;
        }
        s_->cv.notify_all();
    }
    return started;
}

void TaskGroup::cancel() { s_->ctx.cancel(); }

void TaskGroup::wait() {
    std::unique_lock l(s_->mu);
    s_->cv.wait(l, [&] { return s_->live == 0; });
}

std::size_t TaskGroup::running() const {
    std::lock_guard l(s_->mu);
    return s_->live;
}

}  // namespace platform
