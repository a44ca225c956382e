/*
 * Checks a table of shared objects that hands out indexes, finds an equal entry or appends a copy,
 * and refuses to grow past a fixed count. The tests fill it through Add, set values through the
 * pointer Item returns, and then look the same values up with FindOrAdd.
 */
#include "foundation/DynamicArray.h"

#include <gtest/gtest.h>

namespace {

class Font : public Spreadsheet::Object {
public:
    int size = 11;
    // Size alone decides equality, so a font made separately can match a stored one.
    bool operator==(const Font& other) const { return size == other.size; }
};

Spreadsheet::SharedPtr<Font> Sized(int size)
{
    auto font = Spreadsheet::MakeShared<Font>();
    font->size = size;
    return font;
}

} // namespace

TEST(DynamicArray, FindOrAddSharesEqualEntries)
{
    Spreadsheet::DynamicArray<Font> fonts;
    // Add returns the new index, so size 10 lands at 0 and size 14 at 4.
    for (int size = 10; size < 16; ++size)
        fonts.Item(fonts.Add())->size = size;
    EXPECT_EQ(fonts.Count(), 6u);

    EXPECT_EQ(fonts.FindOrAdd(*Sized(14)), 4);
    // Passing an entry of the table itself yields its own index and adds nothing.
    EXPECT_EQ(fonts.FindOrAdd(*fonts.Item(2)), 2);
    EXPECT_EQ(fonts.Count(), 6u);

    auto big = Sized(30);
    EXPECT_EQ(fonts.FindOrAdd(*big), 6);
    EXPECT_EQ(fonts.Item(6)->size, 30);
    EXPECT_NE(fonts.Item(6), big.Get());            // a copy was appended
    EXPECT_EQ(fonts.Item(6)->ReferenceWord(), 0x40000001u); // with its own word
    EXPECT_EQ(fonts.Count(), 7u);
}

TEST(DynamicArray, ItemOfNoneOrPastTheEndIsNull)
{
    Spreadsheet::DynamicArray<Font> fonts;
    EXPECT_EQ(fonts.Item(0), nullptr);
    fonts.Add();
    EXPECT_NE(fonts.Item(0), nullptr);
    EXPECT_EQ(fonts.Item(1), nullptr);
    EXPECT_EQ(fonts.Item(Utils::Invalid<unsigned short>), nullptr);
    fonts.Clear();
    EXPECT_EQ(fonts.Count(), 0u);
}

TEST(DynamicArray, AFullTableRefusesMore)
{
    Spreadsheet::DynamicArray<Font> fonts;
    // Fills indexes 0 to 0xFFFE, which makes 0xFFFF entries, the most the table takes.
    for (unsigned i = 0; i < 0xFFFF; ++i)
        fonts.Add();
    EXPECT_EQ(fonts.Item(0xFFFE) != nullptr, true);
    EXPECT_THROW(fonts.Add(), CAssertException);
    // The stored fonts all have size 11, so 99 matches none and the lookup has to append, which
    // throws and leaves the count alone.
    EXPECT_THROW(fonts.FindOrAdd(*Sized(99)), CAssertException);
    EXPECT_EQ(fonts.Count(), 0xFFFFu);
}

// Item answers from the table as it stands: nothing after Clear, and the
// new entries, not the cleared ones, once it is filled again.
TEST(DynamicArray, ItemFollowsTheTableThroughClearAndRefilling)
{
    Spreadsheet::DynamicArray<Font> fonts;
    for (int size = 10; size < 13; ++size)
        fonts.Item(fonts.Add())->size = size;
    fonts.Clear();
    EXPECT_EQ(fonts.Item(0), nullptr);
    EXPECT_EQ(fonts.Item(2), nullptr);

    fonts.Item(fonts.Add())->size = 20;
    // Size 21 is not in the refilled table, so it is appended after the 20, at index 1.
    EXPECT_EQ(fonts.FindOrAdd(*Sized(21)), 1);
    ASSERT_NE(fonts.Item(0), nullptr);
    EXPECT_EQ(fonts.Item(0)->size, 20);
    EXPECT_EQ(fonts.Item(1)->size, 21);
    EXPECT_EQ(fonts.Item(2), nullptr);
    unsigned index = 0;
    for (const auto& font : fonts)
        EXPECT_EQ(font.Get(), fonts.Item(index++));
    EXPECT_EQ(index, 2u);
}
