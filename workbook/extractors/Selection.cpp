/*
 * Reads and writes the selection held by the layout in the active pane of a window's view. The
 * reading functions end in FirstSelected and the writing ones in Select, and both reach the layout
 * through LayoutOf. A missing book, window, sheet or layout gives an invalid reference on reading
 * and leaves the selection as it was on writing.
 */
#include "workbook/extractors/Selection.h"

#include "foundation/Cast.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/View.h"
#include "model/Window.h"
#include "model/vba/SheetViews.h"

namespace SpreadsheetExtractors {

namespace selection_detail {

using Layout = Spreadsheet::Vba::Controls::DatasheetLayout;

// Null when the window has no view of the sheet, so both callers test the result before use.
Layout* LayoutOf(Spreadsheet::Window& window, const Spreadsheet::Sheet& sheet)
{
    Spreadsheet::View* view = window.View(&sheet);
    return view ? Spreadsheet::Cast::To<Layout>(view->ActivePane().Get()) : nullptr;
}

// Returns the whole first area, not just its active cell: with B2:D5 selected the result is B2:D5.
// A sheet that is not a datasheet gives an invalid reference.
_st_ref FirstSelected(Spreadsheet::Window& window, Spreadsheet::Sheet* sheet)
{
    if (!sheet || !dynamic_cast<Spreadsheet::Datasheet*>(sheet))
        return {};
    const Layout* layout = LayoutOf(window, *sheet);
    if (!layout || layout->Selection().ranges.empty())
        return {};
    return _st_ref(sheet->SheetIndex(), layout->Selection().ranges.front());
}

void Select(Spreadsheet::Window& window, Spreadsheet::Sheet& sheet, const std::vector<_st_range>& areas)
{
    // Comes before the checks, so the sheet is activated even when no area is left to select.
    window.ActiveSheet(&sheet);
    Layout* layout = LayoutOf(window, sheet);
    if (!layout || areas.empty())
        return;
    // Both ends come from the first area, whatever follows it: for B2:D5 and F1 they are B2 and
    // D5.
    layout->activeCell = _st_range(areas.front().first);
    layout->focusCell = _st_range(areas.front().last);
    Spreadsheet::Vba::Controls::RangeList list;
    list.ranges.assign(areas.begin(), areas.end());
    layout->SetSelection(list);
    // The window is given the first area alone, while the layout keeps the full list.
    window.SetSelection(_st_ref(sheet.SheetIndex(), areas.front()));
}

void SelectArea(Spreadsheet::Window& window, const _st_ref& reference, bool widenMerged)
{
    Spreadsheet::Book* book = window.GetBook();
    if (!book || !reference.IsArea() || !reference.range.IsValid())
        return;
    Spreadsheet::Sheet* sheet = book->GetSheets().Item(reference.sheet);
    if (!sheet)
        return;
    _st_range area = reference.range;
    // Only a single cell widens: with B2:C3 merged, B2 becomes B2:C3, but B2:B4 stays as given.
    if (widenMerged && area.IsSingleCell())
        if (auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheet))
            if (const _st_range* merged = datasheet->MergedRangeAt(area.first.row, area.first.column))
                area = *merged;
    Select(window, *sheet, {area});
}

} // namespace selection_detail

_st_ref ActiveCell()
{
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    Spreadsheet::Book* book = app ? app->ActiveBook() : nullptr;
    Spreadsheet::Window* window = book ? book->ActiveWindow() : nullptr;
    return window ? ActiveCellOfWindow(*window) : _st_ref();
}

// Asks for the given sheet's own view in the active window, so the sheet need not be the active
// one.
_st_ref ActiveCellOfSheet(Spreadsheet::Datasheet& sheet)
{
    Spreadsheet::Book* book = sheet.GetBook();
    Spreadsheet::Window* window = book ? book->ActiveWindow() : nullptr;
    return window ? selection_detail::FirstSelected(*window, &sheet) : _st_ref();
}

_st_ref ActiveCellOfWindow(Spreadsheet::Window& window)
{
    return selection_detail::FirstSelected(window, window.ActiveSheet());
}

void SetSelection(Spreadsheet::Book& book, const std::vector<_st_ref>& areas)
{
    Spreadsheet::Window* window = book.ActiveWindow();
    if (!window || areas.empty())
        return;
    Spreadsheet::Sheet* sheet = book.GetSheets().Item(areas.front().sheet);
    if (!sheet)
        return;
    std::vector<_st_range> ranges;
    // The first area decides the sheet; areas on other sheets and invalid ones are dropped.
    for (const _st_ref& area : areas)
        if (area.IsArea() && area.sheet == areas.front().sheet && area.range.IsValid())
            ranges.push_back(area.range);
    selection_detail::Select(*window, *sheet, ranges);
}

void SelectInBook(Spreadsheet::Book& book, const _st_ref& reference)
{
    if (Spreadsheet::Window* window = book.ActiveWindow())
        selection_detail::SelectArea(*window, reference, true);
}

void SelectInWindow(Spreadsheet::Window& window, const _st_ref& reference)
{
    selection_detail::SelectArea(window, reference, false);
}

} // namespace SpreadsheetExtractors
