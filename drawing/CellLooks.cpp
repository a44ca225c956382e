#include "drawing/CellLooks.h"

#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "drawing/ModelColour.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"

#include <algorithm>

namespace DrawingLib {

namespace cell_looks_detail {

// The data-bar rule a cell's side record names, or null.
const Spreadsheet::ConditionalFormatting::Rules::DataBar* DataBarOf(const Spreadsheet::Cell& cell)
{
    const std::int64_t bar = cell.ConditionalBar();
    if (bar == 0)
        return nullptr;
    const Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    if (!sheet)
        return nullptr;
    // The item's place in the high half, the rule's place plus one in the
    // low half (WbLib::ConditionalFormatting::DataBarSlot).
    const auto slot = static_cast<std::uint64_t>(bar);
    const std::uint64_t itemIndex = slot >> 32;
    const std::uint64_t ruleIndex = slot & 0xFFFFFFFFu;
    auto& items = sheet->GetConditionalFormats();
    if (itemIndex >= items.Count() || ruleIndex == 0)
        return nullptr;
    auto item = items.Item(static_cast<unsigned>(itemIndex));
    if (!item)
        return nullptr;
    auto& rules = item->GetRules();
    if (ruleIndex - 1 >= rules.Count())
        return nullptr;
    return dynamic_cast<const Spreadsheet::ConditionalFormatting::Rules::DataBar*>(
        rules.Item(static_cast<unsigned>(ruleIndex - 1)).Get());
}

// The preset pattern kind (of Fill::CPattern) nearest each cell pattern,
// from mediumGray (2) to gray0625 (18).
constexpr std::int32_t kCellPatternKinds[] = {
    7,  // mediumGray: 50 %
    10, // darkGray: 75 %
    4,  // lightGray: 25 %
    17, // darkHorizontal
    18, // darkVertical
    28, // darkDown
    29, // darkUp
    35, // darkGrid: the small checkerboard
    53, // darkTrellis
    15, // lightHorizontal
    16, // lightVertical
    26, // lightDown
    27, // lightUp
    37, // lightGrid: the small grid
    34, // lightTrellis: the diagonal cross
    2,  // gray125: 10 %
    1,  // gray0625: 5 %
};

// A fill colour; automatic is the window's colour behind the marks and the
// window text's colour for the marks.
std::uint32_t FillColour(const Spreadsheet::Book& book, const Spreadsheet::Color& colour, bool marks)
{
    if (colour.Type == Spreadsheet::Color::Automatic)
        return marks ? 0x000000 : 0xFFFFFF;
    return ResolveModelColour(book, colour) & 0xFFFFFF;
}

} // namespace cell_looks_detail

namespace cld = cell_looks_detail;

CstSharedPtr<Fill::CFill> CellPatternFill(const Spreadsheet::Book& book, const Spreadsheet::Fill& fill)
{
    using F = Spreadsheet::Fill;
    const std::int32_t kind = fill.GetPattern();
    const std::uint32_t first = cld::FillColour(book, fill.Background(), false);
    const std::uint32_t second = cld::FillColour(book, fill.Foreground(), true);
    if (kind >= F::PatternMediumGray && kind <= F::PatternGray0625)
        return CstSharedPtr<Fill::CFill>(
            new Fill::CPattern(first, second, cld::kCellPatternKinds[kind - F::PatternMediumGray], false));
    if (kind == F::PatternPathGradient)
        return CstSharedPtr<Fill::CFill>(new Fill::CGradientPath(first, second));
    if (kind != F::PatternLinearGradient)
        return {};
    // The nearest of the eight directions a linear brush runs in; the
    // second half turn runs the first backwards.
    const int eighth = ((fill.GradientDegree() % 360 + 360) % 360 + 22) / 45 % 8;
    static constexpr std::int32_t kDirections[4] = {3, 2, 0, 1}; // 0, 45, 90 and 135 degrees
    const bool backwards = eighth >= 4;
    return CstSharedPtr<Fill::CFill>(new Fill::CGradient(backwards ? second : first, backwards ? first : second,
                                                         kDirections[eighth % 4]));
}

void DrawCellDataBar(IDeviceContext& dc, const Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                     const CRect& cellRect, int inset)
{
    const auto* rule = cell_looks_detail::DataBarOf(cell);
    if (!rule || !(rule->upperBound > rule->lowerBound) || !cell.Value().IsNumber())
        return;
    double f = (cell.Value().ToDouble() - rule->lowerBound) / (rule->upperBound - rule->lowerBound);
    if (!(f > 0))
        return;
    // A value past the maximum fills its own cell, never the neighbours.
    f = std::min(f, 1.0);
    CRect bar{cellRect.left + inset, cellRect.top - inset, cellRect.right - inset, cellRect.bottom + inset};
    bar.right = bar.left + static_cast<int>((bar.right - bar.left) * f);
    const std::uint32_t colour = ResolveModelColour(book, rule->color);
    CstSharedPtr<GraphicShape::CShape> shape(new GraphicShape::CRectShape);
    shape->SetFill(CstSharedPtr<Fill::CFill>(new Fill::CGradient(colour, 0xFFFFFF, 0)));
    shape->SetOutline(CstSharedPtr<GraphicShape::COutline>(new GraphicShape::COutline(colour, 0)));
    dc.DrawShape(shape, bar);
}

std::int32_t CellIcon(const Spreadsheet::Cell& cell)
{
    const auto* partial = cell.Overlay();
    return partial ? partial->icon : Spreadsheet::IncrementalStyle::NoIcon;
}

} // namespace DrawingLib
