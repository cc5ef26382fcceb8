#include "platform/gfx/budget.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>

namespace platform::gfx::budget {

namespace {
std::atomic<int> screenW{1920}, screenH{1080};
std::atomic<std::uint64_t> shrinkCount{0};
std::atomic<std::ptrdiff_t> accounts[int(Cache::Count)];

// Bytes per screen pixel each cache may hold, and a floor for small windows.
struct share {
    double perPixel;
    std::size_t floor;
};
constexpr share shares[int(Cache::Count)] = {
    {4, 2u << 20},   // text masks: a byte a pixel, two placements a line, twice over
    {1, 2u << 20},   // glyphs: every size on screen, at a byte a pixel of ink
    {8, 4u << 20},   // sprite scales: the sprites of two zooms filling the map
    {8, 4u << 20},   // water pieces: both frames of the shapes in sight, in one view
};

std::size_t limitFor(Cache c, int w, int h) {
    const share s = shares[int(c)];
    return std::max(s.floor, std::size_t(s.perPixel * double(std::max(0, w)) * double(std::max(0, h))));
}
}  // namespace

void setScreen(int w, int h) {
    const int ow = screenW.exchange(w), oh = screenH.exchange(h);
    if (std::int64_t(w) * h < std::int64_t(ow) * oh) ++shrinkCount;
}

std::size_t limit(Cache c) { return limitFor(c, screenW.load(), screenH.load()); }

std::size_t used(Cache c) { return std::size_t(std::max<std::ptrdiff_t>(0, accounts[int(c)].load())); }

void charge(Cache c, std::ptrdiff_t bytes) { accounts[int(c)] += bytes; }

std::size_t total(int w, int h) {
    std::size_t sum = 0;
    for (int c = 0; c < int(Cache::Count); ++c) sum += limitFor(Cache(c), w, h);
    return sum;
}

std::uint64_t shrinks() { return shrinkCount.load(); }

void releaseFreed() { (void)::malloc_trim(0); }

}  // namespace platform::gfx::budget
