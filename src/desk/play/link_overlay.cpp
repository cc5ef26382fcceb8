// The reconnect overlay: drawn over the whole screen while the link is down,
// with an Exit home once it has been down for a few seconds.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "desk/chain.hpp"
#include "desk/play/link.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/session.hpp"
#include "platform/clock.hpp"

namespace desk {

using namespace std::chrono_literals;

rect playScene::linkExitRect(const Game& g) { return {g.w * 0.5 - 80, g.h * 0.5 + 74, 160, 40}; }

void drawSpinner(Image& dst, double cx, double cy, double radius, std::int64_t tMillis) {
    double head = double(tMillis % 1000) / 1000.0 * 12;
    for (int i = 0; i < 12; ++i) {
        double angle = i / 12.0 * 2 * std::numbers::pi - std::numbers::pi / 2;
        int a = int(255 - std::fmod(head - i + 12, 12.0) / 12 * 215);
        // The gold is given as it stands: over a dark backdrop the fading dots stay gold.
        fillRect(dst, std::cos(angle) * radius + cx - 3, std::sin(angle) * radius + cy - 3, 6, 6,
                 Color{212, 170, 79, std::uint8_t(a)});
    }
}

void playScene::drawLink(Game& game, Image& dst) {
    auto [down, since] = session->linkIsDown();
    if (!down) return;
    double W = game.w, H = game.h;
    fillRect(dst, 0, 0, W, H, Color{0, 0, 0, 192});
    drawSpinner(dst, W * 0.5, H * 0.5 - 20, 30, std::int64_t(game.frame * 1000 / platform::gfx::tickRate));
    platform::gfx::redrawInTicks(platform::gfx::motionTicks);
    const char* t = "Reconnecting...";
    drawText(dst, t, (W - textWidth(t, 24)) / 2, H * 0.5 - 20 + 52, 24, colGold);
    if (platform::steadyNow() - since > 3s) {
        if (buttonColored(dst, linkExitRect(game), "Exit", true, colButton, colButtonH)) {
            game.show(openHome(game));
        }
    }
}

}  // namespace desk
