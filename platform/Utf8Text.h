#pragma once
// The program's UTF-16 text and the UTF-8 the toolkit, the C libraries and
// the files take. Every conversion to UTF-8 in the program is this one: an
// unpaired surrogate (a VBA ChrW(&HD800), a cell text cut between the halves
// of a pair) is written as U+FFFD and the rest of the text is kept. Bytes
// that are not UTF-8 (a file name in another encoding) read back as U+FFFD,
// one for each sequence cut short or byte that starts none, and the rest of
// the text is kept.

#include <string>
#include <string_view>

namespace Platform {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(const char* text);

} // namespace Platform
