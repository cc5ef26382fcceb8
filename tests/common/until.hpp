// Waiting for background work: checks cond, runs step (a tick of the frame
// loop, say) and pauses briefly, until cond holds or the deadline passes.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {

// How much longer a deadline is under ThreadSanitizer, whose code runs many
// times slower: a deadline only says when to give up waiting.
#ifdef __SANITIZE_THREAD__
inline constexpr int slowdown = 5;
#else
inline constexpr int slowdown = 1;
#endif

inline bool until(const std::function<bool()>& cond, std::chrono::steady_clock::duration deadline = std::chrono::seconds(20),
                  const std::function<void()>& step = {},
                  std::chrono::steady_clock::duration pause = std::chrono::milliseconds(2)) {
    // The real clock: tests may have replaced the program's.
    const auto end = std::chrono::steady_clock::now() + deadline * slowdown;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        if (step) step();
        std::this_thread::sleep_for(pause);
    }
    return cond();
}

}  // namespace qvtest
