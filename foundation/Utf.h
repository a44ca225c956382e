#pragma once
// Conversions between UTF-16 (the program's text) and UTF-8 (files, XML,
// text rendering). Code points above U+FFFF travel as surrogate pairs.

#include "platform/Utf8Text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Utils {

// Strict decoding: nullopt for overlong forms, stray continuation bytes,
// truncated sequences, encoded surrogates and values above U+10FFFF.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);

// Lenient decoding for text that must load anyway: each malformed part
// (a sequence cut short, or a byte that starts none) becomes one U+FFFD and
// decoding goes on, by the one rule of Platform::Utf8SequenceAt.
std::u16string DecodeUtf8(std::string_view bytes);
// The same decoding in two steps, for a caller that owns the final storage:
// how many UTF-16 units it gives, then the units written to `out`, which
// has room for that many.
size_t DecodedUtf8Length(std::string_view bytes);
void DecodeUtf8Into(std::string_view bytes, char16_t* out);

// Unpaired surrogates are written as U+FFFD. The one encoder lives with the
// desktop layer, which hands text to the toolkit, and is shared from there.
using Platform::ToUtf8;

// The name the rest of the program knows the conversion by.
inline std::string EncodeUtf8(std::u16string_view text) { return ToUtf8(text); }

} // namespace Utils
