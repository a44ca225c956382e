#pragma once
// The formatting commands of the bar: each applies one attribute (a font
// part, an alignment, a fill, a border kind, a number format) to a range of
// a worksheet. A range of entire rows or columns changes the row or column
// formats and the cells of the used range among them; the whole sheet its
// used cells; any other range its cells. Formats are never edited in place:
// a changed copy is interned in the book's tables.
//
// Every member does nothing without a worksheet and fails
// "Impl::SetFont: Workbook object is NULL" when the worksheet has no book.

#include "foundation/CellRange.h"
#include "model/Color.h"

#include <cstdint>
#include <string>

namespace Spreadsheet {
class Datasheet;
}

namespace FormattingBar::Impl {

// The parts a command sets, each with the type of its value.
struct Alignment {
    // The alignment word becomes (word AND NOT mask) OR value.
    struct Value {
        std::uint32_t value = 0;
        std::uint32_t mask = 0;
    };
};
struct Fill {
    using Value = Spreadsheet::Color;
};
// Kinds: 0 all, 1 bottom, 2 left, 3 none (changes nothing here), 4 outside,
// 5 right, 6 thick box, 7 top.
struct Border {
    using Value = std::uint8_t;
};
struct Color {
    using Value = Spreadsheet::Color;
};
struct Bold {
    using Value = bool;
};
struct Italic {
    using Value = bool;
};
struct Strikethrough {
    using Value = bool;
};
// 0 none; anything else the single underline.
struct Underline {
    using Value = std::uint8_t;
};
struct Name {
    using Value = std::u16string;
};
// Points.
struct Size {
    using Value = double; // points, in half-point steps from the size box
};
struct NumberFormat {
    using Value = std::uint16_t;
};

template <class Part>
void SetFont(const _st_range& range, Spreadsheet::Datasheet* sheet, const typename Part::Value& value);

template <>
void SetFont<Alignment>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Alignment::Value& value);
template <>
void SetFont<Fill>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Fill::Value& value);
template <>
void SetFont<Border>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Border::Value& value);
template <>
void SetFont<Color>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Color::Value& value);
template <>
void SetFont<Bold>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Bold::Value& value);
template <>
void SetFont<Italic>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Italic::Value& value);
template <>
void SetFont<Strikethrough>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Strikethrough::Value& value);
template <>
void SetFont<Underline>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Underline::Value& value);
template <>
void SetFont<Name>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Name::Value& value);
template <>
void SetFont<Size>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Size::Value& value);
template <>
void SetFont<NumberFormat>(const _st_range& range, Spreadsheet::Datasheet* sheet, const NumberFormat::Value& value);

} // namespace FormattingBar::Impl
