#pragma once
// Conversions between UTF-16 and the 8-bit code pages named by their numbers
// (1252, 65001 for UTF-8, ...). Bytes or characters that the code page cannot
// carry become a replacement: U+FFFD when decoding, "?" (or U+FFFD in UTF-8)
// when encoding; a conversion never fails on its text.

#include <string>
#include <string_view>

namespace Platform {

// The code page that stands for the system's ANSI code page. The program's
// 8-bit text (old binary files, password bytes) is in this code page on every
// machine, whatever the locale says.
inline constexpr unsigned kAnsiCodePage = 1252;
inline constexpr unsigned kUtf8CodePage = 65001;

// Both throw Platform::Error for a code page this system cannot convert.
std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage);
std::string EncodeCodePage(std::u16string_view text, unsigned codePage);

} // namespace Platform
