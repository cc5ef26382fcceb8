// Floating windows inside the game's window: a rectangle the user moves by its
// header and resizes by a corner grip, kept inside its bounds; and the rule
// that keeps a window opened over another from hiding it entirely.
#pragma once
#include <span>
#include <utility>

#include "desk/ui/kit_view.hpp"

namespace desk {

struct winBox {
    double w = 0, h = 0;    // the user's size; 0 until the first resize
    double ox = 0, oy = 0;  // offset from the default position
    bool moving = false, resizing = false;
    struct {
        int x = 0, y = 0;
        double ox = 0, oy = 0;
    } mv;
    struct {
        int x = 0, y = 0;
        double w = 0, h = 0;
    } rs;

    // This frame's rectangle: the user's size (else def's), at least minW by minH, inside bounds.
    rect box(const rect& def, const rect& bounds, double minW, double minH) const;
    // Moves the window by its header strip; held: header controls that do not start a move.
    void drag(const rect& def, const rect& bounds, const rect& r, double headerH, std::span<const rect> held);
    // Draws the bottom-right grip and resizes by it; called after the window's content.
    void grip(clipView dst, const rect& bounds, const rect& r, double minW, double minH);
};

// This frame's click starts a move: in the header strip and on none of held.
bool grabs(const rect& r, double headerH, std::span<const rect> held);

// At least this much of a window must stick out beyond the one over it.
inline constexpr double exposure = 50;
// a contains b entirely.
bool covers(const rect& a, const rect& b);
// Along one axis, at least 50 pixels of u stick out beyond t on one side.
bool exposedOK(double tPos, double tLen, double uPos, double uLen);
// The new position along one axis of the window that moves (t when moveTop, else u), within [lo, hi).
double exposeAxis(double tPos, double tLen, double uPos, double uLen, bool moveTop, double lo, double hi);
// How far the window just opened moves so that the research window u is not hidden
// under the social window t (social: t was opened and moves, else u); area: the map
// area less its bottom strip.
std::pair<double, double> keepVisibleShift(const rect& t, const rect& u, const rect& area, bool social);

}  // namespace desk
