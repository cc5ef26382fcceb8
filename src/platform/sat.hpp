// Whole-number arithmetic that stops at the edges of its type instead of
// wrapping: for numbers that come from outside and are only shown or compared.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace platform {

template <class T>
constexpr T satAdd(T a, T b) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    T r{};
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <class T>
constexpr T satSub(T a, T b) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    T r{};
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <class T>
constexpr T satMul(T a, T b) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    T r{};
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// d rounded down and cut to T's range; NaN gives 0.
template <class T>
T floorTo(double d) {
    static_assert(std::is_integral_v<T>);
    if (std::isnan(d)) return 0;
    d = std::floor(d);
    // 2^digits is exact as a double and the first value past the top.
    if (d >= std::ldexp(1.0, std::numeric_limits<T>::digits)) return std::numeric_limits<T>::max();
    if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    return static_cast<T>(d);
}

}  // namespace platform
