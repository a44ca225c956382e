#pragma once
// A 128-bit identifier in its usual four fields (class identifiers of
// compound-file storages, VBA references).

#include <cstdint>

namespace Utils {

struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    constexpr Guid() = default;
    constexpr Guid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::uint8_t b0, std::uint8_t b1,
                   std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5, std::uint8_t b6,
                   std::uint8_t b7)
        : Data1(d1), Data2(d2), Data3(d3), Data4{b0, b1, b2, b3, b4, b5, b6, b7}
    {
    }

    constexpr bool operator==(const Guid&) const = default;
};

constexpr bool IsEqualGuid(const Guid& a, const Guid& b) { return a == b; }

} // namespace Utils
