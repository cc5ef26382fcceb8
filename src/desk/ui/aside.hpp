// Large values let go of off the frame loop: a list of many thousands of
// elements freed at once would hold up the frame that drops it.
#pragma once
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/context.hpp"

namespace desk {

// Hands v to a background task that lets go of it.
template <class T>
void letGoAside(T&& v) {
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(v));
    // A task that cannot start drops its function here, and v with it: freed
    // on this thread then, which is slower, but nothing is lost.
    (void)platform::go([held = std::move(held)] {});
}

// A value made on a background task for the frame loop: whatever is left in
// it when the holder goes (an answer no longer wanted, or what the frame took
// over from it) is let go of aside, wherever the holder ends.
template <class T>
struct madeAside {
    T v{};
    madeAside() = default;
    madeAside(const madeAside&) = delete;
    madeAside& operator=(const madeAside&) = delete;
    ~madeAside() { letGoAside(std::move(v)); }
};

}  // namespace desk
