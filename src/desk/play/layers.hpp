// The play screen's layers, bottom to top, as one stack: it decides once a
// frame which layer the pointer and the keys go to, and draws bottom up.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "desk/ui/draw.hpp"

namespace desk {

// One layer of the play screen. Every part may be left empty.
struct layer {
    std::string name;
    // Whether the pointer at (x, y) is on this layer; a closed layer holds nothing.
    std::function<bool(int x, int y)> holds;
    // While modal the layer holds the pointer wherever it is, and nothing
    // under it sees the pointer or the keys.
    std::function<bool()> modal;
    // The tick's keys and held buttons. `pointer` says whether the pointer is
    // this layer's. True when the layer takes the tick: nothing under it runs.
    std::function<bool(bool pointer)> update;
    // The frame's picture; the widgets see the frame's click only when it is this layer's.
    std::function<void(Image&)> draw;
    // A click of the frame that went to another layer above the topmost
    // modal one (an open menu closes on it).
    std::function<void(int x, int y)> elsewhere;
};

class layerStack {
public:
    // Adds a layer on top of those already there.
    void push(layer l) { layers_.push_back(std::move(l)); }
    int size() const { return int(layers_.size()); }
    const layer& at(int i) const { return layers_[std::size_t(i)]; }

    // The topmost modal layer, or -1.
    int topModal() const;
    // The layer the pointer at (x, y) goes to: the topmost that holds it,
    // looking no lower than the topmost modal one; -1 for none.
    int pointerAt(int x, int y) const;

    // One tick: the layers' updates, top down, until one takes the tick or a
    // modal layer is reached. The layer that took it, or -1.
    int update(int px, int py);
    // One frame: the layers drawn bottom up. The frame's click is offered to
    // its layer only, the pointer is nowhere for the layers under a modal one
    // (underModal() tells them so), and what the widgets asked for while drawn
    // is carried out at the end.
    void draw(Image& dst);

    // While a frame is drawn: fn is carried out once the frame is drawn, so a
    // button pressed during the draw acts outside it. Outside a frame, at once.
    void later(std::function<void()> fn);
    bool drawing() const { return drawing_; }

private:
    std::vector<layer> layers_;
    std::vector<std::function<void()>> intents_;
    bool drawing_ = false;
};

}  // namespace desk
