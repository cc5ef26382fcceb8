// What every laid-out area stands on: a target clipped to a rectangle of the
// window, content scrolled inside it, a cursor running down the content, and
// the pointer and click tests that keep to the clip. The kit's pane and the
// side panel's rows are built on it.
#pragma once
#include "desk/ui/draw.hpp"
#include "desk/ui/kit_view.hpp"

namespace desk {

class scrollArea {
public:
    clipView dst;          // the target clipped to clip; coordinates are the window's
    rect clip;             // where the content shows
    double x = 0, w = 0;   // the content's left edge in the window, and its width
    double y = 0;          // the cursor: where the next row starts, in content coordinates
    double scroll = 0;     // how far the content is scrolled up: its top lies at clip.y - scroll

    scrollArea(Image& target, const rect& clip, double x, double w, double scroll);

    // The window's y of the content's y cy.
    double windowY(double cy) const { return clip.y + cy - scroll; }
    // Whether the window's rows from top, h high, overlap the clip.
    bool shows(double top, double h) const { return top + h > clip.y && top < clip.y + clip.h; }
    bool shows(const rect& r) const { return shows(r.y, r.h); }
    // Whether a row h high at the cursor shows.
    bool inView(double h) const { return shows(windowY(y), h); }
    void gap(double h) { y += h; }
    // The pointer rests on r where the clip shows it.
    bool pointerOn(const rect& r) const;
    // The frame's click, as it is offered, landed on r where the clip shows it.
    bool clickOn(const rect& r) const;
    // Files r, where the clip shows it, among the frame's drawn buttons under label.
    void drawnButton(std::string_view label, const rect& r) const;
};

}  // namespace desk
