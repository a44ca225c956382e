// A1 and R1C1 text of ranges and references. Written into a caller's string
// so that formula text and cell lists are built without temporaries.

#include "foundation/CellReference.h"

namespace {

constexpr std::u16string_view RefError = u"#REF!";

void AppendInt(std::u16string& out, int64_t value)
{
    char16_t digits[24];
    char16_t* end = digits + sizeof(digits) / sizeof(digits[0]);
    char16_t* p = end;
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        *--p = u'-';
    out.append(p, end);
}

// Row and column numbers are written 1-based.
void AppendOneBased(std::u16string& out, int32_t row) { AppendInt(out, int64_t{row} + 1); }

void AppendDollar(std::u16string& out, bool absolute)
{
    if (absolute)
        out += u'$';
}

// R1C1 part of a reference: "R5" when absolute, "R[-2]" (the stored offset)
// when relative.
void AppendR1C1Part(std::u16string& out, char16_t letter, int32_t value, bool absolute)
{
    out += letter;
    if (absolute) {
        AppendInt(out, int64_t{value} + 1);
    } else {
        out += u'[';
        AppendInt(out, value);
        out += u']';
    }
}

void AppendA1Cell(std::u16string& out, _st_point p, bool columnAbsolute, bool rowAbsolute)
{
    AppendDollar(out, columnAbsolute);
    _st_range::AppendColumnName(out, p.column);
    AppendDollar(out, rowAbsolute);
    AppendOneBased(out, p.row);
}

} // namespace

void _st_range::AppendColumnName(std::u16string& out, int32_t column)
{
    if (column < 0) {
        // Only the A1 text of a relative column that was never resolved.
        out += u"C[";
        AppendInt(out, column);
        out += u']';
        return;
    }
    char16_t letters[8];
    char16_t* end = letters + 8;
    char16_t* p = end;
    for (uint32_t n = static_cast<uint32_t>(column) + 1; n > 0; n = (n - 1) / 26)
        *--p = static_cast<char16_t>(u'A' + (n - 1) % 26);
    out.append(p, end);
}

std::u16string _st_range::ColumnName(int32_t column)
{
    std::u16string out;
    AppendColumnName(out, column);
    return out;
}

void _st_range::AppendTo(std::u16string& out, bool r1c1) const
{
    if (IsNone()) {
        out += RefError;
        return;
    }
    if (IsEntireRow()) {
        if (r1c1) {
            out += u'R';
            AppendOneBased(out, first.row);
            if (last.row != first.row) {
                out += u":R";
                AppendOneBased(out, last.row);
            }
        } else {
            AppendOneBased(out, first.row);
            out += u':';
            AppendOneBased(out, last.row);
        }
        return;
    }
    if (IsEntireColumn()) {
        if (r1c1) {
            out += u'C';
            AppendOneBased(out, first.column);
            if (last.column != first.column) {
                out += u":C";
                AppendOneBased(out, last.column);
            }
        } else {
            AppendColumnName(out, first.column);
            out += u':';
            AppendColumnName(out, last.column);
        }
        return;
    }
    auto cell = [&](_st_point p) {
        if (r1c1) {
            out += u'R';
            AppendOneBased(out, p.row);
            out += u'C';
            AppendOneBased(out, p.column);
        } else {
            AppendColumnName(out, p.column);
            AppendOneBased(out, p.row);
        }
    };
    cell(first);
    if (first != last) {
        out += u':';
        cell(last);
    }
}

std::u16string _st_range::ToString(bool r1c1) const
{
    std::u16string out;
    AppendTo(out, r1c1);
    return out;
}

void _st_ref::AppendTo(std::u16string& out, bool r1c1) const
{
    const uint8_t kind = Kind();
    if (kind == KindNone || (kind == KindArea && !range.IsValid())) {
        out += RefError;
        return;
    }
    if (kind == KindName) {
        out += u"NAME[";
        AppendInt(out, sheet);
        out += u']';
        return;
    }
    const _st_point a = range.first;
    const _st_point b = range.last;
    if (r1c1) {
        if (range.IsEntireRow()) {
            AppendR1C1Part(out, u'R', a.row, IsFirstRowAbsolute());
            out += u':';
            AppendR1C1Part(out, u'R', b.row, IsLastRowAbsolute());
        } else if (range.IsEntireColumn()) {
            AppendR1C1Part(out, u'C', a.column, IsFirstColumnAbsolute());
            out += u':';
            AppendR1C1Part(out, u'C', b.column, IsLastColumnAbsolute());
        } else {
            AppendR1C1Part(out, u'R', a.row, IsFirstRowAbsolute());
            AppendR1C1Part(out, u'C', a.column, IsFirstColumnAbsolute());
            if (a != b) {
                out += u':';
                AppendR1C1Part(out, u'R', b.row, IsLastRowAbsolute());
                AppendR1C1Part(out, u'C', b.column, IsLastColumnAbsolute());
            }
        }
        return;
    }
    if (range.IsEntireRow()) {
        AppendDollar(out, IsFirstRowAbsolute());
        AppendOneBased(out, a.row);
        out += u':';
        AppendDollar(out, IsLastRowAbsolute());
        AppendOneBased(out, b.row);
    } else if (range.IsEntireColumn()) {
        AppendDollar(out, IsFirstColumnAbsolute());
        _st_range::AppendColumnName(out, a.column);
        out += u':';
        AppendDollar(out, IsLastColumnAbsolute());
        _st_range::AppendColumnName(out, b.column);
    } else {
        AppendA1Cell(out, a, IsFirstColumnAbsolute(), IsFirstRowAbsolute());
        if (a != b) {
            out += u':';
            AppendA1Cell(out, b, IsLastColumnAbsolute(), IsLastRowAbsolute());
        }
    }
}

std::u16string _st_ref::ToString(bool r1c1) const
{
    std::u16string out;
    AppendTo(out, r1c1);
    return out;
}
