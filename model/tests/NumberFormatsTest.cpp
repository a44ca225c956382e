/*
 * Checks the table that maps number format texts to identifiers, and the text of a formatted
 * value. Adding a text returns its existing identifier or takes the next free one, while inserting
 * sets an identifier directly; CountingFormats records when the table reports an addition.
 */
#include "foundation/Assert.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

namespace {

class CountingFormats : public NumberFormats {
public:
    void OnFormatAdded(Id id) override { added.push_back(id); }
    std::vector<Id> added;
};

} // namespace

TEST(NumberFormatsTest, AddNumbersFromFirstCustomId)
{
    CountingFormats formats;
    EXPECT_EQ(formats.Add(u"0.0"), 167);
    EXPECT_EQ(formats.Add(u"0.00"), 168);
    EXPECT_EQ(formats.Add(u"0.0"), 167);
    EXPECT_EQ(formats.Text(168), u"0.00");
    EXPECT_EQ(formats.added, (std::vector<NumberFormats::Id>{167, 168}));
    // Texts compare exactly.
    EXPECT_EQ(formats.Add(u"GENERAL"), 169);
    EXPECT_EQ(formats.Add(u"General"), 170);
}

TEST(NumberFormatsTest, InsertKeepsFirstTextAndNumbersFromLargest)
{
    CountingFormats formats;
    formats.Insert(200, u"x");
    // The identifier is taken, so the second text is ignored and no addition is reported.
    formats.Insert(200, u"y");
    EXPECT_EQ(formats.Text(200), u"x");
    EXPECT_EQ(formats.added, (std::vector<NumberFormats::Id>{200}));

    CountingFormats builtIn;
    builtIn.Insert(5, u"#,##0");
    // New identifiers follow the largest one present, so 5 leads to 6; the start at 167 applies to
    // an empty table.
    EXPECT_EQ(builtIn.Add(u"0%"), 6);
    EXPECT_EQ(builtIn.Text(7), u"");

    builtIn.Clear();
    EXPECT_EQ(builtIn.Count(), 0u);
    EXPECT_EQ(builtIn.Add(u"#,##0"), 167);
}

TEST(NumberFormatsTest, RefusesToWrapPastTheLastIdentifier)
{
    NumberFormats formats;
    formats.Insert(0xFFFE, u"last");
    // Identifier 0xFFFE is already taken, so there is no number left to give, and the table must
    // stay unchanged.
    EXPECT_THROW(formats.Add(u"next"), CAssertException);
    EXPECT_EQ(formats.Count(), 1u);
}

TEST(NumberFormatsTest, FormattedValueTextAndCopy)
{
    EXPECT_EQ(FormattedValue().Text(), u"");
    const FormattedValue plain(u"abc");
    EXPECT_EQ(plain.Text(), u"abc");
    EXPECT_EQ(plain.color, Color());
    EXPECT_TRUE(plain.fill.empty());

    FormattedValue runs;
    runs.leading = {{u"$", false}, {u" ", true}};
    runs.fill = std::u16string(1, u'*');
    runs.trailing = {{u"1", false}, {u")", true}, {u"%", false}};
    runs.color = Color::FromRgb(0xFF);
    // Parts flagged true and the fill are left out: "$", "1" and "%" remain.
    EXPECT_EQ(runs.Text(), u"$1%");

    FormattedValue copy(u"old");
    copy = runs;
    EXPECT_EQ(copy.fill, u"*");
    EXPECT_EQ(copy.Text(), u"$1%");
    EXPECT_EQ(copy.color, runs.color);
}
