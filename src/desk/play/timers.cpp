// A building's badges on both map passes: the time until its work is ready,
// and the length of its queue.
#include <string>

#include "desk/play/camera.hpp"
#include "desk/play/part_map.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/ui/formats.hpp"
#include "platform/sat.hpp"

namespace desk {

namespace {
constexpr Color timerBox{0, 0, 0, 180};
constexpr Color queueFill{74, 63, 36, 230};
}  // namespace

std::string readyTimer(std::int64_t readyAt, std::int64_t serverNow) {
    if (readyAt <= 0 || readyAt <= serverNow) return "";
    // Seconds rounded up: with 1 ms left the timer still shows 1s; at ReadyAt it is gone.
    const std::int64_t left = platform::satSub(readyAt, serverNow);
    return durationText(left / 1000 + (left % 1000 != 0));
}

void mapPainter::drawTimers(Image& dst, const game::Entity& e, double x, double top, double size,
                            const game::Player* me, std::int64_t serverNow) {
    if (cam_.cell() < 36 || e.Class != "building") return;
    if (const std::string text = readyTimer(e.ReadyAt, serverNow); !text.empty()) {
        const double w = textWidth(text, 12) + 10, bx = x - w / 2, by = top + 0.42 * size;
        fillRect(dst, bx, by, w, 17, timerBox);
        drawText(dst, text, bx + 5, by + 2, 12, colText);
    }
    const int q = e.Queue;
    if (q > 0 && me && e.Owner == me->ID) {
        const std::string text = std::to_string(q);
        const double w = textWidth(text, 12) + 10, bx = x + size / 2 - w;
        fillRect(dst, bx - 2, top + 2, w, 17, queueFill);
        strokeRect(dst, bx - 2, top + 2, w, 17, 1, colGold);
        drawText(dst, text, bx + 3, top + 4, 12, colGold);
    }
}

}  // namespace desk
