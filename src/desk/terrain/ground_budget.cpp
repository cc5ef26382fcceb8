#include "desk/terrain/ground_budget.hpp"

#include <algorithm>
#include <atomic>

namespace terrain::groundBudget {

namespace {
std::atomic<int> viewW{1600}, viewH{1000};
std::atomic<std::ptrdiff_t> groundAccounts[int(Store::Count)];

// Bytes per pixel of the view grown by pad on every side each store may hold,
// and a floor for small windows.
struct groundShare {
    double perPixel;
    std::size_t floor;
    int pad;
};
constexpr groundShare groundShares[int(Store::Count)] = {
    {12, 8u << 20, 0},    // tiles: some 1,100 pictures of 22-25 KB at full HD
    {8, 4u << 20, 0},     // scales: every cell in sight a picture of its own, twice
    {8, 4u << 20, 0},     // stamps: the view's pixels twice
    {8, 8u << 20, 256},   // chunks: the view and a chunk around it, twice
};

std::size_t groundLimitFor(Store s, int w, int h) {
    const groundShare g = groundShares[int(s)];
    const double pw = std::max(0, w) + 2.0 * g.pad, ph = std::max(0, h) + 2.0 * g.pad;
    return std::max(g.floor, std::size_t(g.perPixel * pw * ph));
}
}  // namespace

void setView(int w, int h) { viewW = w, viewH = h; }

std::size_t limit(Store s) { return groundLimitFor(s, viewW.load(), viewH.load()); }

std::size_t used(Store s) { return std::size_t(std::max<std::ptrdiff_t>(0, groundAccounts[int(s)].load())); }

std::size_t total(int w, int h) {
    std::size_t sum = 0;
    for (int s = 0; s < int(Store::Count); ++s) sum += groundLimitFor(Store(s), w, h);
    return sum;
}

void held::add(std::size_t bytes) {
    bytes_ += bytes;
    groundAccounts[int(s_)] += std::ptrdiff_t(bytes);
}

void held::drop(std::size_t bytes) {
    bytes = std::min(bytes, bytes_);
    bytes_ -= bytes;
    groundAccounts[int(s_)] -= std::ptrdiff_t(bytes);
}

}  // namespace terrain::groundBudget
