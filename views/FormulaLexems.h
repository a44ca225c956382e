#pragma once
// Cutting an edited formula into lexems for the formula editors: each piece
// the formula parser reports, with the distinct cell references numbered in
// order of first appearance so that the editor and the grid can give each
// its own colour.

#include "foundation/CellReference.h"

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace FormulaEditor {

struct CLexem {
    static constexpr std::uint32_t NoReference = 0xFFFFFFFF;
    static constexpr std::int32_t Unmeasured = -1;

    std::uint32_t start = 0;  // character index into the text
    std::uint32_t length = 0; // characters
    std::int32_t width = 0;   // thousandths of an inch; the layout fills it
    std::uint32_t reference = NoReference;

    std::uint32_t End() const { return start + length; }
    bool IsReference() const { return reference != NoReference; }
    bool Contains(std::uint32_t position) const { return start <= position && position < End(); }
};

// Appends the lexems of the text, in text order, and its distinct references.
// A text that is no formula is one plain lexem; text the parser could not
// read (after a syntax error) is one plain lexem at the end. Reports nothing:
// syntax errors never reach the book's console.
void Compile(const Spreadsheet::Book* book, std::u16string_view text, const _st_ref& origin,
             std::deque<_st_ref>& references, std::vector<CLexem>& lexems);

} // namespace FormulaEditor
