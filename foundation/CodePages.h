#pragma once
// 8-bit text in the system ANSI code page (1252 on every machine) and in other
// code pages. Characters a code page lacks become "?".

#include <cstddef>
#include <string>
#include <string_view>

namespace Utils {

// The narrow text ends at its first zero byte; a null text gives "".
std::u16string AnsiToWide(const char* text);
std::u16string AnsiToWide(std::string_view text);

// The wide text ends at its first zero character; a null text gives "".
std::string WideToAnsi(const char16_t* text);
std::string WideToAnsi(std::u16string_view text);

// Through the given code page (65001 is UTF-8); a null text gives "(NULL)".
// Throws CAssertException for a code page the system cannot convert.
std::string WideToMultiByte(const char16_t* text, unsigned codePage);
std::string WideToMultiByte(std::u16string_view text, unsigned codePage);

// Converts the text to the ANSI code page into a caller buffer and terminates
// it. At most size - 1 bytes are written; returns their count. A size of 0
// writes nothing.
size_t CopyToAnsiBuffer(std::u16string_view text, char* buffer, size_t size);

} // namespace Utils
