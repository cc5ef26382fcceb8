// What the research window reads of the visit: the play screen makes its
// researchSight once a visit and fills in the values each frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "desk/play/play_scene.hpp"
#include "desk/play/works.hpp"
#include "platform/sat.hpp"

namespace desk {

int playScene::techTimeLeft(const game::Player& me, const game::XY& castle, int tech) const {
    // Copies first: castleCovering walks the map itself, so it must not run inside this walk.
    std::vector<game::Entity> found;
    session->map().Each([&](const game::Entity& e) {
        if (e.Owner == me.ID && e.Research == tech) found.push_back(e);
    });
    const std::int64_t now = session->map().ServerNow();
    for (const auto& e : found) {
        auto c = castleCovering(session->catalog().get(), session->map(), &me, e.X, e.Y);
        if (!c || c->X != castle.X || c->Y != castle.Y) continue;
        const double left = std::ceil(double(platform::satSub(e.ResearchAt, now)) / 1000.0);
        return int(std::clamp(left, -1e9, 1e9));
    }
    return 0;
}

researchSight playScene::researchView() {
    researchSight s;
    s.castleLabel = [this](int i, const game::XY& at) { return navPart.castleLabel(i, at); };
    s.timeLeft = [this](const game::Player& me, const game::XY& castle, int tech) {
        return techTimeLeft(me, castle, tech);
    };
    s.techName = [this](int tech) { return techLabel(session->catalog().get(), tech); };
    return s;
}

void playScene::seeResearch(researchSight& s) const {
    s.me = player();
    s.cat = session->catalog();
    s.mapArea = mapRect(g);
    s.assets = g.assets.get();
}

}  // namespace desk
