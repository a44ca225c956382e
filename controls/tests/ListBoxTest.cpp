/*
 * Drives a list box through its view with key, wheel and mouse calls and checks the model, the
 * scroll bar and the painted output. CListHost installs a view factory, fills a list model,
 * attaches it to a form fixture and sizes it to a number of whole rows. The tests then call the
 * handlers straight on the view, reading the selection from the model's rows and the scroll
 * position from the view or its bar.
 */
#include "controls/ListBox.h"

#include "FormTestSupport.h"
#include "PaintLogSupport.h"
#include "controls/ColumnHeader.h"
#include "controls/Scrollbar.h"
#include "model/ShapeStyle.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;
using VirtualControls::CListBox;

namespace {

// The views a list box is made of.
class CListViewFactory : public VirtualControls::CProxyFactory {
public:
    // Picks the view by the dynamic type of the model. The views work on a mutable model, hence
    // the const_cast. A model of another type gets null.
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* list = dynamic_cast<Controls::List*>(data))
            return new VirtualControls::CListBoxVba(list);
        if (auto* header = dynamic_cast<Controls::Header*>(data))
            return new VirtualControls::CHeader(header);
        if (auto* bar = dynamic_cast<Controls::Scrollbar*>(data))
            return new VirtualControls::CScrollbarVba(bar);
        return nullptr;
    }
};

constexpr int kWidth = 3000;

// A hosted list of the given rows with room for the given number of whole
// rows; it lays out its own bar and header.
class CListHost {
public:
    explicit CListHost(int items, int rows = 4)
    {
        // Installed before Attach, so that the factory is in place when the form makes its views.
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CListViewFactory));
        model = SharedPtr<Controls::List>::Adopt(new Controls::List);
        // The label ends in the single character '0' + i, so past ten items it leaves the digits:
        // item 10 reads "item :".
        for (int i = 0; i < items; ++i)
            model->Rows()->Insert(SharedPtr<Controls::ListItem>::Adopt(
                new Controls::ListItem(_st_variant(u"item " + std::u16string(1, char16_t(u'0' + i))))));
        // A provisional height. The final one depends on the row height, which is asked of the
        // view, and that exists only after Attach.
        model->SetSize(kWidth, 1000);
        fixture.form.roots.push_back(model.Get());
        fixture.Attach();
        // The list is the only root added, so the form's first control is its view.
        view = static_cast<CListBox*>(fixture.form.Controls().front().Get());
        Resize(rows);
    }
    // Gives the list the height of the wanted rows plus 10 units to spare. That is less than a
    // row, so the page stays at exactly that many whole rows.
    void Resize(int rows)
    {
        // The list places its bar and header itself, as one from a form
        // file does.
        const int height = Spreadsheet::Defaults::LineWidth() + rows * view->RowHeight() + 10;
        model->SetSize(kWidth, height);
    }
    Controls::Scrollbar& Bar() { return *static_cast<Controls::Scrollbar*>(model->VerticalScrollbar().Get()); }
    // A point in the middle of row r counted from the top row.
    CPoint RowPoint(int r, int x = 1000) const
    {
        // y falls downwards: from the top of the list area go down r whole rows and then half a
        // row.
        return {x, view->ListArea().top - r * view->RowHeight() - view->RowHeight() / 2};
    }
    // Sends one key press to the view. The modifier is set on the virtual clock for this press and
    // cleared again, so that a later plain key does not count as a Ctrl combination.
    void Key(unsigned key, bool ctrl = false)
    {
        fixture.clock.SetModifiers(ctrl, false);
        view->OnKeyDown(key, 1, 0);
        fixture.clock.SetModifiers(false, false);
    }
    std::uint32_t Index() const { return model->Rows()->ListIndex(); }

    // Declared before the host, so that the views go first.
    SharedPtr<Controls::List> model;
    form_test::CFormFixture fixture;
    CListBox* view = nullptr;
};

} // namespace

TEST(ListBox, EmptyListDisablesItsBarAndIgnoresWheelAndKeys)
{
    CListHost host(0);
    ASSERT_GT(host.view->RowHeight(), 40);
    EXPECT_FALSE(host.Bar().Enabled());
    host.view->OnMouseWheel(0, -120, {});
    for (unsigned key : {33u, 34u, 35u, 36u, 38u, 40u})
        host.Key(key);
    EXPECT_EQ(host.view->TopIndex(), 0u);
    EXPECT_EQ(host.Index(), Controls::ListItems::None);
}

TEST(ListBox, ScrollRangeAndKeysKeepTheListIndexInView)
{
    CListHost host(10);
    EXPECT_TRUE(host.Bar().Enabled());
    // The largest top index is 10 items less the 4 visible rows, and a large change is one page of
    // 4.
    EXPECT_EQ(host.Bar().Max(), 6u);
    EXPECT_EQ(host.Bar().LargeChange(), 4);

    // With the top at 0, index 3 is the last visible row, so one step down to 4 has to scroll the
    // list by one.
    host.model->Rows()->SetListIndex(3);
    ASSERT_EQ(host.view->TopIndex(), 0u);
    host.Key(40);
    EXPECT_EQ(host.Index(), 4u);
    EXPECT_EQ(host.view->TopIndex(), 1u);
    EXPECT_EQ(host.Bar().ScrollValue(), 1u);

    host.Key(38);
    host.Key(38);
    host.Key(38);
    host.Key(38);
    // Four steps up lead from 4 to 0, and the top follows the index back. A fifth has nowhere to
    // go and does not wrap.
    EXPECT_EQ(host.Index(), 0u);
    EXPECT_EQ(host.view->TopIndex(), 0u);
    host.Key(38);
    EXPECT_EQ(host.Index(), 0u);

    host.Key(35);
    EXPECT_EQ(host.Index(), 9u);
    // End goes to the last item, 9, and shows the last page, whose top is 10 - 4 = 6.
    EXPECT_EQ(host.view->TopIndex(), 6u);
    // On the last page, top plus page reaches the last item: no move.
    host.model->Rows()->SetListIndex(7);
    host.Key(34);
    EXPECT_EQ(host.Index(), 7u);
    // A page up takes 4 off the index, 7 to 3. Row 3 lies above the old top of 6, so it becomes
    // the new top.
    host.Key(33);
    EXPECT_EQ(host.Index(), 3u);
    EXPECT_EQ(host.view->TopIndex(), 3u);
    host.Key(36);
    EXPECT_EQ(host.Index(), 0u);
    EXPECT_EQ(host.view->TopIndex(), 0u);

    // The scroll bar scrolls the list.
    host.Bar().SetScrollValue(5);
    EXPECT_EQ(host.view->TopIndex(), 5u);
}

TEST(ListBox, WheelScrollsThreeRowsANotchWithinTheRange)
{
    CListHost host(20);
    struct Case {
        std::uint32_t top;
        int delta;
        std::uint32_t expected;
    };
    // A notch is a delta of 120 and moves three rows, upwards when positive: 240 from top 10 gives
    // 10 - 6 = 4. The ends clamp: 15 + 3 = 18 stops at 20 - 4 = 16, and 1 - 3 stops at 0.
    const Case cases[] = {{10, 240, 4}, {4, -120, 7}, {1, 120, 0}, {15, -120, 16}, {0, 60, 0}};
    for (const Case& c : cases) {
        host.view->SetTopIndex(c.top);
        host.view->OnMouseWheel(0, c.delta, {});
        EXPECT_EQ(host.view->TopIndex(), c.expected) << c.top << " by " << c.delta;
    }
}

TEST(ListBox, ClickOnACheckBoxFlipsItAndSelectsTheRow)
{
    CListHost host(5);
    host.model->SetListStyle(1);
    for (const auto& item : *host.model->Rows())
        item->ShowCheckBox();
    // The glyph starts 40 inside the list area; half its size more gives its centre.
    const int boxX = host.view->ListArea().left + 40 + Spreadsheet::Defaults::SmallControlSize() / 2;

    host.view->OnLButtonDown(host.RowPoint(2, boxX));
    host.view->OnLButtonUp(host.RowPoint(2, boxX));
    EXPECT_EQ(host.model->Rows()->Item(2)->CheckState(), 1);
    EXPECT_EQ(host.Index(), 2u);
    host.view->OnLButtonDown(host.RowPoint(2, boxX));
    host.view->OnLButtonUp(host.RowPoint(2, boxX));
    // Second click on the same box: the state goes back to 0, so a click flips it and does not
    // just set it.
    EXPECT_EQ(host.model->Rows()->Item(2)->CheckState(), 0);
    // The right end of the glyph counts too.
    const int glyphRight = host.view->ListArea().left + 40 + Spreadsheet::Defaults::SmallControlSize() - 5;
    host.view->OnLButtonDown(host.RowPoint(0, glyphRight));
    host.view->OnLButtonUp(host.RowPoint(0, glyphRight));
    EXPECT_EQ(host.model->Rows()->Item(0)->CheckState(), 1);

    // Away from the box only the selection moves.
    host.view->OnLButtonDown(host.RowPoint(1, 2000));
    host.view->OnLButtonUp(host.RowPoint(1, 2000));
    EXPECT_EQ(host.model->Rows()->Item(1)->CheckState(), 0);
    EXPECT_EQ(host.Index(), 1u);

    // A row without a box keeps its state where a box would be.
    host.model->SetListStyle(0);
    host.view->OnLButtonDown(host.RowPoint(3, boxX));
    EXPECT_EQ(host.model->Rows()->Item(3)->CheckState(), 0);
}

TEST(ListBox, MultiSelectClicksToggleAndSpaceFlips)
{
    CListHost host(5);
    host.model->SetMultiSelect(1);
    // In this mode a plain click toggles its row and leaves the others alone: row 1 on, row 3 on,
    // row 1 off. The last click also leaves the list index at 1, from where the key below steps
    // on.
    host.view->OnLButtonDown(host.RowPoint(1));
    host.view->OnLButtonDown(host.RowPoint(3));
    host.view->OnLButtonDown(host.RowPoint(1));
    EXPECT_FALSE(host.model->Rows()->Item(1)->Selected());
    EXPECT_TRUE(host.model->Rows()->Item(3)->Selected());
    host.Key(40); // to 2
    host.Key(32);
    EXPECT_TRUE(host.model->Rows()->Item(2)->Selected());
}

TEST(ListBox, CtrlASelectsEveryItemButSingleSelectionDrawsOnlyTheListIndex)
{
    CListHost host(4);
    host.model->Rows()->SetListIndex(1);
    host.fixture.form.SetFocus(host.view);
    host.Key(65, true);
    for (const auto& item : *host.model->Rows())
        EXPECT_TRUE(item->Selected());

    paint_log::PainterTarget t(300, 100);
    host.view->Paint(t.dc);
    int selectedRows = 0;
    // All four items are marked as selected in the model, yet only one row may be filled in this
    // highlight colour.
    for (const auto& call : t.dc.calls)
        selectedRows += call.what == "fill" && call.colour == 0xBF6408;
    EXPECT_EQ(selectedRows, 1);
}

TEST(ListBox, CellTextStopsAtALineFeedAndIsCutToTheColumn)
{
    CListHost host(0);
    host.model->Rows()->Insert(SharedPtr<Controls::ListItem>::Adopt(new Controls::ListItem(_st_variant(u"a\nb"))));
    host.model->Rows()->Insert(
        SharedPtr<Controls::ListItem>::Adopt(new Controls::ListItem(_st_variant(std::u16string(200, u'W')))));
    host.model->Rows()->Insert(SharedPtr<Controls::ListItem>::Adopt(new Controls::ListItem(_st_variant(2.5))));
    paint_log::PainterTarget t(300, 100);
    host.view->Paint(t.dc);
    // For a text call the log's width field holds the number of characters drawn.
    std::vector<int> lengths;
    for (const auto& call : t.dc.calls)
        if (call.what == "text")
            lengths.push_back(call.width);
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_EQ(lengths[0], 1);
    // The longest part that fits, no ellipsis: one more would not fit.
    EXPECT_GT(lengths[1], 5);
    EXPECT_LT(lengths[1], 200);
    // Measures the cut text again with the list's own font, once at the drawn length and once with
    // one more character, to show that the cut is as long as the column allows.
    int fits = 0, over = 0;
    {
        paint_log::PainterTarget m(10, 10);
        TextDrawingUtils::CTextFont font;
        font.SetFont(host.model->GetFont());
        DrawingLib::CFontSelector select(m.dc, font.GetFont(m.dc));
        const std::u16string w(200, u'W');
        fits = m.dc.GetTextExtent(w.data(), lengths[1]).cx;
        over = m.dc.GetTextExtent(w.data(), lengths[1] + 1).cx;
    }
    const int room = host.view->Header()->ColumnWidth(0);
    EXPECT_LE(fits, room);
    EXPECT_GT(over, room);
    EXPECT_EQ(lengths[2], 3); // "2.5"
}

TEST(ListBox, HoverTextJoinsTheRowValues)
{
    CListHost host(0);
    host.model->SetColumnSeparator(u" | ");
    auto item = SharedPtr<Controls::ListItem>::Adopt(new Controls::ListItem(_st_variant(u"one")));
    // An empty value in the middle is left out together with its separator, so the text is not
    // "one |  | 3".
    item->SetValue(1, _st_variant());
    item->SetValue(2, _st_variant(3.0));
    host.model->Rows()->Insert(item);
    host.view->SetHovered(true);
    host.view->OnMouseMove(host.RowPoint(0));
    EXPECT_EQ(host.view->HoverRow(), 0);
    EXPECT_EQ(host.view->GetToolTipText(), u"one | 3");
    // Row 3 lies below the only item, so there is no text to show.
    host.view->OnMouseMove(host.RowPoint(3));
    EXPECT_EQ(host.view->GetToolTipText(), u"");
}

// A list sized the way a form file or code sizes it, with no hand placement
// of its parts: the bar stands inside the right border at every size, the
// header spans the rest, and the rows show.
TEST(ListBox, AListLaysOutItsBarAndHeaderOnEveryResize)
{
    CListHost host(8, 3);
    const int b = Spreadsheet::Defaults::LineWidth();
    const int w = Spreadsheet::Defaults::ControlHeight();
    for (const int width : {kWidth, 2000}) {
        // The height grows by 300 from its current value on each pass, while the width goes from
        // 3000 to 2000, so both directions change.
        host.model->SetSize(width, host.model->Height() + 300);
        const Spreadsheet::Vba::Control& bar = host.Bar();
        // From the right edge inwards come the border b, the bar of width w and a gap of b before
        // the list area. The header gets what is left between the borders beside the bar.
        EXPECT_EQ(bar.Left(), width - w - b);
        EXPECT_EQ(bar.Top(), -b);
        EXPECT_EQ(bar.Width(), w);
        EXPECT_EQ(bar.Height(), host.model->Height() - 2 * b);
        EXPECT_EQ(host.model->GetHeader()->Width(), width - 2 * b - w);
        EXPECT_EQ(host.view->ListArea().right, bar.Left() - b);
        EXPECT_TRUE(host.Bar().Enabled());
        paint_log::PainterTarget t(300, 100);
        host.view->Paint(t.dc);
        int texts = 0;
        for (const auto& call : t.dc.calls)
            texts += call.what == "text";
        // The list began with room for three rows and has only grown taller, so at least three
        // texts must be drawn.
        EXPECT_GE(texts, 3) << width;
    }
}
