#pragma once
// Formula texts are scrambled with the book's serial bytes as they stand at
// the call. Inline, so that the library itself does not depend on the model.

#include "storage/xml/lib/Scramble.h"

#include "model/Book.h"

namespace XmlLib {

inline const char* ScrambleFormula(const Spreadsheet::Book& book, const uint8_t* plain, size_t count)
{
    const std::vector<uint8_t>& serial = book.Serial();
    return Scramble(plain, count, serial.data(), serial.size());
}

inline Utils::CStringRef UnscrambleFormula(const Spreadsheet::Book& book, Utils::CStringRef text)
{
    const std::vector<uint8_t>& serial = book.Serial();
    return Unscramble(text, serial.data(), serial.size());
}

} // namespace XmlLib
