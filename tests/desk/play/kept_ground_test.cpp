// Both views keep their ground in chunks from frame to frame: a frame that
// copies them must show what drawing every cell afresh shows, a change of
// cells, water frame or camera must draw anew, and water in sight asks for the
// frame of its next animation step.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/terrain/art.hpp"
#include "desk/play/ground_layers.hpp"
#include "platform/gfx/app.hpp"
#include "common/map_stage.hpp"

namespace desk {
namespace {

// The map painter on a stage of its own, 640 by 400.
struct isoLayerRig {
    std::unique_ptr<Game> g;
    std::unique_ptr<qvtest::mapStage> st;

    isoLayerRig() {
        g = std::make_unique<Game>(Config{});
        g->w = 640, g->h = 400;
        if (auto a = LoadAssets()) g->assets = *a;
        st = std::make_unique<qvtest::mapStage>(*g, game::World{.Name = "Iso"});
        st->cam.setIso(true);
        st->cam.centreOn(20, 20);
    }
    void put(const nlohmann::json& ents) {
        (void)st->apply("snapshot", nlohmann::json{{"type", "snapshot"}, {"entities", ents}}.dump());
    }
    void draw(Image& c) { st->paint.drawMap(c, rect{0, 0, double(g->w), double(g->h)}); }
    // Frames until no blend is left to bake, and one more with the camera
    // still: the ground is kept from then on.
    void settle() {
        Image c(g->w, g->h);
        for (int i = 0; i < 300; ++i) {
            draw(c);
            if (auto* art = st->view.art().get(); !art || art->baked == 0) break;
        }
        draw(c);
    }
    Image frame(Color under, bool fresh) {
        if (fresh) st->view.forgetGround();
        Image c(g->w, g->h);
        c.fill(under);
        draw(c);
        return c;
    }
};

bool samePictures(const Image& a, const Image& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.row(y)[x] != b.row(y)[x]) return false;
    return true;
}

nlohmann::json cellsOf(std::initializer_list<std::array<int, 3>> list) {
    nlohmann::json out = nlohmann::json::array();
    int id = 1;
    for (auto [type, x, y] : list)
        out.push_back({{"id", id++}, {"class", "nature"}, {"type", type}, {"x", x}, {"y", y}, {"owner", 0}});
    return out;
}

class KeptGround : public ::testing::TestWithParam<bool> {};

TEST_P(KeptGround, ShowsWhatDrawingAfreshShows) {
    ASSERT_TRUE(loadFontOnce());
    isoLayerRig r;
    r.st->cam.setIso(GetParam());
    ASSERT_TRUE(r.st->view.art().get());
    nlohmann::json cells = cellsOf({{terrain::goldID, 18, 21}, {terrain::ironID, 23, 17}, {terrain::waterID, 16, 24}});
    for (int y = 19; y <= 22; ++y)  // a pond: its inner pieces ripple from frame to frame
        for (int x = 19; x <= 22; ++x)
            cells.push_back({{"id", 100 + y * 10 + x}, {"class", "nature"}, {"type", terrain::waterID}, {"x", x}, {"y", y}});
    r.put(cells);
    // An even zoom and an odd one, each at a whole and a fractional camera.
    for (double cell : {24.0, 14 * 1.15 * 1.15, 48.0})
        for (double cx : {20.0, 19.37}) {
            r.st->cam.setCell(cell), r.st->cam.centreOn(cx, r.st->cam.cy());
            r.settle();
            const Image fresh = r.frame({255, 255, 255, 255}, true);
            r.settle();
            // Kept, over a black canvas, against afresh over a white one: nothing of the canvas shows through.
            const Image kept = r.frame({0, 0, 0, 255}, false);
            ASSERT_TRUE(r.st->view.groundIfAny() && r.st->view.groundIfAny()->chunks.count() > 0);
            EXPECT_TRUE(samePictures(kept, fresh)) << cell << " " << cx;
            // The water's next animation frame, straight after the kept one: the kept frame asked for it.
            (void)platform::gfx::takeRedraw();
            (void)r.frame({0, 0, 0, 255}, false);
            EXPECT_NE(platform::gfx::takeRedraw(), platform::gfx::PaceClock::time_point::max()) << cell;
            r.g->frame += terrain::waterTicks;
            const Image next = r.frame({0, 0, 0, 255}, false);
            EXPECT_FALSE(samePictures(kept, next));
            EXPECT_TRUE(samePictures(next, r.frame({9, 9, 9, 255}, true))) << cell;
        }
    // New gold in sight changes the picture.
    r.st->cam.setCell(24), r.st->cam.centreOn(20, r.st->cam.cy());
    r.settle();
    const Image before = r.frame({0, 0, 0, 255}, false);
    cells.push_back({{"id", 999}, {"class", "nature"}, {"type", terrain::goldID}, {"x", 24}, {"y", 24}});
    r.put(cells);
    r.settle();
    const Image after = r.frame({0, 0, 0, 255}, false);
    EXPECT_FALSE(samePictures(before, after));
    EXPECT_TRUE(samePictures(after, r.frame({0, 0, 0, 255}, true)));
}

INSTANTIATE_TEST_SUITE_P(Views, KeptGround, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Isometric" : "Flat"; });

}  // namespace
}  // namespace desk
