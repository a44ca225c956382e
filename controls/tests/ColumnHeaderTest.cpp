#include "controls/ColumnHeader.h"

#include "FormTestSupport.h"
#include "PaintLogSupport.h"
#include "model/vba/ColumnHeader.h"
#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

#include <vector>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;
using VirtualControls::CHeader;

namespace {

// A header model of the given width with columns of the given widths
// (hidden where the width is -2), shown by a hosted header view.
class CHeaderHost {
public:
    CHeaderHost(int width, const std::vector<int>& widths, bool withBar = false)
    {
        model = SharedPtr<Controls::Header>::Adopt(new Controls::Header);
        if (withBar) {
            bar = SharedPtr<Controls::Scrollbar>::Adopt(new Controls::Scrollbar);
            model->SetScrollbar(bar.Get());
        }
        model->SetSize(width, 300);
        for (int w : widths) {
            auto column = SharedPtr<Controls::Column>::Adopt(new Controls::Column);
            column->SetWidth(w == -2 ? 1000 : w);
            column->SetVisible(w != -2);
            column->SetCaption(u"C");
            model->GetColumns()->Insert(column);
        }
        view = new CHeader(model.Get());
        fixture.factory->views[model.Get()] = view;
        fixture.form.roots.push_back(model.Get());
        fixture.Attach();
    }

    // Declared before the host, so that the views go first.
    SharedPtr<Controls::Header> model;
    SharedPtr<Controls::Scrollbar> bar;
    form_test::CFormFixture fixture;
    CHeader* view;
};

} // namespace

TEST(ColumnHeader, SharesTheFreeWidthAmongAutomaticColumns)
{
    struct Case {
        int width;
        std::vector<int> columns;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {3000, {}, {3000}},                       // no column: the whole control
        {3000, {1000, -1, -1}, {1000, 1000, 1000}},
        {1300, {1000, -1, -1}, {1000, 500, 500}}, // a share below 200 becomes 500
        {3000, {1000, -2, -1}, {1000, 0, 2000}},  // a hidden column takes no share
        {3000, {0, -1}, {0, 3000}},               // a zero width stays fixed
    };
    for (const Case& c : cases) {
        CHeaderHost host(c.width, c.columns);
        EXPECT_EQ(host.view->Widths(), c.expected) << c.width << " wide, " << c.columns.size() << " columns";
        EXPECT_EQ(host.view->ColumnWidth(99), 0);
    }
}

TEST(ColumnHeader, HiddenColumnHasNoCaptionSeparatorOrEdge)
{
    CHeaderHost host(4000, {1000, -2, 1000});
    paint_log::PainterTarget t(60, 10);
    host.view->Paint(t.dc);
    int texts = 0, separators = 0;
    for (const auto& call : t.dc.calls) {
        texts += call.what == "text";
        // Vertical separators in the grey of the header lines.
        separators += call.what == "line" && call.colour == 0xA5A3A1 && call.rect.left == call.rect.right;
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(separators, 2); // between the two shown columns, and where they end
    EXPECT_EQ(host.view->EdgeAt(1000), 0u);
    EXPECT_EQ(host.view->EdgeAt(2000), 2u); // the hidden column adds nothing
    EXPECT_EQ(host.view->EdgeAt(1500), CHeader::None);
}

TEST(ColumnHeader, EdgeCursorAndDragging)
{
    CHeaderHost host(3000, {1000, 1000});
    CHeader& header = *host.view;
    EXPECT_EQ(header.GetCursor({940, -100}), 32644u);
    EXPECT_EQ(header.GetCursor({1060, -100}), 32644u);
    EXPECT_EQ(header.GetCursor({939, -100}), 32512u);
    EXPECT_EQ(header.GetCursor({500, -100}), 32512u);

    // The second column's edge dragged to less than 200 from its left.
    header.OnLButtonDown({2000, -100});
    ASSERT_EQ(header.ResizedColumn(), 1u);
    ASSERT_TRUE(header.IsCaptured());
    header.OnMouseMove({1150, -100});
    EXPECT_EQ(header.ColumnWidth(1), 1000);
    EXPECT_EQ(host.model->GetColumns()->Item(1)->Width(), 1000);
    header.OnMouseMove({1500, -100});
    EXPECT_EQ(header.ColumnWidth(1), 500);
    EXPECT_EQ(host.model->GetColumns()->Item(1)->Width(), 500);
    header.OnLButtonUp({1500, -100});
    EXPECT_FALSE(header.IsCaptured());

    // Without a drag the pointer picks the hot column.
    header.SetHovered(true);
    header.OnMouseMove({1200, -100});
    EXPECT_EQ(header.HotColumn(), 1u);
    header.OnMouseMove({2900, -100});
    EXPECT_EQ(header.HotColumn(), CHeader::None);
}

TEST(ColumnHeader, FollowsTheLinkedScrollBar)
{
    CHeaderHost host(1500, {1000, 1000}, true);
    Controls::Scrollbar* bar = host.bar.Get();
    bar->SetMax(2000);
    bar->SetScrollValue(500);
    EXPECT_EQ(host.view->GetClientRect().left, -500);

    paint_log::PainterTarget t(40, 10);
    host.view->Paint(t.dc);
    std::vector<int> captions;
    for (const auto& call : t.dc.calls)
        if (call.what == "text")
            captions.push_back(call.rect.left);
    ASSERT_EQ(captions.size(), 2u);

    bar->SetScrollValue(0);
    paint_log::PainterTarget unscrolled(40, 10);
    host.view->Paint(unscrolled.dc);
    std::vector<int> before;
    for (const auto& call : unscrolled.dc.calls)
        if (call.what == "text")
            before.push_back(call.rect.left);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0] - captions[0], 500);
    EXPECT_EQ(before[1] - captions[1], 500);

    // The edges move with the captions.
    bar->SetScrollValue(500);
    EXPECT_EQ(host.view->EdgeAt(500), 0u);
}
