/*
 * Turns world cells into screen points and back, in a flat and an isometric view, and builds
 * panning, wheel zoom, dragging, selection and view requests on those projections. They all share
 * one centre and one zoom, kept as fractions of a cell and pixels a cell, so a change to either
 * moves what is drawn, what a press hits and which cells are requested. relCell undoes the
 * projection without adding the centre, which lets zoom and drag work out a new centre from it. A
 * request runs from requestView through askView to a spawned task, and its result must come back
 * through viewAnswered before another can start.
 */
#include "desk/play/camera.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/game/model.hpp"
#include "desk/prefs.hpp"
#include "platform/sat.hpp"
#include "desk/friendly.hpp"
#include "desk/play/play_scene.hpp"
#include "platform/clock.hpp"

namespace desk {

using namespace std::chrono_literals;

namespace {
constexpr double topBar = 48, leastSide = 100;
constexpr long long mostViewCells = 14400;
constexpr int viewMargin = 4;
}  // namespace

// The panel's width comes off whichever side it is on; only x depends on the side. In a very small
// window the sides stay at 100, so the area may reach past the window's edge.
rect camera::mapRect(double w, double h, bool panelLeft) {
    return {panelLeft ? sidePanel::width : 0, topBar, std::max(leastSide, w - sidePanel::width),
            std::max(leastSide, h - topBar)};
}

rect playScene::mapRect(const Game& game) const { return camera::mapRect(game.w, game.h, side.left()); }

// World y grows upwards and screen y downwards, hence the minus. At 48 pixels a cell with the
// centre at 10, 10, cell 12, 11 lands 96 pixels right of the middle and 48 above it.
std::pair<double, double> camera::screenOf(const rect& mr, int x, int y) const {
    double dx = x - cx_, dy = y - cy_;
    double ox = mr.x + mr.w / 2, oy = mr.y + mr.h / 2;
    if (!iso_) return {ox + dx * cell_, oy - dy * cell_};
    return isoScreen(mr, x, y);
}

// Must agree with isoScreen, or things between cells drift from the grid: a diamond is half as
// high as wide, so tw / 4 here is th / 2 there.
std::pair<double, double> camera::worldScreen(const rect& mr, double wx, double wy) const {
    const double dx = wx - cx_, dy = wy - cy_;
    const double ox = mr.x + mr.w / 2, oy = mr.y + mr.h / 2;
    if (!iso_) return {ox + dx * cell_, oy - dy * cell_};
    const double tw = isoScale * cell_;
    return {ox + (dx - dy) * tw / 2, oy - (dx + dy) * tw / 4};
}

std::pair<double, double> camera::relCell(const rect& mr, double px, double py) const {
    double ex = px - (mr.x + mr.w / 2), ey = py - (mr.y + mr.h / 2);
    if (!iso_) return {ex / cell_, -ey / cell_};
    return isoRel(mr, px, py);
}

// Cell centres lie on whole numbers, so adding 0.5 before the floor picks the nearest: 2.4 gives
// 2, 2.5 gives 3 and -0.6 gives -1. A cast to int would round towards zero and go wrong below it.
std::pair<int, int> camera::cellAt(const rect& mr, int px, int py) const {
    auto [rx, ry] = relCell(mr, px, py);
    return {platform::floorTo<int>(rx + cx_ + 0.5), platform::floorTo<int>(ry + cy_ + 0.5)};
}

std::pair<double, double> camera::isoDims() const {
    const double tw = isoScale * cell_;
    return {tw, tw / 2};
}

// At 48 pixels a cell the diamond is 72 by 36: a step along x goes 36 right and 18 up, a step
// along y 36 left and 18 up.
std::pair<double, double> camera::isoScreen(const rect& mr, int x, int y) const {
    auto [tw, th] = isoDims();
    const double dx = x - cx_, dy = y - cy_;
    return {mr.x + mr.w / 2 + (dx - dy) * tw / 2, mr.y + mr.h / 2 - (dx + dy) * th / 2};
}

// Solves isoScreen's two equations for the offsets: X / tw is half of dx - dy and -Y / th half of
// dx + dy, so their sum is dx and their difference dy. With a 72 by 36 diamond, 36 right and 18 up
// gives 1, 0.
std::pair<double, double> camera::isoRel(const rect& mr, double px, double py) const {
    auto [tw, th] = isoDims();
    const double X = px - (mr.x + mr.w / 2), Y = py - (mr.y + mr.h / 2);
    return {X / tw - Y / th, -X / tw - Y / th};
}

namespace {
// Half the sides of the rectangle in sight, in cells, grown by margin.
std::pair<int, int> halfSpan(const rect& mr, double zoom, int margin, bool iso) {
    int hx, hy;
    if (!iso) {
        // The extra cell makes up for viewRect flooring the centre. For 960 pixels at zoom 48 the
        // half is 10 + 1: with the centre at 10.7 sight ends at 20.7, inside cell 21, and 10 + 11
        // just reaches it.
        hx = int(std::ceil(mr.w / zoom / 2)) + 1 + margin;
        hy = int(std::ceil(mr.h / zoom / 2)) + 1 + margin;
    } else {
        double tw = isoScale * zoom, th = tw / 2;
        // A corner of the area lies furthest out along a world axis, at the sum of both terms of
        // isoRel. The same bound holds for x and y, so the box is a square around the
        // diamond-shaped sight.
        hx = hy = int(std::ceil((mr.w / 2) / tw + (mr.h / 2) / th)) + 1 + margin;
    }
    return {hx, hy};
}
}  // namespace

viewBox camera::viewRect(const rect& mr, double zoom, int margin) const {
    auto [hx, hy] = halfSpan(mr, zoom, margin, iso_);
    int fx = platform::floorTo<int>(cx_), fy = platform::floorTo<int>(cy_);
    using platform::satAdd, platform::satSub;
    // Saturating sums keep a box near the ends of int from wrapping round. Both ends belong to the
    // box, so it is 2 * hx + 1 cells wide.
    return {satSub(fx, hx), satSub(fy, hy), satAdd(fx, hx), satAdd(fy, hy)};
}

// The box shrinks as the zoom grows, so the first step that fits is the smallest. In the isometric
// view the box is square and 14400 is 120 x 120, so hx may be 59 at most (119 cells a side). It
// measures with viewMargin because askView requests that larger box.
double camera::minCell(const rect& mr, bool isoView) const {
    for (double c = 8; c < 75; c += 0.25) {
        auto [hx, hy] = halfSpan(mr, c, viewMargin, isoView);
        if ((long long)(2 * hx + 1) * (2 * hy + 1) <= mostViewCells) return c;
    }
    return 75;
}

// minCell gives 75 at most, below maxZoom, so the two bounds cannot cross.
void camera::clampZoom(const rect& mr) { cell_ = std::max(minCell(mr, iso_), std::min(maxZoom, cell_)); }

void camera::panKeys(bool left, bool right, bool up, bool down, bool fast) {
    // Dividing by the zoom keeps the step steady on screen: at 48 pixels a cell it is about 0.29
    // cells.
    double s = 14 / cell_ * (fast ? 3 : 1);
    if (!iso_) {
        if (left) cx_ -= s;
        if (right) cx_ += s;
        if (up) cy_ += s;
        if (down) cy_ -= s;
    } else {
        // A screen direction is a diagonal of the world here, so each key moves both axes. The map
        // shifts 21 pixels sideways or 10.5 up or down for a step.
        if (left) cx_ -= s, cy_ += s;
        if (right) cx_ += s, cy_ -= s;
        if (up) cx_ += s, cy_ += s;
        if (down) cx_ -= s, cy_ -= s;
    }
}

// Notes the world point under the pointer, zooms, then moves the centre so that the same point is
// under it again. The clamp has to come before the second relCell, which needs the final zoom; at
// a limit the centre then stays put instead of creeping.
void camera::zoomAt(const rect& mr, int mx, int my, double wheel) {
    auto [px, py] = relCell(mr, mx, my);
    double wx = cx_ + px, wy = cy_ + py;
    cell_ *= std::pow(wheelStep, wheel);
    clampZoom(mr);
    auto [qx, qy] = relCell(mr, mx, my);
    cx_ = wx - qx;
    cy_ = wy - qy;
}

// Undoes zoomAt's power through logarithms: from 48 to 55.2 is one notch. Both sizes must be above
// zero.
double camera::wheelFor(double from, double to) {
    double w = std::log(to / from) / std::log(wheelStep), best = w, bestMiss = HUGE_VAL;
    // The power's last bit may miss: try the neighbouring turns, keeping the nearest.
    for (int i = 0; i < 64; ++i) {
        // The same product as in zoomAt, so an exact hit here is exact there too.
        const double got = from * std::pow(wheelStep, w);
        if (got == to) return w;
        if (std::abs(got - to) < bestMiss) best = w, bestMiss = std::abs(got - to);
        w = std::nextafter(w, got < to ? HUGE_VAL : -HUGE_VAL);
    }
    return best;
}

bool camera::dragTo(const rect& mr, int mx, int my, bool held) {
    if (!drag_.on) return false;
    // Up to 4 pixels, across and down added, still count as a click: 2 and 2 do, 3 and 2 start a
    // pan. Once set, moved stays set even if the pointer returns.
    if (std::abs(mx - drag_.sx) + std::abs(my - drag_.sy) > 4) drag_.moved = true;
    if (drag_.moved) {
        auto [ax, ay] = relCell(mr, drag_.sx, drag_.sy);
        auto [bx, by] = relCell(mr, mx, my);
        // Counted from the centre at the press, not from the last tick, so rounding does not add
        // up over a long drag.
        cx_ = drag_.cx - (bx - ax);
        cy_ = drag_.cy - (by - ay);
    }
    if (held) return false;
    const bool click = !drag_.moved;
    drag_ = {};
    return click;
}

std::optional<std::int64_t> camera::selectAt(const rect& mr, int px, int py, const game::Map& m) {
    auto [x, y] = cellAt(mr, px, py);
    // The old selection goes first, so a press on a cell out of sight leaves nothing selected.
    sel_ = 0;
    selCell_.ok = false;
    if (!m.Visible(x, y)) return std::nullopt;
    auto here = m.At(x, y);
    for (const auto& e : here)
        if (e.Class != "reservation") {
            sel_ = e.ID;
            return e.Owner;
        }
    // Reached only when whatever stands here is a reservation; the first one is taken.
    for (const auto& e : here) {
        sel_ = e.ID;
        return e.Owner;
    }
    if (x >= 0 && y >= 0) selCell_ = {x, y, true};
    return std::nullopt;
}

std::string camera::selectionKey() const {
    // A thing gives "12:-", an empty cell "0:3,4" and no selection "0:-".
    return std::to_string(sel_) + ":" + (selCell_.ok ? std::to_string(selCell_.x) + "," + std::to_string(selCell_.y) : "-");
}

cellXY camera::selectedCell(const game::Map& m) const {
    // Looked up on the map at each call, so the cell follows a unit that moves. If the map no
    // longer has the thing, the selected cell is the answer, and its ok may be false.
    if (sel_ != 0)
        if (auto e = m.Get(sel_)) return {e->X, e->Y, true};
    return selCell_;
}

void camera::nextMarkFrame() {
    marks_ = std::move(marksCur_);
    // A vector that was moved from may hold anything, so it is cleared before new marks go in.
    marksCur_.clear();
}

bool camera::onMapMark(int x, int y) const {
    return std::any_of(marks_.begin(), marks_.end(), [&](const rect& r) { return r.has(x, y); });
}

std::optional<viewAsk> camera::askView(const rect& mr) {
    if (sending_) return std::nullopt;
    // Tested without the margin but requested with it, so the camera can move about four cells
    // before the world is asked again.
    viewBox need = viewRect(mr, cell_, 0);
    if (haveView_ && lastView_.x <= need.x && lastView_.y <= need.y && need.x2 <= lastView_.x2 &&
        need.y2 <= lastView_.y2)
        return std::nullopt;
    auto now = platform::steadyNow();
    if (now - lastViewAt_ < 150ms) {
        // Without this redraw a still screen might not come back here, and the request held back
        // would be lost.
        platform::gfx::redrawIn(150ms - (now - lastViewAt_));
        return std::nullopt;
    }
    viewBox r = viewRect(mr, cell_, viewMargin);
    sending_ = true;
    // Counted as held before the answer arrives; viewAnswered drops it again if the request fails.
    holdView(r);
    lastViewAt_ = now;
    return viewAsk{r, viewIDBase + ++msgID_};
}

// The play screen's side of the camera: the settings file, the owners' names and the link.

void playScene::centreOn(int x, int y) { cam.centreOn(x, y); }

void playScene::setIso(bool on) {
    cam.setIso(on);
    // The settings are loaded afresh so that saving changes only the view. The camera has already
    // switched, so a failed save still leaves the new view on screen.
    prefs p = loadPrefs(g.cfg.StateDir);
    p.View = on ? "isometric" : "standard";
    if (!p.save(g.cfg.StateDir)) sayBad(prefsNotSaved);
}

void playScene::selectAt(const rect& mr, int px, int py) {
    if (auto owner = cam.selectAt(mr, px, py, session->map())) session->learnOwner(*owner);
}

void playScene::requestView(const rect& mr) {
    game::Conn c = session->connection();
    // Must come before askView, which marks a request as sent: with no connection nothing would
    // answer it and later requests would be blocked.
    if (!c) return;
    auto ask = cam.askView(mr);
    if (!ask) return;
    // The task holds the scene by shared pointer, so it outlives the wait, and hands the result
    // over through post instead of touching the camera itself.
    auto st = spawn([self = shared_from_this(), c, r = ask->box, id = ask->id] {
        bool ok = bool(c.RequestView(self->visit.withTimeout(10s), id, r.x, r.y, r.x2, r.y2));
        self->post([self, ok] { self->cam.viewAnswered(ok); });
    });
    // Not asked: the view is asked again as after a failed request.
    if (!st) cam.viewAnswered(false);
}

}  // namespace desk
