// The seeded generator behind every ground texture: an additive lagged
// Fibonacci generator over 64-bit words (lags 607 and 273) whose state comes
// from the seed through the Park-Miller minimal standard generator, mixed with
// a fixed table of start words. Our own draws on top of it, never a standard
// library distribution: those differ between toolchains, and the ground must
// not.
#pragma once
#include <array>
#include <cstdint>

namespace terrain {

extern const std::array<std::uint64_t, 607> startWords;

class Rand {
public:
    explicit Rand(std::int64_t seed);
    std::uint64_t next();
    // Uniform in [0, 1), 53 bits.
    double float53();
    // Uniform in [0, n) without modulo bias; 0 when n <= 0.
    int draw(int n);

private:
    std::array<std::uint64_t, 607> v_{};
    int p_ = 0;  // the oldest word, x[n - 607]
};

}  // namespace terrain
