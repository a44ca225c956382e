/*
 * Checks text styles, the tree of rich text items, the visitor order, and references that show the
 * text of a cell. The fake book plays both roles a reference needs: it supplies cell texts and
 * sends the events that announce changes. A reference keeps the last text it read and reads again
 * only after an event or a new reference has made that text stale. The tests therefore follow the
 * cached state and the number of reads as well as the text.
 */
#include "foundation/CastVisitor.h"
#include "foundation/EventSender.h"
#include "foundation/EventType.h"
#include "model/RichText.h"

#include <gtest/gtest.h>

#include <map>

using namespace Spreadsheet;
using namespace Spreadsheet::RichText;

namespace {

// DescribeEvent tells these apart by comparing ids, so each object needs an id of its own.
const EventService::EventType Test_Calculated;
const EventService::EventType Test_CellChanged;
const EventService::EventType Test_Other;

// A book double: cells by address and the events a book sends.
class RichTextFakeBook : public CellTextSource, public EventService::CSender {
public:
    // The book names itself as the sender, so references listen to the same object that they read
    // from.
    const EventService::CSender* TextSender() const override { return this; }
    bool CellDisplayText(const _st_address& address, std::u16string& text) const override
    {
        const auto found = cells.find({address.sheet, address.point.row, address.point.column});
        // A missing cell leaves text untouched and is not counted in reads.
        if (found == cells.end())
            return false;
        text = found->second;
        ++reads;
        return true;
    }
    // Translates an event into what it means for cell texts: all are stale, one cell is stale, or
    // nothing happened. For the single cell it relies on the address last stored by Change.
    CellTextChange DescribeEvent(const EventService::CEvent& event) const override
    {
        if (event.GetId() == Test_Calculated)
            return {CellTextChange::AllChanged, {}};
        if (event.GetId() == Test_CellChanged)
            return {CellTextChange::CellChanged, changed};
        return {};
    }

    void Change(std::uint16_t sheet, int row, int column, std::u16string text)
    {
        cells[{sheet, row, column}] = std::move(text);
        // The new text and the address must be stored before the event goes out, because
        // DescribeEvent reads changed while the event is being delivered.
        changed = _st_address(sheet, _st_point(row, column));
        FireEvent(EventService::CEventSimple(Test_CellChanged));
    }

    std::map<std::tuple<int, int, int>, std::u16string> cells;
    _st_address changed;
    mutable int reads = 0;
};

} // namespace

TEST(RichTextTest, StyleMaskAndDefault)
{
    Style style;
    // A new style is not the default one; it takes defRPr together with an empty mask, so setting
    // any attribute ends that state again.
    EXPECT_FALSE(style.IsDefault());
    style.defRPr = true;
    EXPECT_TRUE(style.IsDefault());

    style.SetFontSize(11);
    style.SetFontName(u"Body Face");
    style.SetFontColor(Color::FromRgb(0xFF));
    EXPECT_EQ(style.mask, Style::MaskSize | Style::MaskName | Style::MaskColor);
    EXPECT_FALSE(style.IsDefault());
    // An empty name takes the attribute back and clears its bit, and so does a size of 0 below.
    // Colour behaves differently.
    style.SetFontName(u"");
    EXPECT_EQ(style.mask, Style::MaskSize | Style::MaskColor);
    style.SetFontSize(0);
    EXPECT_EQ(style.mask, Style::MaskColor);
    style.SetFontColor(Color()); // the colour bit stays
    EXPECT_EQ(style.mask, Style::MaskColor);
    style.mask = 0;
    style.SetFontColor(Color()); // unchanged value: nothing
    EXPECT_EQ(style.mask, 0u);
}

TEST(RichTextTest, TreeOfRunsFontsAndFields)
{
    RichTextFakeBook book;
    book.cells[{0, 1, 1}] = u"1,234.50";

    Text text;
    auto block = MakeShared<Block>();
    auto paragraph = MakeShared<P>();
    auto font = MakeShared<RichText::Font>();
    font->name = u"Title Face";
    font->GetStyle().SetFontSize(14);
    font->Insert(MakeShared<Div>(u"Total: "));
    auto field = MakeShared<Field>();
    // The cell already has a text, but the reference does not fetch it on creation; the checks
    // below first see an empty string.
    auto ref = MakeShared<StrRef>(&book, _st_ref(0, 1, 1));
    field->Insert(ref);
    paragraph->Insert(font);
    paragraph->Insert(field);
    block->Insert(paragraph);
    text.Insert(block);

    ASSERT_EQ(text.Count(), 1u);
    const Item& p = *text.Item(0)->Item(0);
    EXPECT_EQ(p.GetKind(), Item::KindP);
    EXPECT_EQ(p.Child(0)->GetKind(), Item::KindFont);
    EXPECT_EQ(p.Child(0)->Child(0)->StoredText(), u"Total: ");
    EXPECT_EQ(static_cast<const Div&>(*p.Child(0)->Child(0)).textAlign, 0x200);
    EXPECT_EQ(p.Child(1)->GetKind(), Item::KindField);
    EXPECT_EQ(static_cast<const Field&>(*p.Child(1)).textAlign, 0x200);
    // The font's own size and the size in its style are separate values: setting the style to 14
    // leaves the other at -1.
    EXPECT_EQ(font->size, -1);
    EXPECT_EQ(font->GetStyle().fontSize, 14);

    // New references start cached, with the text a loader gives them.
    EXPECT_TRUE(ref->IsCached());
    EXPECT_EQ(ref->Text(), u"");
    // A recalculation makes the cached text stale, so the next call to Text reads the cell.
    book.FireEvent(EventService::CEventSimple(Test_Calculated));
    EXPECT_EQ(ref->Text(), u"1,234.50");

    Utils::CCastVisitor<Field, Visitors::RichText::Item> findField;
    p.Child(1)->Accept(findField);
    EXPECT_EQ(findField.Result(), field.Get());
    Utils::CCastVisitor<Field, Visitors::RichText::Item> notField;
    p.Child(0)->Accept(notField);
    EXPECT_EQ(notField.Result(), nullptr);
}

TEST(RichTextTest, VisitsBaseThenOwnClass)
{
    struct Trace : Visitors::RichText::Item {
        void Visit(RichText::Item&) override { log += u"I"; }
        void Visit(Div&) override { log += u"D"; }
        void Visit(Field&) override { log += u"F"; }
        void Visit(StrRef&) override { log += u"S"; }
        void Visit(const RichText::Item&) override { log += u"i"; }
        void Visit(const Field&) override { log += u"f"; }
        std::u16string log;
    };
    Trace trace;
    Field field;
    field.Accept(trace);
    StrRef ref(nullptr, _st_ref());
    ref.Accept(trace);
    static_cast<const Field&>(field).Accept(trace);
    // Field is visited as Item, Div and Field, and StrRef as Item and StrRef. The const visit of
    // the same field gives only "if", because Trace does not override the const visit for Div.
    EXPECT_EQ(trace.log, u"IDF" u"IS" u"if");
}

TEST(RichTextTest, StringReferenceFollowsItsCell)
{
    RichTextFakeBook book;
    book.cells[{0, 2, 3}] = u"1,234.50";
    StrRef ref(&book, _st_ref());
    ref.SetText(u"from file");

    // A new reference drops the cached text, but the cell is read only when Text is next called.
    ref.SetReference(_st_ref(0, 2, 3));
    EXPECT_FALSE(ref.IsCached());
    EXPECT_EQ(ref.Text(), u"1,234.50");
    EXPECT_EQ(ref.Text(), u"1,234.50");
    // Text was called twice but the cell was read once, so the second answer came from the cache.
    EXPECT_EQ(book.reads, 1);

    // A change elsewhere or on another sheet keeps the cache.
    book.Change(0, 9, 9, u"x");
    // Same row and column as the reference but on sheet 1, which shows that the sheet takes part
    // in the comparison.
    book.Change(1, 2, 3, u"y");
    EXPECT_TRUE(ref.IsCached());
    book.Change(0, 2, 3, u"2,000.00");
    EXPECT_FALSE(ref.IsCached());
    EXPECT_EQ(ref.Text(), u"2,000.00");
    // DescribeEvent reports no change for this event, so the text just read stays cached.
    book.FireEvent(EventService::CEventSimple(Test_Other));
    EXPECT_TRUE(ref.IsCached());

    // A missing cell leaves the last text.
    ref.SetReference(_st_ref(0, 50, 50));
    EXPECT_EQ(ref.Text(), u"2,000.00");
    // A failed read does not count as cached, so the next call to Text tries the cell again.
    EXPECT_FALSE(ref.IsCached());

    // #REF! keeps returning the last text.
    ref.SetReference(_st_ref(0, 2, 3));
    // This call brings the reference back to a cached state with a known text before the reference
    // is made invalid.
    EXPECT_EQ(ref.Text(), u"2,000.00");
    ref.SetReference(_st_ref());
    // The cell is written directly, without an event, so the recalculation below is the only
    // signal. Even that must not replace the text once the reference is #REF!.
    book.cells[{0, 2, 3}] = u"3";
    book.FireEvent(EventService::CEventSimple(Test_Calculated));
    EXPECT_EQ(ref.Text(), u"2,000.00");
}
