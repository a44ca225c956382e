#include "foundation/CellReference.h"
#include "foundation/SheetName.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

_st_ref Area(const char* a1, uint8_t absolute = _st_ref::AllAbsolute)
{
    _st_ref r(0, _st_range::FromText(a1));
    r.flags = _st_ref::KindArea | absolute;
    return r;
}

} // namespace

TEST(CellReference, ColumnNames)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {-2, "C[-2]"},
    };
    for (auto [column, name] : cases)
        EXPECT_EQ(Narrow(_st_range::ColumnName(column)), name) << column;
}

TEST(CellReference, RangeText)
{
    struct Case {
        _st_range range;
        const char* a1;
        const char* r1c1;
    };
    const Case cases[] = {
        {_st_range::EntireRows(3), "4:4", "R4"},
        {_st_range::EntireRows(2, 4), "3:5", "R3:R5"},
        {_st_range::EntireColumns(1, 3), "B:D", "C2:C4"},
        {_st_range({2, 1}), "B3", "R3C2"},
        {_st_range({2, 1}, {4, 3}), "B3:D5", "R3C2:R5C4"},
        {_st_range(), "#REF!", "#REF!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(c.range.ToString()), c.a1);
        EXPECT_EQ(Narrow(c.range.ToString(true)), c.r1c1);
    }
}

TEST(CellReference, ReferenceText)
{
    struct Case {
        _st_ref ref;
        const char* a1;
        const char* r1c1;
    };
    _st_ref relative = Area("B3:C5", 0);
    relative.range = {{-1, -3}, {0, 2}};  // offsets from an origin
    _st_ref rows = _st_ref::EntireRows(0, 2, 4);
    rows.SetLastRowAbsolute(false);
    _st_ref columns = _st_ref::EntireColumns(0, 1, 3);
    columns.flags = _st_ref::KindArea | _st_ref::LastColumnAbsolute;
    const Case cases[] = {
        {Area("B3:C5"), "$B$3:$C$5", "R3C2:R5C3"},
        {Area("B3:C5", 0), "B3:C5", "R[2]C[1]:R[4]C[2]"},
        {Area("B3:C5", _st_ref::FirstColumnAbsolute | _st_ref::FirstRowAbsolute), "$B$3:C5", "R3C2:R[4]C[2]"},
        {Area("B3"), "$B$3", "R3C2"},
        {Area("B3", 0), "B3", "R[2]C[1]"},
        // One cell with corners fixed differently is a range: the first
        // row of a running total, and its mirror images.
        {Area("B9", _st_ref::FirstRowAbsolute), "B$9:B9", "R9C[1]:R[8]C[1]"},
        {Area("B9", _st_ref::FirstColumnAbsolute), "$B9:B9", "R[8]C2:R[8]C[1]"},
        {Area("B9", _st_ref::LastRowAbsolute), "B9:B$9", "R[8]C[1]:R9C[1]"},
        {relative, "C[-3]0:C1", "R[-1]C[-3]:R[0]C[2]"},
        {rows, "$3:5", "R3:R[4]"},
        {columns, "B:$D", "C[1]:C4"},
        {_st_ref(), "#REF!", "#REF!"},
        {_st_ref(0, _st_range()), "#REF!", "#REF!"},
        {_st_ref::MakeName(7), "NAME[7]", "NAME[7]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(c.ref.ToString()), c.a1);
        EXPECT_EQ(Narrow(c.ref.ToString(true)), c.r1c1);
    }
}

TEST(CellReference, FlagsWordOfEachConstruction)
{
    EXPECT_EQ(_st_ref().Word(), 0xFF00);
    EXPECT_EQ(_st_ref::MakeName(3).Word(), 0xFF02);
    EXPECT_EQ(_st_ref(1, 2, 3).Word(), 0xFFF1);
    EXPECT_EQ(_st_ref(1, 2, 4, 3, 5), _st_ref(1, _st_range({2, 3}, {4, 5})));
    EXPECT_EQ(_st_ref(_st_address(1, {2, 3})), _st_ref(1, 2, 3));
    EXPECT_EQ(_st_ref(_st_origin(4, 5, 6)), _st_ref(4, 5, 6));
    _st_origin nameOrigin;
    nameOrigin.column = 9;
    EXPECT_EQ(_st_ref(nameOrigin), _st_ref::MakeName(9));
    EXPECT_EQ(_st_origin(_st_ref::MakeName(9)), nameOrigin);
    EXPECT_EQ(_st_origin(_st_ref(4, 5, 6)), _st_address(4, {5, 6}));

    _st_ref table = _st_ref::MakeTable(12, 3, 0x04);
    EXPECT_EQ(table.Word(), 0xFF04);
    EXPECT_EQ(table.sheet, 12);
    EXPECT_EQ(table.range.first.row, 3);
    EXPECT_EQ(table.range.last.row, 4);
    EXPECT_TRUE(table.IsValid());

    // Turning a name into an area keeps the absolute bits and the book.
    _st_ref name = _st_ref::MakeName(1);
    name.book = 2;
    name.SetFirstRowAbsolute(true);
    name.SetLastColumn(5);
    EXPECT_EQ(name.Word(), 0x0241);
    EXPECT_EQ(name.range.last.column, 5);
}

TEST(CellReference, DefaultIsTheRefError)
{
    const _st_ref r;
    EXPECT_FALSE(r.IsValid());
    EXPECT_TRUE(r.IsRefError());
    EXPECT_FALSE(_st_ref(_st_ref::NoSheet, 1, 1).IsValid());
    EXPECT_FALSE(_st_ref(0, _st_range({3, 3}, {1, 1})).IsValid());
    EXPECT_TRUE(_st_ref(0, 1, 1).IsValid());
}

// A relative part moved past an absolute one ($A1:B$2 read from row 5 runs
// from row 5 up to row 2) gives the area between them, its corners trading
// their absolute marks; one that stays on its side keeps its marks.
TEST(CellReference, ARelativePartMovedPastAnAbsoluteOneGivesTheAreaBetween)
{
    constexpr uint8_t firstColumn = _st_ref::FirstColumnAbsolute, lastColumn = _st_ref::LastColumnAbsolute;
    constexpr uint8_t firstRow = _st_ref::FirstRowAbsolute, lastRow = _st_ref::LastRowAbsolute;
    const struct {
        uint8_t written;  // A1:B2 with these marks
        _st_origin from;
        const char* area;
        uint8_t marks;
    } cases[] = {
        {firstColumn | lastRow, {0, 0, 0}, "A1:B2", firstColumn | lastRow},  // $A1:B$2 from A1
        {firstColumn | lastRow, {0, 4, 2}, "A2:D5", firstColumn | firstRow}, // from C5
        {firstColumn | lastRow, {0, 2, 1}, "A2:C3", firstColumn | firstRow}, // from B3
        {firstColumn | lastRow, {0, 1, 0}, "A2:B2", firstColumn | lastRow},  // from A2: rows meet
        {lastColumn | firstRow, {0, 0, 3}, "B1:D2", firstColumn | firstRow}, // A$1:$B2 from D1
    };
    for (const auto& c : cases) {
        const _st_ref resolved = Area("A1:B2", c.written).Resolve(c.from);
        EXPECT_EQ(resolved, Area(c.area, c.marks)) << c.area;
    }
}

TEST(CellReference, ResolveAndMakeRelative)
{
    const _st_ref originCell(0, 0, 4);  // E1
    const _st_origin origin(0, 0, 4);

    // A row offset of -3 from row 1 leaves the sheet.
    _st_ref up = Area("A1", 0);
    up.range = _st_range({-3, 0});
    const _st_ref gone = up.Resolve(origin);
    EXPECT_EQ(gone, _st_ref());
    EXPECT_EQ(Narrow(gone.ToString()), "#REF!");

    const _st_ref absolute = Area("B3:C5");
    EXPECT_EQ(absolute.Resolve(origin), absolute);

    const uint8_t mixed[] = {0, _st_ref::FirstRowAbsolute, _st_ref::LastColumnAbsolute | _st_ref::FirstColumnAbsolute};
    for (uint8_t bits : mixed) {
        const _st_ref start = Area("B3:F5", bits);
        const _st_ref stored = start.MakeRelative(origin);
        EXPECT_EQ(stored.Resolve(origin), start) << int(bits);
        EXPECT_EQ(stored.Resolve(originCell), start) << int(bits);
    }
    EXPECT_EQ(Area("B3:F5", 0).MakeRelative(origin).range, _st_range({2, -3}, {4, 1}));

    // Entire columns move only sideways; entire rows only up and down.
    const _st_ref columns = Area("B:D", 0);
    EXPECT_EQ(columns.Resolve(_st_origin(0, 7, 1)).range, _st_range::EntireColumns(2, 4));
    const _st_ref rows = Area("2:3", 0);
    EXPECT_EQ(rows.Resolve(_st_origin(0, 7, 1)).range, _st_range::EntireRows(8, 9));

    // A name origin, or a reference that is not an area, stays as it is.
    EXPECT_EQ(Area("B3", 0).Resolve(_st_origin()), Area("B3", 0));
    EXPECT_EQ(_st_ref::MakeName(2).Resolve(origin), _st_ref::MakeName(2));
    // Beyond the last row is off the sheet as well.
    EXPECT_EQ(Area("A2", 0).Resolve(_st_origin(0, _st_range::LastRow, 0)), _st_ref());
}

// A defined name's relative parts, read from its user, go round the sheet:
// past an edge they come back from the other one, where Resolve leaves
// the sheet. Corners that pass each other give the area between them.
TEST(CellReference, ResolveAroundComesBackFromTheOtherEdge)
{
    const int32_t lastRow = _st_range::LastRow, lastColumn = _st_range::LastColumn;
    const struct {
        _st_range written;  // all four parts relative
        _st_origin from;
        _st_range around;
    } cases[] = {
        {_st_range({lastRow, 0}), {0, 4, 2}, _st_range({3, 2})},                       // the row above, from C5
        {_st_range({lastRow, 0}), {0, 0, 2}, _st_range({lastRow, 2})},                 // from C1
        {_st_range({0, lastColumn}), {0, 2, 0}, _st_range({2, lastColumn})},           // the column left, from A3
        {_st_range({0, 0}, {lastRow - 1, lastColumn - 1}), {0, 4, 3}, _st_range({2, 1}, {4, 3})},
        {_st_range({0, 0}, {lastRow - 1, lastColumn - 1}), {0, 0, 0}, _st_range({0, 0}, {lastRow - 1, lastColumn - 1})},
        {_st_range({2, 1}), {0, lastRow, lastColumn}, _st_range({1, 0})},             // forward past the far edges
        {_st_range({-1, -1}), {0, 0, 0}, _st_range({lastRow, lastColumn})},             // an offset held negative
    };
    for (const auto& c : cases) {
        const _st_ref written(0, c.written);
        _st_ref relative = written;
        relative.flags = _st_ref::KindArea;
        EXPECT_EQ(relative.ResolveAround(_st_ref(c.from)).range, c.around)
            << c.written.first.row << "," << c.written.first.column << " from " << c.from.row << "," << c.from.column;
        EXPECT_EQ(relative.ResolveAround(_st_ref(c.from)).flags, _st_ref::KindArea);
    }
    // Absolute parts and entire lines' unwritten parts stay; so does a
    // reference read with no cell.
    const _st_ref fixed = Area("$B$3:$C$5");
    EXPECT_EQ(fixed.ResolveAround(_st_ref(0, 9, 9)), fixed);
    EXPECT_EQ(Area("B:D", 0).ResolveAround(_st_ref(0, 7, lastColumn)).range, _st_range::EntireColumns(0, 2));
    EXPECT_EQ(Area("B3", 0).ResolveAround(_st_ref::MakeName(2)), Area("B3", 0));
}

TEST(CellReference, RangeSetOperations)
{
    const _st_range a({1, 1}, {4, 4});
    const _st_range b({3, 3}, {6, 6});
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_EQ(a.Intersection(b), _st_range({3, 3}, {4, 4}));
    EXPECT_EQ(_st_range().Intersection(b), b);
    EXPECT_FALSE(a.Intersection(_st_range({6, 6}, {7, 7})).IsValid());
    EXPECT_TRUE(a.Contains(_st_point(4, 1)));
    EXPECT_FALSE(a.Contains(b));

    _st_range box = a;
    box.Extend(b);
    EXPECT_EQ(box, _st_range({1, 1}, {6, 6}));
    box.Extend(_st_range());
    EXPECT_EQ(box, _st_range({1, 1}, {6, 6}));
    _st_range none;
    none.Extend(b);
    EXPECT_EQ(none, b);

    _st_ref onSheet0(0, a);
    const _st_ref onSheet1(1, b);
    EXPECT_FALSE(onSheet0.Intersect(onSheet1));
    EXPECT_FALSE(onSheet0.Extend(onSheet1));
    EXPECT_EQ(onSheet0, _st_ref(0, a));
    _st_ref otherBook(0, b);
    otherBook.book = 0;
    EXPECT_FALSE(onSheet0.Extend(otherBook));
    EXPECT_TRUE(onSheet0.Intersect(_st_ref(0, b)));
    EXPECT_EQ(onSheet0.range, _st_range({3, 3}, {4, 4}));

    EXPECT_TRUE(_st_ref(0, a).Overlaps(_st_ref(0, b)));
    EXPECT_FALSE(_st_ref(0, a).Overlaps(_st_ref(1, b)));
    EXPECT_TRUE(_st_ref::MakeName(3).Overlaps(_st_ref::MakeName(3)));
    EXPECT_TRUE(_st_ref(0, a).Contains(_st_ref(0, 2, 2)));
    EXPECT_TRUE(_st_ref(0, 2, 2).IsSingleCell());
    EXPECT_EQ(_st_ref(0, a).GetFirstCell(), _st_address(0, {1, 1}));
}

TEST(CellReference, Ordering)
{
    // Flags word first, then sheet, then range; two columns of one table are
    // two entries of a set.
    std::set<_st_ref> refs = {_st_ref(1, 0, 0), _st_ref(0, 5, 5), _st_ref(0, 1, 1), _st_ref::MakeName(0),
                              _st_ref::MakeTable(1, 0, 0), _st_ref::MakeTable(1, 1, 0), _st_ref(0, 1, 1)};
    std::vector<_st_ref> expected = {_st_ref::MakeTable(1, 0, 0), _st_ref::MakeTable(1, 1, 0), _st_ref(0, 1, 1),
                                     _st_ref(0, 5, 5), _st_ref(1, 0, 0)};
    expected.insert(expected.begin(), _st_ref::MakeName(0));
    EXPECT_EQ(std::vector<_st_ref>(refs.begin(), refs.end()), expected);
    // Name indexes order as signed 16-bit values.
    EXPECT_TRUE(_st_ref::MakeName(0x8000) < _st_ref::MakeName(1));
    EXPECT_TRUE(_st_range({1, 9}, {1, 9}) < _st_range({2, 0}, {2, 0}));

    const _st_ref::ContainmentLess less;
    EXPECT_FALSE(less(_st_ref(0, 1, 5, 1, 5), _st_ref(0, 2, 2)));
    EXPECT_FALSE(less(_st_ref(0, 2, 2), _st_ref(0, 1, 5, 1, 5)));
    EXPECT_TRUE(less(_st_ref(0, 1, 9), _st_ref(0, 2, 0)));
}

TEST(CellReference, RangeFromText)
{
    struct Case {
        const char* text;
        _st_range range;
    };
    const Case cases[] = {
        {"B3", _st_range({2, 1})},
        {"$AA$10", _st_range({9, 26})},
        {"b:d", _st_range::EntireColumns(1, 3)},
        {"B:", _st_range::EntireColumns(1)},
        {"3:5", _st_range::EntireRows(2, 4)},
        {"B3:D5", _st_range({2, 1}, {4, 3})},
        {"$B$3", _st_range({2, 1})},
        {"XFD1048576", _st_range({_st_range::LastRow, _st_range::LastColumn})},
        {"B3 ", _st_range({2, 1})},
        // Unreadable texts give the invalid range.
        {"", _st_range()},
        {"$", _st_range()},
        {"B-3", _st_range()},
        {"A0", _st_range()},
        {"XFE1", _st_range()},
        {"A1048577", _st_range()},
        {"AAAAAAAAAAAAAAAAAAAA1", _st_range()},
        {"A99999999999999999999", _st_range()},
        {"3:D", _st_range()},
        {":B", _st_range()},
        // Alone, a part names a cell, and nothing may follow its number.
        {"50", _st_range()},
        {"B", _st_range()},
        {"A1%", _st_range()},
        {"A1:B2x", _st_range()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_st_range::FromText(c.text), c.range) << c.text;
    EXPECT_EQ(_st_range::FromText(std::string_view("B3:D5", 2)), _st_range({2, 1}));
}

TEST(CellReference, SheetNamesQuotedWhenNeeded)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Data", u"Data"},
        {u"Sheet_2", u"Sheet_2"},
        {u"Data 1", u"'Data 1'"},
        {u"Bob's", u"'Bob''s'"},
        {u"2024", u"'2024'"},
        {u"1st", u"'1st'"},
        {u"A1", u"'A1'"},
        {u"xfd10", u"'xfd10'"},
        {u"R1C1", u"'R1C1'"},
        {u"rc", u"'rc'"},
        {u"R2", u"'R2'"},
        {u"C", u"'C'"},
        {u"ABCD1", u"ABCD1"},
        {u"Rates", u"Rates"},
        {u"a-b", u"'a-b'"},
        {u"\u00c9t\u00e9", u"'\u00c9t\u00e9'"},
        {u"", u"''"},
    };
    for (auto [name, printed] : cases) {
        std::u16string out;
        Spreadsheet::AppendSheetName(out, name);
        EXPECT_EQ(out, printed) << Narrow(name);
    }
}

TEST(CellReference, RangeFromTextSurvivesArbitraryText)
{
    // Deterministic random texts over the characters that matter: the result
    // is the invalid range or lies on the sheet.
    const char alphabet[] = "ABXFDZaz0123456789$:-\0 ";
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int n = 0; n < 5000; ++n) {
        std::string text(next() % 16, ' ');
        for (char& c : text)
            c = alphabet[next() % (sizeof(alphabet) - 1)];
        const _st_range r = _st_range::FromText(text);
        if (r.IsNone())
            continue;
        for (_st_point p : {r.first, r.last}) {
            EXPECT_GE(p.row, -1) << text;
            EXPECT_LE(p.row, _st_range::LastRow) << text;
            EXPECT_GE(p.column, -1) << text;
            EXPECT_LE(p.column, _st_range::LastColumn) << text;
        }
    }
}
