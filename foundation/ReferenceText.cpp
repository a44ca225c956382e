// A1 and R1C1 text of ranges and references. Each text is put together in a
// small stack buffer and appended to the caller's string in one step.

#include "foundation/CellReference.h"

namespace {

// Written for a range that is none, a reference of no kind and an area whose range is invalid.
constexpr std::u16string_view RefError = u"#REF!";

// The longest text is an R1C1 area of four relative parts with offsets of
// eleven characters each: "R[-2147483648]C[-2147483648]:" twice, 57
// characters; A1 text with unresolved negative columns is shorter still.
class Writer {
public:
    // No append checks for room: the buffer is sized for the longest text, so a new or longer form
    // must be measured against it first.
    Writer& operator+=(char16_t c)
    {
        m_text[m_size++] = c;
        return *this;
    }
    Writer& operator+=(std::u16string_view s)
    {
        for (char16_t c : s)
            m_text[m_size++] = c;
        return *this;
    }
    void append(const char16_t* first, const char16_t* last)
    {
        while (first != last)
            m_text[m_size++] = *first++;
    }
    // Points into this writer's own buffer, so callers copy the text out before the writer leaves
    // scope.
    std::u16string_view View() const { return {m_text, m_size}; }

private:
    // Left uninitialised, since View exposes only the first m_size units; 64 leaves seven to spare
    // over the longest text.
    char16_t m_text[64];
    size_t m_size = 0;
};

// Digits come out lowest first, so they are stored from the end of the buffer backwards and then
// appended in reading order. The longest value takes 20 characters, a sign and 19 digits.
void AppendInt(Writer& out, int64_t value)
{
    char16_t digits[24];
    char16_t* end = digits + sizeof(digits) / sizeof(digits[0]);
    char16_t* p = end;
    const bool negative = value < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // signed would overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The body runs before the test so that zero still writes one digit.
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        *--p = u'-';
    out.append(p, end);
}

// Row and column numbers are written 1-based.
void AppendOneBased(Writer& out, int32_t row) { AppendInt(out, int64_t{row} + 1); }

void AppendDollar(Writer& out, bool absolute)
{
    if (absolute)
        out += u'$';
}

// R1C1 part of a reference: "R5" when absolute, "R[-2]" (the stored offset)
// when relative.
void AppendR1C1Part(Writer& out, char16_t letter, int32_t value, bool absolute)
{
    out += letter;
    if (absolute) {
        // Widened before adding one, so the largest int32_t does not overflow.
        AppendInt(out, int64_t{value} + 1);
    } else {
        out += u'[';
        AppendInt(out, value);
        out += u']';
    }
}

// Column letters count in base 26 without a zero digit, hence the n - 1 in both the remainder and
// the division. Column 27 starts with n = 28: 27 % 26 = 1 gives B, n becomes 27 / 26 = 1, which
// gives A, and the text is "AB". Column 25 is "Z" and 26 is "AA".
void AppendColumn(Writer& out, int32_t column)
{
    if (column < 0) {
        // Only the A1 text of a relative column that was never resolved.
        out += u"C[";
        AppendInt(out, column);
        out += u']';
        return;
    }
    // Seven letters are enough for the largest int32_t column.
    char16_t letters[8];
    char16_t* end = letters + 8;
    char16_t* p = end;
    for (uint32_t n = static_cast<uint32_t>(column) + 1; n > 0; n = (n - 1) / 26)
        *--p = static_cast<char16_t>(u'A' + (n - 1) % 26);
    out.append(p, end);
}

// Each dollar sign stands before the part it fixes: column 1 absolute with row 4 relative gives
// "$B5".
void AppendA1Cell(Writer& out, _st_point p, bool columnAbsolute, bool rowAbsolute)
{
    AppendDollar(out, columnAbsolute);
    AppendColumn(out, p.column);
    AppendDollar(out, rowAbsolute);
    AppendOneBased(out, p.row);
}

// Plain ranges carry no absolute flags, so R1C1 text here has positions and no bracketed offsets.
// Whole rows are tested before whole columns, so a range answering yes to both would be written as
// rows.
void WriteRange(Writer& out, const _st_range& range, bool r1c1)
{
    const _st_point first = range.first;
    const _st_point last = range.last;
    if (range.IsNone()) {
        out += RefError;
        return;
    }
    if (range.IsEntireRow()) {
        if (r1c1) {
            out += u'R';
            AppendOneBased(out, first.row);
            // A single whole row shortens to "R3" in R1C1, while the A1 form below keeps both
            // ends, "3:3", since a bare "3" would read as a number.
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
    if (range.IsEntireColumn()) {
        if (r1c1) {
            out += u'C';
            AppendOneBased(out, first.column);
            if (last.column != first.column) {
                out += u":C";
                AppendOneBased(out, last.column);
            }
        } else {
            AppendColumn(out, first.column);
            out += u':';
            AppendColumn(out, last.column);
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
            AppendColumn(out, p.column);
            AppendOneBased(out, p.row);
        }
    };
    cell(first);
    // Equal corners collapse to one cell, "B3" rather than "B3:B3".
    if (first != last) {
        out += u':';
        cell(last);
    }
}

// Unlike WriteRange, this honours the four absolute flags, one for each row and column end, so the
// two corners of an area may mix fixed and relative parts. The kind is settled first, because a
// name has no cells to print.
void WriteRef(Writer& out, const _st_ref& ref, bool r1c1)
{
    const uint8_t kind = ref.Kind();
    // Validity is asked of areas only; the range of another kind goes on unchecked.
    if (kind == _st_ref::KindNone || (kind == _st_ref::KindArea && !ref.range.IsValid())) {
        out += RefError;
        return;
    }
    if (kind == _st_ref::KindName) {
        out += u"NAME[";
        // For a name, the sheet field supplies the number in the brackets, written as stored and
        // not 1-based.
        AppendInt(out, ref.sheet);
        out += u']';
        return;
    }
    const _st_point a = ref.range.first;
    const _st_point b = ref.range.last;
    if (r1c1) {
        // Both ends are written even when equal, so absolute row 4 alone gives "R5:R5", where
        // WriteRange gives "R5".
        if (ref.range.IsEntireRow()) {
            AppendR1C1Part(out, u'R', a.row, ref.IsFirstRowAbsolute());
            out += u':';
            AppendR1C1Part(out, u'R', b.row, ref.IsLastRowAbsolute());
        } else if (ref.range.IsEntireColumn()) {
            AppendR1C1Part(out, u'C', a.column, ref.IsFirstColumnAbsolute());
            out += u':';
            AppendR1C1Part(out, u'C', b.column, ref.IsLastColumnAbsolute());
        } else {
            AppendR1C1Part(out, u'R', a.row, ref.IsFirstRowAbsolute());
            AppendR1C1Part(out, u'C', a.column, ref.IsFirstColumnAbsolute());
            // NamesOneCell decides whether the second corner is dropped, not a comparison of the
            // corners as in WriteRange.
            if (!ref.NamesOneCell()) {
                out += u':';
                AppendR1C1Part(out, u'R', b.row, ref.IsLastRowAbsolute());
                AppendR1C1Part(out, u'C', b.column, ref.IsLastColumnAbsolute());
            }
        }
        return;
    }
    // Same order of cases as the R1C1 branch, but a relative part shows its number without a
    // dollar sign instead of as an offset in brackets.
    if (ref.range.IsEntireRow()) {
        AppendDollar(out, ref.IsFirstRowAbsolute());
        AppendOneBased(out, a.row);
        out += u':';
        AppendDollar(out, ref.IsLastRowAbsolute());
        AppendOneBased(out, b.row);
    } else if (ref.range.IsEntireColumn()) {
        AppendDollar(out, ref.IsFirstColumnAbsolute());
        AppendColumn(out, a.column);
        out += u':';
        AppendDollar(out, ref.IsLastColumnAbsolute());
        AppendColumn(out, b.column);
    } else {
        AppendA1Cell(out, a, ref.IsFirstColumnAbsolute(), ref.IsFirstRowAbsolute());
        if (!ref.NamesOneCell()) {
            out += u':';
            AppendA1Cell(out, b, ref.IsLastColumnAbsolute(), ref.IsLastRowAbsolute());
        }
    }
}

} // namespace

void _st_range::AppendColumnName(std::u16string& out, int32_t column)
{
    Writer w;
    AppendColumn(w, column);
    out += w.View();
}

std::u16string _st_range::ColumnName(int32_t column)
{
    std::u16string out;
    AppendColumnName(out, column);
    return out;
}

void _st_range::AppendTo(std::u16string& out, bool r1c1) const
{
    Writer w;
    WriteRange(w, *this, r1c1);
    out += w.View();
}

std::u16string _st_range::ToString(bool r1c1) const
{
    Writer w;
    WriteRange(w, *this, r1c1);
    // Copies the text, as the view would dangle once the writer is gone.
    return std::u16string(w.View());
}

void _st_ref::AppendTo(std::u16string& out, bool r1c1) const
{
    Writer w;
    WriteRef(w, *this, r1c1);
    out += w.View();
}

std::u16string _st_ref::ToString(bool r1c1) const
{
    Writer w;
    WriteRef(w, *this, r1c1);
    return std::u16string(w.View());
}
