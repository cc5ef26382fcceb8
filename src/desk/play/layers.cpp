#include "desk/play/layers.hpp"
#include "desk/ui/context.hpp"

#include <algorithm>
#include <utility>

namespace desk {

namespace {

// Under a modal layer the pointer is nowhere: no button lights up, no mark or
// tip shows. Lifted for the modal layer and those above it.
class layersInertCursor {
public:
    layersInertCursor() = default;
    layersInertCursor(const layersInertCursor&) = delete;
    layersInertCursor& operator=(const layersInertCursor&) = delete;
    ~layersInertCursor() { set(false); }
    void set(bool inert) {
        if (inert == on_) return;
        on_ = inert;
        if (inert) {
            real_ = ui().cursorPos;
            ui().cursorPos = [] { return std::pair{-1000000, -1000000}; };
        } else {
            ui().cursorPos = std::move(real_);
        }
    }

private:
    std::function<std::pair<int, int>()> real_;
    bool on_ = false;
};

bool isModal(const layer& l) { return l.modal && l.modal(); }

}  // namespace

int layerStack::topModal() const {
    for (int i = size() - 1; i >= 0; --i)
        if (isModal(at(i))) return i;
    return -1;
}

int layerStack::pointerAt(int x, int y) const {
    const int floor = topModal();
    for (int i = size() - 1; i >= floor && i >= 0; --i)
        if (i == floor || (at(i).holds && at(i).holds(x, y))) return i;
    return -1;
}

int layerStack::update(int px, int py) {
    const int owner = pointerAt(px, py);
    const int floor = topModal();
    for (int i = size() - 1; i >= 0 && i >= floor; --i) {
        const layer& l = at(i);
        if ((l.update && l.update(i == owner)) || i == floor) return i;
    }
    return -1;
}

void layerStack::draw(Image& dst) {
    const int floor = topModal();
    const auto c = frameClick();
    const int owner = c ? pointerAt(c->first, c->second) : -1;
    int wheelOwner = -1;
    if (ui().pendingWheel != 0) {
        auto [px, py] = ui().cursorPos();
        wheelOwner = pointerAt(px, py);
    }
    if (c)
        for (int i = std::max(floor, 0); i < size(); ++i)
            if (i != owner && at(i).elsewhere) at(i).elsewhere(c->first, c->second);
    drawing_ = true;
    {
        layersInertCursor inert;
        for (int i = 0; i < size(); ++i) {
            const layer& l = at(i);
            if (!l.draw) continue;
            inert.set(i < floor);
            const clickOffer offer(i == owner);
            const wheelOffer wheel(i == wheelOwner);
            l.draw(dst);
        }
    }
    drawing_ = false;
    for (auto& fn : std::exchange(intents_, {})) fn();
}

void layerStack::later(std::function<void()> fn) {
    if (drawing_) intents_.push_back(std::move(fn));
    else fn();
}

}  // namespace desk
