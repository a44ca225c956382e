#pragma once
// 8-bit text of a project's streams, in the project's own code page: the one
// its "dir" stream names, or 1252 when it names none this system converts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace VbStg::Impl {

// The code page that text is converted with for a code page number as the
// project stores it (0 for none).
unsigned EffectiveCodePage(unsigned codePage);

// The bytes up to the first zero byte, as text.
std::u16string DecodeText(std::span<const std::uint8_t> bytes, unsigned codePage);
std::string EncodeText(std::u16string_view text, unsigned codePage);

} // namespace VbStg::Impl
