// A picture's pixels folded into one number (FNV-1a), for golden values.
#pragma once
#include <cstdint>

#include "desk/terrain/ground.hpp"

namespace qvtest {

inline std::uint64_t digest(const terrain::Picture& p) {
    std::uint64_t h = 1469598103934665603ULL;
    for (auto b : p.px) h = (h ^ b) * 1099511628211ULL;
    return h;
}

}  // namespace qvtest
