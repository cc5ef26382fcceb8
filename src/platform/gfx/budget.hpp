// Byte budgets of the drawing caches. One account per cache for the whole
// process: every thread that draws charges the same one. The limits follow
// what the cache serves (what one frame of it needs, with a margin): the
// screen the frame loop draws, or for the map's ground the view its last pass
// drew, so a smaller window keeps less.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::gfx::budget {

enum class Cache {
    TextMasks,
    Glyphs,
    // Kept layouts of text: what a frame draws of it, laid out once.
    TextLines,     // shaped lines: their text and the glyphs' places
    KitWraps,      // the panes' wrapped texts
    SpriteScales,
    WaterPieces,
    GroundTiles,   // baked ground pictures and their blends, both views
    GroundScales,  // flat ground pictures scaled to the zoom
    GroundStamps,  // isometric ground pictures sampled for one scale and offset
    GroundChunks,  // the ground kept in chunks
    ChartPictures, // the kit's charts as last drawn
    Count
};

// The drawing size the limits are for; 1920 x 1080 until set.
void setScreen(int w, int h);
// The map view the ground's limits are for; 1600 x 1000 until set.
void setView(int w, int h);
std::size_t limit(Cache c);
std::size_t used(Cache c);
// A short name of the cache, for reports.
const char* name(Cache c);
// Adds (or with a negative count, gives back) bytes held by c.
void charge(Cache c, std::ptrdiff_t bytes);
// The limits of every cache together for a screen of w x h whose map view
// fills it.
std::size_t total(int w, int h);
// Counts up each time the limits shrink: a cache compares it with the one it
// last saw and trims itself.
std::uint64_t shrinks();

// Gives the heap's free pages back to the system. Large pictures freed (a
// water atlas let go, a screen's caches, a link's buffers after a reconnect)
// otherwise stay resident in the heap. Takes a few milliseconds.
void releaseFreed();

// Bytes one cache holds, charged to its account and given back as it goes.
class held {
public:
    explicit held(Cache c) : c_(c) {}
    ~held() { clear(); }
    // A copy holds copies of the pictures, so it is charged for them too.
    held(const held& o) : c_(o.c_) { add(o.bytes_); }
    held& operator=(const held& o) {
        if (this != &o) {
            clear();
            c_ = o.c_;
            add(o.bytes_);
        }
        return *this;
    }
    void add(std::size_t bytes) {
        bytes_ += bytes;
        charge(c_, std::ptrdiff_t(bytes));
    }
    void drop(std::size_t bytes) {
        bytes = bytes < bytes_ ? bytes : bytes_;
        bytes_ -= bytes;
        charge(c_, -std::ptrdiff_t(bytes));
    }
    void clear() {
        charge(c_, -std::ptrdiff_t(bytes_));
        bytes_ = 0;
    }
    std::size_t bytes() const { return bytes_; }
    // Whether bytes more would pass the cache's limit.
    bool over(std::size_t more) const { return bytes_ + more > limit(c_); }

private:
    Cache c_;
    std::size_t bytes_ = 0;
};

}  // namespace platform::gfx::budget
