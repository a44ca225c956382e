/*
 * Checks that the combo box and data selection shapes keep rows, selection, edit part, drop list
 * and value in step, whichever of them is changed first. Each test fills a fresh shape through
 * AddTexts or lays it out empty, then changes it from the shape, from its rows or from its edit
 * box, and reads the outcome at the other ends. Event logs are subscribed after the rows are
 * added, so they count later changes only. An edit part has to be fetched again once the display
 * style changes, since that puts another control in its place.
 */
#include "ShapeTestSupport.h"
#include "model/ControlShapes.h"
#include "model/Factory.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/OtherControls.h"

#include <string>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Shapes::EventTypes;
using Spreadsheet::Testing::ShapeEventLog;
using Vba::Controls::IComboBoxImpl;
using Vba::Controls::Label;
using Vba::Controls::ListItem;
using Vba::Controls::ListItems;
using Vba::Controls::TextBox;

namespace {

// A template, because ComboBox and DataSelection are both filled through it; all it needs is
// Rows(). Texts go in as listed, so a text's list index is its place in the braces, counted from
// 0.
template <class Combo>
void AddTexts(Combo& combo, std::initializer_list<const char16_t*> texts)
{
    for (const char16_t* text : texts)
        combo.Rows()->Insert(MakeShared<ListItem>(_st_variant(std::u16string(text))));
}

// Records the kinds an Accept visits, in order.
struct KindTrail : Visitors::Shape {
    std::vector<std::string> trail;
    // The base visit is recorded as well as the derived ones, so one Accept can leave two entries.
    void Visit(const Spreadsheet::Shapes::Shape&) override { trail.push_back("shape"); }
    void Visit(const Spreadsheet::Shapes::ComboBox&) override { trail.push_back("combo"); }
    void Visit(const Spreadsheet::Shapes::DataSelection&) override { trail.push_back("selection"); }
};

} // namespace

TEST(ComboShapes, ComboIsBuiltOnTheSharedComboPart)
{
    Shapes::ComboBox combo;
    auto* part = static_cast<IComboBoxImpl*>(combo.Cast(IComboBoxImpl::TypeId()));
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->DropList(), nullptr);
    EXPECT_EQ(part->DropList()->Rows(), combo.Rows()) << "the drop list shares the rows";
    EXPECT_NE(combo.Cast(Shapes::Shape::TypeId()), nullptr);
    ASSERT_NE(combo.EditPart(), nullptr);
    EXPECT_NE(combo.EditPart()->Cast(Label::TypeId()), nullptr) << "a drop-down list edits through a label";

    AddTexts(combo, {u"red", u"green"});
    // A plain number picks a row by position counted from 1: 2.0 selects "green", whose list index
    // is 1.
    combo.SetValue(2.0);
    EXPECT_EQ(combo.Text(), u"green") << "the edit part shows the selected row";

    KindTrail visitor;
    // as_const selects the const Accept, which makes the const visits that KindTrail overrides.
    std::as_const(combo).Accept(visitor);
    EXPECT_EQ(visitor.trail, (std::vector<std::string>{"shape", "combo"}));
}

TEST(ComboShapes, DisplayStyleReplacesTheEditPartAndKeepsListening)
{
    Shapes::ComboBox combo;
    AddTexts(combo, {u"red", u"green"});
    const Vba::Control* label = combo.EditPart();
    combo.SetDisplayStyle(3);
    ASSERT_NE(combo.EditPart(), label);
    auto* box = static_cast<TextBox*>(combo.EditPart()->Cast(TextBox::TypeId()));
    ASSERT_NE(box, nullptr) << "other styles edit through a text box";
    EXPECT_EQ(box->BorderStyle(), 0);

    combo.Rows()->SetListIndex(0);
    EXPECT_EQ(box->Text(), u"red") << "the new edit part follows the selection";
    // Style 7 edits through a label again, so box must not be used from here on.
    combo.SetDisplayStyle(7);
    EXPECT_NE(combo.EditPart()->Cast(Label::TypeId()), nullptr);
}

TEST(ComboShapes, LayoutPlacesEditPartAndDropList)
{
    Shapes::ComboBox combo;
    const int b = Defaults::LineWidth();
    combo.SetPosition(1000, 2000);
    combo.SetSize(3000, 500);
    // The drop button takes a square as wide as the shape is high: 3000 less 500 leaves 2500, less
    // one line width on either side.
    EXPECT_EQ(combo.EditPart()->Width(), 3000 - 500 - 2 * b) << "a square is left for the drop button";
    EXPECT_EQ(combo.EditPart()->Height(), 500 - 2 * b);
    EXPECT_EQ(combo.DropList()->Left(), 1000 + b);
    EXPECT_EQ(combo.DropList()->Top(), 2000 + b);

    // Only the position changes here, so the list has to follow without a new SetSize.
    combo.SetPosition(4000, 100);
    EXPECT_EQ(combo.DropList()->Left(), 4000 + b) << "the list follows the shape";
    EXPECT_EQ(combo.DropList()->Top(), 100 + b);
    combo.SetDisplayStyle(3);
    EXPECT_EQ(combo.EditPart()->Width(), 3000 - 500 - 2 * b) << "a new edit part is laid out too";
}

TEST(ComboShapes, ActiveXComboTakesTheSharedValuePath)
{
    Shapes::ComboBox combo;
    // With ActiveX on, a value is matched against what the rows hold and is no longer a position,
    // so 2.0 finds nothing below although there is a second row.
    combo.SetActiveX(true);
    AddTexts(combo, {u"red", u"green", u"blue"});
    ShapeEventLog log;
    log.Subscribe(&combo.Sender());

    combo.SetValue(_st_variant(std::u16string(u"blue")));
    EXPECT_EQ(combo.Rows()->ListIndex(), 2u) << "selects by the bound column";
    EXPECT_EQ(combo.Value().ToString(), u"blue");
    EXPECT_GE(log.Count(Shape_ValueChanged), 1);

    combo.SetValue(2.0);
    EXPECT_EQ(combo.Rows()->ListIndex(), ListItems::None) << "no row holds the number 2";
    EXPECT_EQ(combo.Value().ToString(), u"2") << "the edit part keeps the value";
}

TEST(ComboShapes, FactoryMakesTheDataSelection)
{
    auto shape = SharedPtr<Shapes::Shape>::Adopt(Factory::Current().CreateShape(Shapes::DataSelection::KindCode));
    ASSERT_NE(shape, nullptr);
    // The literal pins the number itself; comparing with KindCode would let a changed constant
    // pass unnoticed.
    EXPECT_EQ(shape->Kind(), 6);
    auto* selection = static_cast<Shapes::DataSelection*>(shape->Cast(Shapes::DataSelection::TypeId()));
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->BorderStyle(), 1);
    EXPECT_EQ(selection->Option(), 0);
    EXPECT_NE(shape->Cast(IComboBoxImpl::TypeId()), nullptr);
    // A data selection has the shared combo part but is no ComboBox, so code that handles both
    // must ask for IComboBoxImpl.
    EXPECT_EQ(shape->Cast(Shapes::ComboBox::TypeId()), nullptr);

    AddTexts(*selection, {u"north", u"south"});
    ShapeEventLog log;
    log.Subscribe(&shape->Sender());
    // Unlike a plain combo box, this shape is given text without SetActiveX, and still selects the
    // row holding it.
    shape->SetValue(_st_variant(std::u16string(u"south")));
    EXPECT_EQ(selection->Rows()->ListIndex(), 1u);
    EXPECT_EQ(shape->Value().ToString(), u"south");
    EXPECT_EQ(selection->Text(), u"south");
    EXPECT_GE(log.Count(Shape_ValueChanged), 1);

    KindTrail visitor;
    std::as_const(*shape).Accept(visitor);
    EXPECT_EQ(visitor.trail, (std::vector<std::string>{"shape", "selection"}));
}

TEST(ComboShapes, TypedTextSelectsOnlyARowOfExactlyThatText)
{
    Shapes::ComboBox combo;
    // The style is set before the edit part is fetched: a new combo box edits through a label, and
    // the cast to TextBox would give null.
    combo.SetDisplayStyle(3);
    AddTexts(combo, {u"Apple", u"Pear"});
    auto* box = static_cast<TextBox*>(combo.EditPart()->Cast(TextBox::TypeId()));
    ASSERT_NE(box, nullptr);
    ShapeEventLog log;
    log.Subscribe(&combo.Sender());

    // Typing works backwards from the edit part to the rows: "Pear" equals the second text, so
    // index 1 is selected.
    box->SetText(u"Pear");
    EXPECT_EQ(combo.Rows()->ListIndex(), 1u);
    EXPECT_EQ(box->Text(), u"Pear");

    // Another letter case is other text: the selection goes, the text stays.
    box->SetText(u"pear");
    EXPECT_EQ(combo.Rows()->ListIndex(), ListItems::None);
    EXPECT_EQ(box->Text(), u"pear");
    EXPECT_GE(log.Count(Shape_ValueChanged), 1) << "the change is announced";

    // Choosing a row shows its text.
    combo.Rows()->SetListIndex(0);
    // The selection replaces the typed "pear", which matched no row.
    EXPECT_EQ(box->Text(), u"Apple");

    Shapes::DataSelection selection;
    AddTexts(selection, {u"one", u"two"});
    // A data selection edits through a text box from the start, with no display style set.
    auto* edit = static_cast<TextBox*>(selection.EditPart()->Cast(TextBox::TypeId()));
    ASSERT_NE(edit, nullptr);
    edit->SetText(u"two");
    EXPECT_EQ(selection.Rows()->ListIndex(), 1u);
    edit->SetText(u"TWO");
    EXPECT_EQ(selection.Rows()->ListIndex(), ListItems::None);
    EXPECT_EQ(edit->Text(), u"TWO");
}
