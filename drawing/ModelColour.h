#pragma once
// Model colours as drawing colours: resolved through the book's theme and
// palette, system colours as the platform layer's one table of them gives.

#include <cstdint>

namespace Spreadsheet {
class Book;
struct Color;
} // namespace Spreadsheet

namespace DrawingLib {

// 0x00BBGGRR; 0 when the book has no theme.
std::uint32_t ResolveModelColour(const Spreadsheet::Book& book, const Spreadsheet::Color& colour);

} // namespace DrawingLib
