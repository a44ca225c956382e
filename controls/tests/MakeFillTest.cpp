/*
 * Checks how a fill style of the model becomes a fill for drawing, and which styles or missing
 * pieces give no fill at all. MakeFill takes the book, through whose theme colours are resolved,
 * and either a shape or a bare style. With a shape, a group fill is looked up through the groups
 * around it. The tests build the styles by hand and use As to find out which concrete fill came
 * back.
 */
#include "controls/MakeFill.h"

#include "foundation/CastVisitor.h"
#include "model/Book.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"
#include "model/Theme.h"

#include <gtest/gtest.h>

namespace {

namespace Style = Spreadsheet::Shapes::Style;
namespace Fill = DrawingLib::Fill;
using Spreadsheet::SharedPtr;

struct MakeFillFixture : ::testing::Test {
    // Google Test builds a new fixture for each test, so a theme changed in one test does not
    // reach the next.
    SharedPtr<Spreadsheet::Book> book = SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);

    static SharedPtr<Spreadsheet::Shapes::Shape> NewShape()
    {
        return SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(new Spreadsheet::Shapes::Shape(1));
    }
    static SharedPtr<Spreadsheet::Shapes::Group> NewGroup()
    {
        return SharedPtr<Spreadsheet::Shapes::Group>::Adopt(new Spreadsheet::Shapes::Group());
    }
    static SharedPtr<Style::Fill> Solid(std::uint32_t colorref)
    {
        return Spreadsheet::MakeShared<Style::FillSolid>(Spreadsheet::Color::FromRgb(colorref));
    }
    // Finds the concrete type by sending a cast visitor through Accept; null when there is no fill
    // or it is of another type. The result points into the fill and does not own it, so the
    // callers first keep the shared pointer in a variable of their own.
    template <class T>
    static const T* As(const CstSharedPtr<Fill::CFill>& fill)
    {
        if (!fill)
            return nullptr;
        Utils::CCastVisitor<T, Fill::CVisitor> cast;
        fill->Accept(cast);
        return cast.Result();
    }
};

} // namespace

TEST_F(MakeFillFixture, GroupFillsFollowTheChainOfGroups)
{
    // The shape and the inner group both defer to the group around them, so the search goes from
    // shape to inner to outer before it meets the solid fill.
    auto outer = NewGroup();
    outer->GetStyle().SetFill(Solid(0x0000FF));
    auto inner = NewGroup();
    inner->GetStyle().SetFill(Spreadsheet::MakeShared<Style::FillGroup>());
    inner->SetGroup(outer.Get());
    auto shape = NewShape();
    auto groupFill = Spreadsheet::MakeShared<Style::FillGroup>();
    shape->GetStyle().SetFill(groupFill);
    shape->SetGroup(inner.Get());

    const auto solidFill = VirtualControls::MakeFill(book.Get(), shape.Get());
    const auto* solid = As<Fill::CSolid>(solidFill);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->Colour(), 0x0000FFu);
    // Without the shape there is no group to look to.
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), groupFill.Get()));
    // A group fill outside any group, or in a group without a fill.
    shape->SetGroup(nullptr);
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), shape.Get()));
    // This group has no style fill at all, so the search ends here with nothing.
    auto bare = NewGroup();
    shape->SetGroup(bare.Get());
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), shape.Get()));
}

TEST_F(MakeFillFixture, EachKind)
{
    auto gradient = Spreadsheet::MakeShared<Style::FillGradient>();
    // The two colours differ, so a swap of first and second would show.
    gradient->color0 = Spreadsheet::Color::FromRgb(0x112233);
    gradient->color1 = Spreadsheet::Color::FromRgb(0x445566);
    const auto madeFill = VirtualControls::MakeFill(book.Get(), gradient.Get());
    const auto* made = As<Fill::CGradient>(madeFill);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->First(), 0x112233u);
    EXPECT_EQ(made->Second(), 0x445566u);
    EXPECT_EQ(made->Direction(), 4); // always vertical

    auto pattern = Spreadsheet::MakeShared<Style::FillPattern>();
    pattern->foreground = Spreadsheet::Color::FromRgb(0x0000FF);
    pattern->background = Spreadsheet::Color::FromRgb(0x00FF00);
    pattern->pattern = 23;
    const auto hatchFill = VirtualControls::MakeFill(book.Get(), pattern.Get());
    const auto* hatch = As<Fill::CPattern>(hatchFill);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->Foreground(), 0x0000FFu);
    EXPECT_EQ(hatch->Background(), 0x00FF00u);
    EXPECT_EQ(hatch->Kind(), 23);
    EXPECT_FALSE(hatch->TransparentBackground());

    // The style is a temporary that lives only to the end of this statement. The fill is read
    // afterwards, so it must not depend on the style object.
    const auto windowFill = VirtualControls::MakeFill(book.Get(), Spreadsheet::MakeShared<Style::FillDefault>().Get());
    const auto* window = As<Fill::CSolid>(windowFill);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Colour(), 0xFFFFFFu); // the window colour

    // No fill is reported as a null pointer, not as a fill object that draws nothing.
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), Spreadsheet::MakeShared<Style::FillNoFill>().Get()));

    auto blipStyle = Spreadsheet::MakeShared<Style::FillBlip>();
    // Three arbitrary bytes are enough, because the picture data is carried over as it stands and
    // not decoded here. The crop values pass through unchanged too.
    blipStyle->SetData({1, 2, 3});
    blipStyle->sourceLeft = 2500;
    blipStyle->sourceTop = 100;
    const auto blipFill = VirtualControls::MakeFill(book.Get(), blipStyle.Get());
    const auto* blip = As<Fill::CBlip>(blipFill);
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->Bytes(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(blip->GetCrop().left, 2500);
    EXPECT_EQ(blip->GetCrop().top, 100);
}

TEST_F(MakeFillFixture, ThemeColoursResolveThroughTheBook)
{
    // All slots get the same colour before slot 4 gets its own, so only a lookup of index 4 can
    // give 0x336699.
    book->GetTheme()->values.assign(Spreadsheet::Theme::Theme::ThemeColorCount, Spreadsheet::Color::FromRgb(0));
    book->GetTheme()->values[4] = Spreadsheet::Color::FromRgb(0x336699);
    auto fill = Spreadsheet::MakeShared<Style::FillSolid>(Spreadsheet::Color::FromTheme(4, 0));
    const auto solidFill = VirtualControls::MakeFill(book.Get(), fill.Get());
    const auto* solid = As<Fill::CSolid>(solidFill);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->Colour(), 0x336699u);
}

TEST_F(MakeFillFixture, MissingPiecesGiveNoFill)
{
    auto shape = NewShape();
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), shape.Get())); // no style fill
    // The shape now has a valid fill, so in the next check the missing book alone is the reason
    // for the null result.
    shape->GetStyle().SetFill(Solid(0));
    EXPECT_FALSE(VirtualControls::MakeFill(nullptr, shape.Get()));
    // The casts choose between the overloads for a shape and for a style; a plain nullptr would
    // fit both.
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), static_cast<const Spreadsheet::Shapes::Shape*>(nullptr)));
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), static_cast<const Style::Fill*>(nullptr)));
    // Groups that contain each other end the walk instead of looping.
    auto a = NewGroup(), b = NewGroup();
    a->GetStyle().SetFill(Spreadsheet::MakeShared<Style::FillGroup>());
    b->GetStyle().SetFill(Spreadsheet::MakeShared<Style::FillGroup>());
    a->SetGroup(b.Get());
    b->SetGroup(a.Get());
    EXPECT_FALSE(VirtualControls::MakeFill(book.Get(), a.Get()));
    // Breaks the ring before the two groups are destroyed.
    a->SetGroup(nullptr);
}
