// The note box of a hovered commented cell: shown on hover, hidden by
// keys, the wheel, clicks and moving off the cell, drawn over the cells as
// a box with a pointer to the cell's corner.

#include "views/DatasheetView.h"

#include "controls/MakeFill.h"
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "drawing/ModelColour.h"
#include "drawing/RichText.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"

#include <algorithm>

namespace VirtualControls {

namespace {

// The box stands 0.3 inch right of the cell and above its top edge.
constexpr int kBoxOffset = 300;
// Keeps 0.06 inch clear between the box outline and the note's text on each side.
constexpr int kTextInset = 60;

} // namespace

// Yields a range of one cell, or an invalid range when the point is over no cell or over one
// without a comment, so callers need only test IsValid.
_st_range CDatasheetView::CommentCellAt(CPoint point)
{
    if (!worksheet)
        return {};
    const _st_range at = CellAt(point);
    if (!at.IsValid())
        return {};
    const Spreadsheet::Cell* cell = worksheet->FindCell(at.first.row, at.first.column);
    if (!cell || !(cell->GetFlags() & Spreadsheet::Cell::HasComment))
        return {};
    // CellAt widens a merged cell to its whole area. Keeping just the first corner gives one key
    // per area: over a merged B2:D4 the result is B2 whichever part is hovered.
    return _st_range(at.first);
}

void CDatasheetView::OnMouseHover(CPoint point)
{
    const _st_range cell = CommentCellAt(point);
    if (!cell.IsValid()) {
        CSheetView::OnMouseHover(point);
        return;
    }
    // A repeated hover over the same cell must not list it twice, or its box would be drawn twice;
    // it also saves a repaint.
    if (std::find(m_shownComments.begin(), m_shownComments.end(), cell.first) == m_shownComments.end()) {
        m_shownComments.push_back(cell.first);
        Invalidate();
    }
}

void CDatasheetView::HideComments()
{
    // With nothing shown there is nothing to repaint, so frequent callers cost next to nothing.
    if (m_shownComments.empty())
        return;
    m_shownComments.clear();
    Invalidate();
}

void CDatasheetView::HideCommentsOnMove(CPoint point)
{
    if (m_shownComments.empty())
        return;
    const _st_range cell = CommentCellAt(point);
    if (!cell.IsValid() || cell.first != m_shownComments.front())
        HideComments();
}

void CDatasheetView::DrawComments(DrawingLib::IDeviceContext& dc)
{
    if (!worksheet)
        return;
    for (const _st_point& at : m_shownComments) {
        Spreadsheet::Cell* cell = worksheet->FindCell(at.row, at.column);
        // The list holds positions, not cells, so the cell is looked up and its flag tested again
        // at each paint; it may have changed since the hover.
        if (!cell || !(cell->GetFlags() & Spreadsheet::Cell::HasComment))
            continue;
        Spreadsheet::Comment* comment = worksheet->FindComment(*cell);
        if (comment && comment->GetNote())
            DrawCommentBox(dc, at, *comment);
    }
}

void CDatasheetView::DrawCommentBox(DrawingLib::IDeviceContext& dc, const _st_point& at, Spreadsheet::Comment& comment)
{
    namespace GS = DrawingLib::GraphicShape;
    Spreadsheet::Shapes::Note* note = comment.GetNote();
    _st_range range(at);
    // For a merged cell the box stands beside the whole area, not beside its first cell.
    if (const _st_range* merged = worksheet->MergedRangeAt(at.row, at.column))
        range = *merged;
    const CRect c = RangeToRect(range);
    const CRect size = GetShapeRect(note);
    const int width = size.right - size.left;
    // Here y grows upwards, so a height is top minus bottom. With a cell corner at (1000, -200)
    // and a note of 2000 by 1000, the box runs from (1300, 100) to (3300, -900).
    const int height = size.top - size.bottom;
    CRect box;
    box.left = c.right + kBoxOffset;
    box.top = c.top + kBoxOffset;
    box.right = box.left + width;
    box.bottom = box.top - height;

    // The box with a pointer from its left edge to the cell's top-right corner.
    auto* outline = new GS::CPoligon;
    outline->AddPoint(box.left, box.top);
    outline->AddPoint(box.right, box.top);
    outline->AddPoint(box.right, box.bottom);
    outline->AddPoint(box.left, box.bottom);
    // The points run round the box and back up its left edge. The tip must come between the two
    // base points, which lie 225 and 75 below the top, or the outline would cross itself.
    outline->AddPoint(box.left, box.top - 225);
    outline->AddPoint(c.right, c.top);
    outline->AddPoint(box.left, box.top - 75);
    CstSharedPtr<GS::CShape> shape(outline);
    if (CstSharedPtr<DrawingLib::Fill::CFill> fill = MakeFill(book, note))
        shape->SetFill(fill);
    const Spreadsheet::Shapes::Style::Line* line = note->GetStyle().GetLine();
    if (line && !(line->GetFlags() & Spreadsheet::Shapes::Style::Line::NoLine)) {
        const std::uint32_t colour = book ? DrawingLib::ResolveModelColour(*book, line->GetColor()) : 0;
        shape->SetOutline(CstSharedPtr<GS::COutline>(new GS::COutline(colour, line->width)));
    }
    // The pointer reaches left of the box to the cell's edge, and below a box that is less than
    // kBoxOffset high, so the bounds take in both.
    const CRect bounds{std::min(box.left, c.right), box.top, box.right, std::min(box.bottom, c.top)};
    dc.DrawShape(shape, bounds);

    const CRect text{box.left + kTextInset, box.top - kTextInset, box.right - kTextInset, box.bottom + kTextInset};
    // A note of 120 units or less in either direction has no room left once both insets are taken
    // off.
    if (text.right <= text.left || text.top <= text.bottom || !comment.GetText())
        return;
    // The text is laid out in a rectangle that starts at zero; its place on the sheet comes in
    // with Draw.
    TextDrawingUtils::CTextFormat format(book, {0, 0, text.right - text.left, text.bottom - text.top});
    format.SetZoom(GetZoom());
    format.wordWrap = true;
    TextDrawingUtils::CRichTextLayout layout;
    layout.Layout(dc, format, *comment.GetText());
    layout.Draw({text.left, text.top}, &text, dc);
}

} // namespace VirtualControls
