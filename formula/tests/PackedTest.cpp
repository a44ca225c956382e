/*
 * Checks the byte form of compiled formulas in both directions, and the walk over their item
 * lists. Operand and Control build items by hand, Pack turns a list into bytes relative to a home
 * cell, and Unpack rebuilds and validates it. The expected bytes are written out literally, so a
 * changed layout shows up even where packing and unpacking still agree with each other. Later
 * tests resolve relative references against the same home cell and trace the order in which
 * EnumCommands visits calls and operands.
 */
#include "formula/EnumCommands.h"
#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"

#include "foundation/Console.h"
#include "foundation/VariantArray.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace CalculationTree;
using Bytes = std::vector<uint8_t>;

const _st_origin kHome(0, 4, 2);  // C5 on sheet 0

// Flags passed in replace the default instead of adding to it, so a test that wants FlagNew along
// with another flag has to name both.
CItem Operand(_st_variant value, uint8_t flags = FlagNew)
{
    CItem item;
    item.kindAndFlags = static_cast<uint8_t>(ItemOperand | flags);
    item.value = std::move(value);
    return item;
}

// The meaning of id depends on the kind: a function for calls, an item index for the IF items.
CItem Control(uint8_t kind, uint16_t id, uint16_t count = 0)
{
    CItem item;
    item.kindAndFlags = static_cast<uint8_t>(kind | FlagNew);
    item.id = id;
    item.count = count;
    return item;
}

Bytes PackValue(const _st_variant& value)
{
    Bytes out;
    const CItem item = Operand(value);
    EXPECT_TRUE(Pack(&item, 1, _st_ref(kHome), out));
    EXPECT_FALSE(out.empty());
    // The guard keeps erase away from begin() of an empty vector when Pack has failed.
    if (!out.empty())
        out.erase(out.begin());  // the item's own header
    return out;
}

Bytes DoubleBytes(uint8_t header, double d)
{
    Bytes out{header};
    // Shifting the bits out lowest byte first gives the same expected bytes on a host of either
    // byte order.
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
}

// Takes row, column, row, column, while the _st_ref constructor wants both rows before both
// columns. Without absolute flags the numbers are offsets from the home cell.
_st_ref Area(uint16_t sheet, int32_t r1, int32_t c1, int32_t r2, int32_t c2, uint8_t flags = _st_ref::KindArea)
{
    _st_ref ref(sheet, r1, r2, c1, c2);
    ref.flags = flags;
    return ref;
}

TEST(Packed, ValuesPackByteForByte)
{
    _st_ref external = Area(4, 1, 1, 1, 1);
    external.book = 2;
    // Whole numbers store their magnitude low byte first with the sign in the header: 300 is
    // 0x012C, so -300 is 2C 01 behind 0xA1. 2^32 no longer fits four bytes and goes out as a
    // double, and -0.0 packs like 0. A single cell stores one corner, and an area on the home
    // sheet leaves the sheet out.
    const std::pair<_st_variant, Bytes> cases[] = {
        {5.0, {0x11, 0x05}},
        {-300.0, {0xA1, 0x2C, 0x01}},
        {70000.0, {0x41, 0x70, 0x11, 0x01, 0x00}},
        {-0.0, {0x11, 0x00}},
        {2.5, DoubleBytes(0x01, 2.5)},
        {4294967296.0, DoubleBytes(0x01, 4294967296.0)},
        {true, {0x13}},
        {false, {0x03}},
        {_st_variant::Error(Spreadsheet::ErrorDiv0), {0x07, 0x07}},
        {u"ab", {0x02, 0x02, 0x00, 'a', 0x00, 'b', 0x00}},
        {_st_ref::MakeName(5), {0x15, 0x05, 0x00}},
        {Area(0, 3, 1, 3, 1), {0xA5, 0x01, 3, 0, 0, 0, 1, 0, 0, 0}},
        {Area(0, 3, 1, 3, 1, _st_ref::KindArea | _st_ref::AllAbsolute), {0xA5, 0xF1, 3, 0, 0, 0, 1, 0, 0, 0}},
        {Area(2, 0, 0, 1, 1), {0x05, 0x01, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {Area(0, -1, -2, -1, -2), {0xA5, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
        {external, {0x65, 0x01, 0x01, 0x02, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {_st_ref::MakeTable(7, 3, 0x12), {0x45, 0x02, 7, 0, 3, 0, 0x12}},
        {_st_ref(), {0x05, 0x00, 0xFF, 0xFF}},
    };
    for (const auto& [value, bytes] : cases)
        EXPECT_EQ(PackValue(value), bytes) << value.ToString().size();
}

TEST(Packed, ItemsRoundTripExactly)
{
    // IF(A1, "x""y", {1,2;3,#N/A}) with a user call, whitespace and an empty argument.
    _st_variant array;
    _st_variant::Array& a = array.SetArray(2, 2);
    a.At(0, 0) = 1.0, a.At(0, 1) = 2.0, a.At(1, 0) = -3.5, a.At(1, 1) = _st_variant::Error(Spreadsheet::ErrorNA);
    CItem space = Operand(u"  ");
    space.SetKind(ItemSpaceBefore);
    CItem empty = Control(ItemEmptyArgument, 0);
    // Items stand in postfix order. Condition and jump both point to index 9, the call with id
    // 600, and the branch to index 6, where the third argument starts. These indexes must be
    // adjusted when an item is added or removed before them.
    const CItem items[] = {
        Operand(Area(0, 0, 0, 0, 0)), Control(ItemIfCondition, 9), Control(ItemIfBranch, 6), space,
        Operand(u"x\"y", FlagNew | FlagBracketed), Control(ItemIfJump, 9), Operand(array), empty,
        Control(ItemUserCall, 3, 2), Control(ItemCall, 600, 3), Operand(_st_ref::MakeName(1), FlagNew | FlagPushFalse),
        Control(ItemZeroShortCircuit, 13, 0), Operand(7.0, FlagOperandMark), Control(ItemCall, 3, 3),
    };
    const uint16_t count = sizeof items / sizeof items[0];
    Bytes bytes;
    ASSERT_TRUE(Pack(items, count, _st_ref(kHome), bytes));
    EXPECT_EQ(bytes[0], 0x81);
    const CUnpacked unpacked = Unpack({bytes.data(), static_cast<uint32_t>(bytes.size())}, kHome);
    ASSERT_TRUE(unpacked.valid);
    ASSERT_EQ(unpacked.count, count);
    for (uint16_t i = 0; i < count; ++i) {
        const CItem& in = items[i];
        const CItem& out = unpacked.items[i];
        EXPECT_EQ(out.kindAndFlags, in.kindAndFlags) << i;
        EXPECT_EQ(out.id, in.id) << i;
        // For the three IF kinds count is taken as 0 on both sides, so it may differ after the
        // round trip. For the other kinds it must match.
        EXPECT_EQ(out.Kind() == ItemIfJump || out.Kind() == ItemIfCondition || out.Kind() == ItemIfBranch ? 0 : out.count,
                  in.Kind() == ItemIfJump || in.Kind() == ItemIfCondition || in.Kind() == ItemIfBranch ? 0 : in.count)
            << i;
        EXPECT_TRUE(out.value.IsExactlyEqual(in.value)) << i;
        EXPECT_EQ(out.value.Type(), in.value.Type()) << i;
    }
    EXPECT_EQ(unpacked.items[4].value.GetString(), u"x\"y");  // exact case and quotes
    Bytes again;
    ASSERT_TRUE(Pack(unpacked.items, unpacked.count, _st_ref(kHome), again));
    EXPECT_EQ(again, bytes);
}

TEST(Packed, ValuesWithoutAPackedFormAreRefused)
{
    _st_variant ragged;
    ragged.SetArray(2, 2).At(0, 0) = 1.0;  // other elements stay empty
    _st_variant wide;
    _st_variant::Array& w = wide.SetArray(1, 300);
    // Every element gets a value so that the dimension of 300 is the reason for the refusal,
    // unlike ragged, which has empty elements.
    for (auto& element : w.elements)
        element = 1.0;
    const _st_variant refused[] = {
        _st_variant(std::u16string(4096, u'a')), ragged, wide, _st_variant(5.0, VariantType::Date), _st_variant(),
    };
    for (const auto& value : refused) {
        // The marker byte must come back alone: a refused Pack may not leave partial output or
        // clear what the buffer held.
        Bytes out{0xAA};
        const CItem item = Operand(value);
        EXPECT_FALSE(Pack(&item, 1, _st_ref(kHome), out));
        EXPECT_EQ(out, Bytes{0xAA});
    }
    Bytes out;
    // 4095 units still pack; the string of 4096 above is one over the limit.
    const CItem longest = Operand(std::u16string(4095, u'a'));
    EXPECT_TRUE(Pack(&longest, 1, _st_ref(kHome), out));
}

TEST(Packed, DamagedBytesBecomeAnErrorValue)
{
    FunctionFactory::CRegistry registry;
    // Numbers are low byte first. 0x21 announces two bytes but one follows, 00 10 is a length of
    // 4096, and 58 02 is function 600. The target 0x40 is 64 in a formula of three items.
    const Bytes damaged[] = {
        {0x81, 0x21, 0x05},                          // number cut short
        {0x81, 0x02, 0x05, 0x00, 'a', 0x00},         // string longer than its bytes
        {0x81, 0x02, 0x00, 0x10},                    // string above 4095 units
        {0x81, 0x31, 0x05},                          // unknown number header
        {0x81, 0x07, 0x63},                          // unknown error code
        {0x8B},                                      // unknown item kind
        {0x80},                                      // a fresh item in a formula
        {0x81, 0x11, 0x01, 0x82, 0x02, 0x00, 0x02, 0x00},  // call without its arguments
        {0x81, 0x11, 0x01, 0x81, 0x11, 0x01},        // two values left
        {0x81, 0x11, 0x01, 0x82, 0xE7, 0x03, 0x01, 0x00},  // identifier 999 names nothing
        {0x81, 0x11, 0x01, 0x8A, 0x09, 0x00, 0x01, 0x00},  // user function 9 of 2
        {0x81, 0x11, 0x01, 0x84, 0x00, 0x00, 0x82, 0x58, 0x02, 0x01, 0x00},  // IF target backwards
        {0x81, 0x11, 0x01, 0x84, 0x40, 0x00, 0x82, 0x58, 0x02, 0x01, 0x00},  // IF target past the end
        {0x81, 0x06, 0x00, 0xFF, 0x00, 0xFF, 0x11},  // array of 65536 elements in 1 byte
        {0x81, 0x06, 0x00, 0x00, 0x00, 0x00, 0x06, 0, 0, 0, 0, 0x11, 1},  // array inside an array
        {0x81, 0xA5, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0},  // row far outside the sheet
        {0x81, 0x05, 0x02, 0x00, 0x00},              // area flags with the name kind
        {0x81, 0x25, 0x00, 0x00, 0x00},              // #REF! marked as a single cell
        {0x88, 0x11, 0x01},                          // whitespace that is a number
    };
    for (const Bytes& bytes : damaged) {
        Spreadsheet::Console console;
        // The last argument carries the registry that function identifiers are checked against,
        // the number of user functions, here 2, and the console for the report.
        const CUnpacked unpacked = Unpack({bytes.data(), static_cast<uint32_t>(bytes.size())}, kHome,
                                          {&registry, 2, &console});
        EXPECT_FALSE(unpacked.valid) << bytes.size();
        // The whole list is replaced by one error operand, so items decoded before the damage do
        // not remain.
        ASSERT_EQ(unpacked.count, 1);
        EXPECT_EQ(unpacked.items[0].Kind(), ItemOperand);
        EXPECT_EQ(unpacked.items[0].value.GetError(), Spreadsheet::ErrorValue);
        // Only the fixed start of the message, 29 characters, is compared; the byte position after
        // it is left out.
        EXPECT_EQ(console.Text().substr(0, 29), u"Damaged formula data at byte ");
    }
    // The home sheet is implied only for a formula that has one.
    const Bytes implied{0x81, 0xA5, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    // An origin made from a name supplies no sheet, and 0xA5 leaves the sheet out. The 11 bytes
    // are the item header, the value header, the flags, and four bytes each for row and column.
    EXPECT_FALSE(Unpack({implied.data(), 11}, _st_origin(_st_ref::MakeName(3))).valid);
    EXPECT_TRUE(Unpack({implied.data(), 11}, kHome).valid);
}

TEST(Packed, UnpackingStopsAtTheItemLimit)
{
    Bytes bytes;
    for (int i = 0; i < 1000; ++i) {
        // From the second round on, a call with two arguments folds the new operand into the
        // running result, so one value is left after each round.
        bytes.insert(bytes.end(), {0x81, 0x11, 0x01});
        if (i > 0)
            bytes.insert(bytes.end(), {0x82, 0x01, 0x00, 0x02, 0x00});
    }
    // 1000 operands and 999 calls are more items than a formula holds.
    EXPECT_FALSE(Unpack({bytes.data(), static_cast<uint32_t>(bytes.size())}, kHome).valid);
    // The first round takes 3 bytes and each later one 8, so these 3995 bytes end exactly after a
    // call. That leaves a complete formula of 500 operands and 499 calls.
    bytes.resize(500 * 3 + 499 * 5);
    const CUnpacked half = Unpack({bytes.data(), static_cast<uint32_t>(bytes.size())}, kHome);
    EXPECT_TRUE(half.valid);
    EXPECT_EQ(half.count, 999);
    // Empty input, even with a null pointer, is valid and not damage.
    EXPECT_TRUE(Unpack({nullptr, 0}, kHome).valid);
}

TEST(Packed, RelativeReferencesResolveAndMove)
{
    // From home row 4 and column 2, the offsets -1 and 1 give row 3 and column 3. An offset of -5
    // gives row -1.
    CItem items[] = {Operand(Area(0, -1, 1, -1, 1)), Operand(Area(0, -5, 0, -5, 0)), Operand(5.0)};
    ResolveRelativeReferences(items, 3, kHome);
    EXPECT_EQ(*items[0].value.GetRef(), Area(0, 3, 3, 3, 3));
    EXPECT_TRUE(items[1].value == _st_variant(Spreadsheet::ErrorRef));  // above the first row: #REF!
    EXPECT_EQ(items[2].value.ToDouble(), 5);

    // The absolute first row stays 1 while the last row moves from 2 to 5. Column 16383 plus 1
    // wraps round to 0 instead of failing.
    _st_ref ref = Area(0, 1, 16383, 2, 16383, _st_ref::KindArea | _st_ref::FirstRowAbsolute);
    EXPECT_TRUE(OffsetReference(ref, 3, 1));
    EXPECT_EQ(ref.range, _st_range({1, 0}, {5, 0}));
    // Nothing in this reference is relative, so false reports that it did not move.
    _st_ref fixed(0, 1, 1);
    EXPECT_FALSE(OffsetReference(fixed, 3, 1));
    EXPECT_EQ(fixed, _st_ref(0, 1, 1));
}

// Writes the walk as text, with a call's arguments between its brackets. An operand shows its
// argument position only when it has a parent.
class CTraceVisitor : public EnumCommands::CVisitor {
public:
    std::string trace;
    void VisitOperand(uint16_t index, const CItem&, const CItem* parent, uint16_t position) override
    {
        trace += "v" + std::to_string(index) + (parent ? "/" + std::to_string(position) : "") + " ";
    }
    void BeginCall(uint16_t index, const CItem& call, const CItem*) override
    {
        trace += "call" + std::to_string(call.id) + "@" + std::to_string(index) + "( ";
    }
    void EndCall(const CItem&, const CItem*) override { trace += ") "; }
};

TEST(EnumCommands, WalksFromTheRootStepsOverControlItems)
{
    // IF(1, 2*3, 4) with a short-circuit after the 2 and whitespace before the 4.
    CItem space = Operand(u" ");
    space.SetKind(ItemSpaceBefore);
    const CItem items[] = {Operand(1.0), Control(ItemIfCondition, 10), Control(ItemIfBranch, 8), Operand(2.0),
                           Control(ItemZeroShortCircuit, 7, 0), Operand(3.0), Control(ItemCall, 3, 2),
                           Control(ItemIfJump, 10), Operand(4.0), space, Control(ItemCall, 600, 3)};
    CTraceVisitor visitor;
    EnumCommands::Enumerate(items, 11, visitor);
    // The walk starts at the last item and takes arguments from last to first, so item 8, argument
    // 2 of the IF, comes before the product and item 0 comes last. Items 1, 2, 4, 7 and 9 leave no
    // word.
    EXPECT_EQ(visitor.trace, "call600@10( v8/2 call3@6( v5/1 v3/0 ) v0/0 ) ");
    CTraceVisitor unused;
    EnumCommands::EnumerateForOptimization(items, 11, unused);
    EXPECT_EQ(unused.trace, "");
}

} // namespace
