#pragma once
// The program's UTF-16 text and the UTF-8 the toolkit and the C libraries
// take. Text that does not convert (an unpaired surrogate, bytes that are not
// UTF-8) gives an empty result.

#include <string>
#include <string_view>

namespace Platform {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(const char* text);

} // namespace Platform
