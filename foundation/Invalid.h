#pragma once
// "None" values: the all-ones value of an integer type stands for "no index",
// "no row", "no sheet" and "not found".

#include <concepts>
#include <cstdint>

namespace Utils {

template <std::unsigned_integral T>
inline constexpr T Invalid = static_cast<T>(~T{0});

template <std::unsigned_integral T>
constexpr bool IsInvalid(T value) { return value == Invalid<T>; }

} // namespace Utils
