#include "desk/terrain/rng.hpp"

namespace terrain {

namespace {
constexpr std::int64_t pmMod = 2147483647;  // 2^31 - 1
constexpr std::int64_t pmMul = 48271;
std::int64_t parkMiller(std::int64_t x) { return x * pmMul % pmMod; }
}  // namespace

Rand::Rand(std::int64_t seed) {
    std::int64_t x = seed % pmMod;
    if (x < 0) x += pmMod;
    if (x == 0) x = 89482311;  // zero is the one state Park-Miller never leaves
    for (int i = 0; i < 20; ++i) x = parkMiller(x);  // let small seeds spread first
    for (std::size_t i = 0; i < v_.size(); ++i) {
        x = parkMiller(x);
        std::uint64_t u = std::uint64_t(x) << 40;
        x = parkMiller(x);
        u ^= std::uint64_t(x) << 20;
        x = parkMiller(x);
        u ^= std::uint64_t(x);
        v_[i] = u ^ startWords[i];
    }
}

std::uint64_t Rand::next() {
    // x[n] = x[n - 607] + x[n - 273]; the newest word takes the oldest one's place.
    int q = p_ + (607 - 273);
    if (q >= 607) q -= 607;
    std::uint64_t x = v_[p_] + v_[q];
    v_[p_] = x;
    if (++p_ == 607) p_ = 0;
    return x;
}

double Rand::float53() { return double(next() >> 11) * 0x1p-53; }

int Rand::draw(int n) {
    if (n <= 0) return 0;
    const std::uint64_t un = std::uint64_t(n);
    // Words below 2^64 mod n would favour the small results: draw again.
    const std::uint64_t low = (0 - un) % un;
    for (;;) {
        std::uint64_t x = next();
        if (x >= low) return int(x % un);
    }
}

}  // namespace terrain
