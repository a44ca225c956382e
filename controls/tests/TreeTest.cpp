/*
 * Checks the tree control's view against its model: the flat list of shown rows, scrolling,
 * painting, keys, clicks and tooltips. The fixture sets up an application instance and a tree
 * model; a test fills the model, calls Attach to build the view on it, then changes the model or
 * feeds input to the view. Results are read from the view's rows, the model's items, the recording
 * form or the logged paint calls. Y falls downwards, so a rectangle's bottom is less than its top.
 */
#include "controls/Tree.h"

#include "PaintLogSupport.h"
#include "controls/Form.h"
#include "foundation/Units.h"
#include "foundation/Assert.h"
#include "foundation/EventReceiver.h"
#include "model/AppSwitches.h"
#include "model/Application.h"
#include "model/RichText.h"
#include "controls/ControlPainter.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/Tree.h"
#include "platform/GoldenImage.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;
using VirtualControls::CTree;

namespace {

// A host that records the tooltips it is asked to show.
class CTreeRecordingForm : public VirtualControls::CForm {
public:
    // Plain and rich tips go to separate lists in call order, so a test can tell which kind a
    // hover produced.
    void ShowTooltip(const std::u16string& text) override { tips.push_back(text); }
    void ShowRichTooltip(const SharedPtr<Spreadsheet::RichText::Text>& text) override { rich.push_back(text); }
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& /*models*/) override {}
    std::vector<std::u16string> tips;
    std::vector<SharedPtr<Spreadsheet::RichText::Text>> rich;
};

// Answers the tooltip query with what the test sets.
class CTipOwner : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() != Spreadsheet::Vba::EventTypes::Tree_GetTip)
            return;
        // The event arrives const, yet the answer travels back in its tip and richTip fields, so
        // the const is cast away. The id check above has to come first, because the static_cast is
        // unchecked.
        auto& query = const_cast<Spreadsheet::Vba::Events::TreeCtrl_GetTip&>(
            static_cast<const Spreadsheet::Vba::Events::TreeCtrl_GetTip&>(event));
        columns.push_back(query.Column());
        query.tip = tip;
        query.richTip = rich;
    }
    std::u16string tip;
    SharedPtr<Spreadsheet::RichText::Text> rich;
    std::vector<std::uint32_t> columns;
};

class TreeTest : public ::testing::Test {
protected:
    TreeTest()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // Drops the reference that came with new. The application lives on through the one held by
        // SetInstance, which the next line and the raw app member rely on.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        tree = SharedPtr<Controls::Tree>::Adopt(new Controls::Tree);
        // In thousandths of an inch: 2000 by 1000 makes 192 by 96 pixels at 96 dpi. With rows 189
        // high about five fit, so a tree of 20 items needs its scroll bar.
        tree->SetSize(2000, 1000);
    }
    ~TreeTest() override
    {
        // The form member is declared after view and would be destroyed before it, so the view
        // lets go of the form here. It then dies while the tree it was built on still exists, and
        // the application instance is cleared last.
        if (view)
            view->SetForm(nullptr);
        view.reset();
        tree = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }

    Controls::TreeItem* Add(Controls::TreeItems& items, const std::u16string& text,
                            std::uint32_t index = Utils::Invalid<std::uint32_t>)
    {
        Controls::TreeItem* item = items.Add(index);
        item->SetValue(0, _st_variant(text));
        return item;
    }
    CTree& Attach()
    {
        view = std::make_unique<CTree>(tree.Get());
        view->SetForm(&form);
        view->OnAttach();
        view->SetHovered(true);
        return *view;
    }
    // Reads the view's flattened rows, not the model, so items under a collapsed ancestor are
    // absent. Needs Attach first, as view is null until then.
    std::vector<std::u16string> RowTexts() const
    {
        std::vector<std::u16string> texts;
        for (const Controls::TreeItem* item : view->Rows())
            texts.push_back(item->Value(0).ToString());
        return texts;
    }
    // Halving the sum works whichever edge is larger. An empty rectangle gives the point 0, 0, so
    // callers need a rectangle that is really shown.
    CPoint Middle(const CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // A, B; A holds A1 and A2; A2 holds A2x and is expanded.
    void MakeFamily()
    {
        // A stays collapsed while A2 inside it is expanded, so A2x becomes visible the moment A
        // opens. The members a and a2 are null before this call.
        a = Add(tree->Items(), u"A");
        Add(tree->Items(), u"B");
        Add(a->Children(), u"A1");
        a2 = Add(a->Children(), u"A2");
        Add(a2->Children(), u"A2x");
        a2->SetExpanded(true);
    }

    Spreadsheet::Application* app;
    SharedPtr<Controls::Tree> tree;
    std::unique_ptr<CTree> view;
    CTreeRecordingForm form;
    Controls::TreeItem* a = nullptr;
    Controls::TreeItem* a2 = nullptr;
};

using Texts = std::vector<std::u16string>;

} // namespace

TEST_F(TreeTest, RowsFollowAddingExpandingAndCollapsing)
{
    MakeFamily();
    Attach();
    EXPECT_EQ(RowTexts(), (Texts{u"A", u"B"}));
    // Opening A adds three rows, not two, because A2 is already expanded and brings A2x along.
    a->SetExpanded(true);
    EXPECT_EQ(RowTexts(), (Texts{u"A", u"A1", u"A2", u"A2x", u"B"}));
    Add(tree->Items(), u"Z", 0);
    EXPECT_EQ(RowTexts(), (Texts{u"Z", u"A", u"A1", u"A2", u"A2x", u"B"}));
    // A3 is A's third child, yet its row is the sixth: it goes in after A2's whole subtree, not
    // straight after the A2 row.
    Add(a->Children(), u"A3");
    EXPECT_EQ(RowTexts(), (Texts{u"Z", u"A", u"A1", u"A2", u"A2x", u"A3", u"B"}));
    a->SetExpanded(false);
    EXPECT_EQ(RowTexts(), (Texts{u"Z", u"A", u"B"}));
    // Collapsing A left A2's own expanded flag alone, so A2x returns without being expanded again.
    a->SetExpanded(true);
    EXPECT_EQ(RowTexts(), (Texts{u"Z", u"A", u"A1", u"A2", u"A2x", u"A3", u"B"}));
    a->Children().RemoveAt(1); // A2 and its child go
    EXPECT_EQ(RowTexts(), (Texts{u"Z", u"A", u"A1", u"A3", u"B"}));
}

TEST_F(TreeTest, AChildAddedUnderACollapsedParentStaysHidden)
{
    MakeFamily(); // A collapsed, its child A2 expanded
    Attach();
    // A2 is expanded but has no row itself, so its new child must not get one either: a row needs
    // every ancestor expanded, not just the parent.
    Add(a2->Children(), u"A2y");
    Add(a->Children(), u"A4");
    EXPECT_EQ(RowTexts(), (Texts{u"A", u"B"}));
    a->SetExpanded(true);
    EXPECT_EQ(RowTexts(), (Texts{u"A", u"A1", u"A2", u"A2x", u"A2y", u"A4", u"B"}));
}

TEST_F(TreeTest, ChangesWhileScreenUpdatingIsOffWaitForOneRebuild)
{
    MakeFamily();
    Attach();
    // While updating is off the view keeps its two old rows and reports itself out of date.
    // Switching it back on brings in both changes with no paint in between: three rows from A and
    // one for C, six in all.
    app->SetScreenUpdating(false);
    a->SetExpanded(true);
    Add(tree->Items(), u"C");
    EXPECT_FALSE(view->IsUpToDate());
    EXPECT_EQ(RowTexts(), (Texts{u"A", u"B"}));
    app->SetScreenUpdating(true);
    EXPECT_TRUE(view->IsUpToDate());
    EXPECT_EQ(RowTexts(), (Texts{u"A", u"A1", u"A2", u"A2x", u"B", u"C"}));
}

TEST_F(TreeTest, AMissingItemCollectionFails)
{
    Attach();
    try {
        view->RebuildItems(nullptr);
        // FAIL records the failure and returns from the test, so it does not end up in the catch
        // below.
        FAIL() << "no assertion";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"RebuildItems: Invalid items");
    }
}

TEST_F(TreeTest, RowHeightIsTheIconSquareAndTwoBordersAtLeast)
{
    Attach();
    EXPECT_EQ(view->RowHeight(), 189);
}

TEST_F(TreeTest, AWheelNotchScrollsThreeRowsStoppingAtTheEnds)
{
    for (int i = 0; i < 20; ++i)
        Add(tree->Items(), u"item " + std::u16string(1, char16_t(u'a' + i)));
    CTree& tree_ = Attach();
    tree_.SetFirstVisible(2);
    // A positive delta scrolls up, and 120 is one notch. Three rows up from row 2 would be -1, so
    // the result is held at 0.
    tree_.OnMouseWheel(0, 120, {});
    EXPECT_EQ(tree_.FirstVisible(), 0u);
    tree_.OnMouseWheel(0, -120, {});
    EXPECT_EQ(tree_.FirstVisible(), 3u);
    // The delta can also arrive as an unsigned 16-bit value: -240 comes in as 65296 and has to be
    // read back as negative. Ten turns of two notches ask for 60 rows down, and the view stops
    // with the last item, index 19, on top.
    for (int i = 0; i < 10; ++i)
        tree_.OnMouseWheel(0, static_cast<int>(static_cast<std::uint16_t>(-240)), {});
    EXPECT_EQ(tree_.FirstVisible(), 19u);
}

// A collapsed parent's expander shows a plus (a vertical bar through the
// minus), an expanded one only the minus.
TEST_F(TreeTest, ExpandersShowPlusWhenCollapsedAndMinusWhenExpanded)
{
    MakeFamily(); // A collapsed, A2 expanded
    CTree& t = Attach();
    // Paints onto a fresh target each time, so lines logged by an earlier call are not counted
    // again, and returns one row index for each vertical bar found.
    const auto verticalBars = [&] {
        paint_log::PainterTarget target(200, 100);
        t.Paint(target.dc);
        std::vector<int> rows;
        // An upright line has equal left and right edges, and the colour narrows the search to the
        // expander's lines. The row is the one whose top lies at or above the line's start and
        // whose bottom lies at or below it.
        for (const auto& call : target.dc.calls)
            if (call.what == "line" && call.colour == 0xA5A3A1u && call.rect.left == call.rect.right)
                for (std::uint32_t row = 0; row < t.Rows().size(); ++row)
                    if (call.rect.top <= t.RowRect(row).top && call.rect.top >= t.RowRect(row).bottom)
                        rows.push_back(static_cast<int>(row));
        return rows;
    };
    EXPECT_EQ(verticalBars(), (std::vector<int>{0})); // A, collapsed
    a->SetExpanded(true);                               // A, A1, A2 (expanded), A2x, B
    ASSERT_EQ(RowTexts(), (Texts{u"A", u"A1", u"A2", u"A2x", u"B"}));
    EXPECT_EQ(verticalBars(), (std::vector<int>{}));
    a2->SetExpanded(false);
    EXPECT_EQ(verticalBars(), (std::vector<int>{2})); // A2 only
}

// After a wheel scroll another row lies under the pointer: the tip names it.
TEST_F(TreeTest, TheTipAfterAWheelScrollNamesTheRowUnderThePointer)
{
    for (int i = 0; i < 20; ++i)
        Add(tree->Items(), u"item " + std::u16string(1, char16_t(u'a' + i)));
    CTree& t = Attach();
    // Taken once, before scrolling, so both hovers use the same point. One notch down moves three
    // rows, which puts item d where item a was.
    const CPoint row = Middle(t.RowRect(0));
    t.OnMouseMove(row);
    t.OnMouseHover(row);
    t.OnMouseWheel(0, static_cast<int>(static_cast<std::uint16_t>(-120)), row);
    t.OnMouseHover(row);
    EXPECT_EQ(form.tips, (Texts{u"item a", u"item d"}));
}

// The selection's highlight stops one border before a visible vertical
// scroll bar instead of running under it.
TEST_F(TreeTest, TheSelectionStopsBeforeTheVerticalScrollBar)
{
    Controls::TreeItem* first = nullptr;
    for (int i = 0; i < 20; ++i) {
        Controls::TreeItem* item = Add(tree->Items(), u"item " + std::u16string(1, char16_t(u'a' + i)));
        first = first ? first : item;
    }
    CTree& t = Attach();
    const Spreadsheet::Vba::Control* bar = t.GetVerticalScrollbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Visible());
    tree->SetSelectedItem(first);
    paint_log::PainterTarget target(200, 100);
    t.Paint(target.dc);
    const CRect top = t.RowRect(0);
    // Without this flag, a paint that drew no highlight at all would skip the check inside the
    // loop and still pass.
    bool found = false;
    for (const auto& call : target.dc.calls)
        if (call.what == "fill" && call.colour == 0xF0F0F0u && call.rect.top == top.top) {
            found = true;
            EXPECT_EQ(call.rect.right, t.GetWidth() - bar->Width() - Spreadsheet::Defaults::LineWidth());
        }
    EXPECT_TRUE(found);
}

TEST_F(TreeTest, KeysMoveTheSelectionAndLeftClimbsToTheParent)
{
    MakeFamily();
    a->SetExpanded(true);
    CTree& t = Attach();
    // Windows virtual key codes: 40 is the down arrow, 37 left, 39 right, 36 Home and 35 End.
    t.OnKeyDown(40, 1, 0);
    EXPECT_EQ(tree->SelectedItem(), nullptr); // nothing selected: nothing happens
    tree->SetSelectedItem(a);
    t.OnKeyDown(40, 1, 0);
    EXPECT_EQ(tree->SelectedItem()->Value(0).ToString(), u"A1");
    t.OnKeyDown(37, 1, 0); // A1 has no children: its parent
    EXPECT_EQ(tree->SelectedItem(), a);
    t.OnKeyDown(35, 1, 0);
    EXPECT_EQ(tree->SelectedItem()->Value(0).ToString(), u"B");
    t.OnKeyDown(36, 1, 0);
    EXPECT_EQ(tree->SelectedItem(), a);
    t.OnKeyDown(37, 1, 0); // A has children: it collapses
    EXPECT_FALSE(a->Expanded());
    t.OnKeyDown(39, 1, 0);
    EXPECT_TRUE(a->Expanded());
}

TEST_F(TreeTest, ClicksToggleTheExpanderAndTheCheckBox)
{
    MakeFamily();
    tree->SetFlag1(true); // check boxes
    a->ShowCheckBox();
    CTree& t = Attach();
    t.OnLButtonDown(Middle(t.GetStateRect(0)));
    EXPECT_EQ(tree->SelectedItem(), a);
    EXPECT_TRUE(a->Expanded());
    const CPoint check = Middle(t.GetCheckRect(0, 0));
    t.OnLButtonDown(check);
    EXPECT_EQ(a->CheckState(), 1);
    t.OnLButtonDown(check);
    EXPECT_EQ(a->CheckState(), 0);
    // A click leads to 0 only from 1; from 0 and from 2 it leads to 1.
    a->SetCheckState(2);
    t.OnLButtonDown(check);
    EXPECT_EQ(a->CheckState(), 1);
}

namespace {

// Records the check boxes the tree asks for.
class CCheckBoxLogPainter : public DrawingLib::CControlPainter {
public:
    struct Box {
        CRect rect;
        bool hot;
        int state;
    };
    void DrawCheckBox(DrawingLib::IDeviceContext&, const CRect& r, bool, bool hot, int state) override
    {
        boxes.push_back({r, hot, state});
    }
    std::vector<Box> boxes;
};

} // namespace

TEST_F(TreeTest, CheckBoxColumnsDrawHitAndFlipTheirOwnCheckState)
{
    // Columns 1200 | hidden 500 | 800 (check boxes) | 600: the check column's
    // cells start after the visible columns before it.
    for (int width : {1200, 500, 800, 600}) {
        auto column = Spreadsheet::MakeShared<Controls::Column>();
        column->SetWidth(width);
        tree->GetColumns()->Insert(column);
    }
    // Item counts hidden columns too, so index 2 is still the 800 column. On screen it starts at
    // 1200, because the hidden 500 takes no room, and the 600 column starts at 1200 + 800 = 2000.
    tree->GetColumns()->Item(1)->SetVisible(false);
    tree->GetColumns()->Item(2)->SetCheckBoxColumn(true);
    tree->SetFlag1(true);
    Controls::TreeItem* boxed = Add(tree->Items(), u"boxed");
    // A box in column 2 needs the tree's flag, the column's flag and this call on the item. The
    // plain item lacks only the last and so gets an empty rectangle.
    boxed->ShowCheckBox();
    Controls::TreeItem* plain = Add(tree->Items(), u"plain");
    for (Controls::TreeItem* item : {boxed, plain}) {
        item->SetValue(2, _st_variant(u"checked"));
        item->SetValue(3, _st_variant(u"other"));
    }
    CTree& t = Attach();
    const int h = t.RowHeight();
    const CRect row0 = t.RowRect(0);
    EXPECT_EQ(t.GetCheckRect(0, 2), (CRect{1200, row0.top, 1200 + h, row0.bottom}));
    EXPECT_EQ(t.GetCheckRect(1, 2), CRect{}) << "an item without a check box";
    EXPECT_EQ(t.GetCheckRect(0, 3), CRect{}) << "not a check-box column";

    const CPoint check = Middle(t.GetCheckRect(0, 2));
    // The move leaves the pointer over this box, so the paint further down has to draw it hot and
    // column 0's box not.
    t.OnMouseMove(check);
    t.OnLButtonDown(check);
    EXPECT_TRUE(boxed->ColumnChecked(2));
    EXPECT_EQ(boxed->CheckState(), 0) << "column 0 keeps its own state";

    auto painter = std::make_shared<CCheckBoxLogPainter>();
    DrawingLib::CControlPainter::SetInstance(painter);
    paint_log::PainterTarget target(192, 96);
    t.Paint(target.dc);
    // Reset before the assertions: a failing ASSERT leaves the test at once and would keep this
    // painter installed for later tests. The local pointer keeps the recorded boxes alive.
    DrawingLib::CControlPainter::SetInstance(nullptr);
    // Column 0's box of the boxed item, then its box in column 2, hot and checked.
    ASSERT_EQ(painter->boxes.size(), 2u);
    EXPECT_EQ(painter->boxes[1].rect, t.GetCheckRect(0, 2));
    EXPECT_TRUE(painter->boxes[1].hot);
    EXPECT_FALSE(painter->boxes[0].hot);
    EXPECT_EQ(painter->boxes[1].state, 1);
    // Texts of both rows in the check column start one square further right,
    // the plain item's too; column 3 does not move.
    std::vector<int> lefts;
    for (const auto& call : target.dc.calls)
        if (call.what == "text")
            lefts.push_back(call.rect.left);
    // Text starts 40 in from its cell's left edge, and in the check column one square of side h
    // further. Each count is 2 because both items have text there.
    EXPECT_EQ(std::count(lefts.begin(), lefts.end(), 1200 + h + 40), 2);
    EXPECT_EQ(std::count(lefts.begin(), lefts.end(), 2000 + 40), 2);

    t.OnLButtonDown(check);
    EXPECT_FALSE(boxed->ColumnChecked(2));
    tree->SetFlag1(false);
    t.OnLButtonDown(check);
    EXPECT_FALSE(boxed->ColumnChecked(2)) << "clicks check only while the tree shows check boxes";
}

TEST_F(TreeTest, HoverAsksTheOwnerAndFallsBackToTheFirstLineOfTheText)
{
    Controls::TreeItem* item = Add(tree->Items(), u"first line\nsecond line");
    CTipOwner owner;
    owner.Subscribe(&tree->Sender());
    CTree& t = Attach();
    const CPoint row = Middle(t.RowRect(0));
    t.OnMouseMove(row);
    t.OnMouseHover(row);
    EXPECT_EQ(form.tips, (Texts{u"first line"}));
    EXPECT_EQ(owner.columns, (std::vector<std::uint32_t>{0}));

    owner.tip = u"from the owner";
    t.OnMouseHover(row);
    EXPECT_EQ(form.tips.back(), u"from the owner");

    // The owner's plain tip is still set, but the rich one wins: the form receives the same
    // object, and the plain list stays at two.
    owner.rich = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
    owner.rich->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::Block>());
    t.OnMouseHover(row);
    ASSERT_EQ(form.rich.size(), 1u);
    EXPECT_EQ(form.rich[0].Get(), owner.rich.Get());
    EXPECT_EQ(form.tips.size(), 2u);
    (void)item;
}

TEST_F(TreeTest, ATreeWithCheckBoxesIconsColumnsAndGridLinesMatchesItsGolden)
{
    // The painter is process-wide, so it is cleared at the end; the comparison is an EXPECT so
    // that a mismatch still gets there.
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    tree->SetFlag1(true);
    tree->SetFlag2(true);
    for (int width : {1200, 800}) {
        auto column = Spreadsheet::MakeShared<Controls::Column>();
        column->SetWidth(width);
        tree->GetColumns()->Insert(column);
    }
    MakeFamily();
    a->SetExpanded(true);
    a->ShowCheckBox();
    a->SetCheckState(1);
    a->SetImageId(3);
    a->SetValue(1, _st_variant(u"first"));
    a2->SetValue(1, _st_variant(42.0));
    a2->ShowCheckBox();
    CTree& t = Attach();
    t.SetFocused(true, nullptr);
    tree->SetSelectedItem(a2);
    // Row 1 is A1, so the pointer lies on another row than the selected A2.
    t.OnMouseMove(Middle(t.RowRect(1)));
    paint_log::PainterTarget target(192, 96);
    t.Paint(target.dc);
    // getenv returns null when the variable is unset, and a string must not be built from null.
    // The fallback path is relative to the working directory.
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "controls/tests/data") + "/golden";
    // Expanders and check boxes are compared almost pixel for pixel.
    std::vector<Platform::GoldenRegion> glyphs;
    // Pixels count downwards, so y is negated before conversion. Width and height are differences
    // of converted edges, which keeps the far edge free of a second rounding. A row without a
    // check box yields a region of zero size at the origin.
    const auto glyph = [&](const CRect& r) {
        const int x = Utils::HiEnglishToPixelsX(r.left), y = Utils::HiEnglishToPixelsY(-r.top);
        glyphs.push_back({x, y, Utils::HiEnglishToPixelsX(r.right) - x, Utils::HiEnglishToPixelsY(-r.bottom) - y});
    };
    for (std::uint32_t row = 0; row < t.Rows().size(); ++row) {
        glyph(t.GetStateRect(row));
        glyph(t.GetCheckRect(row, 0));
    }
    EXPECT_EQ(Platform::CompareWithGolden(target.image, folder, "tree_columns", {8, 0.001, glyphs}), "");
    DrawingLib::CControlPainter::SetInstance(nullptr);
}
