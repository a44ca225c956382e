#pragma once
// Scrambled attribute text: the formula attributes (keyed by the book's
// serial) and the sheet visibility (keyed by the sheet's name in the ANSI
// code page) are stored as their bytes XOR a cyclic key, written as two
// hexadecimal digits per byte, low nibble first. The reader cannot tell a
// wrong key: it gives other bytes, never an error.

#include "foundation/StringRef.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace XmlLib {

// The value of one hexadecimal digit; upper- and lower-case letters count,
// any other character gives 0 so that damaged text still loads.
uint8_t HexDigitValue(char c);

// Hexadecimal text, high nibble first, to bytes; an odd last digit is
// dropped. The counterpart of the writer's WriteHex.
std::vector<uint8_t> HexToBytes(Utils::CStringRef text);

// The NUL-terminated scrambled text, in a buffer shared by all calls of this
// direction and valid until the next one. An empty key leaves the bytes as
// they are, as a key of one zero byte would.
const char* Scramble(const uint8_t* plain, size_t count, const uint8_t* key, size_t keyLength);

// The plain bytes of a scrambled text (half its length, rounded down), in a
// buffer shared by all calls of this direction.
Utils::CStringRef Unscramble(Utils::CStringRef text, const uint8_t* key, size_t keyLength);

} // namespace XmlLib
