/*
 * Checks single shapes: their defaults, the order in which visitors see their classes, the events
 * their setters and clicks fire, and how they read cell references. Shapes built on their own have
 * no book, which is enough for the first three. References need a sheet, so that test uses the
 * fixture and adds the shape to the sheet's list first.
 */
#include "ShapeTestSupport.h"
#include "model/ControlShapes.h"

#include <string>

using namespace Spreadsheet;
using namespace Spreadsheet::Shapes::EventTypes;
using Spreadsheet::Testing::ShapeEventLog;
using Spreadsheet::Testing::ShapeSheetFixture;

namespace {

// Records the classes visited, in order.
class Trail : public Visitors::Shape {
public:
    void Visit(const Shapes::Shape&) override { steps += "shape "; }
    void Visit(const Shapes::Button&) override { steps += "button "; }
    void Visit(const Shapes::Checkbox&) override { steps += "checkbox "; }
    void Visit(const Shapes::RadioButton&) override { steps += "radio "; }
    void Visit(const Shapes::DropDownButton&) override { steps += "dropdown "; }
    void Visit(const Shapes::Text&) override { steps += "text "; }
    void Visit(const Shapes::Note&) override { steps += "note "; }
    void Visit(const Shapes::Group&) override { steps += "group "; }
    void Visit(const Shapes::Connector&) override { steps += "connector "; }
    void Visit(const Shapes::Unknown&) override { steps += "unknown "; }
    std::string steps;
};

// A fresh Trail for each call keeps one shape's visits from running into the next one's.
std::string TrailOf(const Shapes::Shape& shape)
{
    Trail trail;
    shape.Accept(trail);
    return trail.steps;
}

} // namespace

TEST(Shape, NewShapeDefaults)
{
    Shapes::Connector shape;
    EXPECT_EQ(shape.Kind(), 5);
    EXPECT_TRUE(shape.Filled());
    EXPECT_TRUE(shape.Stroked());
    EXPECT_EQ(shape.TextAlign(), 576);
    EXPECT_EQ(shape.GetAnchor(), nullptr);
    EXPECT_EQ(shape.GetHyperlink(), nullptr);
    EXPECT_EQ(shape.Row(), -1);
    EXPECT_EQ(shape.Identifier(), -1);
    EXPECT_TRUE(shape.GetStyle().IsDefault());
    EXPECT_TRUE(shape.Value().IsEmpty());
    EXPECT_EQ(shape.GetBook(), nullptr);
    // The effects list points back to the shape that contains it, so the addresses must match.
    EXPECT_EQ(shape.GetEffects().GetShape(), &shape);

    ShapeEventLog log;
    log.Subscribe(&shape.Sender());
    shape.Click();
    EXPECT_TRUE(log.ids.empty()) << "a plain shape without a hyperlink does nothing when clicked";

    EXPECT_EQ(Shapes::Text().GetStyle().Geometry(), 17);
    // Only solid fills are handled, so a note with another kind of fill would leave the colour at
    // its default and fail the comparison below.
    struct SolidColor : Visitors::Shapes::Style::Fill {
        void Visit(const Shapes::Style::FillSolid& fill) override { color = fill.color; }
        Color color;
    } solid;
    Shapes::Note note;
    ASSERT_NE(note.GetStyle().GetFill(), nullptr);
    static_cast<const Shapes::Style::Fill*>(note.GetStyle().GetFill())->Accept(solid);
    EXPECT_EQ(solid.color, Color(Color::System, 8)) << "notes are filled with the window colour";
}

// Accept reports each class from Shape down to the concrete one. A note is also a text, so its
// trail is "shape text note", while a connector has no step between.
TEST(Shape, VisitsFromTheBaseDownToTheKind)
{
    struct Case {
        SharedPtr<Shapes::Shape> shape;
        std::string trail;
    } cases[] = {
        {MakeShared<Shapes::Checkbox>(), "shape button checkbox "},
        {MakeShared<Shapes::RadioButton>(), "shape button radio "},
        {MakeShared<Shapes::DropDownButton>(4097), "shape button dropdown "},
        {MakeShared<Shapes::Note>(), "shape text note "},
        {MakeShared<Shapes::Text>(), "shape text "},
        {MakeShared<Shapes::Connector>(), "shape connector "},
        {MakeShared<Shapes::Group>(), "shape group "},
        {MakeShared<Shapes::Unknown>(), "shape unknown "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrailOf(*c.shape), c.trail) << "kind " << c.shape->Kind();
}

TEST(Shape, SettersCompareFirstAndAnnounce)
{
    Shapes::Text shape;
    ShapeEventLog log;
    log.Subscribe(&shape.Sender());
    auto anchor = MakeShared<Anchors::Absolute>(1, 2, 3, 4);
    shape.SetAnchor(anchor);
    // The same anchor again is no change, so one event is expected from the two calls.
    shape.SetAnchor(anchor);
    EXPECT_EQ(log.Count(Shape_AnchorChanged), 1);

    // Both measures change in one call, and a single event announces them.
    shape.SetSize(100, 200);
    EXPECT_EQ(log.Count(Shape_SizeChanged), 1);

    // Plain text is stored as one block holding one item. The ASSERT lines stop the test before it
    // would index into an empty list.
    shape.SetText(u"abc");
    ASSERT_EQ(shape.GetText().Count(), 1u);
    const auto& block = shape.GetText().Item(0);
    ASSERT_EQ(block->Count(), 1u);
    EXPECT_EQ(block->Item(0)->Text(), u"abc");

    auto link = MakeShared<Shapes::Hyperlink>();
    // Attaching the link also sets its pointer back to the shape.
    shape.SetHyperlink(link);
    EXPECT_EQ(link->GetShape(), &shape);
    shape.Click();
    EXPECT_EQ(log.Count(Shape_Click), 1) << "a text box sends its click after following the link";
}

TEST_F(ShapeSheetFixture, CellReferenceDefaultsToTheOwnerSheet)
{
    auto shape = MakeShared<Shapes::Checkbox>();
    // Until it is added to a sheet the shape has no book to resolve against, so the result carries
    // the flags of a default _st_ref.
    EXPECT_EQ(shape->CellReference(u"B2").flags, _st_ref().flags) << "no book: #REF!";
    sheet->GetShapes().Add(shape);
    // Without a sheet name the reference takes the sheet owning the shape. Rows and columns count
    // from 0, so B2 is row 1, column 1; the "Other!" prefix below overrides the sheet.
    const _st_ref plain = shape->CellReference(u"B2");
    EXPECT_EQ(plain.sheet, sheet->SheetIndex());
    EXPECT_EQ(plain.range.first.row, 1);
    EXPECT_EQ(plain.range.first.column, 1);
    EXPECT_EQ(shape->CellReference(u"Other!C3").sheet, other->SheetIndex());
}
