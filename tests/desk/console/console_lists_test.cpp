// The console's long lists without a server: the Worlds list and a log panel
// over answers of thousands keep their rows from one frame to the next and
// draw (and measure) only those in view.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/hooks.hpp"
#include "common/kit_rig.hpp"
#include "desk/console/admin_call.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/console/log_panel.hpp"
#include "desk/game.hpp"
#include "platform/context.hpp"
#include "platform/gfx/text.hpp"

namespace {

using namespace desk;
namespace gfx = platform::gfx;

class ConsoleLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        // Nothing reaches a server: a click's request fails on its task.
        hooks.replace(adminSend, [](const platform::Context&, const std::string&, const std::string&,
                                    const std::string&, const std::string&,
                                    const std::optional<json>&) -> platform::Expect<json> {
            return std::unexpected(platform::Error::make("no server here"));
        });
    }
    void TearDown() override {
        s.reset();
        EXPECT_TRUE(platform::drainTasks(std::chrono::seconds(30)));
    }

    kittest::kitWorld world;
    kittest::rig rig;
    qvtest::ScopedHooks hooks;
    std::unique_ptr<Game> g = std::make_unique<Game>(Config{});
    std::shared_ptr<adminScene> s = std::make_shared<adminScene>(*g);
};

TEST_F(ConsoleLists, TheWorldsListDrawsOnlyTheWorldsInView) {
    auto& t = s->worlds;
    for (int i = 0; i < 3000; ++i)
        t.list.push_back({{"id", "w" + std::to_string(i)}, {"name", "World " + std::to_string(i)},
                          {"online", i % 2 == 0}, {"paused", i % 7 == 0}, {"registered", 40}, {"cap", 100}});
    t.loaded = true;
    rig.draw = [&](Image& img) { t.draw(*s, img, {0, 0, 800, 600}); };
    rig.frame();
    EXPECT_TRUE(t.rows.contains("w0"));
    EXPECT_LE(t.rows.size(), 12u) << "only the worlds in view";
    const auto at = gfx::runesLaidOut();
    rig.frame();
    EXPECT_LT(gfx::runesLaidOut() - at, 3000u) << "a steady frame";

    // Scrolled to the end, the last world is there and a click opens it.
    ui().kit.scroll("w.list").y = 1e9;
    rig.frame();
    ASSERT_TRUE(t.rows.contains("w2999"));
    EXPECT_FALSE(t.rows.contains("w0"));
    const rect last = t.rows.at("w2999");
    EXPECT_LE(last.y + last.h, 600);
    rig.click(int(last.x + 20), int(last.y + last.h / 2));
    rig.frame();
    EXPECT_EQ(t.sel, "w2999");
}

TEST_F(ConsoleLists, ALogPanelLaysOutItsEntriesOncePerAnswer) {
    auto p = newLogPanel("w.log", {{"world", {"w1"}}}, {});
    p->loaded = true;
    for (int i = 0; i < 3000; ++i)
        p->entries.push_back({{"time", "2026-01-01T10:00:00Z"},
                              {"kind", "world.join"},
                              {"source", "w1"},
                              {"fields", {{{"key", "ip"}, {"value", "198.51.100." + std::to_string(i % 250)}},
                                          {{"key", "device"}, {"value", "dev-" + std::to_string(i)}}}}});
    rig.draw = [&](Image& img) {
        auto pn = beginPane(img, "w.det", {0, 0, 800, 600});
        p->draw(*s, pn);
        pn.end();
    };
    rig.frame();
    rig.frame();
    EXPECT_LT(ui().kit.wrap.texts.size(), 100u) << "no entry is wrapped again in a frame";
}

}  // namespace
