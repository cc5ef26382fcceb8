// The play screen's notices: the one toast line, and the notifications that
// go with a chime and, when the window is behind, a flash of it.
#pragma once
#include <string>

#include "desk/ui/draw.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"

namespace desk {

// The play screen's one toast line.
struct toastMsg {
    std::string text;
    bool bad = false;
    platform::Clock::time_point until{};
};

// The toast and the rules of notifications: none while they are off, one
// chime for a chat batch however many of its lines name the player, and a rise
// of the unread-message count announced at most once every 2 seconds.
class noticeBoard {
public:
    const toastMsg& toast() const { return toast_; }
    // A toast for 6 seconds; a failure's for 8.
    void say(std::string text);
    void sayBad(std::string text);
    void clearToast() { toast_ = {}; }
    // Above the status line and the feedback button at the foot of the map area mr.
    void drawToast(Image& dst, const rect& mr) const;

    bool off() const { return off_; }
    void setOff(bool off) { off_ = off; }
    // A notification: its toast, unless notifications are off; true when it chimes.
    bool notify(std::string text);
    // While a chat batch is filed, it chimes once at most.
    void beginBatch() { batchChimes_ = 0; }
    void endBatch() { batchChimes_ = -1; }
    // The player's unread-message count now: a rise is announced (true when that
    // chimes). The count first seen is not news: it waited before the player came in.
    bool unread(int count);

private:
    toastMsg toast_;
    bool off_ = false;
    bool unreadSeen_ = false;
    int lastUnread_ = 0;
    platform::Clock::time_point lastNotify_{};
    int batchChimes_ = -1;  // the chimes of the batch being filed (one at most); -1 between batches
};

// The chime, and the window's flash unless it has the focus; each on a task
// of its own. Fails when a task cannot start.
[[nodiscard]] platform::Status chimeAndFlash();

}  // namespace desk
