// The play screen's map painter on a stage of its own, no screen around it:
// the camera, the map view, the troop markers and the castle names it is
// handed, and a session fed frames by its user as the link feeds a visit's.
// And the camera of a screen without a link aimed as a player aims it. For
// the tests and benchmarks of what the map draws.
#pragma once
#include <memory>
#include <string>

#include "desk/game.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/map_view.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/part_map.hpp"
#include "desk/play/play_peek.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/session.hpp"
#include "platform/gfx/input.hpp"

namespace qvtest {

struct mapStage {
    explicit mapStage(desk::Game& game, const game::World& w = {.Name = "Test"})
        : g(game), session(desk::newPlaySession(game, w)) {
        markers.connect({.session = session, .cam = &cam});
    }
    // Applies one state frame to the map model, as the link does.
    bool apply(const std::string& type, const std::string& raw) {
        auto changed = session->map().Apply(type, raw);
        return bool(changed);
    }

    desk::Game& g;
    desk::camera cam;
    desk::mapView view;
    std::shared_ptr<desk::playSession> session;
    desk::troopMarkers markers;
    desk::playDialog dlg;
    desk::noticeBoard notices;
    // The map's place in the window, for the castle labels' report marks.
    desk::rect mapArea{0, 0, 0, 0};
    desk::castleNaming names{desk::orderLine{}, *session, cam, dlg, notices, [](std::string, game::Fields) {},
                             [this] { return mapArea; }};
    desk::mapPainter paint{cam, view, *session, markers, names, g};
};

// The camera of ps, a screen without a link, where a player puts it: the view
// with its key, the zoom to cell with the wheel over the map's middle, then
// centred on (x, y) as the Go-to pane centres it. The view's key writes the
// settings file: g's state folder must be one of the caller's.
inline void aimCamera(desk::Game& g, desk::playScene& ps, double cell, bool iso, int x, int y) {
    namespace gfx = platform::gfx;
    auto& in = gfx::input();
    auto tick = [&] {
        in.takeQueued();
        ps.update(g);
        in.endTick();
    };
    if (desk::playPeek::cam(ps).iso() != iso) {
        for (const auto& e : {gfx::InputEvent::keyDown(gfx::Key::I), gfx::InputEvent::keyUp(gfx::Key::I)}) in.queue(e);
        tick();
        tick();
    }
    const desk::rect mr = ps.mapRect(g);
    in.queue(gfx::InputEvent::motion(int(mr.x + mr.w / 2), int(mr.y + mr.h / 2)));
    in.queue(gfx::InputEvent::wheel(0, desk::camera::wheelFor(desk::playPeek::cam(ps).cell(), cell)));
    tick();
    in.queue(gfx::InputEvent::motion(0, 0));
    tick();
    ps.centreOn(x, y);
}

}  // namespace qvtest
