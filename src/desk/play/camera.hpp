// The play screen's camera: where the map looks and how near, in which view,
// what is selected, the map drag, the report marks that keep a press from
// dragging, and which part of the world it asked the world to send.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/ui/draw.hpp"
#include "platform/clock.hpp"

namespace game {
class Map;
}

namespace desk {

// Isometric cells are diamonds isoScale x cell wide and half that high.
inline constexpr double isoScale = 1.5;
inline constexpr double maxZoom = 93.75;
// View requests and orders share the "id" key of the wire; views are numbered from here up.
inline constexpr std::int64_t viewIDBase = std::int64_t(1) << 40;

// The radius in cells, along both world axes, of the isometric cells that cover mr at a zoom.
int isoViewCells(const rect& mr, double cell);
// The order of drawing in the isometric view: larger is further back.
inline std::int64_t isoDepth(int x, int y) { return std::int64_t(x) + y; }

struct cellXY {
    int x = 0, y = 0;
    bool ok = false;
};
struct viewBox {
    int x = 0, y = 0, x2 = -1, y2 = -1;
};
struct dragState {
    bool on = false, moved = false;
    int sx = 0, sy = 0;
    double cx = 0, cy = 0;
};
// A view the camera asks the world for, with its request id.
struct viewAsk {
    viewBox box;
    std::int64_t id = 0;
};

class camera {
public:
    // The map's area in a window w x h, beside the side panel on the left or right.
    static rect mapRect(double w, double h, bool panelLeft);

    // The cell at the map's centre (cell centres lie on whole numbers), the
    // zoom in pixels a cell, and the view.
    double cx() const { return cx_; }
    double cy() const { return cy_; }
    double cell() const { return cell_; }
    bool iso() const { return iso_; }
    void centreOn(double x, double y) { cx_ = x, cy_ = y; }
    void setCell(double c) { cell_ = c; }
    // The other view covers other cells: the view held is forgotten.
    void setIso(bool on) { iso_ = on, haveView_ = false; }
    // Whether the camera found the player's first castle yet; centres there the first time.
    bool centered() const { return centered_; }
    void centreFirst(int x, int y) { centered_ = true, centreOn(x, y); }

    // Projections in either view; mr is the map's area.
    std::pair<double, double> screenOf(const rect& mr, int x, int y) const;
    // screenOf for fractional world positions.
    std::pair<double, double> worldScreen(const rect& mr, double wx, double wy) const;
    std::pair<int, int> cellAt(const rect& mr, int px, int py) const;
    // A screen point as a fractional offset in cells from the camera.
    std::pair<double, double> relCell(const rect& mr, double px, double py) const;
    // The isometric view: tw, th of a cell's diamond, the screen point of a cell and its inverse.
    std::pair<double, double> isoDims() const;
    std::pair<double, double> isoScreen(const rect& mr, int x, int y) const;
    std::pair<double, double> isoRel(const rect& mr, double px, double py) const;
    // The cells in sight at a zoom, grown by margin on every side, cut at the edges of int.
    viewBox viewRect(const rect& mr, double zoom, int margin) const;
    // The smallest zoom at which the cells a view asks for stay within the world's limit.
    double minCell(const rect& mr, bool isoView) const;
    void clampZoom(const rect& mr);

    // The keys that move the camera, a step of 14 pixels (three times that when fast).
    void panKeys(bool left, bool right, bool up, bool down, bool fast);
    // The wheel zooms about the point under the pointer, by this much a notch.
    static constexpr double wheelStep = 1.15;
    void zoomAt(const rect& mr, int mx, int my, double wheel);
    // The turn of the wheel (in notches, any fraction) that takes the zoom from
    // one cell size to another: exactly where one turn can, else as near as it gets.
    static double wheelFor(double from, double to);
    // A press on the map begins a drag; each tick moves it while the button is
    // held. True when the button came up without the pointer having moved: a click.
    void pressAt(int mx, int my) { drag_ = {true, false, mx, my, cx_, cy_}; }
    bool dragTo(const rect& mr, int mx, int my, bool held);
    bool dragging() const { return drag_.on; }

    // The selection: a thing by id, or a cell with nothing on it.
    std::int64_t sel() const { return sel_; }
    const cellXY& selCell() const { return selCell_; }
    void select(std::int64_t id) { sel_ = id; }
    void selectCell(cellXY c) { selCell_ = c; }
    void clearCell() { selCell_.ok = false; }
    // Selects what lies under the point on m (anything before a reservation),
    // else the empty cell; gives the owner of a thing selected.
    std::optional<std::int64_t> selectAt(const rect& mr, int px, int py, const game::Map& m);
    // The selected thing's cell, or the selected cell.
    cellXY selectedCell(const game::Map& m) const;
    // What is selected, as one key: the side panel shows another item when it changes.
    std::string selectionKey() const;

    // Report marks drawn on the map: a press on one of the last frame's does not drag.
    void markOnMap(const rect& r) { marksCur_.push_back(r); }
    // A new frame of the map: the marks drawn so far become the ones a press meets.
    void nextMarkFrame();
    const std::vector<rect>& marks() const { return marks_; }
    const std::vector<rect>& marksDrawn() const { return marksCur_; }
    bool onMapMark(int x, int y) const;

    // The view to ask the world for when the one held does not cover what is in
    // sight: one request at a time and one in 150 ms (a request held back asks
    // for a redraw). Asking marks it sent and held.
    std::optional<viewAsk> askView(const rect& mr);
    void viewAnswered(bool ok) {
        sending_ = false;
        if (!ok) haveView_ = false;
    }
    // The world holds the cells of b for this screen.
    void holdView(const viewBox& b) { haveView_ = true, lastView_ = b; }
    // A new connection or view setting: the next frame asks again.
    void forgetView() { haveView_ = false; }
    // The cells the world was last asked for, while they are held.
    std::optional<viewBox> heldView() const {
        if (!haveView_) return std::nullopt;
        return lastView_;
    }
    bool haveView() const { return haveView_; }
    bool sending() const { return sending_; }
    // The id of the last view asked for, counted from viewIDBase.
    std::int64_t viewsAsked() const { return msgID_; }

private:
    double cx_ = 0, cy_ = 0, cell_ = 48;
    bool iso_ = false;
    bool centered_ = false;
    std::int64_t sel_ = 0;
    cellXY selCell_;
    bool haveView_ = false, sending_ = false;
    viewBox lastView_;
    platform::Clock::time_point lastViewAt_{};
    std::int64_t msgID_ = 0;
    dragState drag_;
    std::vector<rect> marks_, marksCur_;
};

// The item an order from the side panel or the map is about: the selection.
inline std::string selectionOf(const camera& c) { return c.selectionKey(); }

}  // namespace desk
