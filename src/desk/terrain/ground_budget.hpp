// Byte budgets of the map ground's caches, beside the other drawing caches'
// (platform/gfx/budget). One account per cache for the whole process: every
// thread that draws charges the same one. The limits follow the map view the
// last ground pass drew (what one full frame of it needs, with a margin), so
// a smaller window keeps less; a 1600 x 1000 view until a pass says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

namespace terrain::groundBudget {

enum class Store {
    Tiles,   // baked ground pictures and their blends, both views
    Scales,  // flat ground pictures scaled to the zoom
    Stamps,  // isometric ground pictures sampled for one scale and offset
    Chunks,  // the ground kept in chunks
    Count
};

// The view the limits are for.
void setView(int w, int h);
std::size_t limit(Store s);
std::size_t used(Store s);
// The limits of every store together for a view of w x h.
std::size_t total(int w, int h);

// Bytes one cache holds, charged to its store's account and given back as it goes.
class held {
public:
    explicit held(Store s) : s_(s) {}
    ~held() { clear(); }
    // A copy holds copies of the pictures, so it is charged for them too.
    held(const held& o) : s_(o.s_) { add(o.bytes_); }
    held& operator=(const held& o) {
        if (this != &o) {
            clear();
            s_ = o.s_;
            add(o.bytes_);
        }
        return *this;
    }
    void add(std::size_t bytes);
    void drop(std::size_t bytes);
    void clear() { drop(bytes_); }
    std::size_t bytes() const { return bytes_; }
    // Whether bytes more would pass the store's limit.
    bool over(std::size_t more) const { return bytes_ + more > limit(s_); }

private:
    Store s_;
    std::size_t bytes_ = 0;
};

}  // namespace terrain::groundBudget
