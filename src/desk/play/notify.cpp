// Player notifications: the toast, the chime and the window flash.
#include <algorithm>
#include <chrono>

#include "desk/play/notify.hpp"
#include "desk/services.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/app.hpp"
#include "platform/context.hpp"

namespace desk {

using namespace std::chrono_literals;

void noticeBoard::say(std::string text) { toast_ = {std::move(text), false, platform::steadyNow() + 6s}; }
void noticeBoard::sayBad(std::string text) { toast_ = {std::move(text), true, platform::steadyNow() + 8s}; }

void noticeBoard::drawToast(Image& dst, const rect& mr) const {
    if (toast_.text.empty() || platform::steadyNow() > toast_.until) return;
    platform::gfx::redrawIn(toast_.until - platform::steadyNow() + 1ms);
    auto lines = wrap(toast_.text, 15, mr.w - 80);
    double w = 0;
    for (const auto& l : lines) w = std::max(w, textWidth(l, 15));
    double bw = w + 24, bh = 16 + 20.0 * lines.size();
    // Above the status line and the feedback button (38 px up), never over them.
    double x = mr.x + (mr.w - w - 24) / 2, y = mr.y + mr.h - bh - 46;
    fillRect(dst, x, y, bw, bh, toast_.bad ? Color{64, 28, 24, 230} : Color{28, 42, 24, 230});
    strokeRect(dst, x, y, bw, bh, 1, colLine);
    Color tc = toast_.bad ? Color{255, 176, 160, 255} : colText;
    for (std::size_t i = 0; i < lines.size(); ++i) drawText(dst, lines[i], x + 12, y + 8 + 20.0 * i, 15, tc);
}

bool noticeBoard::notify(std::string text) {
    if (off_) return false;
    say(std::move(text));
    // One chime and one flash for a chat batch, however many of its lines name the player.
    if (batchChimes_ > 0) return false;
    if (batchChimes_ == 0) batchChimes_ = 1;
    return true;
}

bool noticeBoard::unread(int count) {
    if (!unreadSeen_) {
        unreadSeen_ = true;
        lastUnread_ = count;
        return false;
    }
    bool chime = false;
    const auto now = platform::steadyNow();
    if (count > lastUnread_ && (lastNotify_ == platform::Clock::time_point{} || now - lastNotify_ > 2s)) {
        lastNotify_ = now;
        chime = notify("You have a new message.");
    }
    lastUnread_ = count;
    return chime;
}

platform::Status chimeAndFlash() {
    // Each on a task of its own: the first chime opens the sound output, which may be slow.
    QV_TRY_STATUS(platform::go([fn = notifySound] {
        if (fn) fn();
    }));
    if (windowFocused && windowFocused()) return {};
    return platform::go([fn = notifyFlash] {
        if (fn) fn();
    });
}

}  // namespace desk
