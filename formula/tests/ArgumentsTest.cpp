/*
 * Checks how function arguments are read and how operator handlers turn them into results. Each
 * fixture test starts from a small book with a few values, sets a home cell where it matters, and
 * loads arguments whose addresses go into the call context. Readers and handlers then report
 * errors through the shared result, which a later check in the same test would still see unless it
 * is reset. The last test covers the value list, which needs no book.
 */
#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/FunctionRegistry.h"
#include "TestBook.h"

#include "foundation/VariantArray.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace FunctionFactory;

// Takes zero-based corners as row, column, row, column, while _st_ref wants both rows first:
// Area(0, 0, 2, 0) is A1:A3.
_st_ref Area(int32_t r1, int32_t c1, int32_t r2, int32_t c2, uint16_t sheet = 0)
{
    return _st_ref(sheet, r1, r2, c1, c2);
}

// A context over the test book with A1:A3 = 10, 20, 30 and C1 = "7".
struct ArgumentsTest : testing::Test {
    ArgumentsTest()
    {
        book.SetCell(0, 0, 0, 10.0);
        book.SetCell(0, 1, 0, 20.0);
        book.SetCell(0, 2, 0, 30.0);
        book.SetCell(0, 0, 2, u"7");
        context.result = &result;
    }

    void At(int32_t row, int32_t column) { context.home = _st_ref(0, row, column); }
    // Fills storage completely before taking addresses, because a growing vector would move its
    // elements and leave dangling pointers in the context. It also clears the result, so old
    // errors do not reach the next check.
    void Arguments(std::initializer_list<_st_variant> values)
    {
        storage.assign(values.begin(), values.end());
        context.arguments.clear();
        for (auto& value : storage)
            context.arguments.push_back(&value);
        result = _st_variant();
    }

    FormulaTest::CTestBook book;
    CCallContext context{&book};
    _st_variant result;
    std::vector<_st_variant> storage;
};

// From B2, row 2 crosses A1:A3 at A2, which holds 20. B5 shares no row with the area, so the value
// is empty and the result gets #VALUE!.
TEST_F(ArgumentsTest, ImplicitIntersectionPicksTheHomeRowOrColumn)
{
    const _st_variant column(Area(0, 0, 2, 0));  // A1:A3
    At(1, 1);                                    // B2
    EXPECT_EQ(Dereference(column, context, false).ToDouble(), 20);
    EXPECT_TRUE(result.IsEmpty());
    At(4, 1);  // B5
    EXPECT_TRUE(Dereference(column, context, false).IsEmpty());
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue);

    result = _st_variant();
    book.SetCell(0, 5, 1, 1.0);
    book.SetCell(0, 5, 3, 3.0);
    At(9, 3);  // D10 against B6:E6
    EXPECT_EQ(Dereference(_st_variant(Area(5, 1, 5, 4)), context, false).ToDouble(), 3);
    // B2 lies inside A1:B2, yet an area with several rows and several columns has no single
    // crossing, so this fails too.
    At(1, 1);
    EXPECT_TRUE(Dereference(_st_variant(Area(0, 0, 1, 1)), context, false).IsEmpty());
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue);
}

// Array mode passes an area of several cells through whole but still reads a single cell as its
// value. A name is resolved first: to A3, and so to 30, or straight to the constant 4.5.
TEST_F(ArgumentsTest, ArrayModeAndNamesKeepAreas)
{
    const _st_variant column(Area(0, 0, 2, 0));
    context.arrayMode = 1;
    EXPECT_EQ(*Dereference(column, context, false).GetRef(), Area(0, 0, 2, 0));
    EXPECT_EQ(Dereference(_st_variant(Area(1, 0, 1, 0)), context, false).ToDouble(), 20);
    context.arrayMode = 0;
    book.nameValue = _st_variant(Area(2, 0, 2, 0));
    EXPECT_EQ(Dereference(_st_variant(_st_ref::MakeName(FormulaTest::CTestBook::NameIndex)), context, false).ToDouble(), 30);
    book.nameValue = 4.5;
    EXPECT_EQ(Dereference(_st_variant(_st_ref::MakeName(FormulaTest::CTestBook::NameIndex)), context, false).ToDouble(), 4.5);
    EXPECT_TRUE(Dereference(_st_variant(_st_ref()), context, false).IsEmpty());
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorRef);
}

TEST_F(ArgumentsTest, NumbersFromEveryKindOfArgument)
{
    At(1, 1);
    // Index 4 is the cell C1, whose text "7" converts as text given directly does; index 5 meets
    // A1:A3 in row 2 and gives 20.
    Arguments({u"12", u"", u"abc", true, _st_variant(Area(0, 2, 0, 2)), _st_variant(Area(0, 0, 2, 0))});
    const std::pair<uint32_t, double> good[] = {{0, 12}, {3, 1}, {4, 7}, {5, 20}};
    for (const auto& [i, expected] : good) {
        double out = -1;
        EXPECT_TRUE(GetNumber(i, context, out)) << i;
        EXPECT_EQ(out, expected) << i;
    }
    double out = 0;
    // Neither the empty text nor other text is a number.
    for (uint32_t i : {1u, 2u}) {
        result.Clear();
        EXPECT_FALSE(GetNumber(i, context, out)) << i;
        EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue) << i;
    }

    Arguments({1.0});
    // The last parameter marks the argument as optional: a missing one then succeeds and leaves
    // the result empty, where a required one gives #VALUE!.
    EXPECT_TRUE(GetNumber(3, context, out, true));
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_FALSE(GetNumber(3, context, out));
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue);

    // An error in an argument comes out as itself, not as #VALUE!, and an empty reference gives
    // #REF!.
    Arguments({_st_variant::Error(Spreadsheet::ErrorNA), _st_variant(_st_ref())});
    EXPECT_FALSE(GetNumber(0, context, out));
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorNA);
    result = _st_variant();
    EXPECT_FALSE(GetNumber(1, context, out));
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorRef);

    // Integers drop the fraction toward zero, so -3.7 gives -3. Unsigned reading clamps instead of
    // wrapping: a negative gives 0, 1e300 gives 4294967295, and not-a-number gives 0. GetShort
    // takes no index; the -3 it returns is the first argument's.
    Arguments({-3.7, 1e300, std::nan(""), 70000.0});
    int32_t integer = 0;
    uint32_t unsignedValue = 9;
    EXPECT_TRUE(GetInteger(0, context, integer));
    EXPECT_EQ(integer, -3);
    EXPECT_TRUE(GetUnsigned(0, context, unsignedValue));
    EXPECT_EQ(unsignedValue, 0u);
    EXPECT_TRUE(GetUnsigned(1, context, unsignedValue));
    EXPECT_EQ(unsignedValue, 4294967295u);
    EXPECT_TRUE(GetUnsigned(2, context, unsignedValue));
    EXPECT_EQ(unsignedValue, 0u);
    int16_t shortValue = 0;
    EXPECT_TRUE(GetShort(context, shortValue));
    EXPECT_EQ(shortValue, -3);
}

TEST_F(ArgumentsTest, TextsBooleansAndValues)
{
    Arguments({2.5, true, u"x", _st_variant(), _st_variant::Error(Spreadsheet::ErrorDiv0)});
    std::u16string text = u"keep";
    EXPECT_TRUE(GetText(0, context, text));
    EXPECT_EQ(text, u"2.5");
    EXPECT_TRUE(GetText(1, context, text));
    EXPECT_EQ(text, u"TRUE");
    // An empty argument succeeds without writing, so text still holds TRUE from the call before.
    EXPECT_TRUE(GetText(3, context, text));
    EXPECT_EQ(text, u"TRUE");
    EXPECT_FALSE(GetText(4, context, text));
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorDiv0);

    result = _st_variant();
    bool flag = false;
    EXPECT_TRUE(GetBoolean(0, context, flag));
    EXPECT_TRUE(flag);
    // Text that is no truth value fails without setting an error, while a missing argument sets
    // #VALUE!.
    EXPECT_FALSE(GetBoolean(2, context, flag));
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_FALSE(GetBoolean(9, context, flag));
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue);

    result = _st_variant();
    EXPECT_EQ(GetValue(4, context).GetError(), Spreadsheet::ErrorDiv0);
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorDiv0);
}

TEST_F(ArgumentsTest, ReferencesShapesAndElements)
{
    book.nameValue = _st_variant(Area(0, 0, 2, 0));
    Arguments({_st_variant(Area(0, 0, 2, 0)), _st_variant(_st_ref::MakeName(FormulaTest::CTestBook::NameIndex)), 5.0});
    _st_ref ref;
    ASSERT_TRUE(GetReference(0, context, ref));
    EXPECT_EQ(ref.flags & _st_ref::AllAbsolute, _st_ref::AllAbsolute);
    ASSERT_TRUE(GetReference(1, context, ref));
    EXPECT_EQ(ref.range, Area(0, 0, 2, 0).range);
    result = _st_variant();
    EXPECT_FALSE(GetReference(2, context, ref));
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue); // a number where a reference is required
    result = _st_variant();
    EXPECT_TRUE(GetReference(2, context, ref, true));
    EXPECT_TRUE(result.IsEmpty());

    EXPECT_TRUE(IsMultiCell(context, storage[1]));
    EXPECT_FALSE(IsMultiCell(context, _st_variant(Area(1, 1, 1, 1))));
    // IsMultiCell is true for the same three cells, but multi in the shape stays false when they
    // form one column.
    const CShape shape = GetShape(context, storage[0]);
    EXPECT_FALSE(shape.multi);
    EXPECT_TRUE(shape.singleColumn);
    EXPECT_EQ(shape.rows, 3u);

    // The extent covers both operands: three rows by one column joined with one row by four
    // columns reaches row index 2 and column index 3.
    CExtent rows, columns;
    GrowExtent(storage[0], context, rows, columns);
    _st_variant array;
    array.SetArray(1, 4);
    GrowExtent(array, context, rows, columns);
    EXPECT_EQ(rows.last, 2);
    EXPECT_EQ(columns.last, 3);
    EXPECT_EQ(ElementAt(storage[0], context, 2, 3).ToDouble(), 30);  // one column serves every column
    EXPECT_EQ(ElementAt(storage[0], context, 3, 0).GetError(), Spreadsheet::ErrorNA);
    EXPECT_EQ(ElementAt(array, context, 1, 0).GetError(), Spreadsheet::ErrorNA);
    EXPECT_EQ(ElementAtIndex(storage[0], context, 1).ToDouble(), 20);
    EXPECT_EQ(ElementAt(storage[2], context, 5, 5).ToDouble(), 5);
}

TEST_F(ArgumentsTest, PowerRule)
{
    struct Case {
        double a, b;
        double value;
        uint32_t error;
    };
    // An error of 0 means the value is what counts. Zero has its own rules for exponents 0 and
    // below, a negative base with a fractional exponent gives #NUM!, and 10^400 exceeds the
    // largest double, about 1.8E308.
    const Case cases[] = {
        {2, 0, 1, 0}, {0, 0, 0, Spreadsheet::ErrorNum}, {0, -1, 0, Spreadsheet::ErrorDiv0}, {0, 2, 0, 0},
        {2, 10, 1024, 0}, {-8, 1.0 / 3, 0, Spreadsheet::ErrorNum}, {10, 400, 0, Spreadsheet::ErrorNum},
    };
    CRegistry registry;
    for (const auto& c : cases) {
        Arguments({c.a, c.b});
        registry.CallById(OpPower, context);
        if (c.error != 0) {
            EXPECT_EQ(result.GetError(), c.error) << c.a << "^" << c.b;
        } else {
            EXPECT_EQ(result.ToDouble(), c.value) << c.a << "^" << c.b;
        }
    }
    // The scalar exponent serves both elements, and a failing 0^0 spoils only its own element, not
    // the whole array.
    _st_variant array;
    _st_variant::Array& a = array.SetArray(1, 2);
    a.At(0, 0) = 2.0, a.At(0, 1) = 0.0;
    Arguments({array, 0.0});
    registry.CallById(OpPower, context);
    ASSERT_NE(result.GetArray(), nullptr);
    EXPECT_EQ(result.GetArray()->At(0, 0).ToDouble(), 1);
    EXPECT_EQ(result.GetArray()->At(0, 1).GetError(), Spreadsheet::ErrorNum);
}

TEST_F(ArgumentsTest, PercentRangeAndUnion)
{
    CRegistry registry;
    Arguments({5.0});
    registry.CallById(OpPercent, context);
    EXPECT_DOUBLE_EQ(result.ToDouble(), 0.05);

    // The union lists its areas; it is not the box around them.
    Arguments({_st_variant(Area(0, 0, 0, 0)), _st_variant(Area(2, 2, 2, 2))});
    registry.CallById(OpUnion, context);
    ASSERT_TRUE(FunctionFactory::IsAreaList(result));
    ASSERT_EQ(result.GetArray()->elements.size(), 2u);
    EXPECT_EQ(result.GetArray()->elements[1].GetRef()->range, Area(2, 2, 2, 2).range);
    Arguments({_st_variant(Area(0, 0, 0, 0)), _st_variant(Area(2, 2, 2, 2))});
    // The range operator, by contrast, gives the box around both areas: A1 and C3 become A1:C3.
    registry.CallById(OpRange, context);
    EXPECT_EQ(result.GetRef()->range, Area(0, 0, 2, 2).range);
    Arguments({_st_variant(Area(0, 0, 1, 1)), _st_variant(Area(1, 1, 3, 3))});
    registry.CallById(OpIntersect, context);
    EXPECT_EQ(result.GetRef()->range, Area(1, 1, 1, 1).range);
    Arguments({_st_variant(Area(0, 0, 1, 1)), _st_variant(Area(3, 3, 4, 4))});
    registry.CallById(OpIntersect, context);
    EXPECT_TRUE(result.IsError());
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorNull);

    Arguments({_st_variant(Area(0, 0, 0, 0)), _st_variant(Area(2, 2, 2, 2, 1))});
    registry.CallById(OpUnion, context);
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorRef);
    Arguments({_st_variant(Area(0, 0, 0, 0)), _st_variant(Area(2, 2, 2, 2, 1))});
    registry.CallById(OpRange, context);
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue);

    // An identifier without a handler leaves the result alone.
    Arguments({1.0});
    // Set after Arguments, which clears the result, so a write by either call would show.
    result = 42.0;
    registry.CallById(registry.Register("NOHANDLER", nullptr), context);
    registry.CallById(0xFFFF, context);
    EXPECT_EQ(result.ToDouble(), 42);
}

} // namespace

namespace {

TEST_F(ArgumentsTest, MissingOptionalArgumentsKeepTheDefault)
{
    // Only index 0 exists, so index 1 is missing and the preset 7 and 8 must survive.
    Arguments({2.0});
    int32_t integer = 7;
    uint32_t unsignedValue = 8;
    EXPECT_TRUE(FunctionFactory::GetInteger(1, context, integer, true));
    EXPECT_TRUE(FunctionFactory::GetUnsigned(1, context, unsignedValue, true));
    EXPECT_EQ(integer, 7);
    EXPECT_EQ(unsignedValue, 8u);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_FALSE(FunctionFactory::GetInteger(1, context, integer));
    EXPECT_EQ(result.GetError(), Spreadsheet::ErrorValue);
}

} // namespace

#include "formula/ValueList.h"

namespace {

TEST(ValueList, HoldsPointedAndCopiedValues)
{
    const _st_variant stored(3.0);
    FunctionFactory::CValueList list;
    list.Add(&stored);
    // Copy i sits at index i + 1, behind the pointed value; hence 99 at 100 and 49 at 50.
    for (int i = 0; i < 100; ++i)
        list.AddCopy(_st_variant(static_cast<double>(i)));
    EXPECT_EQ(list.Count(), 101u);
    EXPECT_EQ(list.NumberAt(0), 3);
    EXPECT_EQ(list.NumberAt(1), 0);
    EXPECT_EQ(list.At(100).ToDouble(), 99);  // earlier copies did not move
    EXPECT_TRUE(list.At(101).IsEmpty());
    EXPECT_EQ(list.CopyAt(50).ToDouble(), 49);
}

} // namespace
