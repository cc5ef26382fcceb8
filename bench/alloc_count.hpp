// Every allocation of the program, counted: a steady frame should make none.
// Include it in one file of a benchmark program only: it replaces the
// program's global operator new and delete.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> benchAllocs{0};

// Kept out of line, so the compiler does not pair them up with its own.
[[gnu::noinline]] void* operator new(std::size_t n) {
    benchAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
