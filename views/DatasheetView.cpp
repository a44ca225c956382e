// The worksheet view's binding to its sheet and control model, the events
// it follows, its text caches and the setting of the selection.

#include "views/DatasheetView.h"

#include "model/Shape.h"

#include "controls/ControlEvents.h"
#include "drawing/CellText.h"
#include "drawing/GraphicShape.h"
#include "drawing/Image.h"
#include "drawing/ModelColour.h"
#include "drawing/RichText.h"
#include "foundation/CollectionEvents.h"
#include "foundation/ObjectEvent.h"
#include "model/AppSwitches.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/ClipboardEvents.h"
#include "model/ClipboardModel.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/FormattedValue.h"
#include "model/ModelEventTypes.h"
#include "model/WindowEvents.h"
#include "model/PaneLayout.h"
#include "model/Rows.h"
#include "model/Style.h"
#include "model/vba/SheetViews.h"
#include "model/vba/VbaEvents.h"
#include "platform/Font.h"
#include "platform/SystemColors.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>

namespace VirtualControls {

namespace DatasheetView {

// Constructor and destructor are defined here because the header only forward-declares the rich
// text layout, text and formatted value types. The unique_ptr member needs the complete
// FormattedValue to destroy it.
CDrawInfo::CDrawInfo() = default;
CDrawInfo::~CDrawInfo() = default;

// The system window colour is read at construction; OnBindSheet later starts from it as the
// sheet's default background.
CControl::CControl() : windowColour(Platform::GetSystemColor(Platform::kColorWindow)) {}
CControl::~CControl() = default;

void CControl::SetReferenceHighlight(std::size_t index, const _st_range& range, std::uint32_t colour)
{
    // Setting an entry also drops those after it: with four highlights held, setting index 1
    // leaves two. A set of highlights therefore has to be written in ascending order of index.
    referenceHighlights.resize(index + 1);
    referenceHighlights[index] = {range, colour};
    Invalidate();
}

} // namespace DatasheetView

namespace datasheet_view_detail {

// The range grown to the merged range at its corner cells.
_st_range GrowToMerged(Spreadsheet::Datasheet* sheet, const _st_range& range)
{
    // Without a sheet or a valid range there is nothing to look up, so the input comes back as it
    // is.
    if (!sheet || !range.IsValid())
        return range;
    _st_range grown = range;
    // Only the first and last cells of the original range are looked up. Taking rows and columns 2
    // to 3 with a merge covering 3 to 4 both ways, the last cell (3, 3) hits it and the result
    // spans 2 to 4.
    for (_st_point p : {range.first, range.last})
        if (const _st_range* merged = sheet->MergedRangeAt(p.row, p.column))
            grown.Extend(*merged);
    return grown;
}

_st_range Bounding(const _st_range& a, const _st_range& b)
{
    // Works whichever way the selection was dragged: an active cell at (5, 5) and a focus cell at
    // (2, 3) give (2, 3) to (5, 5).
    _st_range r = a;
    r.Extend(b);
    return r;
}

} // namespace datasheet_view_detail

namespace vd = datasheet_view_detail;

CDatasheetView::CDatasheetView(Spreadsheet::Vba::Controls::DatasheetView* model) : CSheetView(model)
{
    // controlModel is a member of the CControl base, so it has to be assigned in the body rather
    // than in the initializer list.
    controlModel = model;
}

CDatasheetView::~CDatasheetView() { DropValidationAids(); }

void CDatasheetView::OnAttach()
{
    CSheetView::OnAttach();
    viewSettings = controlModel ? Spreadsheet::Cast::To<Spreadsheet::DataView>(controlModel->ViewModel()) : nullptr;
}

void CDatasheetView::ClearCaches()
{
    richTextCache.clear();
    textCache.clear();
}

void CDatasheetView::DropCachedRange(const _st_range& range)
{
    // The lambda is generic because the two maps hold different value types under the same (row,
    // column) key. erase returns the next iterator, which keeps the walk valid while entries go.
    // The cost follows the size of the cache, not of the range, so whole rows or columns can be
    // passed.
    auto drop = [&](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();)
            it = range.Contains(_st_point(it->first.first, it->first.second)) ? cache.erase(it) : std::next(it);
    };
    drop(richTextCache);
    drop(textCache);
}

void CDatasheetView::OnUnbindSheet()
{
    // Counterpart of the Subscribe in OnBindSheet. It relies on worksheet still naming the old
    // sheet, so it has to run before OnBindSheet replaces that pointer.
    if (worksheet)
        Unsubscribe(&worksheet->GetRows().Sender());
}

// Clears what was derived from the previous sheet, takes the new sheet and book, then rebuilds
// background, font ratio, picture, filter buttons and marquee. A null sheet is allowed and leaves
// the defaults in place.
void CDatasheetView::OnBindSheet()
{
    backgroundColour = windowColour;
    ClearCaches();
    RemoveShapeViews();
    DropValidationAids();
    worksheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(GetSheet());
    viewSettings = controlModel ? Spreadsheet::Cast::To<Spreadsheet::DataView>(controlModel->ViewModel()) : nullptr;
    m_fontRatio = 1.0;
    // Back to the initial -1, so that the counts of the previous sheet are not carried over.
    m_rowCount = m_columnCount = -1;
    m_headerFont.reset();
    m_sheetPicture = nullptr;
    book = worksheet ? worksheet->GetBook() : nullptr;
    if (worksheet) {
        Subscribe(&worksheet->GetRows().Sender());
        if (Spreadsheet::Style* normal = book ? SpreadsheetExtractors::NormalStyle(book) : nullptr) {
            const Spreadsheet::Fill* fill = SpreadsheetExtractors::Fill(book, normal->fill);
            // Only a solid fill of the normal style replaces the window colour; with another
            // pattern, or no fill, the default set above stays.
            if (fill && fill->GetPattern() == Spreadsheet::Fill::PatternSolid)
                backgroundColour = DrawingLib::ResolveModelColour(*book, fill->Foreground());
            ComputeFontRatio();
        }
        if (!worksheet->BackgroundPicture().empty()) {
            // Loaded into a local first, so m_sheetPicture is set only once the picture has
            // decoded and has a real size.
            auto picture = Spreadsheet::MakeShared<DrawingLib::Image::CContextGdiPlus>();
            picture->Load(worksheet->BackgroundPicture());
            // Bytes that do not decode leave the plain background.
            if (picture->Picture() && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
                picture->sizeMode = 1;
                m_sheetPicture = picture;
            }
        }
    }
    // These come after worksheet and book are set, since the marquee is decided by comparing both
    // with the clipboard's source.
    CreateTableHeaderButtons();
    UpdateCopyMarquee();
    Refresh();
}

void CDatasheetView::OnLayoutAttached()
{
    // The caches are keyed by cell position alone, so nothing laid out before this layout was
    // attached is kept.
    ClearCaches();
    if (auto* layout = Layout(); layout && worksheet) {
        layout->activeCell = vd::GrowToMerged(worksheet, layout->activeCell);
        layout->focusCell = vd::GrowToMerged(worksheet, layout->focusCell);
        // A stored selection may cut through merged cells (a file written
        // elsewhere, merges made since): it is taken again as selecting
        // would take it, each range grown to the merges at its corners.
        Spreadsheet::Vba::Controls::RangeList rebuilt = layout->Selection();
        // The whole RangeList is copied and only its ranges are replaced, so its other contents
        // survive the rebuild.
        rebuilt.ranges.clear();
        for (const _st_range& range : layout->Selection().ranges)
            rebuilt.ranges.push_back(vd::GrowToMerged(worksheet, range));
        if (!(rebuilt == layout->Selection())) {
            // While m_selecting is set, OnEventFired ignores Layout_SelectionChanged. The change
            // is announced once, by the SendSelectionChanged at the end, which also runs when
            // nothing had to be rebuilt.
            m_selecting = true;
            layout->SetSelection(rebuilt);
            m_selecting = false;
        }
    }
    Refresh();
    SendSelectionChanged();
}

void CDatasheetView::OnScreenUpdatingChanged(bool /*on*/)
{
    // Height and width changes that arrive with screen updating off return before dropping any
    // cached text and only set this flag. Which rows or columns they touched is not remembered, so
    // both caches go entirely.
    if (refreshPending) {
        refreshPending = false;
        ClearCaches();
    }
}

void CDatasheetView::OnCellChanged(Spreadsheet::Cell& cell)
{
    const _st_range at(_st_point(cell.RowIndex(), cell.ColumnIndex()));
    // Dropped even when the cell is out of view; otherwise scrolling back to it could show the old
    // text.
    DropCachedRange(at);
    if (IsRangeVisible(at)) {
        // The layout comes before the repaint because painting only reads what the layout worked
        // out.
        LayoutWhenAllowed();
        Invalidate();
    }
}

void CDatasheetView::SendSelectionChanged()
{
    // The validation aids are brought up to date first, so listeners to the event find them
    // matching the new selection.
    UpdateValidationAids();
    Sender().FireEvent(Events::Control::CBase(Events::Control::SelectionChangedId, this));
}

void CDatasheetView::OnEventFired(const EventService::CEvent& event)
{
    // The base class sees each event first; the chain below then picks a single branch by id, and
    // several branches return early.
    CSheetView::OnEventFired(event);
    namespace T = Spreadsheet::EventTypes;
    namespace V = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    const bool updating = Spreadsheet::AppSwitches::Current().ScreenUpdating();
    if (id == T::Application_ScreenUpdatingChanged) {
        if (worksheet && updating)
            if (auto* layout = Layout(); layout && !layout->Selection().ranges.empty())
                ScrollIntoView(layout->Selection().ranges.front());
    } else if (id == T::Layout_TopRowChanged || id == T::Layout_LeftColumnChanged) {
        // The view moves itself, then passes the same event on to its own listeners.
        Refresh();
        Sender().FireEvent(event);
    } else if (id == T::Layout_SelectionChanged) {
        // Set while Select or OnLayoutAttached writes the selection itself. Those callers send
        // their own notification, so handling the event here too would scroll and notify a second
        // time.
        if (m_selecting)
            return;
        if (auto* layout = Layout(); layout && !layout->Selection().ranges.empty())
            ScrollIntoView(layout->Selection().ranges.front());
        SendSelectionChanged();
        Invalidate();
    } else if (id == Spreadsheet::Vba::EventTypes::Control_FontChanged || id == V::SheetView_Changed) {
        m_headerFont.reset();
        ClearCaches();
        Refresh();
    } else if (id == V::SheetView_ViewModelChanging) {
        // The pointer is let go before the view model is exchanged and fetched again on the
        // Changed event, so nothing in between reads the outgoing model.
        viewSettings = nullptr;
    } else if (id == V::SheetView_ViewModelChanged) {
        viewSettings =
            controlModel ? Spreadsheet::Cast::To<Spreadsheet::DataView>(controlModel->ViewModel()) : nullptr;
        Refresh();
    } else if (id == T::View_Changed) {
        Refresh();
    } else if (id == T::Cell_ValueChanged || id == T::Cell_FormatChanged) {
        // The cast relies on the id: both cell events carry a Cell as sender. Cells of other
        // sheets are filtered out below.
        auto* cell = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Cell>&>(event).Sender();
        if (cell && worksheet && cell->GetDatasheet() == worksheet)
            OnCellChanged(*cell);
    } else if (id == T::Book_RangeChanged) {
        if (!worksheet)
            return;
        // One event can carry lists for several sheets, so they are matched by sheet index. Cached
        // text goes for each range, while layout and repaint are asked for only when the range is
        // visible.
        for (const Spreadsheet::ChangedRanges& list :
             static_cast<const Spreadsheet::Events::Book::RangeChanged&>(event).Lists()) {
            if (list.sheet != worksheet->SheetIndex())
                continue;
            for (const _st_range& range : list.ranges) {
                DropCachedRange(range);
                if (IsRangeVisible(range)) {
                    LayoutWhenAllowed();
                    Invalidate();
                }
            }
        }
    } else if (id == T::Rows_HeightChanged || id == T::Columns_WidthChanged) {
        // With updating off the change is only noted; OnScreenUpdatingChanged clears the caches
        // later.
        if (!updating) {
            refreshPending = true;
            return;
        }
        const auto& change = static_cast<const Spreadsheet::Events::IntervalProperty<long>&>(event);
        const auto first = static_cast<std::int32_t>(change.First());
        const auto last = static_cast<std::int32_t>(change.Last());
        // Only the resized span loses its cached text: if rows 3 to 5 change height, entries of
        // rows 3, 4 and 5 go and the others are kept.
        DropCachedRange(id == T::Rows_HeightChanged ? _st_range::EntireRows(first, last)
                                                    : _st_range::EntireColumns(first, last));
        Refresh();
    } else if (id == T::Rows_AllHeightsChanged || id == T::Columns_AllWidthsChanged) {
        if (!updating) {
            refreshPending = true;
            return;
        }
        ClearCaches();
        Refresh();
    } else if (id == T::Columns_Inserted || id == T::Columns_Removed || id == T::Rows_HiddenChanged ||
               id == T::Rows_HiddenListChanged || id == T::Columns_HiddenChanged || id == T::Sheet_CellsChanged ||
               id == T::Book_Calculate || id == T::Book_Import || id == T::Rows_Rearranged ||
               id == T::Rows_Reordered || id == T::Rows_Inserted || id == T::Rows_Removed ||
               id == T::Rows_RemovedList) {
        // These changes can alter how many rows and columns are visible and which cell sits at a
        // cached position, so the counts are reset and both caches emptied.
        m_rowCount = m_columnCount = -1;
        ClearCaches();
        Refresh();
        if (!IsLayoutCurrent()) {
            // Cells may be gone: no paint may read the old records until
            // the layout runs again.
            m_records.clear();
            m_hyperlinks.clear();
        }
        // Rows or columns came, went or moved under the selection: what it
        // holds changed, and those who show it (the bars) look again.
        if (id == T::Rows_Inserted || id == T::Rows_Removed || id == T::Rows_RemovedList ||
            id == T::Rows_Rearranged || id == T::Rows_Reordered || id == T::Columns_Inserted ||
            id == T::Columns_Removed)
            SendSelectionChanged();
    } else if (id == T::Sheet_ScrollAreaChanged) {
        UpdateHorizontalScrollbar();
        UpdateVerticalScrollbar();
        const _st_range& area = worksheet ? worksheet->ScrollArea() : _st_range();
        auto* layout = Layout();
        if (area.IsValid() && layout) {
            // Brings the top row inside the area: with rows 5 to 20 allowed, a top row of 2
            // becomes 5 and one of 30 becomes 20.
            if (topRow < area.first.row)
                SetTopRow(area.first.row);
            else if (topRow > area.last.row)
                SetTopRow(area.last.row);
            if (leftColumn > area.last.column)
                SetLeftColumn(area.last.column);
            // Selecting the same cells again lets Select clamp them to the new area; flags 0 means
            // no extra scrolling and no growing of the joined selection.
            Select(layout->activeCell, layout->focusCell, 0);
        }
    } else if (id == T::Clipboard_Changed) {
        UpdateCopyMarquee();
    }
}

void CDatasheetView::UpdateCopyMarquee()
{
    bool on = false;
    if (worksheet && book) {
        const Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
        // The marquee belongs to this view only if book, sheet index and a valid range all match
        // the clipboard's source.
        on = clipboard.SourceBook() == book && clipboard.SourceReference().sheet == worksheet->SheetIndex() &&
             clipboard.SourceReference().range.IsValid();
        // The clipboard belongs to the application, not the sheet, so one subscription serves
        // every later binding and the flag keeps it from being repeated.
        if (!m_clipboardWatched) {
            Subscribe(&clipboard);
            m_clipboardWatched = true;
        }
    }
    if (on == m_copyMarquee)
        return;
    m_copyMarquee = on;
    // The dashes start from zero the next time the marquee is shown.
    if (!on)
        m_marqueeDashOffset = 0;
    Invalidate();
}

// Clamps both ranges to the scroll area, scrolls, grows them to merges, stores them in the layout
// and makes their bounding range the single selection. Does nothing without a layout or worksheet,
// or when either range is invalid.
void CDatasheetView::Select(const _st_range& active, const _st_range& focus, std::uint32_t flags)
{
    auto* layout = Layout();
    if (!layout || !worksheet || !active.IsValid() || !focus.IsValid())
        return;
    _st_range a = active;
    _st_range f = focus;
    if (const _st_range& area = worksheet->ScrollArea(); area.IsValid()) {
        // Each edge is clamped on its own. With rows 5 to 10 allowed, rows 3 to 12 become 5 to 10,
        // and rows 20 to 22, wholly outside, collapse to row 10.
        auto clamp = [&](_st_range r) {
            r.first.row = std::clamp(r.first.row, area.first.row, area.last.row);
            r.last.row = std::clamp(r.last.row, area.first.row, area.last.row);
            r.first.column = std::clamp(r.first.column, area.first.column, area.last.column);
            r.last.column = std::clamp(r.last.column, area.first.column, area.last.column);
            return r;
        };
        a = clamp(a);
        f = clamp(f);
    }
    if (flags & 2)
        ScrollIntoView(a);
    if (flags & 4)
        ScrollIntoView(f);
    // A focus range reaching the last row or column, as whole columns and rows do, skips the
    // growth, so a merge at its corner does not widen it.
    if (f.last.row < _st_range::LastRow && f.last.column < _st_range::LastColumn) {
        a = vd::GrowToMerged(worksheet, a);
        f = vd::GrowToMerged(worksheet, f);
    }
    layout->activeCell = a;
    layout->focusCell = f;
    _st_range selection = vd::Bounding(a, f);
    if (flags & 1)
        selection = vd::GrowToMerged(worksheet, selection);
    // Only the first cell is scrolled to, so a selection larger than the window shows its top left
    // corner.
    if (flags & 8)
        ScrollIntoView(_st_range(selection.first));
    const auto& current = layout->Selection().ranges;
    // An unchanged selection is neither written nor announced. A selection of several ranges
    // always counts as different and is replaced by the one range.
    if (current.size() != 1 || current.front() != selection) {
        Spreadsheet::Vba::Controls::RangeList list;
        list.ranges.push_back(selection);
        m_selecting = true;
        layout->SetSelection(list);
        m_selecting = false;
        SendSelectionChanged();
    }
    // Repaints even when the selection is the same, because the active or focus cell may have
    // moved within it.
    Invalidate();
}

} // namespace VirtualControls
