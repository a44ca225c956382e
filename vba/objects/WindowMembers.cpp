/*
 * Answers the script's Window members by name over a model window. Calls go through
 * InvokeWindowMember, reads through GetWindowProperty and writes through SetWindowProperty; the
 * first two return false for a name they do not handle, while a write to such a name is ignored.
 * The helpers find the active sheet's view or pane afresh for each access, because the active
 * sheet can change between two script lines. Members that need a view or pane do nothing when
 * there is none. Positions and sizes are converted between points and the model's unit on the way
 * in and out.
 */
#include "vba/objects/Window.h"

#include "vba/objects/Range.h"
#include "vba/objects/Sheets.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"
#include "vba/objects/Book.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/PaneLayout.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/View.h"
#include "model/Windows.h"
#include "workbook/extractors/Selection.h"

#include <cmath>

namespace VBE {

namespace window_members_detail {

bool WindowMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// value * by / over, rounded half away from zero.
std::int32_t ScaledWindowValue(std::int32_t value, std::int64_t by, std::int64_t over)
{
    // The product is formed in 64 bits, since value * by can exceed 32. Integer division cuts
    // toward zero, so half the divisor is added with the sign of the product: 7 * 72 = 504, plus
    // 500, over 1000 gives 1, and -7 gives -1.
    const std::int64_t product = std::int64_t(value) * by;
    return static_cast<std::int32_t>(product >= 0 ? (product + over / 2) / over : (product - over / 2) / over);
}

// Window positions are kept in thousandths of an inch.
std::int32_t ToPoints(std::int32_t stored) { return ScaledWindowValue(stored, 72, 1000); }
// One point is 1000 / 72, stored as 14, and ToPoints(14) = (1008 + 500) / 1000 brings back 1. The
// stored unit is finer than a point, so whole points survive the round trip.
std::int32_t FromPoints(std::int32_t points) { return ScaledWindowValue(points, 1000, 72); }

// Works for any kind of active sheet, unlike the two helpers below, which answer only for a
// datasheet. Zoom relies on this.
Spreadsheet::View* ActiveView(Spreadsheet::Window& window)
{
    Spreadsheet::Sheet* sheet = window.ActiveSheet();
    return sheet ? window.View(sheet) : nullptr;
}

// Null when no sheet is active, when the active one is no datasheet, or when its view has no
// datasheet pane active; callers must check.
Spreadsheet::DatasheetPane* ActivePane(Spreadsheet::Window& window)
{
    Spreadsheet::Sheet* sheet = window.ActiveSheet();
    if (!sheet || !Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet))
        return nullptr;
    Spreadsheet::View* view = window.View(sheet);
    const auto pane = view ? view->ActivePane() : Spreadsheet::SharedPtr<Spreadsheet::Object>();
    return pane ? Spreadsheet::Cast::To<Spreadsheet::DatasheetPane>(pane.Get()) : nullptr;
}

Spreadsheet::DataView* ActiveDataView(Spreadsheet::Window& window)
{
    Spreadsheet::Sheet* sheet = window.ActiveSheet();
    if (!sheet || !Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet))
        return nullptr;
    Spreadsheet::View* view = window.View(sheet);
    return view ? Spreadsheet::Cast::To<Spreadsheet::DataView>(view) : nullptr;
}

// Moves the active pane by the net of the four distances times step. LargeScroll passes a step of
// 10, so down:=3, up:=1 from row 5 gives 5 + 10 * 2 = 25.
void Scroll(Spreadsheet::Window& window, const CArguments& arguments, std::int32_t step)
{
    static const std::vector<std::u16string> names{u"down", u"up", u"toright", u"toleft"};
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    std::int64_t by[4];
    // An omitted direction counts as 0, and the indexes follow the order of the names above: down,
    // up, right, left.
    for (int i = 0; i < 4; ++i)
        by[i] = ArgumentAs<std::int32_t>(slots[i], 0, VariantType::Number);
    const std::int64_t horizontal = by[2] - by[3];
    std::int64_t vertical = by[0] - by[1];
    // When both directions come to nothing, as in a call without arguments, the pane goes one step
    // down.
    if (horizontal == 0 && vertical == 0)
        vertical = 1;
    Spreadsheet::DatasheetPane* pane = ActivePane(window);
    if (!pane)
        return;
    // The sums are 64-bit, so large arguments cannot overflow before the bounds are checked.
    const std::int64_t column = pane->LeftColumn() + step * horizontal;
    const std::int64_t row = pane->TopRow() + step * vertical;
    // A target outside the grid leaves this axis where it is, without clamping; the other axis is
    // still moved. A pane already in place is not set again.
    if (column >= 0 && column <= _st_range::LastColumn && column != pane->LeftColumn())
        pane->SetLeftColumn(static_cast<int>(column));
    if (row >= 0 && row <= _st_range::LastRow && row != pane->TopRow())
        pane->SetTopRow(static_cast<int>(row));
}

void RaiseWindowType(const std::u16string& member)
{
    RaiseMemberError(u"Window::" + member + u": invalid type");
}

} // namespace window_members_detail

using namespace window_members_detail;

bool WindowMemberTakesNoArguments(const std::u16string& name) { return WindowMemberIs(name, u"NewWindow"); }

bool InvokeWindowMember(Spreadsheet::Window& window, const std::u16string& name, const CArguments& arguments,
                        _st_variant& result)
{
    // Cleared first, so that members with nothing to hand back, such as the scrolls or a Parent
    // without a book, give an empty result.
    result.Clear();
    if (WindowMemberIs(name, u"Close")) {
        // Whether the close went through: a Workbook_BeforeClose may keep it.
        Spreadsheet::SharedPtr<Spreadsheet::Window> held(&window);
        // Fetched before the close, because the outcome is read from this book's list of windows
        // afterwards.
        Spreadsheet::Book* book = window.GetBook();
        // The close of a window whose book's code runs waits for the safe
        // point, as the book's own close does; it is taken as done. Inside
        // the book's Workbook_BeforeClose the close under way takes it.
        const auto* vba = book ? Spreadsheet::Cast::To<CBookVba>(book) : nullptr;
        // True from WaitsForSafePoint means the close has been put off. The lambda holds the
        // window by count and looks again whether it is still among its book's windows, since it
        // may have been closed in between.
        if (book && !(vba && vba->InBeforeClose()) && WaitsForSafePoint(CEngine::Instance().RunsCodeOf(*book), [held] {
                if (Spreadsheet::Book* owner = held->GetBook())
                    if (owner->GetWindows().IndexOf(held.Get()) != Utils::Invalid<unsigned>)
                        held->Close();
            })) {
            result = true;
            return true;
        }
        window.Close();
        // The close counts as done when the window is gone from the book's list; a window without
        // a book counts as closed. The held reference keeps the address from being reused by
        // another window while it is compared.
        bool closed = true;
        if (book)
            for (unsigned i = 0; i < book->GetWindows().Count(); ++i)
                closed = closed && book->GetWindows().Item(i).Get() != &window;
        result = closed;
    } else if (WindowMemberIs(name, u"LargeScroll") || WindowMemberIs(name, u"SmallScroll")) {
        Scroll(window, arguments, WindowMemberIs(name, u"LargeScroll") ? 10 : 1);
    } else if (WindowMemberIs(name, u"NewWindow")) {
        // SetObject gets true for objects the model already holds, as here, and false for those
        // created on the spot, as the ranges and sheet collections below.
        if (const auto made = window.NewWindow())
            result.SetObject(made.Get(), true);
    } else if (WindowMemberIs(name, u"Parent")) {
        if (Spreadsheet::Book* book = window.GetBook())
            result.SetObject(book, true);
    } else {
        return false;
    }
    return true;
}

// Returns true for a known name even when there is no value to give, for instance ActiveCell on a
// sheet that is no datasheet; result then stays as the caller passed it.
bool GetWindowProperty(Spreadsheet::Window& window, const std::u16string& name, _st_variant& result)
{
    if (WindowMemberIs(name, u"ActiveSheet")) {
        if (Spreadsheet::Sheet* sheet = window.ActiveSheet())
            result.SetObject(sheet, true);
    } else if (WindowMemberIs(name, u"ActiveCell")) {
        Spreadsheet::Sheet* sheet = window.ActiveSheet();
        const _st_ref cell = SpreadsheetExtractors::ActiveCellOfWindow(window);
        // Only the first cell of the reported area is handed out, so an area B2:C3 would give B2.
        if (sheet && Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet) && cell.IsArea() && cell.range.IsValid())
            result.SetObject(new CRange(window.GetBook(), _st_ref(sheet->SheetIndex(), _st_range(cell.range.first))),
                             false);
    } else if (WindowMemberIs(name, u"DisplayGridlines") || WindowMemberIs(name, u"DisplayHeadings")) {
        if (Spreadsheet::DataView* view = ActiveDataView(window))
            result = WindowMemberIs(name, u"DisplayGridlines") ? view->DisplayGridlines() : view->DisplayHeadings();
    } else if (WindowMemberIs(name, u"DisplayHorizontalScrollbar")) {
        result = window.DisplayHorizontalScrollBar();
    } else if (WindowMemberIs(name, u"DisplayVerticalScrollbar")) {
        result = window.DisplayVerticalScrollBar();
    } else if (WindowMemberIs(name, u"DisplayWorkbookTabs")) {
        result = window.DisplayWorkbookTabs();
    } else if (WindowMemberIs(name, u"Height")) {
        result = static_cast<double>(ToPoints(window.Height()));
    } else if (WindowMemberIs(name, u"Left")) {
        result = static_cast<double>(ToPoints(window.Left()));
    } else if (WindowMemberIs(name, u"Width")) {
        result = static_cast<double>(ToPoints(window.Width()));
    } else if (WindowMemberIs(name, u"Top")) {
        // The model's vertical position runs the other way from the script's, so the sign is
        // turned here and turned back on writing: Top = 10 is stored as -139 and read as 10.
        result = static_cast<double>(ToPoints(-window.Top()));
    } else if (WindowMemberIs(name, u"ScrollRow") || WindowMemberIs(name, u"ScrollColumn")) {
        // Row and column go out as the pane holds them, with no offset, and the setter takes them
        // the same way.
        if (Spreadsheet::DatasheetPane* pane = ActivePane(window))
            result = static_cast<double>(WindowMemberIs(name, u"ScrollRow") ? pane->TopRow() : pane->LeftColumn());
    } else if (WindowMemberIs(name, u"SelectedSheets")) {
        Spreadsheet::Book* book = window.GetBook();
        // With no recorded selection the active sheet itself is returned, not a collection of one.
        // Code that reads this member must expect both kinds of object.
        if (window.SelectedSheets().empty() || !book) {
            if (Spreadsheet::Sheet* sheet = window.ActiveSheet())
                result.SetObject(sheet, true);
        } else {
            std::vector<Spreadsheet::Sheet*> sheets;
            for (std::uint16_t index : window.SelectedSheets())
                if (Spreadsheet::Sheet* sheet = book->GetSheets().Item(index))
                    sheets.push_back(sheet);
            result.SetObject(new CSheets(*book, std::move(sheets)), false);
        }
    } else if (WindowMemberIs(name, u"Window")) {
        result = std::u16string(u"Application");
    } else if (WindowMemberIs(name, u"WindowState")) {
        result = static_cast<double>(window.WindowState());
    } else if (WindowMemberIs(name, u"Zoom")) {
        if (Spreadsheet::View* view = ActiveView(window))
            result = std::round(view->Zoom() * 100 * 1e6) / 1e6;
    } else {
        return false;
    }
    return true;
}

void SetWindowProperty(Spreadsheet::Window& window, const std::u16string& name, const _st_variant& value)
{
    // Resolved once for all members below, so they test the type of the plain value.
    // SelectedSheets alone goes back to the unresolved argument.
    const _st_variant read = ResolveValue(&value, true);
    const bool isBoolean = read.Type() == VariantType::Boolean;
    if (WindowMemberIs(name, u"DisplayGridlines") || WindowMemberIs(name, u"DisplayHeadings")) {
        const bool gridlines = WindowMemberIs(name, u"DisplayGridlines");
        // Flags take only a Boolean; a number is refused with an error. The type is checked before
        // the view is sought, so a wrong value is reported even when no datasheet is active.
        if (!isBoolean)
            return RaiseWindowType(gridlines ? u"DisplayGridlines" : u"DisplayHeadings");
        if (Spreadsheet::DataView* view = ActiveDataView(window)) {
            if (gridlines)
                view->SetDisplayGridlines(read.ToBool());
            else
                view->SetDisplayHeadings(read.ToBool());
        }
    } else if (WindowMemberIs(name, u"DisplayHorizontalScrollbar")) {
        if (!isBoolean)
            return RaiseWindowType(u"DisplayHorizontalScrollbar");
        window.SetDisplayHorizontalScrollBar(read.ToBool());
    } else if (WindowMemberIs(name, u"DisplayVerticalScrollbar")) {
        if (!isBoolean)
            return RaiseWindowType(u"DisplayVerticalScrollbar");
        window.SetDisplayVerticalScrollBar(read.ToBool());
    } else if (WindowMemberIs(name, u"DisplayWorkbookTabs")) {
        if (!isBoolean)
            return RaiseWindowType(u"DisplaySheetTabs");
        window.SetDisplayWorkbookTabs(read.ToBool());
    } else if (WindowMemberIs(name, u"Height") || WindowMemberIs(name, u"Left") || WindowMemberIs(name, u"Width") ||
               WindowMemberIs(name, u"Top")) {
        const std::u16string member = WindowMemberIs(name, u"Height") ? u"Height"
                                      : WindowMemberIs(name, u"Left") ? u"Left"
                                      : WindowMemberIs(name, u"Width") ? u"Width"
                                                                        : u"Top";
        if (read.Type() != VariantType::Number)
            return RaiseWindowType(member);
        const double points = std::trunc(read.ToDouble());
        // Written as a negated range so that NaN is refused too. The limit also keeps the cast and
        // the scaled result within 32 bits: a million points come to about 13.9 million stored
        // units.
        if (!(points > -1e6 && points < 1e6))
            return RaiseMemberError(u"Window::" + member + u": Invalid argument.");
        // Fractions of a point are already cut: 10.9 becomes 10, which is stored as (10000 + 36) /
        // 72 = 139.
        const std::int32_t stored = FromPoints(static_cast<std::int32_t>(points));
        if (member == u"Height")
            window.SetHeight(stored);
        else if (member == u"Left")
            window.SetLeft(stored);
        else if (member == u"Width")
            window.SetWidth(stored);
        else
            window.SetTop(-stored);
    } else if (WindowMemberIs(name, u"ScrollRow") || WindowMemberIs(name, u"ScrollColumn")) {
        const bool rows = WindowMemberIs(name, u"ScrollRow");
        if (!read.IsNumber())
            return RaiseWindowType(rows ? u"ScrollRow" : u"ScrollColumn");
        // Truncation comes before the range check, so -0.5 passes as row 0, while -1 is refused.
        const double position = std::trunc(read.ToDouble());
        // Beyond the grid there is nothing to show.
        if (!(position >= 0 && position <= (rows ? _st_range::LastRow : _st_range::LastColumn)))
            return RaiseMemberError(rows ? u"Window::ScrollRow: Invalid argument." : u"Window::ScrollColumn: Invalid argument.");
        if (Spreadsheet::DatasheetPane* pane = ActivePane(window)) {
            if (rows)
                pane->SetTopRow(static_cast<int>(position));
            else
                pane->SetLeftColumn(static_cast<int>(position));
        }
    } else if (WindowMemberIs(name, u"SelectedSheets")) {
        // The collection itself, not its default member.
        Spreadsheet::Object* object = value.Type() == VariantType::Object ? value.GetObject() : nullptr;
        const CSheets* sheets = object ? dynamic_cast<const CSheets*>(object) : nullptr;
        // Anything but a sheet collection is ignored without an error, a single sheet included.
        if (!sheets)
            return;
        std::vector<std::uint16_t> indexes;
        // Items leaves out sheets deleted since the collection was made, so the indexes belong to
        // sheets still in their book.
        for (Spreadsheet::Sheet* sheet : sheets->Items())
            indexes.push_back(sheet->SheetIndex());
        window.SetSelectedSheets(indexes);
    } else if (WindowMemberIs(name, u"WindowState")) {
        if (!read.IsNumber())
            return RaiseWindowType(u"WindowState");
        const double state = std::trunc(read.ToDouble());
        // Just these three values are accepted after truncation; any other number raises an error
        // and leaves the state alone.
        if (state != -4143 && state != -4140 && state != -4137)
            return RaiseMemberError(u"Window::WindowState: Invalid argument.");
        window.SetWindowState(static_cast<std::int32_t>(state));
    } else if (WindowMemberIs(name, u"Zoom")) {
        double zoom = 0;
        // A Boolean stands for a fixed percentage, 200 for True and 100 for False, and so passes
        // the range check below.
        if (isBoolean)
            zoom = read.ToBool() ? 200 : 100;
        else if (read.IsNumber())
            zoom = read.ToDouble();
        else
            return RaiseWindowType(u"Zoom");
        // A view shows 10 to 400 percent.
        if (!(zoom >= 10 && zoom <= 400))
            return RaiseMemberError(u"Window::Zoom: Invalid argument.");
        // Scripts speak in percent and the view keeps a factor: 150 is stored as 1.5.
        if (Spreadsheet::View* view = ActiveView(window))
            view->SetZoom(zoom / 100);
    }
}

} // namespace VBE
