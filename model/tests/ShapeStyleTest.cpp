/*
 * Checks the objects that describe how a shape is drawn: fill, line, font, geometry, effects, path
 * points and default measures. The tests build them directly, without a book or sheet, set one
 * property and read the state back. One test follows notifications: a change inside a fill reaches
 * the style holding it, and from there a Counter subscribed to the style.
 */
#include "foundation/EventReceiver.h"
#include "foundation/Units.h"
#include "model/ShapeEvents.h"
#include "model/ShapeGeometry.h"
#include "model/ShapeStyle.h"

#include <gtest/gtest.h>

#include <string>

using namespace Spreadsheet;
using namespace Spreadsheet::Shapes;
using Spreadsheet::Shapes::EventTypes::ShapeStyle_Changed;

namespace {

class Counter : public EventService::CReceiver {
public:
    // The comparison adds 1 for ShapeStyle_Changed and 0 for other events, so unrelated
    // notifications do not disturb the counts.
    void OnEventFired(const EventService::CEvent& event) override { count += event.GetId() == ShapeStyle_Changed; }
    int count = 0;
};

} // namespace

TEST(ShapeStyle, DefaultUntilFillOrLineIsGiven)
{
    Shapes::Style::Style style;
    EXPECT_TRUE(style.IsDefault());
    style.SetFill(MakeShared<Shapes::Style::FillSolid>(Color::FromRgb(0x123456)));
    EXPECT_FALSE(style.IsDefault());

    Shapes::Style::Style lined;
    // A new style already has a line object. Colouring it in place ends the default state, with no
    // SetLine call.
    lined.GetLine()->SetColor(Color::FromRgb(0xFF));
    EXPECT_FALSE(lined.IsDefault());

    Shapes::Style::Style bold;
    bold.GetFont().flags = Shapes::Style::Font::Bold;
    EXPECT_FALSE(bold.IsDefault());

    Shapes::Style::Style noLine;
    noLine.SetLine(nullptr);
    EXPECT_TRUE(noLine.IsDefault()) << "a missing line counts as default";
    noLine.SetGeometry(5);
    EXPECT_FALSE(noLine.IsDefault());
}

TEST(ShapeStyle, LineFlags)
{
    Shapes::Style::Line line;
    EXPECT_EQ(line.GetFlags(), Shapes::Style::Line::NotGiven);
    line.SetFlag(Shapes::Style::Line::DefaultLine, true);
    // An automatic colour counts as no choice, so NotGiven and DefaultLine both survive it; the
    // explicit colour further down clears those two and NoLine as well.
    line.SetColor(Color());
    EXPECT_EQ(line.GetFlags(), Shapes::Style::Line::NotGiven | Shapes::Style::Line::DefaultLine) << "automatic keeps the flags";
    line.SetFlag(Shapes::Style::Line::NoLine, true);
    line.SetColor(Color::FromRgb(0x00FF00));
    EXPECT_EQ(line.GetFlags(), 0u);
    line.SetFlag(Shapes::Style::Line::DefaultLine | Shapes::Style::Line::NotGiven, true);
    // SetNoLine(true) replaces the other two flags instead of adding to them, so NoLine alone
    // remains.
    line.SetNoLine(true);
    EXPECT_EQ(line.GetFlags(), Shapes::Style::Line::NoLine);
    line.SetNoLine(false);
    EXPECT_EQ(line.GetFlags(), 0u);
}

TEST(ShapeStyle, FillChangesTravelThroughTheStyle)
{
    Shapes::Style::Style style;
    Counter counter;
    counter.Subscribe(&static_cast<const EventService::CSender&>(style));
    auto blip = MakeShared<Shapes::Style::FillBlip>();
    style.SetFill(blip);
    // Setting the fill already held fires nothing, so the count stays at 1.
    style.SetFill(blip);
    EXPECT_EQ(counter.count, 1);
    blip->SetData({9, 8});
    EXPECT_EQ(counter.count, 2);

    style.SetFill(MakeShared<Shapes::Style::FillNoFill>());
    EXPECT_EQ(counter.count, 3);
    // The local pointer keeps the replaced fill alive, so this change really happens. Had the
    // style stayed subscribed to it, the count would be 4.
    blip->SetData({7});
    EXPECT_EQ(counter.count, 3) << "a replaced fill is no longer heard";
}

TEST(ShapeStyle, FillVisitorSeesBaseThenKind)
{
    struct Trail : Visitors::Shapes::Style::Fill {
        void Visit(const Shapes::Style::Fill&) override { steps += "fill "; }
        void Visit(const Shapes::Style::FillPattern&) override { steps += "pattern "; }
        void Visit(const Shapes::Style::FillGradient&) override { steps += "gradient "; }
        std::string steps;
    } trail;
    // Both objects append to the same trail, and each Accept reports the base Fill before its own
    // kind.
    const Shapes::Style::FillPattern pattern;
    pattern.Accept(trail);
    const Shapes::Style::FillGradient gradient;
    gradient.Accept(trail);
    EXPECT_EQ(trail.steps, "fill pattern fill gradient ");
    EXPECT_EQ(pattern.pattern, 0xFFFFFFFFu);
}

TEST(ShapeStyle, PathsAndEffects)
{
    Path::CubicBezier curve;
    curve.SetPoint(1, {5, 6});
    curve.SetPoint(3, {7, 8});
    EXPECT_EQ(curve.GetPoint(0), (Path::Point{0, 0}));
    EXPECT_EQ(curve.GetPoint(1), (Path::Point{5, 6}));
    EXPECT_EQ(curve.GetPoint(2), (Path::Point{0, 0})) << "index 3 changes nothing";

    Effects::List effects(nullptr);
    auto shadow = MakeShared<Effects::OuterShadow>();
    EXPECT_EQ(shadow->alignment, 8);
    EXPECT_TRUE(shadow->rotateWithShape);
    effects.Insert(shadow);
    EXPECT_EQ(shadow->Owner(), nullptr);

    Transformation t;
    t.flipH = true;
    Transformation expected;
    expected.flipH = true;
    EXPECT_EQ(t, expected);
}

TEST(ShapeStyle, DrawingDefaults)
{
    // The expected widths use the same pixel conversion plus 1, so the test does not depend on the
    // size of a unit. Width 4 gives the result of 1, and 7 gives a bare 1.
    const int one = Utils::PixelsToHiEnglishX(1) + 1;
    EXPECT_EQ(Defaults::LineWidth(1), one);
    EXPECT_EQ(Defaults::LineWidth(4), one);
    EXPECT_EQ(Defaults::LineWidth(2), Utils::PixelsToHiEnglishX(2) + 1);
    EXPECT_EQ(Defaults::LineWidth(3), Utils::PixelsToHiEnglishX(3) + 1);
    EXPECT_EQ(Defaults::LineWidth(7), 1);
    EXPECT_EQ(Defaults::ControlHeight(), Utils::PixelsToHiEnglishY(18));
}
