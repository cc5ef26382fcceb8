// Requests whose answers count only while they are the newest of their kind.
// A latestSlot hands each request a ticket; starting another (or dropping the
// slot) makes every earlier ticket stale. bind() wraps a request's callback so
// that its answer, posted to the frame loop by the transport, reaches the
// owner only while the owner lives and the ticket is still the newest: the
// one place where late answers are dropped.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

namespace desk {

class latestSlot {
public:
    // Which request of a slot an answer belongs to.
    class ticket {
    public:
        ticket() = default;
        // No later request of the slot was started or dropped, and the slot still exists.
        bool current() const {
            auto n = n_.lock();
            return n && *n == at_;
        }

    private:
        friend class latestSlot;
        ticket(std::weak_ptr<const std::uint64_t> n, std::uint64_t at) : n_(std::move(n)), at_(at) {}
        std::weak_ptr<const std::uint64_t> n_;
        std::uint64_t at_ = 0;
    };

    latestSlot() = default;
    // A copy is a slot of its own, and a slot assigned over hears none of the
    // requests it had out: a record replaced whole leaves its old answers behind.
    latestSlot(const latestSlot&) {}
    latestSlot& operator=(const latestSlot&) {
        n_ = std::make_shared<std::uint64_t>(0);
        return *this;
    }
    ~latestSlot() = default;

    // A new request: every earlier ticket is stale from now on.
    ticket start() { return {n_, ++*n_}; }
    // Every ticket stale without a new request (the view they were for is gone).
    void drop() { ++*n_; }
    // A ticket of the newest request, for a follow-up that belongs with it:
    // the next start or drop makes both stale.
    ticket joined() const { return {n_, *n_}; }

    // The callback of a request started now: f(owner, answer...) runs once,
    // and only while owner lives and the request is still the slot's newest.
    template <class O, class F>
    auto bind(std::weak_ptr<O> owner, F f) {
        return guard(start(), std::move(owner), std::move(f));
    }
    // The same for a ticket already taken (start() or joined()).
    template <class O, class F>
    static auto guard(ticket t, std::weak_ptr<O> owner, F f) {
        // Copies of the callback share whether it ran; it only ever runs on the frame loop.
        return [t = std::move(t), owner = std::move(owner), f = std::move(f),
                ran = std::make_shared<bool>(false)](auto&&... answer) {
            auto o = owner.lock();
            if (!o || !t.current() || *ran) return;
            *ran = true;
            f(*o, std::forward<decltype(answer)>(answer)...);
        };
    }

private:
    std::shared_ptr<std::uint64_t> n_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace desk
