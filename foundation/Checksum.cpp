#include "foundation/Checksum.h"

#include <array>

namespace Utils {
namespace {

// Entry i: i << 24 shifted left eight times, XOR 0xAF whenever the top bit
// was set before the shift; only the low 16 bits are kept.
constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0xAFu : value << 1;
        table[i] = static_cast<std::uint16_t>(value & 0xFFFF);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

} // namespace

std::uint32_t Crc(const std::uint8_t* bytes, std::size_t length, std::uint32_t start)
{
    std::uint32_t crc = start;
    for (std::size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable[(bytes[i] ^ (crc >> 24)) & 0xFF];
    return crc;
}

std::uint16_t PasswordVerifier(std::string_view password)
{
    if (password.empty() || password.size() > 255)
        return 0;
    std::uint16_t verifier = 0;
    const auto mix = [&verifier](std::uint8_t byte) {
        verifier = static_cast<std::uint16_t>((((verifier >> 14) & 1) | ((verifier << 1) & 0x7FFF)) ^ byte);
    };
    for (auto it = password.rbegin(); it != password.rend(); ++it)
        mix(static_cast<std::uint8_t>(*it));
    mix(static_cast<std::uint8_t>(password.size()));
    return static_cast<std::uint16_t>(verifier ^ 0xCE4B);
}

} // namespace Utils
