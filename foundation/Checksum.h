#pragma once
// The two checksums of the binary spreadsheet format.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Utils {

// The CRC of the binary file format (the checksum of the cell-format list),
// continued from the start value the caller gives.
std::uint32_t Crc(const std::uint8_t* bytes, std::size_t length, std::uint32_t start);

// The 16-bit verifier of a sheet or book protection password, over its 8-bit
// text; 0 for an empty password or one longer than 255 characters.
std::uint16_t PasswordVerifier(std::string_view password);

} // namespace Utils
