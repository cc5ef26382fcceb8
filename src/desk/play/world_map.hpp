// The world map overlay: the whole world in a window over the map, its two
// requests (the overview and a detail), its zoom, keys and mouse, the painting
// of its picture with the legend's choices, and the pictures of a detail
// answer's tile raster.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/game/minimap.hpp"
#include "desk/play/order_line.hpp"
#include "desk/ui/draw.hpp"
#include "platform/context.hpp"

namespace desk {

class camera;
class playDialog;
class playSession;

// The ground and occupant pictures of one answer's raster, one pixel a block.
// Each answer is decoded once; the occupant picture is redrawn only when the
// hidden keys or the hovered key change.
class tileState {
public:
    // Whether the ground picture of src's raster is ready (src must carry tiles).
    bool decode(const std::shared_ptr<const game::Minimap>& src);
    // The occupant picture for these choices; only after decode of the same answer succeeded.
    const Image& occupants(game::MmHidden hidden, int hover);
    const Image& ground() const { return terr; }
    // Rasters decoded so far (each answer counts once, failed or not).
    int decodes() const { return tries; }

private:
    std::shared_ptr<const game::Minimap> ref;
    std::vector<std::uint8_t> raw;
    int w = 0, h = 0;
    Image terr, occ;
    bool haveOcc = false;
    game::MmHidden sigHidden = 0;
    int sigHover = game::MmNone;
    int tries = 0;
};

// One painting of the picture.
struct mmView {
    const game::Minimap* m = nullptr;                     // zones, castles, owners
    std::shared_ptr<const game::Minimap> tiles;           // the answer whose raster is drawn, or none
    const std::vector<std::vector<int>>* visible = nullptr;  // the seen areas
    bool foggy = false;
    rect sq;
    game::MmView v;
    game::MmHidden hide = 0;
    int hover = game::MmNone;
    tileState* cache = nullptr;
};

inline game::MmBox mmBox(const rect& r) { return {r.x, r.y, r.w, r.h}; }
inline Color mmColour(game::Rgba c) { return {c.r, c.g, c.b, c.a}; }

// What the overlay reaches of the visit; given once, when the screen is made.
struct worldMapLinks {
    std::shared_ptr<playSession> session;  // the connection, the owners on the map, the zones' names
    camera* cam = nullptr;                  // the play camera: its box on the picture, where a click sends it
    const playDialog* dlg = nullptr;        // while it is open the overlay's buttons and picture sleep
    orderLine orders;
};

class worldMap {
public:
    void connect(worldMapLinks links) { links_ = std::move(links); }

    bool isOpen() const { return open_; }
    // Opens it asking afresh, with the whole world fitted; the answers held and the legend's choices stay.
    void open();
    void close() {
        open_ = false;
        drag_.on = drag_.moved = false;
    }
    // Sends an overview request when one is due.
    void refresh();
    // Asks the overview once the link is up, for the zones' names, until one has answered.
    void askZoneNames();

    // The area the overlays (the world map, the maximised social window) keep to, over the map's area.
    static rect overlayArea(const rect& mapArea);
    // The window and its picture square, over the map's area.
    static std::pair<rect, rect> rects(const rect& mapArea);
    // The picture's layout in the square sq; stores the clamped scale and centre.
    game::MmView layout(const rect& sq);
    // The same without holding the camera to the world's edges: the view a layout would give.
    game::MmView viewOf(const rect& sq) const;
    void zoomAt(const rect& sq, double factor, double px, double py);
    // Whether the detail held covers the view, and a detail request when one is due.
    bool detailCovers(const rect& sq, const game::MmView& v) const;
    void refreshDetail(const rect& sq, const game::MmView& v);

    // Its keys; true while it is open (it takes the tick).
    bool update();
    // The tick's wheel, with the pointer on the overlay: zooms about the pointer on the picture.
    void wheel(const rect& mapArea);
    // The open overlay over the map's area, with its buttons and mouse.
    void draw(Image& dst, const rect& mapArea);
    // The navigation bar's Map button at r; true when it was pressed.
    static bool drawButton(Image& dst, const rect& r);

    // What it holds: the latest overview and detail (null before the first), the
    // block the detail was asked with, the requests in flight, the centre and zoom.
    const std::shared_ptr<const game::Minimap>& overview() const { return data_; }
    void setOverview(std::shared_ptr<const game::Minimap> m) { data_ = std::move(m); }
    const std::shared_ptr<const game::Minimap>& detail() const { return detail_; }
    int detailBlock() const { return dBlock_; }
    bool overviewBusy() const { return busy_; }
    bool detailBusy() const { return dBusy_; }
    const game::MmCamera& mapCamera() const { return cam_; }
    // Scale 0 or less: the whole world fitted.
    void lookAt(game::MmCamera c) { cam_ = c; }
    // The legend's keys switched off.
    game::MmHidden hidden() const { return hide_; }
    // Rasters decoded so far.
    int decodes() const { return tiles_.decodes(); }

private:
    void mouse(const rect& sq, const game::MmView& v);
    // The castle nearest the mouse, if any.
    std::optional<std::size_t> paint(Image& dst, const mmView& v, const rect& mr);
    // The legend; gives the key under the mouse (game::MmNone for none) and switches keys on a click.
    int drawKey(Image& dst, const rect& win, const rect& sq, const std::array<int, game::MmKeyCount>* counts);
    void drawTip(Image& dst, const rect& mr, const game::Minimap& m, const game::MinimapCastle& c, int mx, int my);
    std::pair<double, double> viewHalf(const rect& mr) const;
    bool dialogOpen() const;

    worldMapLinks links_;
    bool open_ = false;
    // The latest overview that decoded, and when the last one was asked for.
    std::shared_ptr<const game::Minimap> data_;
    platform::Clock::time_point at_{};
    bool busy_ = false;
    bool namesAsked_ = false;
    game::MmCamera cam_;  // scale 0 or less: the whole world fitted
    // The latest detail that carried tiles, the box and block it was asked with.
    std::shared_ptr<const game::Minimap> detail_;
    std::array<std::int64_t, 4> dBox_{};
    int dBlock_ = 0;
    platform::Clock::time_point dAt_{};
    bool dBusy_ = false;
    struct {
        bool on = false, moved = false;
        int sx = 0, sy = 0;
        double cx = 0, cy = 0;
    } drag_;
    // The painting's: the legend's keys switched off and the raster pictures.
    game::MmHidden hide_ = 0;
    tileState tiles_;
};

}  // namespace desk
