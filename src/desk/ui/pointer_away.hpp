// Drawing with the pointer taken away: what lies under a modal layer or a
// notice sees the pointer nowhere, so no button lights up and no tip shows.
// And what lies under a modal layer knows it, to show itself disabled.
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

// Set by what draws a screen's layers, around each: `above` says whether a
// modal layer lies over the one being drawn. Nests; the outer one comes back
// when it goes.
class modalCover {
public:
    explicit modalCover(std::function<bool()> above) : was_(std::exchange(above_, std::move(above))) {}
    modalCover(const modalCover&) = delete;
    modalCover& operator=(const modalCover&) = delete;
    ~modalCover() { above_ = std::move(was_); }
    static bool on() { return above_ && above_(); }

private:
    static inline std::function<bool()> above_;
    std::function<bool()> was_;
};

// Whether a modal layer lies over the widgets being drawn, asked at the
// moment, so a dialog opened by a click earlier in the frame covers what is
// drawn after it. Such widgets show as disabled and act on nothing (the
// pointer and the click do not reach them anyway). Nothing covers a screen
// drawn without layers.
inline bool underModal() { return modalCover::on(); }

}  // namespace desk
