// g++ instruments our code with -fsanitize-coverage=trace-pc: every basic block
// calls __sanitizer_cov_trace_pc. libFuzzer reads coverage only from 8-bit
// counters that clang's instrumentation registers, so this file turns those
// calls into counters: each block's address is hashed, paired with the
// previous block's (an edge, so the order of blocks counts too), and the pair
// bumps one byte of a table registered with libFuzzer as one module. The
// table's slots stand in for program counters in libFuzzer's "cov:" figure.
//
// Comparisons (-fsanitize-coverage=trace-cmp) go to libFuzzer's own hooks;
// only the floating-point ones, which clang never emits, are answered here.
//
// This file itself is built without coverage (tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

// Where the program was loaded (the linker's symbol): addresses are taken
// from here, so a run with the same seed finds the same edges wherever the
// system placed the program.
extern "C" const char __executable_start;
extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

namespace {

constexpr std::size_t slots = std::size_t(1) << 17;
alignas(64) std::uint8_t counters[slots];
// libFuzzer's table of (pc, flags) per counter; a slot's "pc" is its number.
std::uintptr_t pcTable[2 * slots];
thread_local std::uintptr_t previous = 0;

struct registration {
    registration() {
        for (std::size_t i = 0; i < slots; ++i) pcTable[2 * i] = i + 1;
        __sanitizer_cov_8bit_counters_init(counters, counters + slots);
        __sanitizer_cov_pcs_init(pcTable, pcTable + 2 * slots);
    }
};
// Before any instrumented code of ours runs its own static constructors.
__attribute__((init_priority(101))) registration registered;

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
    auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) -
              reinterpret_cast<std::uintptr_t>(&__executable_start);
    std::uintptr_t h = (pc * 0x9E3779B97F4A7C15ull) >> 40;
    counters[(h ^ previous) & (slots - 1)]++;
    previous = h >> 1;
}

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
