/*
 * Answers VBA's calls, property reads and property writes on a sheet by comparing the member name,
 * ignoring case, with the names known here. A false answer lets CDatasheet and CSheet try their
 * next layer, which for a call ends at a procedure in the sheet's own module. Members that give
 * cells hand out new range objects tied to the book and the sheet's index, so the sheet must still
 * be in its book. After raising an error the member functions still answer true, because the name
 * was known. The functions at the end run the sheet's event procedures while events are on.
 */
#include "vba/objects/Sheet.h"

#include "vba/objects/ListObjects.h"
#include "vba/objects/ModuleObjects.h"
#include "vba/objects/Names.h"
#include "vba/objects/PageSetup.h"
#include "vba/objects/Range.h"
#include "vba/objects/RangeReaders.h"
#include "vba/objects/Book.h"
#include "vba/objects/ShapeCollections.h"
#include "vba/objects/SheetProtection.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Exception.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheets.h"
#include "model/SortSettings.h"
#include "workbook/BookImpl.h"
#include "workbook/extractors/Lookups.h"
#include "workbook/extractors/Selection.h"

#include <cmath>

namespace VBE {

namespace sheet_members_detail {

bool SheetMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// Puts the sheet's name before the message, as in "[Sheet 'Data']: Range: Invalid argument".
// Callers leave on their own after calling it, so a new check needs its own return.
void RaiseSheetError(const Spreadsheet::Sheet& sheet, const std::u16string& message)
{
    RaiseMemberError(u"[Sheet '" + sheet.Name() + u"']: " + message);
}

// A sheet object kept after its sheet was deleted makes no ranges: its
// index may name a sheet added since.
bool RefuseDeletedSheet(const Spreadsheet::Sheet& sheet)
{
    if (sheet.IsInBook())
        return false;
    RaiseSheetError(sheet, u"The sheet has been deleted");
    return true;
}

// Takes only the cells from the reference and the index from the sheet. A sheet named inside the
// reference is dropped, so callers must pass the right sheet. A deleted sheet raises the error and
// leaves the value empty.
_st_variant NewSheetRange(Spreadsheet::Sheet& sheet, const _st_ref& reference)
{
    _st_variant value;
    if (RefuseDeletedSheet(sheet))
        return value;
    // Objects made on the spot go in with false, while objects that something else still holds go
    // in with true. Keep to this when adding members, or the ownership no longer balances.
    value.SetObject(new CRange(sheet.GetBook(), _st_ref(sheet.SheetIndex(), reference.range)), false);
    return value;
}

// The one cell a Cells or Range argument pair names, 1-based; false outside
// the grid.
bool SheetCellAt(const CArguments& arguments, _st_range& cell)
{
    // The fallback of 0 lies outside the 1-based grid, so an argument that yields no number fails
    // the check below.
    const std::int32_t row = ArgumentAs<std::int32_t>(arguments.Value(0), 0, VariantType::Number);
    const std::int32_t column = ArgumentAs<std::int32_t>(arguments.Value(1), 0, VariantType::Number);
    if (row < 1 || row > _st_range::LastRow + 1 || column < 1 || column > _st_range::LastColumn + 1)
        return false;
    // Cells(2, 3) becomes row 1 and column 2 counted from 0, which is C2.
    cell = _st_range(_st_point(row - 1, column - 1));
    return true;
}

// Serves PrintOut and PrintPreview. Each argument given overrides one option, and an absent one
// leaves that option as it was constructed.
void PrintSheet(Spreadsheet::Sheet& sheet, const CArguments& arguments, bool preview)
{
    // The order of the names fixes the slot numbers used below: slots[2] is copies because it
    // stands third. Insert or move a name only together with those numbers.
    static const std::vector<std::u16string> names{u"from",    u"to",            u"copies",
                                                   u"preview", u"activeprinter", u"printtofile",
                                                   u"collate", u"prtofilename",  u"ignoreprintareas"};
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    // Reads a whole number, dropping the fraction, so 2.9 copies become 2. A value that isn't a
    // number, a NaN or one beyond two thousand million either way gives the fallback, as it
    // couldn't be converted to 32 bits reliably.
    const auto whole = [](const _st_variant* value, std::int32_t fallback) {
        const _st_variant read = ResolveValue(value, true);
        const double number = read.IsNumber() ? read.ToDouble() : fallback;
        return number > -2e9 && number < 2e9 ? static_cast<std::int32_t>(number) : fallback;
    };
    auto options = Spreadsheet::MakeShared<Spreadsheet::Print::Options>(false);
    // The last argument tells whether To was given at all, since its fallback of 0 alone wouldn't
    // show that. To is read only together with From.
    if (slots[0])
        options->pages = Spreadsheet::Print::Options::PagesText(whole(slots[0], 0), true, whole(slots[1], 0),
                                                                slots[1] != nullptr);
    if (slots[2])
        options->copies = whole(slots[2], 1);
    // PrintPreview forces the preview; PrintOut shows one only when its own Preview argument is
    // true.
    options->preview = preview || (slots[3] && ResolveValue(slots[3], true).ToBool());
    if (slots[4])
        options->activePrinter = ToString(slots[4]);
    if (slots[5])
        options->printToFile = ResolveValue(slots[5], true).ToBool();
    if (slots[6])
        options->collate = ResolveValue(slots[6], true).ToBool();
    if (slots[7])
        options->fileName = ToString(slots[7]);
    if (slots[8])
        options->ignorePrintAreas = ResolveValue(slots[8], true).ToBool();
    auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(&sheet);
    Spreadsheet::Application::Instance().PrintOut(*source, *options);
}

// Rows or Columns: the whole lines a reference (or the used range) spans.
void SheetLines(Spreadsheet::Datasheet& sheet, const CArguments& arguments, bool rows, _st_variant& result)
{
    const std::u16string member = rows ? u"Rows" : u"Columns";
    if (arguments.Count() > 1)
        return RaiseSheetError(sheet, member + u": Wrong number of arguments.");
    // Without an argument the used range stands, so plain Rows covers the rows from its first to
    // its last.
    _st_ref reference(sheet.SheetIndex(), sheet.UsedRange().range);
    const _st_variant given = arguments.Count() == 1 ? ResolveValue(arguments.Value(0), true) : _st_variant();
    if (given.Type() == VariantType::Number) {
        // A number is that row or column (from 1), as for the global Rows
        // and Columns: read as text, 7 named the cell A7, so Columns(7)
        // was column A.
        const double line = std::trunc(given.ToDouble()) - 1;
        // The negated test also refuses a NaN, for which both comparisons are false. Columns(7)
        // gives 6 here and passes; Columns(0.5) gives -1 and is refused.
        if (!(line >= 0 && line <= (rows ? _st_range::LastRow : _st_range::LastColumn)))
            return RaiseSheetError(sheet, member + u": Invalid argument");
        const auto at = static_cast<std::int32_t>(line);
        reference = rows ? _st_ref(sheet.SheetIndex(), at, at, 0, 0) : _st_ref(sheet.SheetIndex(), 0, 0, at, at);
    } else if (arguments.Count() == 1) {
        // An argument that isn't a number is read as text and resolved as a reference, such as
        // "B:D".
        reference = sheet.ResolveReference(ToString(arguments.Value(0)));
    }
    if (!reference.IsArea() || reference.IsRefError() || !reference.range.IsValid())
        return RaiseSheetError(sheet, member + u": Invalid argument");
    const _st_range& range = reference.range;
    // Keeps one axis and widens it over the whole sheet. For B2:D5, Rows takes 1 to 4 counted from
    // 0, the sheet's rows 2 to 5, and Columns takes 1 to 3, columns B to D.
    const _st_ref span = rows ? _st_ref::EntireRows(sheet.SheetIndex(), range.first.row, range.last.row)
                              : _st_ref::EntireColumns(sheet.SheetIndex(), range.first.column, range.last.column);
    // These objects aren't made through NewSheetRange, so the check for a deleted sheet has to be
    // made here.
    if (RefuseDeletedSheet(sheet))
        return;
    if (rows)
        result.SetObject(new CRangeRows(sheet.GetBook(), span), false);
    else
        result.SetObject(new CRangeColumns(sheet.GetBook(), span), false);
}

// Range(text), or Range(first, last): the rectangle both corners span.
void SheetRange(Spreadsheet::Datasheet& sheet, const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() < 1 || arguments.Count() > 2)
        return RaiseSheetError(sheet, u"Range: Wrong number of arguments");
    _st_range corners[2];
    for (std::size_t i = 0; i < arguments.Count(); ++i) {
        _st_ref reference;
        const _st_variant* value = arguments.Value(i);
        // A Range object gives its first area only. Anything else, including an object that is no
        // Range, is read as text and resolved from this sheet.
        if (const CRange* range = value && value->Type() == VariantType::Object ? RangeOf(value) : nullptr)
            reference = range->FirstArea();
        else
            reference = sheet.ResolveReference(ToString(value));
        // The result gets this sheet's index, so a corner on another sheet must be refused;
        // otherwise it would turn into the same cells of this sheet.
        if (!reference.IsArea() || reference.IsRefError() || !reference.range.IsValid() ||
            reference.sheet != sheet.SheetIndex())
            return RaiseSheetError(sheet, u"Range: Invalid argument");
        corners[i] = reference.range;
    }
    _st_range range = corners[0];
    // The corners may come in either order and may be larger than one cell. Range("D5", "B2")
    // takes the smaller row and column, 1 and 1, and the larger ones, 4 and 3, which makes B2:D5.
    if (arguments.Count() == 2)
        range = _st_range({std::min(corners[0].first.row, corners[1].first.row),
                           std::min(corners[0].first.column, corners[1].first.column)},
                          {std::max(corners[0].last.row, corners[1].last.row),
                           std::max(corners[0].last.column, corners[1].last.column)});
    result = NewSheetRange(sheet, _st_ref(sheet.SheetIndex(), range));
}

// Evaluates the text as a formula seen from this sheet. A reference comes back as a range object,
// and other values come back as they are.
void SheetEvaluate(Spreadsheet::Datasheet& sheet, const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return RaiseSheetError(sheet, u"Evaluate: Wrong number of arguments.");
    const std::u16string text = ToString(arguments.Value(0));
    WbLib::CBookImpl* logic = WbLib::CBookImpl::Of(sheet.GetBook());
    // Empty text, or a book with no CBookImpl, leaves the result as the caller cleared it and
    // raises no error.
    if (text.empty() || !logic)
        return;
    _st_variant value;
    if (!logic->EvaluateText(text, sheet.SheetIndex(), value))
        return RaiseMemberError(u"Evaluate: Invalid formula '" + text + u"'");
    const _st_ref* reference = value.GetRef();
    if (!reference) {
        result = value;
        return;
    }
    // A reference that is not a valid area leaves the result empty.
    if (reference->IsArea() && reference->range.IsValid()) {
        // The formula may point to another sheet, and NewSheetRange uses the index of the sheet it
        // is given. So the reference's own sheet is looked up first, and this sheet serves only
        // when the reference names none or the lookup finds none.
        Spreadsheet::Sheet* target = sheet.GetBook()->GetSheets().Item(reference->sheet);
        if (target && reference->sheet != _st_ref::NoSheet)
            result = NewSheetRange(*target, *reference);
        else
            result = NewSheetRange(sheet, *reference);
    }
}

// Paste and PasteSpecial: the clipboard goes to a destination's first
// cell (the sheet's selection without one), checked as Range.PasteSpecial
// checks it.
void SheetPaste(Spreadsheet::Datasheet& sheet, const CArguments& arguments, bool special)
{
    static const std::vector<std::u16string> names{u"destination", u"link"};
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    _st_ref destination;
    // Only Paste reads a destination; PasteSpecial leaves it unset and so goes on to the sheet's
    // active cell.
    if (!special && slots[0])
        destination = ReferenceOf(slots[0]);
    if (!destination.IsArea() || !destination.range.IsValid())
        destination = SpreadsheetExtractors::ActiveCellOfSheet(sheet);
    // With no active cell to fall back on there is nowhere to paste, and the call ends without an
    // error.
    if (!destination.IsArea() || !destination.range.IsValid())
        return;
    // A destination that names no sheet means this one; one that names another sheet keeps it.
    if (destination.sheet == _st_ref::NoSheet)
        destination.sheet = sheet.SheetIndex();
    _st_variant range;
    range.SetObject(new CRange(sheet.GetBook(), _st_ref(destination.sheet, destination.range)), false);
    _st_variant ignored;
    VbObjectOf(range)->Invoke(u"PasteSpecial", CArguments(), ignored);
}

// The call context for Worksheet_SelectionChange. On entering the procedure it fills the Target
// parameter, which RunMacroInContext isn't given as an argument. It holds the sheet by reference,
// so it must not outlive the sheet.
class CSelectionContext : public CCallContext {
public:
    CSelectionContext(Spreadsheet::Datasheet& sheet) : CCallContext(sheet.GetBook()), m_sheet(sheet) {}
    void OnEnter() override
    {
        // Finds the parameter by its name, so a procedure that calls it something else runs
        // without having it filled.
        _st_variant* target = CEngine::Instance().GetLocal(u"TARGET");
        if (!target)
            return;
        const _st_ref selected = SpreadsheetExtractors::ActiveCell();
        if (!selected.IsArea() || !selected.range.IsValid())
            return;
        // Only the cells come from the active selection; the sheet index is that of the sheet
        // whose event runs.
        target->SetObject(new CRange(m_sheet.GetBook(), _st_ref(m_sheet.SheetIndex(), selected.range)), false);
    }

private:
    Spreadsheet::Datasheet& m_sheet;
};

// Tells whether the book would still show a sheet without this one. The sheet must be in a book,
// which the caller checks first.
bool OtherSheetVisible(const Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::Sheets& sheets = sheet.GetBook()->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (const Spreadsheet::Sheet* other = sheets.Item(i); other && other != &sheet && other->IsVisible())
            return true;
    return false;
}

} // namespace sheet_members_detail

using namespace sheet_members_detail;

// Handles the calls that sheets of every kind share. Names not compared here go on to protection
// and then to shapes, and only when both turn the name down is the answer false.
bool InvokeSheetMember(Spreadsheet::Sheet& sheet, const std::u16string& name, const CArguments& arguments,
                       _st_variant& result)
{
    result.Clear();
    try {
        if (SheetMemberIs(name, u"Activate") || SheetMemberIs(name, u"Select")) {
            if (!RefuseDeletedSheet(sheet))
                sheet.Activate();
        } else if (SheetMemberIs(name, u"Calculate")) {
            if (Spreadsheet::Book* book = sheet.GetBook())
                book->Calculate(false, sheet.SheetIndex());
        } else if (SheetMemberIs(name, u"Delete")) {
            // A sheet whose own module runs (its event) goes at the safe
            // point, its code ended; so does one deleted inside a nested loop.
            // The refusal of the last visible sheet reaches the code at once.
            const Spreadsheet::SharedPtr<Spreadsheet::Sheet> held(&sheet);
            Spreadsheet::Book* book = sheet.GetBook();
            if (book && !OtherSheetVisible(sheet))
                throw Spreadsheet::Exception(u"Book must have at least one visible sheet");
            // A true answer means the removal waits for the safe point, so nothing more happens
            // now; false means it can be done at once, in the statement below. The held pointer
            // keeps the sheet object alive in both cases, and its copy in the lambda does so until
            // the waiting removal has run.
            if (book && !WaitsForSafePoint(CEngine::Instance().RunsCodeOfSheet(sheet), [held] {
                    // The book is asked for again, since the sheet may have left it while the
                    // removal waited; then there is nothing to remove. A refusal at that point is
                    // shown in a message box, as the statement that asked for the deletion is
                    // already over and can't receive an error.
                    Spreadsheet::Book* owner = held->GetBook();
                    try {
                        if (owner)
                            owner->GetSheets().Remove(held.Get());
                    } catch (const Spreadsheet::Exception& refusal) {
                        Spreadsheet::Application::Instance().MsgBox(refusal.Message(), 0);
                    }
                }))
                book->GetSheets().Remove(&sheet);
        } else if (SheetMemberIs(name, u"PrintOut") || SheetMemberIs(name, u"PrintPreview")) {
            PrintSheet(sheet, arguments, SheetMemberIs(name, u"PrintPreview"));
        } else if (!InvokeSheetProtection(sheet, name, arguments) && !InvokeSheetShapes(sheet, name, arguments, result)) {
            return false;
        }
    } catch (const Spreadsheet::Exception& refusal) {
        // Refusals thrown by the model become VBA errors here. The name still counts as known, so
        // no later layer tries it again.
        RaiseMemberError(refusal.Message());
    }
    return true;
}

bool GetSheetProperty(Spreadsheet::Sheet& sheet, const std::u16string& name, _st_variant& result)
{
    if (SheetMemberIs(name, u"Index")) {
        // VBA counts sheets from 1, so the first sheet's 0 reads as 1. A sheet without a book, or
        // with no valid index, reads as 0.
        const std::uint32_t index = sheet.GetBook() ? sheet.Index() : 0xFFFFFFFF;
        result = index == 0xFFFFFFFF ? 0.0 : static_cast<double>(index + 1);
    } else if (SheetMemberIs(name, u"Name")) {
        result = sheet.Name();
    } else if (SheetMemberIs(name, u"CodeName")) {
        result = sheet.CodeName();
    } else if (SheetMemberIs(name, u"Visible")) {
        result = static_cast<double>(sheet.Visibility());
    } else {
        return GetSheetProtection(sheet, name, result) || GetSheetShape(sheet, name, result);
    }
    return true;
}

bool SetSheetProperty(Spreadsheet::Sheet& sheet, const std::u16string& name, const _st_variant& value)
{
    // Protection is asked first, so a name it accepts never reaches the comparisons below.
    if (SetSheetProtection(sheet, name, value))
        return true;
    if (SheetMemberIs(name, u"Visible")) {
        // A number loses its fraction and keeps its low byte, so 2.7 asks for 2. A Boolean asks
        // for 0 when True and for 1 when False, and other types are refused.
        const _st_variant read = ResolveValue(&value, true);
        std::uint8_t requested = 0;
        if (read.Type() == VariantType::Number)
            requested = static_cast<std::uint8_t>(static_cast<std::int64_t>(std::trunc(read.ToDouble())) & 0xFF);
        else if (read.Type() == VariantType::Boolean)
            requested = read.ToBool() ? 0 : 1;
        else
            return RaiseSheetError(sheet, u"Invalid value was assigned to the Visible property"), true;
        sheet.SetVisibility(requested);
        // The value is read back because the model can leave the visibility unchanged without
        // throwing; that has to reach VBA as an error.
        if (sheet.Visibility() != requested)
            RaiseSheetError(sheet, u"Unable to set the Visible property");
        return true;
    }
    if (SheetMemberIs(name, u"Name")) {
        const _st_variant read = ResolveValue(&value, true);
        // A value that isn't text leaves the name alone and raises no error.
        if (!read.IsString())
            return true;
        const std::u16string text(read.GetString());
        Spreadsheet::Book* book = sheet.GetBook();
        if (!book)
            return RaiseMemberError(u"SetProperty(sheet): Invalid book"), true;
        if (text.empty())
            return RaiseSheetError(sheet, u"Unable to set the Name property"), true;
        // Setting the exact current name does nothing. "data" for a sheet called "Data" differs
        // here and goes on to the rename.
        if (text == sheet.Name())
            return true;
        // The same name in other case renames the tab; only another sheet's
        // name is taken.
        if (const Spreadsheet::Sheet* other = book->GetSheets().Item(std::u16string_view(text)); other && other != &sheet)
            return RaiseSheetError(sheet, u"Sheet with this name already exists in the book"), true;
        sheet.SetName(text);
        return true;
    }
    return false;
}

// Handles the calls only worksheets have. It runs before InvokeSheetMember, which gets a name only
// when this answers false.
bool InvokeDatasheetMember(Spreadsheet::Datasheet& sheet, const std::u16string& name, const CArguments& arguments,
                           _st_variant& result)
{
    result.Clear();
    if (SheetMemberIs(name, u"Cells")) {
        if (arguments.Count() != 2)
            return RaiseSheetError(sheet, u"Worksheet.Cells: Wrong number of arguments"), true;
        _st_range cell;
        if (!SheetCellAt(arguments, cell))
            return RaiseSheetError(sheet, u"Worksheet.Cells: Outside the sheet"), true;
        result = NewSheetRange(sheet, _st_ref(sheet.SheetIndex(), cell));
    } else if (SheetMemberIs(name, u"Range")) {
        SheetRange(sheet, arguments, result);
    } else if (SheetMemberIs(name, u"Rows") || SheetMemberIs(name, u"Columns")) {
        SheetLines(sheet, arguments, SheetMemberIs(name, u"Rows"), result);
    } else if (SheetMemberIs(name, u"UsedRange")) {
        // A sheet without cells uses A1, as code that starts from the used
        // range expects a range to start from.
        const _st_ref used = sheet.UsedRange();
        result = NewSheetRange(sheet, used.range.IsValid() ? used : _st_ref(sheet.SheetIndex(), 0, 0));
    } else if (SheetMemberIs(name, u"Evaluate")) {
        SheetEvaluate(sheet, arguments, result);
    } else if (SheetMemberIs(name, u"Paste") || SheetMemberIs(name, u"PasteSpecial")) {
        SheetPaste(sheet, arguments, SheetMemberIs(name, u"PasteSpecial"));
    } else if (SheetMemberIs(name, u"Names")) {
        if (arguments.Count() > 1)
            return RaiseMemberError(u"Sheet::Names: Invalid arguments"), true;
        // The collection is made for this one call and held by the pointer. Without an argument
        // the result takes a share of it; with one, Item is called on it and the collection itself
        // is let go on return.
        auto names = Spreadsheet::SharedPtr<CNames>::Adopt(new CNames(sheet.GetNames()));
        if (arguments.Count() == 0)
            result.SetObject(names.Get(), true);
        else
            names->Invoke(u"Item", arguments, result);
    } else if (SheetMemberIs(name, u"ListObjects")) {
        if (arguments.Count() > 1)
            return RaiseMemberError(u"Sheet::ListObjects: Invalid arguments"), true;
        auto lists = Spreadsheet::SharedPtr<CListObjects>::Adopt(new CListObjects(sheet));
        if (arguments.Count() == 0)
            result.SetObject(lists.Get(), true);
        else
            lists->Invoke(u"Item", arguments, result);
    } else if (SheetMemberIs(name, u"Hyperlinks")) {
        auto links = Spreadsheet::SharedPtr<CHyperlinks>::Adopt(new CHyperlinks(sheet, nullptr));
        if (arguments.Count() == 0)
            result.SetObject(links.Get(), true);
        else
            links->Invoke(u"Item", arguments, result);
    } else {
        return false;
    }
    return true;
}

// Reads worksheet properties. The members passed on to InvokeDatasheetMember get an empty argument
// list, so Rows read this way covers the rows of the used range.
bool GetDatasheetProperty(Spreadsheet::Datasheet& sheet, const std::u16string& name, _st_variant& result)
{
    // Members that take no argument read as properties too.
    if (SheetMemberIs(name, u"UsedRange") || SheetMemberIs(name, u"Rows") || SheetMemberIs(name, u"Columns") ||
        SheetMemberIs(name, u"Names") || SheetMemberIs(name, u"Hyperlinks") || SheetMemberIs(name, u"ListObjects"))
        return InvokeDatasheetMember(sheet, name, CArguments(), result);
    if (SheetMemberIs(name, u"Sort")) {
        // The sort settings belong to the sheet and are shared with the result, whereas the
        // PageSetup object below is new at each read.
        result.SetObject(&sheet.GetSort(), true);
        return true;
    }
    if (SheetMemberIs(name, u"PageSetup")) {
        result.SetObject(new CPageSetup(sheet), false);
        return true;
    }
    if (SheetMemberIs(name, u"ScrollArea")) {
        const _st_range& area = sheet.ScrollArea();
        // Without a scroll area the property reads as an empty string.
        result = area.IsValid() ? area.ToString() : std::u16string();
        return true;
    }
    if (SheetMemberIs(name, u"TypeName")) {
        result = std::u16string(u"Worksheet");
        return true;
    }
    return false;
}

bool SetDatasheetProperty(Spreadsheet::Datasheet& sheet, const std::u16string& name, const _st_variant& value)
{
    if (!SheetMemberIs(name, u"ScrollArea"))
        return false;
    const _st_variant read = ResolveValue(&value, true);
    if (!read.IsString())
        return RaiseSheetError(sheet, u"ScrollArea: Invalid type"), true;
    const _st_ref reference = sheet.ResolveReference(std::u16string(read.GetString()));
    // Text that resolves to no valid area leaves the present scroll area in place and raises no
    // error.
    if (reference.IsArea() && !reference.IsRefError() && reference.range.IsValid())
        sheet.SetScrollArea(reference.range);
    return true;
}

// CSheet tries this after the built-in members, so a module procedure named like one of them, such
// as Activate, isn't reached through the sheet object.
bool CallModuleProcedure(Spreadsheet::Vba::ModuleOwner& owner, const std::u16string& name,
                         const CArguments& arguments, _st_variant& result)
{
    // An owner without a module, or with one that isn't a CModuleImpl, gives null and so the
    // answer false.
    CModuleImpl* module = owner.Module() ? Spreadsheet::Cast::To<CModuleImpl>(owner.Module()) : nullptr;
    return module && InvokeModuleProcedure(*module, name, arguments, result);
}

void RunSheetProcedure(Spreadsheet::Sheet& sheet, const std::u16string& name)
{
    CEngine& engine = CEngine::Instance();
    if (!engine.eventsEnabled || !sheet.GetBook())
        return;
    // The lock is taken before the context is built and lasts until the function returns, so it
    // covers the whole run of the procedure.
    const auto held = SpreadsheetExtractors::LockBook(sheet.GetBook());
    CCallContext context(sheet.GetBook());
    std::u16string full = name;
    // A plain event name gets the sheet's code name in front, or its tab name when there is no
    // code name, as in "Sheet1.Worksheet_Activate". This picks the procedure of this sheet among
    // those of the same name. A name with "!" is already qualified and is passed as it stands.
    if (name.find(u'!') == std::u16string::npos)
        full = (sheet.CodeName().empty() ? sheet.Name() : sheet.CodeName()) + u"." + name;
    engine.RunMacroInContext(full, context, true);
}

void RunSelectionChange(Spreadsheet::Datasheet& sheet)
{
    CEngine& engine = CEngine::Instance();
    if (!engine.eventsEnabled || !sheet.GetBook())
        return;
    const auto held = SpreadsheetExtractors::LockBook(sheet.GetBook());
    // Supplies Target when the procedure is entered; a plain CCallContext would leave it unset.
    CSelectionContext context(sheet);
    engine.RunMacroInContext(u"Worksheet_SelectionChange", context, true);
}

} // namespace VBE
