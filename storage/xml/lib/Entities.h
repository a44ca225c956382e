#pragma once
// Entity decoding of the XML book format: the five XML entities plus
// "&circ;" and "&tilde;", in one left-to-right pass. Numeric character
// references and unknown entities pass through unchanged.

#include "foundation/StringRef.h"

#include <cstddef>

namespace XmlLib {

// The shared buffer behind short decoded values; a view into it is valid
// until the next decode into it.
inline constexpr size_t DecodeBufferSize = 0x4000;
extern char DecodeBuffer[DecodeBufferSize];

// Decodes the text into the buffer (capacity in bytes, room for a closing
// NUL included) and returns the decoded view there. Empty when the text and
// its NUL do not fit.
Utils::CStringRef DecodeEntities(Utils::CStringRef text, char* buffer, size_t capacity);
// Into DecodeBuffer.
Utils::CStringRef DecodeEntities(Utils::CStringRef text);

} // namespace XmlLib
