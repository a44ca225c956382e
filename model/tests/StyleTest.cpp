/*
 * Checks the formatting records as plain values: what a new one holds, how setters change it, and
 * when two count as equal. Style setters write one part of a record and raise a bit in its mask,
 * while equality decides whether DynamicArray's FindOrAdd returns the index of an existing record
 * or appends a copy. The tests therefore pair edits with comparisons and table lookups, and check
 * that copies share no state that a later edit could reach.
 */
#include "foundation/Assert.h"
#include "foundation/DynamicArray.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/Style.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

TEST(StyleTest, DefaultsAndMaskBits)
{
    // The starting align value 576 is 0x240, which joins the general horizontal bit 0x200 with the
    // bottom vertical bit 0x40.
    Spreadsheet::Style s;
    EXPECT_EQ(s.mask, 0x100u);
    EXPECT_EQ(s.align, 576u);
    EXPECT_TRUE(s.Locked());
    EXPECT_FALSE(s.Hidden());
    EXPECT_EQ(s.font, 0xFFFF);
    EXPECT_EQ(s.xfId, 0xFFFF);

    // Center adds 0x02 and leaves 0x200 standing, so 0x240 becomes 0x242, and the mask gains 0x20.
    // Top then swaps the vertical bit 0x40 for 0x10, giving 0x212.
    s.SetHorizontalAlignment(Alignment::Center);
    EXPECT_EQ(s.align, 0x242u);
    EXPECT_EQ(s.mask, 0x120u);
    s.SetVerticalAlignment(Alignment::Top);
    EXPECT_EQ(s.align, 0x212u);

    s.SetRotation(45);
    EXPECT_EQ(s.mask, 0x320u);
    const Spreadsheet::Style afterFirst = s;
    s.mask &= ~0x200u; // so that a second raise would show
    s.SetRotation(45);
    EXPECT_EQ(s.mask, 0x120u);
    // Puts back the bit cleared by hand above, so that the record can be compared with the
    // snapshot taken after the first rotation.
    s.mask |= 0x200u;
    EXPECT_TRUE(s == afterFirst);

    Spreadsheet::Style t;
    t.SetRotation(0); // unchanged value: no bit
    EXPECT_EQ(t.mask, 0x100u);
    t.SetFont(3);
    t.SetFill(1);
    t.SetBorder(2);
    t.SetNumberFormat(167);
    t.SetWrap(true);
    t.SetHidden(true);
    // Six setters each raised their own bit on top of the initial 0x100: 0xCF has exactly six bits
    // set.
    EXPECT_EQ(t.mask, 0x1CFu);
    EXPECT_EQ(t.protection, 0x03);
    // Locked is bit 0x01 and hidden is bit 0x02 of protection, so unlocking must leave the hidden
    // bit alone.
    t.SetLocked(false);
    EXPECT_EQ(t.protection, 0x02);
}

TEST(StyleTest, AlignmentPartsKeepOtherBits)
{
    Spreadsheet::Style s;
    // The high bits 0xF000 belong to neither alignment part, so they show whether a setter writes
    // more than its own bits.
    s.align = 0xF000 | Alignment::Default;
    s.SetHorizontalAlignment(Alignment::Right);
    EXPECT_EQ(s.align, 0xF000u | Alignment::Default | Alignment::Right);
    s.SetVerticalAlignment(Alignment::Middle);
    EXPECT_EQ(s.align, 0xF000u | Alignment::General | Alignment::Right | Alignment::Middle);

    Spreadsheet::Style bare;
    // With no mask bits raised, the stored Left must be ignored and the default 576 returned.
    bare.mask = 0;
    bare.align = Alignment::Left;
    EXPECT_EQ(bare.EffectiveAlignment(), 576u);

    // Codes 0, 4 and 7 all give the general value 0x200, so the mapping cannot be reversed.
    const std::pair<unsigned, std::uint32_t> horizontal[] = {{0, 0x200}, {1, 1}, {2, 2}, {3, 4}, {4, 0x200}, {5, 0x100}, {7, 0x200}};
    for (auto [code, want] : horizontal)
        EXPECT_EQ(Alignment::FromXlsHorizontal(code), want) << code;
    EXPECT_EQ(Alignment::FromXlsVertical(0), 0x10u);
    EXPECT_EQ(Alignment::FromXlsVertical(1), 0x20u);
    EXPECT_EQ(Alignment::FromXlsVertical(3), 0x40u);
}

// Locked and unlocked records must stay apart in the format table.
TEST(StyleTest, FindOrAddKeepsProtectionAndUsageCountsApart)
{
    DynamicArray<Spreadsheet::Style> table;
    Spreadsheet::Style locked;
    Spreadsheet::Style unlocked;
    unlocked.SetLocked(false);
    // FindOrAdd returns the position of an equal record or appends one, so the second lookup of
    // the locked style gives 0 again and the table stays at two entries.
    EXPECT_EQ(table.FindOrAdd(locked), 0);
    EXPECT_EQ(table.FindOrAdd(unlocked), 1);
    EXPECT_FALSE(table.Item(1)->Locked());
    EXPECT_EQ(table.FindOrAdd(locked), 0);

    // The usage count belongs to the record in its place, not to its value: neither copying nor
    // assigning carries it over, and equality ignores it. Releasing a count of zero throws instead
    // of wrapping round.
    table.Item(0)->usage.Increment();
    Spreadsheet::Style copy(*table.Item(0));
    EXPECT_EQ(copy.usage.Count(), 0u);
    EXPECT_TRUE(copy == *table.Item(0));
    EXPECT_THROW(copy.usage.Release(), CAssertException);
    copy = *table.Item(0);
    EXPECT_EQ(copy.usage.Count(), 0u);
    EXPECT_EQ(table.Item(0)->usage.Count(), 1u);
}

TEST(StyleTest, FontEqualityAndAssignmentCoverEveryField)
{
    Spreadsheet::Font a;
    a.SetName(u"Sans Face");
    a.size = 10;
    Spreadsheet::Font b = a;
    EXPECT_TRUE(a == b);
    // The new name differs from the old one in case only, so SetName keeps the spelling already
    // stored.
    b.SetName(u"SANS FACE"); // case alone is no change
    EXPECT_EQ(b.Name(), u"Sans Face");

    struct Case {
        const char* what;
        void (*edit)(Spreadsheet::Font&);
    };
    const Case cases[] = {
        {"charset", [](Spreadsheet::Font& f) { f.cs = 204; }},
        {"family", [](Spreadsheet::Font& f) { f.fam = 2; }},
        {"script", [](Spreadsheet::Font& f) { f.sc = Spreadsheet::Font::Superscript; }},
        {"underline style", [](Spreadsheet::Font& f) { f.us = Spreadsheet::Font::UnderlineDouble; }},
        {"bold", [](Spreadsheet::Font& f) { f.b = true; }},
        {"half a point", [](Spreadsheet::Font& f) { f.size = 10.5; }},
    };
    for (const Case& c : cases) {
        // Starting from a fresh copy of the base font makes the edited field the only difference,
        // so a failure points to the field named in the case.
        Spreadsheet::Font edited = a;
        c.edit(edited);
        EXPECT_FALSE(edited == a) << c.what;
        Spreadsheet::Font target;
        target = edited;
        EXPECT_TRUE(target == edited) << c.what;

        DynamicArray<Spreadsheet::Font> fonts;
        fonts.FindOrAdd(a);
        // Index 1 shows that the lookup told the edited font from the base font. Reading the item
        // back shows that the stored copy kept the field too.
        EXPECT_EQ(fonts.FindOrAdd(edited), 1) << c.what;
        EXPECT_TRUE(*fonts.Item(1) == edited) << c.what;
    }
}

TEST(StyleTest, FillConstructors)
{
    const Fill white;
    EXPECT_EQ(white.GetPattern(), 1);
    EXPECT_EQ(white.Background(), Color::FromRgb(0xFFFFFF));
    EXPECT_EQ(white.Foreground(), Color::FromRgb(0xFFFFFF));

    const Color red = Color::FromRgb(MakeColorRef(255, 0, 0));
    // With pattern 1 and a default first colour, the background also reports red. The fill with
    // pattern 0 below keeps the background it was given.
    const Fill f(1, Color(), red);
    EXPECT_EQ(f.Background(), red);
    EXPECT_EQ(f.Foreground(), red);
    const Fill g(0, Color(Color::Indexed, 3), red);
    EXPECT_EQ(g.Background(), Color(Color::Indexed, 3));
    EXPECT_TRUE(Fill(red) == f);
    EXPECT_FALSE(g == f);
}

TEST(StyleTest, BorderEqualityAndEmptiness)
{
    const Color blue = Color::FromRgb(MakeColorRef(0, 0, 255));
    // This constructor puts one element object on several sides, while the border below has four
    // separate objects. Equality must compare the contents of the sides, not their pointers.
    const Border shared(BorderElement::Thin, blue);
    EXPECT_EQ(shared.Bottom().Get(), shared.Right().Get());

    Border separate;
    separate.SetBottom(MakeShared<BorderElement>(BorderElement::Thin, blue));
    separate.SetLeft(MakeShared<BorderElement>(BorderElement::Thin, blue));
    separate.SetTop(MakeShared<BorderElement>(BorderElement::Thin, blue));
    separate.SetRight(MakeShared<BorderElement>(BorderElement::Thin, blue));
    EXPECT_TRUE(shared == separate);

    Border partial = separate;
    partial.SetTop(nullptr);
    EXPECT_FALSE(partial == separate);
    EXPECT_FALSE(partial.IsEmpty());

    EXPECT_TRUE(Border().IsEmpty());
    // Sides whose line style is None count as empty even when a colour was given.
    EXPECT_TRUE(Border(BorderElement::None, blue).IsEmpty());
    EXPECT_EQ(BorderElement().GetColor().Clr, ColorRefFromHex(0xF0F0F0));
    EXPECT_EQ(BorderElement().GetColor().Type, Color::Automatic);

    // The mapping is many to one: 3, 4, 7 and 13 all become 5, and 14 falls back to 0.
    const std::pair<int, int> xls[] = {{1, 1}, {2, 2}, {5, 3}, {6, 4}, {3, 5}, {4, 5}, {7, 5}, {13, 5}, {0, 0}, {14, 0}};
    for (auto [in, out] : xls)
        EXPECT_EQ(BorderElement::FromXlsLineStyle(in), out) << in;
}

TEST(StyleTest, IncrementalStyleCopiesDeeply)
{
    IncrementalStyle fresh;
    EXPECT_EQ(fresh.icon, -1);
    EXPECT_EQ(fresh.numFmt, 0xFFFF);
    EXPECT_EQ(fresh.align, 576);

    IncrementalStyle source;
    source.font = MakeShared<Spreadsheet::Font>();
    source.font->b = true;
    // The copy gets its own font object, so turning on italic in the copy must not show through in
    // the source.
    IncrementalStyle copy(source);
    ASSERT_TRUE(copy.font);
    EXPECT_NE(copy.font.Get(), source.font.Get());
    EXPECT_TRUE(copy == source);
    copy.font->i = true;
    EXPECT_FALSE(source.font->i);
    EXPECT_FALSE(copy == source);

    // Assign keeps the target's own parts where the source has none.
    IncrementalStyle target;
    target.fill = MakeShared<Fill>(Color::FromRgb(7));
    target.Assign(source);
    ASSERT_TRUE(target.fill);
    EXPECT_EQ(target.fill->Foreground().Clr, 7u);
    ASSERT_TRUE(target.font);
    EXPECT_NE(target.font.Get(), source.font.Get());

    DynamicArray<IncrementalStyle> dxfs;
    EXPECT_EQ(dxfs.FindOrAdd(source), 0);
    EXPECT_NE(dxfs.Item(0)->font.Get(), source.font.Get());
    // The copy became italic above, so it no longer equals the stored source and takes a second
    // entry.
    EXPECT_EQ(dxfs.FindOrAdd(copy), 1);
}

TEST(StyleTest, CellStyleEqualityIgnoresDefinedFlag)
{
    CellStyle a;
    a.name = u"Good";
    a.bid = 26;
    CellStyle b;
    b = a;
    // The defined flag takes no part in equality, yet assignment still carries it, as the last
    // check shows.
    b.defined = true;
    EXPECT_TRUE(a == b);
    b.cust = true;
    EXPECT_FALSE(a == b);
    CellStyle c;
    c = b;
    EXPECT_TRUE(c.defined);
}

TEST(StyleTest, HorizontalReplacementKeepsGeneralAsFallback)
{
    Spreadsheet::Style s;
    s.SetHorizontalAlignment(Alignment::Justify);
    EXPECT_EQ(Alignment::Horizontal(s.align), Alignment::Justify);
    // Left must clear the Justify bits rather than join them. The general bit stays underneath, so
    // choosing General later only has to drop the explicit part, which returns align to 576.
    s.SetHorizontalAlignment(Alignment::Left);
    EXPECT_EQ(s.align & Alignment::ExplicitHorizontalMask, Alignment::Left);
    EXPECT_EQ(Alignment::Horizontal(s.align), Alignment::Left);
    s.SetHorizontalAlignment(Alignment::General);
    EXPECT_EQ(Alignment::Horizontal(s.align), Alignment::General);
    EXPECT_EQ(s.align, 576u);
    EXPECT_EQ(Alignment::Vertical(s.align), Alignment::Bottom);
}
