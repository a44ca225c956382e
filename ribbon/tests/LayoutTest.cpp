// Rows, columns, separators, group sizes and the tab's equal heights and
// horizontal scrolling.

#include "RibbonTestSupport.h"

#include "model/vba/LayoutDefaults.h"

namespace ribbon_test {

using RibbonLayout = RibbonTest;

namespace {

SharedPtr<CommandButton> SizedButton(int width, int height)
{
    auto button = Make<CommandButton>();
    button->manualSize = 1;
    button->SetSize(width, height);
    return button;
}

} // namespace

TEST_F(RibbonLayout, RowPlacesChildrenWithGapsAndOverlaps)
{
    const int line = Spreadsheet::Defaults::LineWidth();
    auto row = Make<GroupRow>();
    auto a = SizedButton(500, 300);
    a->SetLeft(100);
    auto b = SizedButton(400, 200);
    auto c = SizedButton(300, 200);
    c->attachedToPrevious = 1;
    auto fixed = SizedButton(100, 100);
    fixed->fixedPosition = 1;
    fixed->SetPosition(7, -9);
    auto plain = Make<M::Button>(); // no ribbon part: not laid out
    plain->SetPosition(3, -3);
    for (const SharedPtr<Spreadsheet::Vba::Control>& child : {SharedPtr<Spreadsheet::Vba::Control>(a),
                                                              SharedPtr<Spreadsheet::Vba::Control>(b),
                                                              SharedPtr<Spreadsheet::Vba::Control>(plain),
                                                              SharedPtr<Spreadsheet::Vba::Control>(c),
                                                              SharedPtr<Spreadsheet::Vba::Control>(fixed)})
        row->Insert(child);

    EXPECT_EQ(a->Left(), 100);
    EXPECT_EQ(b->Left(), 100 + 500 + Ribbon::kLayoutGap);
    // Attached: starts at the previous right edge less one thin line.
    EXPECT_EQ(c->Left(), b->Left() + b->Width() - line);
    EXPECT_EQ(c->Top(), 0);
    EXPECT_EQ(fixed->Left(), 7);
    EXPECT_EQ(fixed->Top(), -9);
    EXPECT_EQ(plain->Left(), 3);
    EXPECT_EQ(plain->Width(), 0);

    // The group wraps its children; a child growing moves the ones after it.
    EXPECT_EQ(row->Width(), c->Left() + c->Width());
    EXPECT_EQ(row->Height(), 300);
    b->SetWidth(600);
    EXPECT_EQ(c->Left(), b->Left() + 600 - line);
    EXPECT_EQ(row->Width(), c->Left() + c->Width());
}

TEST_F(RibbonLayout, ColumnStacksDownwardAndSeparatorsSpanTheContent)
{
    auto column = Make<GroupColumn>();
    auto a = SizedButton(500, 300);
    auto b = SizedButton(400, 200);
    column->Insert(a);
    column->Insert(b);
    EXPECT_EQ(a->Top(), 0);
    EXPECT_EQ(b->Top(), -(300 + Ribbon::kLayoutGap));
    EXPECT_EQ(b->Left(), 0);
    EXPECT_EQ(column->Width(), 500);
    EXPECT_EQ(column->Height(), 300 + Ribbon::kLayoutGap + 200);

    auto row = Make<GroupRow>();
    auto tall = SizedButton(200, 700);
    auto separator = Make<Separator>();
    row->Insert(tall);
    row->Insert(separator);
    EXPECT_EQ(separator->Width(), Spreadsheet::Defaults::LineWidth());
    EXPECT_EQ(separator->Height(), 700);
    EXPECT_EQ(separator->BorderColor(), 0xDDDCDAu);
    // A captioned group: room below for the caption.
    row->SetCaption(u"Font");
    const int caption = Caption(*row).cy;
    ASSERT_GT(caption, 0);
    EXPECT_EQ(row->Height(), 700 + caption);
    EXPECT_EQ(separator->Height(), 700 - caption);
    EXPECT_EQ(row->ForeColor(), 0x666666u);
    EXPECT_EQ(row->TextAlign(), 2);
    // Groups and separators keep the bar's frame look, caption below.
    EXPECT_EQ(row->CaptionPlacement(), GroupRow::CaptionAtBottom);
    EXPECT_EQ(separator->CaptionPlacement(), GroupRow::CaptionAtBottom);
}

TEST_F(RibbonLayout, GroupRowsAlignVerticallyInTheirContainer)
{
    auto outer = Make<GroupRow>();
    outer->manualSize = 1;
    outer->SetSize(5000, 1000);
    auto centred = Make<GroupRow>();
    centred->verticalAlignment = Ribbon::CGroupRowImpl::AlignCentre;
    centred->manualSize = 1;
    centred->SetSize(300, 400);
    auto bottom = Make<GroupRow>();
    bottom->verticalAlignment = Ribbon::CGroupRowImpl::AlignBottom;
    bottom->manualSize = 1;
    bottom->SetSize(300, 400);
    outer->Insert(centred);
    outer->Insert(bottom);
    EXPECT_EQ(centred->Top(), -300);
    EXPECT_EQ(bottom->Top(), -600);
}

TEST_F(RibbonLayout, TabEqualisesHeightsAndScrollsWhenTooWide)
{
    auto tab = Make<Tab>();
    M::Slider* bar = tab->ScrollBar();
    ASSERT_EQ(tab->Count(), 1u);
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(bar->Vertical());
    tab->SetSize(3000, 0);

    // A group follows the tallest; a control of manual size keeps its own.
    auto first = Make<GroupRow>();
    first->Insert(SizedButton(1000, 400));
    auto second = SizedButton(1000, 600);
    tab->Insert(first);
    tab->Insert(second);
    EXPECT_EQ(first->Height(), 600);
    EXPECT_EQ(second->Left(), 1000 + Ribbon::kLayoutGap);
    // Fits: no bar.
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(Ribbon::TabContentHeight(*tab), 600);

    // Too wide: the bar under the groups, the tab higher by the bar.
    second->SetWidth(3000);
    const int content = 1000 + Ribbon::kLayoutGap + 3000;
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Min(), 0u);
    EXPECT_EQ(bar->Max(), static_cast<std::uint32_t>(content - 3000));
    EXPECT_EQ(bar->LargeChange(), (content - 3000) * 3000 / content);
    EXPECT_EQ(bar->SmallChange(), Spreadsheet::Defaults::LineWidth());
    EXPECT_EQ(bar->Top(), -600);
    EXPECT_EQ(bar->Width(), 3000);
    EXPECT_EQ(tab->Height(), 600 + bar->Height());
    // Content that grows while the bar shows pushes the bar down.
    second->SetHeight(900);
    EXPECT_EQ(bar->Top(), -900);
    EXPECT_EQ(tab->Height(), 900 + bar->Height());

    // Scrolling moves the first group left and the others with it.
    bar->SetScrollValue(500);
    EXPECT_EQ(first->Left(), -500);
    EXPECT_EQ(second->Left(), -500 + 1000 + Ribbon::kLayoutGap);

    // A wider tab fits again: the bar goes, the tab is its content's height.
    tab->SetWidth(20000);
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(tab->Height(), 900);
    EXPECT_EQ(bar->Width(), 20000);
}

} // namespace ribbon_test
