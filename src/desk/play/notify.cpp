// Player notifications: the toast, the chime and the window flash.
#include <chrono>

#include "desk/play/play_scene.hpp"
#include "desk/services.hpp"
#include "platform/clock.hpp"

namespace desk {

using namespace std::chrono_literals;

void playScene::notifyPlayer(std::string text) {
    if (notifyOff) return;
    say(std::move(text));
    // One chime and one flash for a chat batch, however many of its lines name the player.
    if (batchChimes > 0) return;
    if (batchChimes == 0) batchChimes = 1;
    // Each on a task of its own: the first chime opens the sound output, which may be slow.
    platform::go([fn = notifySound] {
        if (fn) fn();
    });
    if (windowFocused && windowFocused()) return;
    platform::go([fn = notifyFlash] {
        if (fn) fn();
    });
}

void playScene::notifyUnread() {
    auto p = player();
    if (!p) return;
    if (!unreadSeen) {
        // Messages that waited before the player came in are not news.
        unreadSeen = true;
        lastUnread = p->Unread;
        return;
    }
    auto now = platform::steadyNow();
    if (p->Unread > lastUnread && (lastNotify == platform::Clock::time_point{} || now - lastNotify > 2s)) {
        lastNotify = now;
        notifyPlayer("You have a new message.");
    }
    lastUnread = p->Unread;
}

}  // namespace desk
