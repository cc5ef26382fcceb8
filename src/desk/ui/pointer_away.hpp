// Drawing with the pointer taken away: what lies under a modal layer or a
// notice sees the pointer nowhere, so no button lights up and no tip shows.
#pragma once
#include <functional>
#include <utility>

namespace desk {

// While set, the UI context's pointer is far off every widget; the real one
// comes back when it is unset or goes.
class pointerAway {
public:
    pointerAway() = default;
    explicit pointerAway(bool away) { set(away); }
    pointerAway(const pointerAway&) = delete;
    pointerAway& operator=(const pointerAway&) = delete;
    ~pointerAway() { set(false); }
    void set(bool away);

private:
    std::function<std::pair<int, int>()> real_;
    bool on_ = false;
};

}  // namespace desk
