/*
 * Routes input down a stack of layers and paints the stack upwards. Both update and draw take the
 * topmost modal layer as a floor and find the pointer's owner through pointerAt, so at most one
 * layer gets it. During a draw, later() parks actions until the last layer is painted; otherwise
 * they run straight away.
 */
#include "desk/play/layers.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/pointer_away.hpp"

#include <algorithm>
#include <utility>

namespace desk {

namespace {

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
        // A modal layer ends the walk even when its update is empty or returns false, and is
        // reported as the taker.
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
    // Runs before drawing_ is set, so a later() called from here acts at once. The max turns a
    // floor of -1 into index 0.
    if (c)
        for (int i = std::max(floor, 0); i < size(); ++i)
            if (i != owner && at(i).elsewhere) at(i).elsewhere(c->first, c->second);
    drawing_ = true;
    {
        // Under a modal layer the pointer is nowhere; lifted for the modal layer and those above it.
        pointerAway inert;
        for (int i = 0; i < size(); ++i) {
            const layer& l = at(i);
            if (!l.draw) continue;
            inert.set(i < floor);
            // Asked at the moment: a dialog opened earlier in the frame covers the layers under it.
            const modalCover cover([this, i] { return topModal() > i; });
            const clickOffer offer(i == owner);
            const wheelOffer wheel(i == wheelOwner);
            l.draw(dst);
        }
    }
    drawing_ = false;
    // The list is swapped out and drawing_ is already false, so an action that calls later() runs
    // it at once and does not grow the list being walked.
    for (auto& fn : std::exchange(intents_, {})) fn();
}

void layerStack::later(std::function<void()> fn) {
    if (drawing_) intents_.push_back(std::move(fn));
    else fn();
}

}  // namespace desk
