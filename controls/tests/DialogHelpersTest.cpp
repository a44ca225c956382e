/*
 * Checks the helpers that build dialog controls and lay them out. Controls are created as models
 * with no form or window, then moved, styled or given columns, and their properties are read back.
 * Tops are negative because y grows upward, so a control further down has a smaller top.
 */
#include "controls/DialogHelpers.h"

#include "model/vba/Buttons.h"
#include "model/vba/Font.h"
#include "model/vba/ListModel.h"
#include "model/vba/ListParts.h"
#include "model/vba/OtherControls.h"
#include "model/vba/Tree.h"

#include <gtest/gtest.h>

namespace Controls = Spreadsheet::Vba::Controls;

TEST(DialogHelpers, RowsAreCentred)
{
    auto ok = VirtualForm::CreateButton(u"OK", u"btn.OK", 0, -50, 1000, 300, true);
    auto cancel = VirtualForm::CreateButton(u"Cancel", u"btn.Cancel", 0, -80, 1000, 200, false);
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(ok->Name(), u"btn.OK");
    // Two widths of 1000 and a gap of 100 take 2100 of 3000. Half of the remaining 900 puts the
    // first at 450 and the second at 450 + 1000 + 100 = 1550.
    VirtualForm::CentreRow({ok.Get(), cancel.Get()}, 0, 3000, 100);
    EXPECT_EQ(ok->Left(), 450);
    EXPECT_EQ(cancel->Left(), 1550);
    EXPECT_EQ(cancel->Top(), -80); // tops kept

    // The row is as high as its tallest control, 300, so it starts (1000 - 300) / 2 = 350 down.
    // The gap of 50 plays no part with a single row; the other 50 below is (300 - 200) / 2.
    VirtualForm::CentreRows({{ok.Get(), cancel.Get()}}, 1000, 50);
    EXPECT_EQ(ok->Top(), -350);
    EXPECT_EQ(cancel->Top(), -350 - 50); // centred in the 300-high row
    EXPECT_EQ(ok->Left(), 450);

    auto label = VirtualForm::CreateLabel(u"Name", 10, -20, 500, 200, 1);
    // Rows of 300 and 200 with a gap of 100 take 600, which leaves 200 above the first row.
    VirtualForm::CentreRows({{ok.Get()}, {label.Get()}}, 1000, 100);
    EXPECT_EQ(ok->Top(), -(1000 - 600) / 2);
    EXPECT_EQ(label->Top(), -200 - 300 - 100);

    // Zero means a shared top taken from the controls themselves; another value, as below, is the
    // top to set.
    VirtualForm::AlignTops({ok.Get(), label.Get()}, 0);
    EXPECT_EQ(label->Top(), ok->Top());
    VirtualForm::AlignTops({ok.Get(), label.Get()}, -77);
    EXPECT_EQ(ok->Top(), -77);
}

TEST(DialogHelpers, ButtonStyles)
{
    auto button = VirtualForm::CreateButton(u"Go", u"btn.Go", 0, 0, 100, 100, false);
    // Style 3 is tried twice. On a new button its colours are zero anyway, so the second try,
    // after style 1, is the one that tells doing nothing from resetting.
    VirtualForm::SetButtonStyle(*button, 3);
    EXPECT_EQ(button->BackColor(), 0u);
    VirtualForm::SetButtonStyle(*button, 1);
    EXPECT_EQ(button->BackColor(), 0xE58103u);
    EXPECT_EQ(button->BorderColor(), 0xBC7601u);
    EXPECT_EQ(button->ForeColor(), 0xFFFFFFu);
    EXPECT_EQ(button->GetFont()->Weight(), 700);
    VirtualForm::SetButtonStyle(*button, 3); // nothing
    EXPECT_EQ(button->BackColor(), 0xE58103u);
    VirtualForm::SetButtonStyle(*button, VirtualForm::kNoStyle);
    EXPECT_EQ(button->BackColor(), 0u);
    EXPECT_EQ(button->BorderColor(), 0u);
    EXPECT_EQ(button->ForeColor(), 0u);
    EXPECT_EQ(button->GetFont()->Weight(), 400);
    // Applied after the reset to weight 400, so the bold can come from style 2 alone, which leaves
    // the colours at zero.
    VirtualForm::SetButtonStyle(*button, 2);
    EXPECT_EQ(button->GetFont()->Weight(), 700);
    EXPECT_EQ(button->BackColor(), 0u);
}

TEST(DialogHelpers, TextBoxesListsTreesAndColumns)
{
    auto box = VirtualForm::CreateTextBox(u"one\ntwo", 0, 0, 1000, 500, true, true);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->MultiLine());
    EXPECT_TRUE(box->Locked());
    EXPECT_EQ(box->BorderStyle(), 1);
    EXPECT_EQ(box->Text(), u"one\ntwo"); // kept whole: MultiLine was set first

    auto tree = VirtualForm::CreateTree(u"tree");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->Name(), u"tree");
    // A column without a width is stored with -1, a value no real width takes.
    VirtualForm::AddColumn(u"Auto", *tree, std::nullopt);
    VirtualForm::AddColumn(u"Fixed", *tree, 700);
    ASSERT_EQ(tree->GetColumns()->Count(), 2u);
    EXPECT_EQ(tree->GetColumns()->Item(0)->Width(), -1);
    EXPECT_EQ(tree->GetColumns()->Item(1)->Width(), 700);
    EXPECT_EQ(tree->GetColumns()->Item(1)->Caption(), u"Fixed");

    auto list = VirtualForm::CreateList(u"list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Name(), u"list");
}
