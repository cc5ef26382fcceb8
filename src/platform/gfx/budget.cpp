#include "platform/gfx/budget.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace platform::gfx::budget {

namespace {
std::atomic<int> screenW{1920}, screenH{1080};
std::atomic<int> viewW{1600}, viewH{1000};
std::atomic<std::uint64_t> shrinkCount{0};
std::atomic<std::ptrdiff_t> accounts[int(Cache::Count)];

// Bytes per pixel each cache may hold (of the screen, or of the map view
// grown by pad on every side), and a floor for small windows.
struct share {
    double perPixel;
    std::size_t floor;
    bool ofView = false;
    int pad = 0;
};
constexpr share shares[int(Cache::Count)] = {
    {4, 2u << 20},   // text masks: a byte a pixel, two placements a line, twice over
    {1, 2u << 20},   // glyphs: every size on screen, at a byte a pixel of ink
    {1, 1u << 20},   // text lines: a busy screen's take ~300 KB at full HD, every console tab's together ~1 MB
    {1, 1u << 20},   // kit wraps: every console tab's together take ~400 KB at full HD
    {8, 4u << 20},   // sprite scales: the sprites of two zooms filling the map
    {8, 4u << 20},   // water pieces: both frames of the shapes in sight, in one view
    {12, 8u << 20, true},      // ground tiles: some 1,100 pictures of 22-25 KB at full HD
    {8, 4u << 20, true},       // ground scales: every cell in sight a picture of its own, twice
    {8, 4u << 20, true},       // ground stamps: the view's pixels twice
    {8, 8u << 20, true, 256},  // ground chunks: the view and a chunk around it, twice
    {1, 2u << 20},   // chart pictures: a console frame's ten at 133 KB, half again
};

constexpr const char* names[] = {"text masks",    "glyphs",        "text lines",    "kit wraps",    "sprite scales",
                                  "water pieces",  "ground tiles",  "ground scales", "ground stamps", "ground chunks",
                                  "chart pictures"};
static_assert(std::size(names) == std::size_t(Cache::Count), "every cache has a name");

std::size_t limitFor(Cache c, int w, int h) {
    const share s = shares[int(c)];
    const double pw = std::max(0, w) + 2.0 * s.pad, ph = std::max(0, h) + 2.0 * s.pad;
    return std::max(s.floor, std::size_t(s.perPixel * pw * ph));
}
}  // namespace

void setScreen(int w, int h) {
    const int ow = screenW.exchange(w), oh = screenH.exchange(h);
    if (std::int64_t(w) * h < std::int64_t(ow) * oh) ++shrinkCount;
}

void setView(int w, int h) { viewW = w, viewH = h; }

std::size_t limit(Cache c) {
    if (shares[int(c)].ofView) return limitFor(c, viewW.load(), viewH.load());
    return limitFor(c, screenW.load(), screenH.load());
}

std::size_t used(Cache c) { return std::size_t(std::max<std::ptrdiff_t>(0, accounts[int(c)].load())); }

const char* name(Cache c) { return int(c) >= 0 && int(c) < int(Cache::Count) ? names[int(c)] : "?"; }

void charge(Cache c, std::ptrdiff_t bytes) { accounts[int(c)] += bytes; }

std::size_t total(int w, int h) {
    std::size_t sum = 0;
    for (int c = 0; c < int(Cache::Count); ++c) sum += limitFor(Cache(c), w, h);
    return sum;
}

std::uint64_t shrinks() { return shrinkCount.load(); }

void releaseFreed() { (void)::malloc_trim(0); }

}  // namespace platform::gfx::budget
