// The world map's window and picture: zones, the raster pictures drawn, seen
// areas, castle dots, the camera's box, the legend and the castle tooltip.
#include "desk/play/world_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/game/answers.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/session.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/kit_view.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {

// The squares and the seen areas are opaque, except colSeenOverTiles: its alpha of 56 lets the
// ground picture show through. The pairs are picked by the parity of a zone's grid place.
constexpr Color colSquare{14, 13, 11, 255};
constexpr Color colZone[2] = {{36, 35, 33, 255}, {44, 43, 41, 255}};
constexpr Color colZoneFog[2] = {{20, 19, 17, 255}, {23, 22, 20, 255}};
constexpr Color colSeen{52, 49, 38, 255}, colSeenOverTiles{48, 46, 36, 56};
constexpr Color colZoneLine{58, 53, 42, 255}, colZoneNumber{106, 98, 80, 255};
constexpr Color colKeyHover{52, 48, 38, 255}, colTip{0, 0, 0, 224};

// A raster picture at its place: one pixel a block, scaled to the view.
void drawTilePicture(clipView& cv, const Image& pic, const game::MinimapTiles& t, const mmView& v, float opacity) {
    if (pic.empty()) return;
    // One picture pixel stands for Block world units, so it is Block times the view's scale wide
    // on screen.
    const double k = t.Block * v.v.scale;
    gfx::DrawOptions op;
    // World Y grows upwards and screen y downwards, so the picture's top edge lies at Y0 + H *
    // Block. With Y0 0, H 100, Block 2, scale 3 and oy 600 that is 600 - 200 * 3 = 0. The draw
    // goes straight to the clip's image, so the clip's own origin is taken off here.
    op.geo.scale(k, k).translate(v.v.ox + t.X0 * v.v.scale - cv.ox,
                                 v.v.oy - (t.Y0 + double(t.H) * t.Block) * v.v.scale - cv.oy);
    op.scale = {opacity, opacity, opacity, opacity};
    op.filter = gfx::Filter::Nearest;
    cv.img.draw(pic, op);
}

// True also when the box merely touches an edge of a, since no pixel would be shared.
bool outside(const rect& a, double x, double y, double w, double h) {
    return x + w <= a.x || y + h <= a.y || x >= a.x + a.w || y >= a.y + a.h;
}

}  // namespace

// Half the width and height of the main view counted in map cells: 1280 pixels at 64 a cell give
// 10. paint passes it to CameraBox.
std::pair<double, double> worldMap::viewHalf(const rect& mr) const {
    const double cell = links_.cam->cell();
    return {mr.w / cell / 2, mr.h / cell / 2};
}

// Paints from the bottom up: zone squares, ground, seen areas, zone lines and numbers, occupants,
// castle dots, camera box, frame. Returns the index in m.Castles of the castle near the cursor, if
// there is one, for the tooltip. v.m must be set; tiles, visible and cache may be null.
std::optional<std::size_t> worldMap::paint(Image& dst, const mmView& v, const rect& mr) {
    const game::Minimap& m = *v.m;
    const double s = v.v.scale, ox = v.v.ox, oy = v.v.oy;
    clipView cv = clipView(dst).clip(v.sq);
    // decode does its work once per answer, so asking on each frame is cheap. When it fails, the
    // picture falls back to plain zones and dots.
    const bool tiles = v.tiles && v.tiles->Tiles && v.cache && v.cache->decode(v.tiles);
    auto zoneRect = [&](const game::MinimapZone& z) {
        // The top edge belongs to GY + 1, as world Y runs upwards. Zone (1, 0) with spans of 50,
        // scale 2, ox 0 and oy 400 gives x 100, y 300 and a side of 100.
        return rect{ox + double(z.GX) * m.SpanX * s, oy - (double(z.GY) + 1) * m.SpanY * s, m.SpanX * s,
                    m.SpanY * s};
    };
    for (const auto& z : m.Zones) {
        rect zr = zoneRect(z);
        if (outside(v.sq, zr.x, zr.y, zr.w, zr.h)) continue;
        // The remainder keeps the sign in C++, so 2 is added before the second one: zone (-2, -1)
        // gives -3, then -1, then 1. The 64-bit sum cannot overflow.
        const int odd = int(((std::int64_t(z.GX) + z.GY) % 2 + 2) % 2);
        cv.fill(zr.x, zr.y, zr.w, zr.h, v.foggy ? colZoneFog[odd] : colZone[odd]);
    }
    if (tiles) drawTilePicture(cv, v.cache->ground(), *v.tiles->Tiles, v, 0.6f);
    if (v.foggy && v.visible)
        for (const auto& a : *v.visible) {
            // An area is read as least x, least y, greatest x, greatest y, both ends included;
            // another length is skipped. {10, 20, 19, 29} at scale 2 is 20 pixels each way, hence
            // the + 1 on the far ends.
            if (a.size() != 4) continue;
            double x0 = ox + double(a[0]) * s, y0 = oy - (double(a[3]) + 1) * s;
            double x1 = ox + (double(a[2]) + 1) * s, y1 = oy - double(a[1]) * s;
            // A small area stays visible as at least one pixel when zoomed far out.
            double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
            if (outside(v.sq, x0, y0, w, h)) continue;
            cv.fill(x0, y0, w, h, tiles ? colSeenOverTiles : colSeen);
        }
    // A second pass, so that the ground and the seen areas do not cover the lines and numbers.
    for (const auto& z : m.Zones) {
        rect zr = zoneRect(z);
        if (outside(v.sq, zr.x, zr.y, zr.w, zr.h)) continue;
        cv.stroke(zr.x, zr.y, zr.w, zr.h, 1, colZoneLine);
        if (zr.w >= 26 && zr.h >= 20) cv.text(std::to_string(z.Number), zr.x + 3, zr.y + 2, 11, colZoneNumber);
    }
    if (tiles) drawTilePicture(cv, v.cache->occupants(v.hide, v.hover), *v.tiles->Tiles, v, 1);
    for (const auto& c : m.Castles) {
        const int key = game::MmKind(c.Rel);
        if (game::MmIsHidden(v.hide, key)) continue;
        // The half puts the dot in the middle of the castle's block.
        const double px = ox + (c.X + 0.5) * s, py = oy - (c.Y + 0.5) * s;
        // The margin of 4 covers the largest dot, which reaches 3.5 pixels from its middle.
        if (outside(v.sq, px - 4, py - 4, 8, 8)) continue;
        // While a legend row is hovered, the other kinds fade to a quarter and its own stays full.
        const int t = v.hover != game::MmNone && v.hover != key ? 64 : 255;
        const Color col = mmColour(game::WithAlpha(game::MmColor(key), t));
        if (key == game::MmSelf) {
            cv.fill(px - 3.5, py - 3.5, 7, 7, Color{0, 0, 0, std::uint8_t(t)});
            cv.fill(px - 2.5, py - 2.5, 5, 5, col);
        } else if (key == game::MmNature) {
            cv.fill(px - 0.5, py - 0.5, 1.5, 1.5, col);
        } else {
            cv.fill(px - 1.5, py - 1.5, 3, 3, col);
        }
    }
    auto [mx, my] = ui().cursorPos();
    auto near = game::NearestCastle(m, v.hide, mmBox(v.sq), v.v, mx, my);
    auto [hw, hh] = viewHalf(mr);
    if (auto cam = game::CameraBox(mmBox(v.sq), v.v, links_.cam->cx(), links_.cam->cy(), hw, hh)) {
        // A black line just outside the white one keeps the box visible on light and dark ground
        // alike.
        cv.stroke(cam->x - 1, cam->y - 1, cam->w + 2, cam->h + 2, 1, Color{0, 0, 0, 255});
        cv.stroke(cam->x, cam->y, cam->w, cam->h, 1, Color{255, 255, 255, 255});
    }
    strokeRect(dst, v.sq.x, v.sq.y, v.sq.w, v.sq.h, 1, colLine);
    return near;
}

// Draws the legend under the map square and flips a kind when its row is clicked. Returns the
// hovered row or MmNone. counts may be null, and the labels then carry no numbers.
int worldMap::drawKey(Image& dst, const rect& win, const rect& sq, const std::array<int, game::MmKeyCount>* counts) {
    game::MmHidden& hide = hide_;
    const double cw = (win.w - 12) / 2;
    auto [mx, my] = ui().cursorPos();
    int hovered = game::MmNone;
    for (int i = 0; i < game::MmKeyCount; ++i) {
        const auto& row = game::MmKinds[i];
        // Rows run down three at a time, then move to the next column: i = 4 is column 1, row 1.
        const double x = win.x + 6 + (i / 3) * cw, y = sq.y + sq.h + 6 + (i % 3) * 18;
        const rect hit{x, y, cw, 18};
        if (hit.has(mx, my) && !dialogOpen()) {
            hovered = i;
            fillRect(dst, x, y, cw - 2, 17, colKeyHover);
        }
        const bool hidden = game::MmIsHidden(hide, i);
        const auto colour = hidden ? game::WithAlpha(row.colour, 80) : row.colour;
        fillRect(dst, x + 4, y + 5, 8, 8, mmColour(colour));
        std::string label = row.label;
        if (counts) label += " (" + std::to_string((*counts)[i]) + ")";
        drawText(dst, label, x + 18, y + 2, 12, hidden ? colDim : colText);
        // Bit i is the kind's own bit in hide_. draw copies hide_ after this call, so the picture
        // follows in the same frame.
        if (clicked(hit)) hide ^= 1u << i;
    }
    return hovered;
}

// The box stands up and right of the cursor and flips where it would leave the view. With w 120, a
// right edge at 1280 and mx 1200, 1214 + 120 is too far, so x becomes 1066.
void worldMap::drawTip(Image& dst, const rect& mr, const game::Minimap& m, const game::MinimapCastle& c, int mx,
                       int my) {
    const std::string name = game::TipName(m, c), detail = game::TipDetail(m, c);
    const double w = std::max(textWidth(name, 13), textWidth(detail, 12)) + 16, h = 40;
    double x = mx + 14, y = my - 44;
    if (x + w > mr.x + mr.w) x = mx - 14 - w;
    if (y < mr.y) y = my + 14;
    fillRect(dst, x, y, w, h, colTip);
    strokeRect(dst, x, y, w, h, 1, mmColour(game::MmColor(game::MmKind(c.Rel))));
    drawText(dst, name, x + 8, y + 4, 13, colText);
    drawText(dst, detail, x + 8, y + 21, 12, colDim);
}

bool worldMap::drawButton(Image& dst, const rect& r) { return button(dst, r, "Map", true); }

void worldMap::draw(Image& dst, const rect& mr) {
    if (!open_) return;
    refresh();
    auto [r, sq] = rects(mr);
    const double R = r.x + r.w;
    fillRect(dst, r.x, r.y, r.w, r.h, colPanel);
    strokeRect(dst, r.x, r.y, r.w, r.h, 2, colGold);
    drawText(dst, "Map of the world", r.x + 16, r.y + 12, 24, colGold);
    game::MmView v = layout(sq);
    const char* hint = data_ && v.scale >= 1 ? "Tiles, troops and fog. Wheel zooms, drag moves, a click goes there."
                                               : "Castle locations. Wheel zooms, drag moves, a click goes there.";
    drawText(dst, fit(hint, 13, r.w - 32), r.x + 18, r.y + 43, 13, colDim);
    const bool underDialog = dialogOpen();
    if (button(dst, {R - 96, r.y + 10, 84, 32}, "Close", !underDialog)) {
        close();
        return;
    }
    const bool zones = data_ && !data_->Zones.empty();
    if (zones) {
        const double midX = sq.x + sq.w / 2, midY = sq.y + sq.h / 2;
        // The margin of a thousandth keeps rounding from making a fitted map look zoomed in.
        const bool aboveFit = v.scale > 1.001 * v.fit;
        if (button(dst, {R - 150, r.y + 10, 46, 32}, "Fit", aboveFit)) cam_.scale = 0;
        // The two steps are inverses, 1.5 and 2/3, so away from the limits "+" and then "-" return
        // to the same scale.
        if (button(dst, {R - 202, r.y + 10, 44, 32}, "+", v.scale < game::MmMaxScale)) zoomAt(sq, 1.5, midX, midY);
        if (button(dst, {R - 254, r.y + 10, 44, 32}, "-", aboveFit)) zoomAt(sq, 2.0 / 3.0, midX, midY);
        // The buttons may have changed cam_, so the view is worked out again before anything is
        // placed by it.
        v = layout(sq);
        drawText(dst, game::ZoomText(v.scale), R - 370, r.y + 19, 14, colDim);
    }
    fillRect(dst, sq.x, sq.y, sq.w, sq.h, colSquare);
    if (!zones) {
        drawText(dst, data_ ? "This world has no zones to show." : "Asking the world...", sq.x + 14, sq.y + 14,
                 15, colDim);
        drawKey(dst, r, sq, nullptr);
        return;
    }
    auto [mx, my] = ui().cursorPos();
    refreshDetail(sq, v);
    // detail_ is dereferenced below under this test alone. It also asks for a scale of 1, where a
    // block is at least a pixel wide.
    const bool covers = v.scale >= 1 && detailCovers(sq, v);
    const auto counts = game::MmCounts(*data_, mmBox(sq), v);
    // The legend comes before the picture because its hovered row decides which kinds paint fades.
    const int hover = drawKey(dst, r, sq, &counts);
    mmView pv;
    pv.m = data_.get();
    // Below the detail's cover the picture shows castles on plain zones.
    if (covers) {
        pv.tiles = detail_;
        pv.visible = &detail_->Visible;
        pv.foggy = detail_->Foggy;
    }
    pv.sq = sq;
    pv.v = v;
    pv.hide = hide_;
    pv.hover = hover;
    pv.cache = &tiles_;
    auto near = paint(dst, pv, mr);
    const auto& m = *data_;
    if (sq.has(mx, my) && m.SpanX > 0 && m.SpanY > 0 && !drag_.moved) {
        // The inverse of the drawing transform: with ox 100 and scale 2, the cursor at 300 is
        // world x 100. The spans are tested above, so a map without zone sizes is not searched.
        const double wx = (mx - v.ox) / v.scale, wy = (v.oy - my) / v.scale;
        if (const auto* z = game::ZoneAt(m, wx, wy)) {
            // The outline needs a clip of its own, as a zone may reach beyond the square.
            clipView cv = clipView(dst).clip(sq);
            cv.stroke(v.ox + double(z->GX) * m.SpanX * v.scale, v.oy - (double(z->GY) + 1) * m.SpanY * v.scale,
                      m.SpanX * v.scale, m.SpanY * v.scale, 2, colGold);
            char at[64];
            std::snprintf(at, sizeof at, "   (%lld, %lld)", (long long)std::trunc(wx), (long long)std::trunc(wy));
            // Between the title and the zoom words, ending just before them.
            const double end = R - 386, room = std::min(300.0, end - (r.x + 32 + textWidth("Map of the world", 24)));
            const std::string line = fit(links_.session->zoneName(z->Number) + at, 14, room);
            drawText(dst, line, end - textWidth(line, 14), r.y + 19, 14, colGold);
        }
    }
    // Drawn after the picture and without its clip, so the box may reach over the square's edge.
    if (near && !drag_.moved) drawTip(dst, mr, m, m.Castles[*near], mx, my);
    // Input comes last and gets the same view the frame was drawn with.
    mouse(sq, v);
}

}  // namespace desk
