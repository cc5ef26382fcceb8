// The side panel: which side of the window it stands on, its frame, the
// scrolling area of the action list, the top bar's stock under the pointer
// (whose income tip the panel's layer draws), the training queues read for the
// buildings shown and an armory's open tech page; and the status line.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "desk/play/queues.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

// What the status line at the bottom of the map says.
struct statusFacts {
    std::string status;  // the link's state
    bool bad = false;    // the status is a failure
    std::string world, worldID;
    std::size_t objects = 0;
    double cell = 0;  // the camera's cell size in pixels
    bool iso = false;
};

class sidePanel {
public:
    static constexpr double width = 310;

    // The side, on the left or (by default) on the right of the window.
    bool left() const { return left_; }
    // Moves the panel; the action list starts again at its top.
    void setLeft(bool on);
    // The panel's left edge in a window windowW wide.
    double x(double windowW) const { return left_ ? 0 : windowW - width; }
    // The button at the panel's foot that moves it to the other side.
    rect swapRect(double windowW, double windowH) const { return {x(windowW) + 14, windowH - 36.0, 282, 30}; }
    // Draws the frame under the body; drawFoot draws the foot and its button over
    // it and is true when the button was clicked.
    void drawFrame(Image& dst, double windowW, double windowH) const;
    bool drawFoot(Image& dst, double windowW, double windowH) const;

    // The action list. key names what it shows (the selection); another key starts it at its top.
    void showing(const std::string& key);
    // The list's visible area, set as each frame lays it out.
    const rect& listArea() const { return area_; }
    void setListArea(const rect& r) { area_ = r; }
    // Where the list's first row goes: its area's top moved up by the scroll.
    double listTop() const { return area_.y - scroll_; }
    // The list laid out this frame was height tall: the scroll stays within it.
    void listEnds(double height);
    // The height of the list laid out last.
    double listHeight() const { return content_; }
    double scroll() const { return scroll_; }
    void scrollTo(double y) { scroll_ = y; }
    // The wheel turned by wheelY with the pointer at (mx, my): 40 px a notch over the list.
    void wheel(double mx, double my, double wheelY);

    // The stock of the top bar under the pointer ("" for none) and its slot.
    void clearTip() { tipRes_.clear(); }
    void setTip(std::string res, const rect& slot) {
        tipRes_ = std::move(res);
        tipRect_ = slot;
    }
    const std::string& tipRes() const { return tipRes_; }
    const rect& tipRect() const { return tipRect_; }

    // Training queues by building id: the last queue answered, or null.
    const game::Queue* knownQueue(std::int64_t id) const;
    // The record of a building's queue, or null before it was first asked for.
    queueState* findQueue(std::int64_t id);
    const queueState* findQueue(std::int64_t id) const;
    // The record, made when missing.
    queueState& queue(std::int64_t id) { return queues_[id]; }
    // The queue is read again the next time it shows.
    void forgetQueue(std::int64_t id) { queues_.erase(id); }

    // An armory's tech page: open for one tech of one armory while it keeps
    // being drawn for it. The tech open, 0 for none.
    int armoryTech() const { return armoryTech_; }
    void openTechPage(int tech, std::int64_t armory, std::uint64_t drawn);
    // Drawn again at frame drawn for armory: true (and kept) when it is the same
    // armory's and it was drawn within the last 3 frames; a page missing longer
    // was left, and coming back shows the list.
    bool keepTechPage(std::int64_t armory, std::uint64_t drawn);
    void closeTechPage() { armoryTech_ = 0; }
    // The tech page open, as one key ("armory:tech"; "-" when none).
    std::string techPageKey() const {
        return armoryTech_ == 0 ? std::string("-") : std::to_string(armoryTechFor_) + ":" + std::to_string(armoryTech_);
    }

    // The status line's text, and its box drawn along the foot of the map area mr.
    static std::string statusLine(const statusFacts& f);
    static void drawStatus(Image& dst, const rect& mr, const statusFacts& f);

private:
    bool left_ = false;
    std::string actKey_;  // the selection the action list was made for
    double scroll_ = 0, content_ = 0;
    rect area_;
    std::string tipRes_;
    rect tipRect_;
    std::map<std::int64_t, queueState> queues_;
    int armoryTech_ = 0;
    std::int64_t armoryTechFor_ = 0;
    std::uint64_t armoryTechFrame_ = 0;
};

// The item a research order from a tech page is about: that page.
inline std::string techPageOf(const sidePanel& s) { return s.techPageKey(); }

}  // namespace desk
