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
#include "model/IncrementalStyle.h"

#include <algorithm>

namespace DrawingLib {

namespace cell_looks_detail {

// The data-bar rule a cell's side record names, or null.
const Spreadsheet::ConditionalFormatting::Rules::DataBar* DataBarOf(const Spreadsheet::Cell& cell)
{
    const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
    if (!extra || extra->conditionalFormat == 0)
        return nullptr;
    const Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    if (!sheet)
        return nullptr;
    const auto slot = static_cast<std::uint32_t>(extra->conditionalFormat);
    const unsigned itemIndex = (slot >> 16) & 0x7FFFu;
    const unsigned ruleIndex = slot & 0xFFFFu;
    auto& items = sheet->GetConditionalFormats();
    if (itemIndex >= items.Count() || ruleIndex == 0)
        return nullptr;
    auto item = items.Item(itemIndex);
    if (!item)
        return nullptr;
    auto& rules = item->GetRules();
    if (ruleIndex - 1 >= rules.Count())
        return nullptr;
    return dynamic_cast<const Spreadsheet::ConditionalFormatting::Rules::DataBar*>(rules.Item(ruleIndex - 1).Get());
}

} // namespace cell_looks_detail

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

std::int32_t CellIcon(Spreadsheet::Book& book, const Spreadsheet::Cell& cell)
{
    if (cell.IncrementalStyleIndex() == Spreadsheet::Cell::NoIndex)
        return Spreadsheet::IncrementalStyle::NoIcon;
    const auto* partial = book.IncrementalStyles().Item(cell.IncrementalStyleIndex());
    return partial ? partial->icon : Spreadsheet::IncrementalStyle::NoIcon;
}

} // namespace DrawingLib
