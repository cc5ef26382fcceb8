// A store's state behind its lock, with a count of the times it was handed out
// to be changed: while the count stays, nothing changed the state (the local
// servers' keeper rebuilds its file only when it moved).
#pragma once
#include <cstdint>
#include <mutex>
#include <utility>

namespace fake {

template <class State>
class Guarded {
public:
    // Runs fn with the state under the lock and returns its result.
    template <class F>
    auto with(F&& fn) {
        std::lock_guard l(mu_);
        ++handedOut_;
        return fn(state_);
    }
    // The same for fn that only reads: not counted by handedOut.
    template <class F>
    auto read(F&& fn) {
        std::lock_guard l(mu_);
        return fn(std::as_const(state_));
    }
    // How often with has handed the state out.
    std::uint64_t handedOut() {
        std::lock_guard l(mu_);
        return handedOut_;
    }

private:
    std::mutex mu_;
    State state_;
    std::uint64_t handedOut_ = 0;
};

}  // namespace fake
