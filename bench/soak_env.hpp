// The soak benchmarks' settings from the environment.
#pragma once
#include <cstdlib>

namespace soakenv {

// The whole number in name, or fallback when it is unset, not a whole number
// or outside lo..hi.
inline long whole(const char* name, long fallback, long lo, long hi) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (*end || n < lo || n > hi) return fallback;
    return n;
}

}  // namespace soakenv
