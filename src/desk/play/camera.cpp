#include "desk/play/camera.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "desk/prefs.hpp"
#include "platform/sat.hpp"
#include "desk/play/play_scene.hpp"
#include "platform/clock.hpp"

namespace desk {

using namespace std::chrono_literals;

namespace {
constexpr double topBar = 48, sidePanel = 310, leastSide = 100;
constexpr long long mostViewCells = 14400;
constexpr int viewMargin = 4;
}  // namespace

rect playScene::mapRect(const Game& game) const {
    return {panelLeft ? sidePanel : 0, topBar, std::max(leastSide, game.w - sidePanel),
            std::max(leastSide, game.h - topBar)};
}

std::pair<double, double> playScene::screenOf(const rect& mr, int x, int y) const {
    double dx = x - cx, dy = y - cy;
    double ox = mr.x + mr.w / 2, oy = mr.y + mr.h / 2;
    if (!iso) return {ox + dx * cell, oy - dy * cell};
    return isoScreen(mr, x, y);
}

std::pair<double, double> playScene::relCell(const rect& mr, double px, double py) const {
    double ex = px - (mr.x + mr.w / 2), ey = py - (mr.y + mr.h / 2);
    if (!iso) return {ex / cell, -ey / cell};
    return isoRel(mr, px, py);
}

std::pair<int, int> playScene::cellAt(const rect& mr, int px, int py) const {
    auto [rx, ry] = relCell(mr, px, py);
    return {platform::floorTo<int>(rx + cx + 0.5), platform::floorTo<int>(ry + cy + 0.5)};
}

namespace {
// Half the sides of the rectangle in sight, in cells, grown by margin.
std::pair<int, int> halfSpan(const rect& mr, double zoom, int margin, bool iso) {
    int hx, hy;
    if (!iso) {
        hx = int(std::ceil(mr.w / zoom / 2)) + 1 + margin;
        hy = int(std::ceil(mr.h / zoom / 2)) + 1 + margin;
    } else {
        double tw = isoScale * zoom, th = tw / 2;
        hx = hy = int(std::ceil((mr.w / 2) / tw + (mr.h / 2) / th)) + 1 + margin;
    }
    return {hx, hy};
}
}  // namespace

viewBox playScene::viewRect(const rect& mr, double zoom, int margin) const {
    auto [hx, hy] = halfSpan(mr, zoom, margin, iso);
    int fx = platform::floorTo<int>(cx), fy = platform::floorTo<int>(cy);
    using platform::satAdd, platform::satSub;
    return {satSub(fx, hx), satSub(fy, hy), satAdd(fx, hx), satAdd(fy, hy)};
}

double playScene::minCell(const rect& mr, bool isoView) const {
    for (double c = 8; c < 75; c += 0.25) {
        auto [hx, hy] = halfSpan(mr, c, viewMargin, isoView);
        if ((long long)(2 * hx + 1) * (2 * hy + 1) <= mostViewCells) return c;
    }
    return 75;
}

void playScene::clampZoom(const rect& mr) { cell = std::max(minCell(mr, iso), std::min(maxZoom, cell)); }

void playScene::centreOn(int x, int y) {
    cx = x;
    cy = y;
}

void playScene::setIso(bool on) {
    iso = on;
    haveView = false;
    prefs p = loadPrefs(g.cfg.StateDir);
    p.View = on ? "isometric" : "standard";
    p.save(g.cfg.StateDir);
}

void playScene::setPanelLeft(bool on) {
    panelLeft = on;
    prefs p = loadPrefs(g.cfg.StateDir);
    p.PanelLeft = on;
    p.save(g.cfg.StateDir);
    haveView = false;
    actScroll = 0;
}

void playScene::selectAt(const rect& mr, int px, int py) {
    auto [x, y] = cellAt(mr, px, py);
    sel = 0;
    selCell.ok = false;
    if (!session->map().Visible(x, y)) return;
    auto here = session->map().At(x, y);
    for (const auto& e : here)
        if (e.Class != "reservation") {
            sel = e.ID;
            session->learnOwner(e.Owner);
            return;
        }
    for (const auto& e : here) {
        sel = e.ID;
        session->learnOwner(e.Owner);
        return;
    }
    if (x >= 0 && y >= 0) selCell = {x, y, true};
}

cellXY playScene::selectedCell() const {
    if (sel != 0)
        if (auto e = session->map().Get(sel)) return {e->X, e->Y, true};
    return selCell;
}

bool playScene::onMapMark(int x, int y) const {
    return std::any_of(mapMarks.begin(), mapMarks.end(), [&](const rect& r) { return r.has(x, y); });
}

void playScene::requestView(const rect& mr) {
    game::Conn c = session->connection();
    if (!c || sending) return;
    viewBox need = viewRect(mr, cell, 0);
    if (haveView && lastView.x <= need.x && lastView.y <= need.y && need.x2 <= lastView.x2 &&
        need.y2 <= lastView.y2)
        return;
    auto now = platform::steadyNow();
    if (now - lastViewAt < 150ms) {
        platform::gfx::redrawIn(150ms - (now - lastViewAt));
        return;
    }
    viewBox r = viewRect(mr, cell, viewMargin);
    sending = haveView = true;
    lastView = r;
    lastViewAt = now;
    std::int64_t id = viewIDBase + ++msgID;
    spawn([self = shared_from_this(), c, r, id] {
        bool ok = bool(c.RequestView(self->visit.withTimeout(10s), id, r.x, r.y, r.x2, r.y2));
        self->post([self, ok] {
            self->sending = false;
            if (!ok) self->haveView = false;
        });
    });
}

}  // namespace desk
