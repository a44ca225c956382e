/*
 * Keeps a formula bar editor and an in-place cell editor showing one text while a worksheet cell
 * is edited, and writes that text to the book. Control, window, book and layout events arrive in
 * OnEventFired; key and mouse queries arrive in OnEventQuery first and can be swallowed there. An
 * edit opens in BeginEditing, gets its active editor when one takes the focus, and closes through
 * CommitEditing or CancelEditing. The handlers share the edited cell, the active side, the point
 * mode flag and the committing flag, so the order in which these change decides how the next event
 * is read.
 */
#include "views/FormulaBarSite.h"

#include "views/DatasheetView.h"
#include "views/FormulaEditorView.h"

#include "controls/ControlEvents.h"
#include "controls/FormEvents.h"
#include "controls/FormImpl.h"
#include "drawing/ModelColour.h"
#include "foundation/Assert.h"
#include "model/Exception.h"
#include "foundation/ObjectEvent.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/ClipboardModel.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/ModelEventTypes.h"
#include "model/Style.h"
#include "model/Window.h"
#include "model/WindowEvents.h"
#include "model/vba/BarControls.h"
#include "model/vba/Font.h"
#include "model/vba/SheetViews.h"
#include "model/vba/VbaEvents.h"
#include "workbook/BookImpl.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Selection.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>

using VirtualControls::CFormulaEditor;

namespace {

constexpr unsigned kSiteTab = 9, kSiteEnter = 13, kSiteShiftKey = 0x10, kSiteCtrlKey = 0x11;
constexpr unsigned kSiteEscape = 27, kSiteF2 = 0x71, kSiteF4 = 0x73;

// The range 0x21 to 0x28 takes in both ends: the paging keys, End, Home and the four arrows in the
// Windows virtual-key numbering.
bool SiteIsNavigationKey(unsigned k) { return k >= 0x21 && k <= 0x28; }

// Keys that never start editing in the grid.
bool SiteIsNonEditingKey(unsigned k)
{
    // This range includes F2 (0x71), which does start an edit, so OnKeyQuery tests for F2 before
    // it asks here.
    if (k >= 0x70 && k <= 0x82)
        return true;
    switch (k) {
    case kSiteEnter: case kSiteEscape: case kSiteTab: case kSiteShiftKey: case kSiteCtrlKey:
    case 0x25: case 0x26: case 0x27: case 0x28: case 0x24: case 0x23: case 0x21: case 0x22:
    case 0x5D: case 0x5B: case 0x5C: case 0x14: case 0x91: case 0x90: case 0x13: case 0x2A: case 0x5F:
    case 0x2E: case 0x2D: case 0x6E:
        return true;
    default:
        return false;
    }
}

// A caret directly after one of these characters can take a reference. In "=A1+" the "+" before
// the caret qualifies; in "=A1" the "1" does not.
bool SiteIsReferenceOperator(char16_t c)
{
    return std::u16string_view(u",=(+-*\\/^&><").find(c) != std::u16string_view::npos;
}

// One corner's absolute flags stepped on: A1 -> $A$1 -> A$1 -> $A1 -> A1.
std::uint8_t SiteCycleCorner(std::uint8_t flags, std::uint8_t column, std::uint8_t row)
{
    const bool c = flags & column;
    const bool r = flags & row;
    // Both new flags start false, so the case with no branch below, column absolute and row
    // relative, ends as fully relative and closes the cycle.
    bool nc = false, nr = false;
    if (!r && !c) {
        nr = nc = true;
    } else if (r && c) {
        nr = true;
    } else if (r && !c) {
        nc = true;
    }
    // Just the two bits passed in are cleared, so the other corner's flags in the same byte
    // survive.
    flags = static_cast<std::uint8_t>(flags & ~(column | row));
    return static_cast<std::uint8_t>(flags | (nc ? column : 0) | (nr ? row : 0));
}

} // namespace

namespace FormulaEditor {

// Builds the in-place model once and keeps it for the life of the site. It starts hidden, and
// later edits show and refill this same model, so other methods use m_inplaceModel without a null
// check.
CFormulaBarSite::CFormulaBarSite()
{
    using Spreadsheet::Vba::Controls::FormulaEditor;
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    if (app) {
        auto made = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(app->GetFactory().CreateControl(1017));
        // The cast gives null if the factory made some other type of control. The test on
        // m_inplaceModel below then creates the editor directly, as it also does when there is no
        // application.
        m_inplaceModel = Spreadsheet::SharedPtr<FormulaEditor>(dynamic_cast<FormulaEditor*>(made.Get()));
    }
    if (!m_inplaceModel)
        m_inplaceModel = Spreadsheet::SharedPtr<FormulaEditor>::Adopt(new FormulaEditor);
    m_inplaceModel->SetName(u"Cell Editor");
    if (Spreadsheet::Vba::Font* font = m_inplaceModel->GetFont()) {
        font->SetName(u"Segoe UI");
        font->SetWeight(400);
        font->SetHeight(10);
        font->SetFlags(2);
    }
    m_inplaceModel->SetSize(0, 250);
    m_inplaceModel->SetBorderStyle(1);
    m_inplaceModel->SetBorderColor(0xDDDCDA);
    m_inplaceModel->SetVisible(false);
    Subscribe(&m_inplaceModel->Sender());
}

CFormulaBarSite::~CFormulaBarSite()
{
    // The grid's child view points at the in-place model: take it away first.
    if (m_gridView)
        m_gridView->RemoveChild(m_inplaceModel.Get());
    // Subscriptions end before the model is released, because the site is subscribed to that
    // model's own sender.
    UnsubscribeAll();
    m_inplaceModel = nullptr;
}

// An explicitly set book wins over the grid's book. The result is null when there is neither, and
// callers have to allow for that.
Spreadsheet::Book* CFormulaBarSite::Book() const
{
    if (m_book)
        return m_book;
    return m_gridView ? m_gridView->book : nullptr;
}

bool CFormulaBarSite::ShowsWorksheet() const { return m_gridView && m_gridView->worksheet; }

// The edited cell doubles as the editing flag. It can be valid while there is no active editor:
// BeginEditing sets the cell, but the side is chosen when an editor gains the focus.
bool CFormulaBarSite::IsEditing() const { return m_editedCell.IsValid(); }

bool CFormulaBarSite::IsEditor(const VirtualControls::CControl* control) const
{
    // The null test matters, since either editor pointer may itself be null and would otherwise
    // match a null control.
    return control && (control == m_barEditor || control == m_inplaceView);
}

void CFormulaBarSite::SetBook(Spreadsheet::Book* book)
{
    // The window's book was also subscribed by SetWindow. If the old book is that same one, its
    // subscription has to stay, or the window's book events would stop arriving.
    if (m_book && (!m_window || m_window->GetBook() != m_book))
        Unsubscribe(m_book);
    m_book = book;
    if (m_book)
        Subscribe(m_book);
    if (m_barEditor && m_barEditor->Editor())
        m_barEditor->Editor()->SetEditedBook(Book());
}

void CFormulaBarSite::SetFormHost(VirtualForm::CFormImpl* form)
{
    if (m_form)
        Unsubscribe(m_form);
    m_form = form;
    if (m_form)
        Subscribe(m_form);
}

// Passing null detaches the bar. The old editor is unsubscribed and deactivated while m_barEditor
// still points at it, and RefreshCell then fills the new one from the grid's current cell.
void CFormulaBarSite::SetBarEditor(CFormulaEditor* editor)
{
    if (m_barEditor)
        Unsubscribe(&m_barEditor->Sender());
    LeaveEditor(ActiveSide::Bar);
    m_barEditor = editor;
    if (m_barEditor) {
        Subscribe(&m_barEditor->Sender());
        if (auto* model = m_barEditor->Editor()) {
            // The model needs the book before RefreshCell gives it a reference and text.
            model->SetEditedBook(Book());
            model->SetTabStop(false);
            if (Spreadsheet::Vba::Font* font = model->GetFont()) {
                font->SetName(u"Calibri");
                font->SetHeight(10);
            }
        }
    }
    RefreshCell();
}

// Swaps the grid the site works on; null just lets go of the old one, as happens when the grid
// reports that it is detached. The in-place model outlives the grid, but its view belongs to the
// grid's children and has to be looked up again for each new grid.
void CFormulaBarSite::SetSheetView(VirtualControls::CDatasheetView* view)
{
    if (view == m_gridView)
        return;
    if (m_gridView) {
        Unsubscribe(&m_gridView->Sender());
        if (m_gridView->controlModel)
            Unsubscribe(&m_gridView->controlModel->Sender());
        // The in-place view is unsubscribed and deactivated before RemoveChild, after which the
        // pointer could no longer be relied on.
        if (m_inplaceView)
            Unsubscribe(&m_inplaceView->Sender());
        LeaveEditor(ActiveSide::Inplace);
        m_inplaceView = nullptr;
        m_gridView->RemoveChild(m_inplaceModel.Get());
    }
    // The old layout is released before m_gridView changes, so no scroll event of the old grid
    // reaches the site once it works on the new one.
    WatchLayout(nullptr);
    m_gridView = view;
    if (m_gridView) {
        Subscribe(&m_gridView->Sender());
        if (m_gridView->controlModel)
            Subscribe(&m_gridView->controlModel->Sender());
        m_gridView->CreateChild(m_inplaceModel.Get());
        // The view is found through its model. If the cast gives null there is no in-place editor,
        // and OnKeyQuery then does not start edits from the grid.
        m_inplaceView = Spreadsheet::Cast::To<CFormulaEditor>(m_gridView->FindChild(m_inplaceModel.Get()));
        if (m_inplaceView)
            Subscribe(&m_inplaceView->Sender());
        WatchLayout(m_gridView->Layout());
        RefreshCell();
    }
    // Runs for a null view too, which is what disables the bar once no grid is left.
    UpdateBarEditorState();
}

// The in-place editor follows the grid's scrolling.
void CFormulaBarSite::WatchLayout(const EventService::CSender* layout)
{
    // BeginEditing calls this for each edit, usually with the layout already watched. Returning
    // here avoids a second subscription to the same sender.
    if (layout == m_layoutSender)
        return;
    if (m_layoutSender)
        Unsubscribe(m_layoutSender);
    m_layoutSender = layout;
    if (m_layoutSender)
        Subscribe(m_layoutSender);
}

// Follows another window and its book. The book's subscription is shared with SetBook, so each of
// the two methods checks the other's pointer before it unsubscribes.
void CFormulaBarSite::SetWindow(Spreadsheet::Window* window)
{
    if (window == m_window)
        return;
    if (m_window) {
        Unsubscribe(m_window);
        // When the window's book is also m_book, the subscription still serves m_book and is left
        // in place.
        if (Spreadsheet::Book* book = m_window->GetBook(); book && book != m_book)
            Unsubscribe(book);
    }
    m_window = window;
    if (m_window) {
        Subscribe(m_window);
        if (Spreadsheet::Book* book = m_window->GetBook())
            Subscribe(book);
    } else if (IsEditing()) {
        // With no window left the edit is dropped, not committed.
        CancelEditing();
    }
    RefreshCell();
}

void CFormulaBarSite::RefreshCell()
{
    if (!m_barEditor || !m_barEditor->Editor())
        return;
    // The empty reference goes in first, so without a worksheet the bar does not go on naming the
    // previous cell.
    m_barEditor->Editor()->SetReference(Spreadsheet::Clipboard::EmptyReference());
    if (ShowsWorksheet())
        m_barEditor->Editor()->SetReference(EditedRef());
    UpdateEditorText();
}

// Gives the text to edit for the first cell of the reference; the rest of a larger range is
// ignored. No book, no worksheet, a reference that is no area, or a missing cell all give an empty
// string. With strip set, an array member loses its enclosing braces.
std::u16string CFormulaBarSite::GetEditText(const _st_ref& reference, bool strip)
{
    Spreadsheet::Book* book = Book();
    if (!book || !ShowsWorksheet() || !reference.IsArea())
        return {};
    const Spreadsheet::Cell* cell =
        m_gridView->worksheet->FindCell(reference.range.first.row, reference.range.first.column);
    if (!cell)
        return {};
    if (cell->HasFormula() || (cell->GetFlags() & Spreadsheet::Cell::ArrayMember)) {
        const auto* impl = static_cast<const WbLib::CBookImpl*>(book->Cast(WbLib::CBookImpl::TypeId()));
        std::u16string text = impl ? impl->CellEditText(*cell) : std::u16string();
        // Takes one character off each end: "{=A1:A3*2}" has 10 characters, and substr(1, 8)
        // leaves "=A1:A3*2". The size test keeps size() - 2 from wrapping below zero.
        if (strip && (cell->GetFlags() & Spreadsheet::Cell::ArrayMember) && text.size() >= 2)
            text = text.substr(1, text.size() - 2);
        return text;
    }
    // A formula kept as the file gave it shows its text, not its value.
    if (const std::u16string_view kept = cell->UnreadFormula(); !kept.empty())
        return u"=" + std::u16string(kept);
    const _st_variant& value = cell->Value();
    // A plain number does not say that it is a date, so the cell's number format is asked as well.
    // Either way the text then comes from FormatValue and not from ToString.
    const bool date = value.Type() == VariantType::Date ||
                      (value.IsNumber() && book->StyleNumberFormatKind(cell->StyleIndex()) == 4);
    if (date) {
        std::u16string text;
        book->FormatValue(text, 0xFFFC, value);
        return text;
    }
    return value.ToString();
}

// Refills the bar from the reference its model already holds, so that reference must be set first.
// It overwrites whatever is in the bar, which is why the event handlers call it only when no edit
// is open.
void CFormulaBarSite::UpdateEditorText()
{
    Utils::Assert(m_barEditor && m_barEditor->Editor(), u"UpdateEditorText: Invalid Editor");
    auto* model = m_barEditor->Editor();
    model->SetText(u"");
    // Braces are kept because this is the text at rest; the paths that open an edit ask for the
    // stripped form.
    model->SetText(GetEditText(model->Reference(), false));
}

// Accepts null, so callers can pass ActiveEditor() without checking whether a side is active.
void CFormulaBarSite::Deactivate(CFormulaEditor* editor)
{
    if (!editor)
        return;
    editor->SetEditing(false);
    editor->SetHighlighting(false);
}

// Does nothing unless the given side is the active one, so replacing the bar does not disturb the
// in-place editor, nor the reverse. The edited cell is left as it is.
void CFormulaBarSite::LeaveEditor(ActiveSide side)
{
    if (m_activeSide != side)
        return;
    Deactivate(ActiveEditor());
    m_activeSide = ActiveSide::None;
}

// Opens an edit on the reference. With enterMode set, as when typing starts the edit, navigation
// keys in the in-place editor leave the cell; F2 and a click into the bar pass false, so those
// keys move the caret. No side is active on return: OnEditorFocusGained picks it when an editor
// gets the focus.
void CFormulaBarSite::BeginEditing(const _st_ref& reference, bool enterMode)
{
    if (Spreadsheet::Application* app = Spreadsheet::Application::Existing())
        app->GetClipboard().Clear();
    Deactivate(ActiveEditor());
    m_activeSide = ActiveSide::None;
    // A missing, disabled or locked bar refuses the edit before m_editedCell is touched, so
    // IsEditing does not turn true. Callers have to check, as OnKeyQuery does through the in-place
    // view's visibility.
    if (!m_barEditor || !m_barEditor->IsEnabled() || m_barEditor->IsLocked())
        return;
    m_editedCell = reference;
    m_enterMode = enterMode;
    if (m_gridView)
        WatchLayout(m_gridView->Layout());
    if (reference.IsValid())
        DisplayInplaceEditor();
    if (m_gridView && m_gridView->controlModel) {
        // The grid's own selection is hidden for the length of the edit.
        m_gridView->controlModel->SetSelectionHidden(reference.IsValid());
        m_gridView->Invalidate();
    }
    ShowReferenceHighlights();
}

void CFormulaBarSite::ResetCarets()
{
    if (m_barEditor)
        m_barEditor->SetCaret(0, 0, 0);
    if (m_inplaceView)
        m_inplaceView->SetCaret(0, 0, 0);
}

// Gives the cell an edit would apply to. With A1:C3 selected and B2 active it returns B2; with A1
// active it returns the whole selection, whose first cell is A1 anyway. It dereferences
// m_gridView, so callers must know that there is a grid.
_st_ref CFormulaBarSite::EditedRef() const
{
    const _st_ref selection = m_gridView->GetSelectionRef();
    const auto* layout = m_gridView->Layout();
    if (!layout || !selection.IsArea())
        return selection;
    const _st_range& active = layout->activeCell;
    if (!active.IsValid() || active.first == selection.range.first || !selection.range.Contains(active))
        return selection;
    return _st_ref(selection.sheet, active);
}

void CFormulaBarSite::SelectInGrid(const _st_ref& reference)
{
    // The active cell inside a selection (Tab walked there): the selection
    // stays.
    if (m_gridView && reference.IsArea()) {
        const _st_ref edited = EditedRef();
        // With A1:C3 selected, B2 active and B2 asked for, the edited range matches the request
        // but not the selection, so nothing is selected anew and A1:C3 survives the commit.
        if (edited.sheet == reference.sheet && edited.range == reference.range &&
            edited.range != m_gridView->GetSelectionRef().range)
            return;
    }
    if (m_window)
        SpreadsheetExtractors::SelectInWindow(*m_window, reference);
    // The grid follows the window; without one (or when the window shows
    // another view) it selects the range itself.
    if (m_gridView && reference.IsArea() && m_gridView->GetSelectionRef() != reference)
        m_gridView->Select(reference.range, reference.range, 2);
}

namespace formula_bar_detail {

// What the compiler wrote to the book's console after the position: its
// last line is the reason (the line before repeats the formula). The
// console stops taking lines once full, so the reason may be missing.
std::u16string RefusalMessage(const std::u16string& console, std::size_t from)
{
    std::u16string message = u"The formula contains an error.";
    // The caller passes the console's length from before the compile as from. If nothing was added
    // since, only the general message is left to give.
    if (from >= console.size())
        return message;
    std::u16string_view added(console);
    added.remove_prefix(from);
    // Trailing line breaks go first; otherwise the search for the last line would find an empty
    // one.
    while (!added.empty() && (added.back() == u'\n' || added.back() == u'\r'))
        added.remove_suffix(1);
    // For "FC> Formula: =1+" followed by a line "FC>   Reason", the last line is taken, "> " is
    // found at index 2, four characters are dropped, then the remaining spaces, which leaves
    // "Reason".
    const std::size_t lineStart = added.find_last_of(u'\n');
    std::u16string_view reason = lineStart == std::u16string_view::npos ? added : added.substr(lineStart + 1);
    // Without the console's prefix ("FC> ") and the indent.
    if (const std::size_t mark = reason.substr(0, 6).find(u"> "); mark != std::u16string_view::npos)
        reason.remove_prefix(mark + 2);
    while (!reason.empty() && reason.front() == u' ')
        reason.remove_prefix(1);
    // A last line that starts with "Formula:" is the repeated formula and not a reason, so it is
    // not shown.
    if (!reason.empty() && reason.substr(0, 8) != u"Formula:")
        message += u"\n" + std::u16string(reason);
    return message;
}

} // namespace formula_bar_detail

// Writes the active editor's text to the edited cell and closes the edit. True means the edit is
// over or there was nothing to commit; false means the text was refused, the edit stays open and
// the editor has been asked to take the focus back. Callers move on in the grid only after true.
bool CFormulaBarSite::CommitEditing(bool array)
{
    if (!IsEditing() || !ActiveEditor())
        return true;
    // Copied because the cell is still needed by SelectInGrid after EndEditing.
    const _st_ref copy = m_editedCell;
    Utils::Assert(m_gridView, u"CommitEditing: Invalid View");
    const std::u16string text = ActiveEditor()->Text();
    // Unchanged text is not written. The comparison uses the stripped form, so an array formula
    // that was opened and left alone counts as unchanged, and is not rewritten as an ordinary
    // formula in one cell.
    if (text != GetEditText(copy, true)) {
        bool result = true;
        // While this is set OnEventFired drops cell, book and focus events, so the write does not
        // set off a refresh or a second commit from inside itself. Each way out of the block has
        // to clear it.
        m_committing = true;
        try {
            Spreadsheet::Book* book = Book();
            // Marks where the console ends now, so RefusalMessage reads only what this write adds.
            const std::size_t logged = book->GetConsole().Text().size();
            // An array formula goes to the whole edited range; ordinary text goes only to its
            // first cell.
            if (array)
                SpreadsheetExtractors::SetArrayFormula(copy, *book, text);
            else
                result = SpreadsheetExtractors::SetCellText(_st_address(copy.sheet, copy.range.first), *book, text);
            // A formula the book could not compile leaves the cell as it was:
            // keep the text in the editor so the user can correct it rather
            // than lose it, and say why.
            if (result && !text.empty() && text.front() == u'=' && !HoldsFormula(copy)) {
                result = false;
                m_committing = false;
                const std::u16string why = formula_bar_detail::RefusalMessage(book->GetConsole().Text(), logged);
                Spreadsheet::Application::Instance().MsgBox(why, 16);
            }
        } catch (const Spreadsheet::Exception& error) {
            m_committing = false;
            Spreadsheet::Application::Instance().MsgBox(error.Message(), 16);
            ActiveEditor()->RequestFocus();
            return false;
        }
        m_committing = false;
        if (!result) {
            ActiveEditor()->RequestFocus();
            return false;
        }
    }
    // The edit ends before the selection and the focus move, since the handlers for those events
    // act differently while an edit is open: losing the focus, for one, would try to commit.
    EndEditing();
    SelectInGrid(copy);
    ResetCarets();
    HideInplaceEditor();
    m_gridView->RequestFocus();
    // Shows the text as the book now gives it back, with an array formula's braces, in place of
    // what was typed.
    UpdateEditorText();
    return true;
}

// Members of an array count as holding a formula. No worksheet or no cell gives false, which
// CommitEditing reads as a formula the book did not accept.
bool CFormulaBarSite::HoldsFormula(const _st_ref& reference) const
{
    const Spreadsheet::Cell* cell =
        ShowsWorksheet() ? m_gridView->worksheet->FindCell(reference.range.first.row, reference.range.first.column)
                         : nullptr;
    return cell && (cell->HasFormula() || (cell->GetFlags() & Spreadsheet::Cell::ArrayMember));
}

// Drops the typed text and returns to the edited cell. It also covers an edit that has no active
// editor yet, where the selection is left alone. When nothing is open it does no more than leave
// the bar refreshed at most.
void CFormulaBarSite::CancelEditing()
{
    // Remembered up front, because EndEditing changes what IsEditing reports and the clean-up
    // below depends on the earlier answer.
    const bool editing = IsEditing();
    if (ActiveEditor()) {
        const _st_ref copy = m_editedCell;
        EndEditing();
        SelectInGrid(copy);
        UpdateEditorText();
    } else if (editing) {
        EndEditing();
        UpdateEditorText();
    }
    if (editing) {
        ResetCarets();
        HideInplaceEditor();
        if (m_gridView)
            m_gridView->RequestFocus();
    }
}

// The bar can be used only while a grid with an enabled and visible model is attached.
// BeginEditing refuses a disabled bar, so this also decides whether typing in the grid can open an
// edit.
void CFormulaBarSite::UpdateBarEditorState()
{
    if (!m_barEditor || !m_barEditor->Editor())
        return;
    auto* model = m_barEditor->Editor();
    const bool enabled = m_gridView && m_gridView->controlModel && m_gridView->controlModel->Enabled() &&
                         m_gridView->controlModel->Visible();
    model->SetEnabled(enabled);
    model->SetLocked(false);
}

// The editor is hidden and emptied, not removed, so the grid's child view stays ready for the next
// edit.
void CFormulaBarSite::HideInplaceEditor()
{
    m_inplaceModel->SetVisible(false);
    m_inplaceModel->SetText(u"");
}

// Lays the in-place editor over the edited cell and gives it the cell's colours, font and text. It
// returns without showing anything when an editor or the grid is missing, or when the bar is
// disabled or locked.
void CFormulaBarSite::DisplayInplaceEditor()
{
    if (!m_barEditor || !m_barEditor->IsEnabled() || m_barEditor->IsLocked() || !m_inplaceView || !m_gridView)
        return;
    const _st_ref r = EditedRef();
    const std::u16string text = GetEditText(r, true);
    std::int32_t lines = 1;
    // Each "\r" starts another line, and the step of two passes over the "\n" after it. In
    // "a\r\nb\r\nc" it is found at 1 and 4, which gives 3 lines.
    for (std::size_t at = text.find(u'\r'); at != std::u16string::npos; at = text.find(u'\r', at + 2))
        ++lines;
    _st_range range = r.range;
    // Extends the range downwards to one row per line: three lines in a cell of row 5 cover rows 5
    // to 7. A range that is already tall enough stays as it is.
    if (range.last.row - range.first.row + 1 < lines)
        range.last.row = range.first.row + lines - 1;
    PlaceInplaceEditor(range);

    Spreadsheet::Book* book = Book();
    const Spreadsheet::Cell* cell =
        ShowsWorksheet() ? m_gridView->worksheet->FindCell(r.range.first.row, r.range.first.column) : nullptr;
    if (ShowsWorksheet()) {
        // The grid's background is the default; only a solid fill replaces it, and cells with
        // another pattern keep the default.
        std::uint32_t back = m_gridView->backgroundColour;
        if (const Spreadsheet::Fill* fill = cell ? SpreadsheetExtractors::Fill(cell) : nullptr)
            if (fill->GetPattern() == Spreadsheet::Fill::PatternSolid && book)
                back = DrawingLib::ResolveModelColour(*book, fill->Foreground());
        m_inplaceModel->SetBackColor(back);
    }
    Spreadsheet::Vba::Font* font = m_inplaceModel->GetFont();
    Utils::Assert(font, u"DisplayInplaceEditor: Invalid Control Font");
    const Spreadsheet::Font* cellFont = nullptr;
    // An address without a cell can still have a font, so the book is asked for it by address.
    if (cell)
        cellFont = SpreadsheetExtractors::Font(cell);
    else if (book && ShowsWorksheet())
        cellFont = SpreadsheetExtractors::Font(book, _st_address(r.sheet, r.range.first));
    if (cellFont && book) {
        m_inplaceModel->SetForeColor(DrawingLib::ResolveModelColour(*book, cellFont->clr));
        // The height follows the grid's zoom and is rounded to the nearest whole: size 11 at zoom
        // 1.25 gives 13.75, and adding 0.5 before the cut makes it 14.
        font->SetHeight(static_cast<std::int32_t>(cellFont->size * m_gridView->GetZoom() + 0.5));
        font->SetFlags(2);
        font->SetWeight(cellFont->b ? 700 : 400);
        font->SetName(cellFont->name);
        font->SetItalic(cellFont->i);
        font->SetStrikethrough(cellFont->s);
        font->SetUnderline(cellFont->u);
    } else {
        m_inplaceModel->SetForeColor(0);
        font->SetHeight(10);
        font->SetFlags(2);
        font->SetWeight(400);
        font->SetName(u"Calibri");
        font->SetItalic(false);
        font->SetStrikethrough(false);
        font->SetUnderline(false);
    }
    // Shown before the text is set, because GrowInplaceEditor ignores a text that does not fit
    // while the in-place view is not visible.
    m_inplaceModel->SetVisible(true);
    m_inplaceModel->SetReference(r);
    m_inplaceModel->SetText(text);
}

void CFormulaBarSite::PlaceInplaceEditor(const _st_range& range)
{
    // Recorded even when the range is scrolled out of view, so the next scroll event can place the
    // editor over the same cells again.
    m_inplaceRange = range;
    CRect rect{0, 0, 0, 0};
    // For a range out of view the rectangle stays zero, and the editor shrinks to the small margin
    // added below.
    if (m_gridView && m_gridView->IsRangeVisible(range))
        rect = m_gridView->GetRangeRect(range);
    m_inplaceModel->SetEditedBook(Book());
    const int p = Utils::PixelsToHiEnglishX(1);
    // The height is top minus bottom because y grows upwards in these units. Two pixels are added
    // to each dimension.
    m_inplaceModel->SetSize(rect.right - rect.left + 2 * p, rect.top - rect.bottom + 2 * p);
    m_inplaceModel->SetPosition(rect.left, rect.top);
}

// Adds one column or one row for each report that the text does not fit. If the view ends at
// column H and row 20, an editor in C5 widens step by step to H5, and only then grows down to H6.
void CFormulaBarSite::GrowInplaceEditor()
{
    if (!IsEditing() || !m_inplaceView || !m_inplaceView->IsVisible() || !m_gridView)
        return;
    // Right to the view's edge, then down: the editor stays at its cell and
    // never covers the rows above or the columns left of it, which stay
    // drawn; a text longer still scrolls inside the editor.
    const _st_range v = m_gridView->GetVisibleRange();
    _st_range r = m_inplaceRange;
    if (r.last.column < v.last.column)
        ++r.last.column;
    else if (r.last.row < v.last.row)
        ++r.last.row;
    // At the view's last column and row nothing changes, and skipping the placement ends the
    // growth.
    if (r != m_inplaceRange)
        PlaceInplaceEditor(r);
}

// Rebuilds the coloured frames around the cells named in the formula. Old frames are cleared
// before the editing test, so calling this with no edit open simply removes them.
void CFormulaBarSite::ShowReferenceHighlights()
{
    if (m_gridView && !m_gridView->referenceHighlights.empty()) {
        m_gridView->referenceHighlights.clear();
        m_gridView->Invalidate();
    }
    if (!IsEditing() || !m_barEditor || !m_gridView)
        return;
    const std::uint16_t sheet = m_gridView->worksheet ? m_gridView->worksheet->SheetIndex() : _st_ref::NoSheet;
    Spreadsheet::Book* book = Book();
    auto* model = m_barEditor->Editor();
    for (std::size_t i = 0; i < m_barEditor->references.size(); ++i) {
        const _st_ref& ref = m_barEditor->references[i];
        // References to other sheets are skipped, since only the shown sheet can be marked. The
        // index i is not renumbered, so a frame keeps the colour its reference has in the text.
        if (!ref.IsArea() || ref.sheet != sheet)
            continue;
        const Spreadsheet::Color colour = model->ReferenceColour(i);
        const std::uint32_t resolved = book ? DrawingLib::ResolveModelColour(*book, colour) : colour.Val;
        m_gridView->SetReferenceHighlight(i, ref.range, resolved);
    }
    m_gridView->Invalidate();
}

// ---- Pointing at cells and F4.

bool CFormulaBarSite::IsAtReferencePosition()
{
    // Tells whether a cell picked in the grid should go into the formula. The text must start with
    // "=", and then either exactly one reference is selected or the caret stands right after an
    // operator.
    if (!ActiveEditor())
        return false;
    const std::u16string& text = ActiveEditor()->Text();
    if (text.empty() || text[0] != u'=')
        return false;
    const std::uint32_t s = ActiveEditor()->SelectionStart();
    const std::uint32_t e = ActiveEditor()->SelectionEnd();
    if (s != e) {
        const CLexem* lexem = ActiveEditor()->LexemAt(s);
        // The selection has to cover the reference from end to end; part of one, or more than one,
        // does not count.
        return lexem && lexem->IsReference() && lexem->start == s && lexem->length == e - s;
    }
    const std::uint32_t c = ActiveEditor()->Caret();
    return c > 0 && c <= text.size() && SiteIsReferenceOperator(text[c - 1]);
}

// The form of the text depends on whether the reference lies on the edited cell's sheet, so
// m_editedCell must still be set. An empty result means the text could not be made.
std::u16string CFormulaBarSite::ReferenceText(const _st_ref& reference) const
{
    Spreadsheet::Book* book = Book();
    if (!book)
        return {};
    const auto* impl = static_cast<const WbLib::CBookImpl*>(book->Cast(WbLib::CBookImpl::TypeId()));
    if (!impl)
        return {};
    return impl->ReferenceText(reference, reference.sheet == m_editedCell.sheet ? 2 : 1);
}

void CFormulaBarSite::InsertReference(const _st_ref& reference)
{
    // A caret at 0 would stand before the "=", and c - 1 below would wrap around in unsigned
    // arithmetic.
    if (!ActiveEditor() || ActiveEditor()->Caret() == 0)
        return;
    const std::u16string t = ReferenceText(reference);
    std::u16string text = ActiveEditor()->Text();
    const std::uint32_t s = ActiveEditor()->SelectionStart();
    const std::uint32_t e = ActiveEditor()->SelectionEnd();
    const std::uint32_t c = ActiveEditor()->Caret();
    std::uint32_t p = c;
    if (s != e) {
        text.replace(s, e - s, t);
        p = s + static_cast<std::uint32_t>(t.size());
    } else if (const CLexem* lexem = ActiveEditor()->LexemAt(c - 1)) {
        // Pointing again replaces the last pick. In "=A1+" with the caret at 4, picking B2 inserts
        // after the "+" and gives "=A1+B2"; picking C3 next finds B2 before the caret and gives
        // "=A1+C3".
        if (lexem->IsReference()) {
            text.replace(lexem->start, lexem->length, t);
            p = lexem->start + static_cast<std::uint32_t>(t.size());
        } else {
            text.insert(lexem->End(), t);
            p = lexem->End() + static_cast<std::uint32_t>(t.size());
        }
    } else {
        text += t;
    }
    ActiveEditor()->Editor()->SetText(text);
    // Caret and both selection ends go to the same place, right after the reference, where the
    // next pick looks for it.
    ActiveEditor()->SetCaret(p, p, p);
}

// Steps the reference at the caret through its absolute forms, and leaves the text alone if there
// is none. A single cell changes as a whole; in a range only the corner at the caret changes.
void CFormulaBarSite::CycleReferenceAbsolute()
{
    if (!ActiveEditor())
        return;
    const std::u16string& text = ActiveEditor()->Text();
    const std::uint32_t c = ActiveEditor()->Caret();
    const CLexem* lexem = ActiveEditor()->LexemAt(c);
    if (lexem) {
        // Between two lexems the left one may be meant: in "=A1+B2" with the caret at 3 the lexem
        // found is "+", which starts there, so the one before it, A1, is taken.
        if (!lexem->IsReference() && lexem->start == c && c > 0)
            lexem = ActiveEditor()->LexemAt(c - 1);
    } else {
        // No lexem at the caret, as at the end of the text: a reference that ends here is
        // preferred, then whatever begins one character further on.
        const CLexem* before = c > 0 ? ActiveEditor()->LexemAt(c - 1) : nullptr;
        if (before && before->IsReference())
            lexem = before;
        else if (c + 1 < text.size())
            lexem = ActiveEditor()->LexemAt(c + 1);
    }
    if (!lexem || !lexem->IsReference() || lexem->reference >= ActiveEditor()->references.size())
        return;
    _st_ref r = ActiveEditor()->references[lexem->reference];
    if (!r.IsArea())
        return;
    const CLexem l = *lexem;
    bool firstCorner = true;
    // Both corners are the same cell, so the first corner is stepped and its flags are copied to
    // the last, keeping the two alike.
    if (r.range.first == r.range.last) {
        r.flags = SiteCycleCorner(r.flags, _st_ref::FirstColumnAbsolute, _st_ref::FirstRowAbsolute);
        // The last corner takes the first corner's flags.
        std::uint8_t flags = r.flags & ~(_st_ref::LastColumnAbsolute | _st_ref::LastRowAbsolute);
        if (r.flags & _st_ref::FirstColumnAbsolute)
            flags |= _st_ref::LastColumnAbsolute;
        if (r.flags & _st_ref::FirstRowAbsolute)
            flags |= _st_ref::LastRowAbsolute;
        r.flags = flags;
    } else {
        const std::size_t colon = text.find(u':', l.start);
        // The caret's side of the colon picks the corner. In "=A1:B2" the colon is at 3, so a
        // caret at 3 still means the first corner and one at 4 the last.
        firstCorner = !(colon != std::u16string::npos && colon < l.End() && c > colon);
        r.flags = firstCorner ? SiteCycleCorner(r.flags, _st_ref::FirstColumnAbsolute, _st_ref::FirstRowAbsolute)
                              : SiteCycleCorner(r.flags, _st_ref::LastColumnAbsolute, _st_ref::LastRowAbsolute);
    }
    const std::u16string t = ReferenceText(r);
    if (t.empty())
        return;
    const std::u16string updated = text.substr(0, l.start) + t + text.substr(l.End());
    const std::uint32_t end = l.start + static_cast<std::uint32_t>(t.size());
    std::uint32_t from = l.start;
    std::uint32_t to = end;
    if (r.range.first != r.range.last) {
        std::size_t k = updated.find(u':', l.start);
        if (k == std::u16string::npos || k >= end)
            k = end;
        // Selects just the corner that changed, so the next F4 steps it again. "=A1:B2" becomes
        // "=$A$1:B2" with 1 to 5 selected; the caret at 5 is not past the colon at 5, so the first
        // corner is chosen once more.
        if (firstCorner)
            to = static_cast<std::uint32_t>(k);
        else
            from = std::min<std::uint32_t>(static_cast<std::uint32_t>(k) + 1, end);
    }
    ActiveEditor()->Editor()->SetText(updated);
    ActiveEditor()->SetCaret(to, from, to);
}

// ---- Events.

void CFormulaBarSite::OnEditorFocusGained(VirtualControls::CControl* control)
{
    // Entering the bar at rest opens an edit. The text is set again first, because the resting
    // text of an array member has braces and the edited one must not.
    if (control == m_barEditor && !IsEditing()) {
        auto* model = m_barEditor->Editor();
        model->SetText(GetEditText(model->Reference(), true));
        BeginEditing(model->Reference(), false);
    }
    if (!IsEditor(control))
        return;
    auto* editor = static_cast<CFormulaEditor*>(control);
    if (ActiveEditor() != editor)
        Deactivate(ActiveEditor());
    // Chosen after BeginEditing, which resets the side to none.
    m_activeSide = editor == m_barEditor ? ActiveSide::Bar : ActiveSide::Inplace;
    // Still false if BeginEditing refused; the editor then has the focus but is not put into
    // editing state.
    if (IsEditing()) {
        editor->SetEditing(true);
        editor->SetHighlighting(true);
        // The in-place editor was filled before it became the active editor
        // (an array member's text without its braces): the bar follows it.
        CFormulaEditor* other = editor == m_barEditor ? m_inplaceView : m_barEditor;
        if (other && other->Editor() && other->Text() != editor->Text())
            other->Editor()->SetText(editor->Text());
    }
}

void CFormulaBarSite::OnFocusLost(VirtualControls::CControl* lost, VirtualControls::CControl* gained)
{
    if (lost && lost == ActiveEditor()) {
        // The focus going to the grid starts point mode only if a reference fits at the caret. The
        // edit then stays open with this editor still active, although the grid has the keyboard.
        if (gained && gained == m_gridView)
            m_pointMode = IsAtReferencePosition();
        if (m_pointMode)
            return;
        if (IsEditor(gained)) {
            // Moving between the two editors keeps the edit, and the selection left behind is
            // collapsed to its caret.
            if (ActiveEditor()->HasSelection()) {
                const std::uint32_t c = ActiveEditor()->Caret();
                ActiveEditor()->SetCaret(c, c, c);
            }
            return;
        }
        // The focus went to some other control, or to the grid with no place for a reference, so
        // the text is committed as with Enter.
        CommitEditing(false);
    } else if (lost && lost == m_gridView) {
        // Pointing ends as soon as the grid loses the focus. Going back to an editor continues the
        // edit; going anywhere else commits it.
        m_pointMode = false;
        if (IsEditor(gained))
            return;
        CommitEditing(false);
    }
}

void CFormulaBarSite::OnSelectionChanged()
{
    Utils::Assert(m_gridView, u"FormulaBar:OnSelectionChanged: Invalid View");
    Utils::Assert(m_gridView->worksheet, u"FormulaBar:OnSelectionChanged: Invalid Sheet");
    // Pointing needs the whole selection, so that dragging over B2:C4 inserts the range; the bar
    // needs just the active cell.
    _st_ref r = m_pointMode ? m_gridView->GetSelectionRef() : EditedRef();
    // Picked references start out relative, and F4 adds the absolute marks.
    r.flags = static_cast<std::uint8_t>(r.flags & ~_st_ref::AllAbsolute);
    if (m_pointMode) {
        InsertReference(r);
        return;
    }
    // While a cell is edited the bar shows the edit, not the cell the grid
    // happens to select (the site itself selects the edited cell again on
    // its way into point mode).
    if (!m_barEditor || IsEditing())
        return;
    m_barEditor->Editor()->SetReference(r);
    UpdateBarEditorState();
    UpdateEditorText();
}

void CFormulaBarSite::OnEventFired(const EventService::CEvent& event)
{
    namespace C = VirtualControls::Events::Control;
    namespace E = VirtualControls::Events::FormulaEditor;
    namespace T = Spreadsheet::EventTypes;
    namespace V = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    // Events that do not come from a control leave this null, and the tests below allow for a null
    // control.
    const auto* base = dynamic_cast<const C::CBase*>(&event);
    VirtualControls::CControl* control = base ? base->Control() : nullptr;
    // This and the visibility and layout events are handled before the filter below, because they
    // keep pointers and state current even with no worksheet shown or during a commit.
    if (id == C::DetachedId && control && control == m_gridView) {
        SetSheetView(nullptr);
        return;
    }
    if (id == V::ControlData_VisibleChanged && m_gridView && m_gridView->controlModel) {
        UpdateBarEditorState();
        return;
    }
    // The grid's layout is replaced (and the old one may go, with a deleted
    // sheet's view): the site lets go of it first, as the grid does.
    if (id == V::SheetView_LayoutChanging) {
        WatchLayout(nullptr);
        return;
    }
    if (id == V::SheetView_LayoutChanged) {
        WatchLayout(m_gridView ? m_gridView->Layout() : nullptr);
        return;
    }
    if (!ShowsWorksheet() || m_committing)
        return;
    if (id == C::FocusGainedId) {
        OnEditorFocusGained(control);
    } else if (id == C::KeyDownId && control && control == ActiveEditor()) {
        if (static_cast<const C::CKb&>(event).Key() == kSiteF4)
            CycleReferenceAbsolute();
    } else if (id == T::Layout_LeftColumnChanged || id == T::Layout_TopRowChanged || id == V::Control_PositionChanged) {
        // The same cells are placed again at their new position, including any growth so far.
        if (IsEditing() && m_inplaceView)
            PlaceInplaceEditor(m_inplaceRange);
    } else if (id == C::FocusLostId) {
        const auto& focus = static_cast<const C::CFocus&>(event);
        OnFocusLost(control, focus.Other());
    } else if (id == C::SelectionChangedId && control == m_gridView) {
        OnSelectionChanged();
    } else if (id == E::TextDoesNotFitId) {
        if (control == m_inplaceView)
            GrowInplaceEditor();
    } else if (id == E::TextLaidOutId) {
        if (!IsEditing())
            return;
        if (m_pointMode)
            ShowReferenceHighlights();
        // Only the active editor's layout is copied to the other one. The other then reports its
        // own layout, but it is not the active editor, so the copying does not go back and forth.
        if (control && control == ActiveEditor()) {
            CFormulaEditor* other = ActiveEditor() == m_barEditor ? m_inplaceView : m_barEditor;
            if (other && other->Editor()) {
                other->TakeLexemsOf(*ActiveEditor());
                other->Editor()->SetText(ActiveEditor()->Text());
            }
        }
    } else if (id == T::Window_SheetActivate) {
        // The edit survives a change of sheet: the frames are redrawn for the sheet now shown, and
        // its selection is hidden as well.
        if (IsEditing()) {
            ShowReferenceHighlights();
            if (m_gridView->controlModel)
                m_gridView->controlModel->SetSelectionHidden(true);
        } else {
            UpdateEditorText();
        }
    } else if (id == T::Window_Close) {
        if (IsEditing())
            CancelEditing();
    } else if (id == T::Book_Calculate) {
        if (!IsEditing())
            UpdateEditorText();
    } else if (id == T::Book_RangeChanged) {
        // During an edit the bar holds the user's text, which a refresh would overwrite.
        if (IsEditing())
            return;
        const _st_ref r = EditedRef();
        const auto& changed = static_cast<const Spreadsheet::Events::Book::RangeChanged&>(event);
        for (const Spreadsheet::ChangedRanges& list : changed.Lists())
            if (list.sheet == r.sheet)
                for (const _st_range& range : list.ranges)
                    if (range.IsValid() && range.Intersects(r.range)) {
                        // One hit is enough, so the search stops at the first range that touches
                        // the shown cell.
                        UpdateEditorText();
                        return;
                    }
    } else if (id == T::Cell_ValueChanged) {
        if (IsEditing())
            return;
        const auto* cellEvent = dynamic_cast<const Spreadsheet::Object_Event<Spreadsheet::Cell>*>(&event);
        const Spreadsheet::Cell* cell = cellEvent ? cellEvent->Sender() : nullptr;
        if (cell && _st_ref(cell->Address()) == EditedRef())
            UpdateEditorText();
    }
}

// Decides who gets a key; true means it is used up here. Three situations are told apart in order:
// an editor has the keyboard, the grid has it while pointing, or the grid has it with no edit
// open.
bool CFormulaBarSite::OnKeyQuery(VirtualControls::CControl* c, unsigned k)
{
    const bool ctrl = VirtualControls::IsCtrlDown();
    const bool shift = VirtualControls::IsShiftDown();
    if (IsEditor(c)) {
        if (!IsEditing())
            return false;
        if (k == kSiteF2) {
            // F2 switches between navigation keys leaving the cell and moving the caret; false
            // lets the key travel on to the editor.
            m_enterMode = !m_enterMode;
            return false;
        }
        if (k == kSiteEscape) {
            CancelEditing();
            m_gridView->RequestFocus();
            return true;
        }
        if (k == kSiteEnter) {
            // Ctrl+Shift+Enter commits an array formula. On success the grid gets the same key, so
            // it does its own move; a refused text uses the key up and the editor stays.
            if (CommitEditing(ctrl && shift)) {
                m_gridView->RequestFocus();
                m_gridView->OnKeyDown(k, 1, 0);
            }
            return true;
        }
        if (k == kSiteTab) {
            // Tab keeps what was typed, like Enter, and moves sideways.
            if (CommitEditing(false))
                MoveSideways(shift);
            return true;
        }
        if (c == m_inplaceView && m_enterMode && SiteIsNavigationKey(k)) {
            if (IsAtReferencePosition()) {
                // Pointing has to start from the edited cell, so that is selected first. Point
                // mode is not on yet at this moment, so the selection is not inserted into the
                // formula; the focus change that follows turns it on.
                SelectInGrid(m_editedCell);
                m_gridView->RequestFocus();
            } else if (!CommitEditing(false)) {
                return true;
            }
            m_gridView->OnKeyDown(k, 1, 0);
            return true;
        }
        return false;
    }
    if (c != m_gridView)
        return false;
    if (m_pointMode) {
        if (k == kSiteEscape) {
            // Switched off before the edit is closed, here and in the two cases below. Closing
            // selects the edited cell, and in point mode OnSelectionChanged would insert that cell
            // into the formula.
            m_pointMode = false;
            CancelEditing();
            return true;
        }
        if (k == kSiteTab) {
            m_pointMode = false;
            if (CommitEditing(false))
                MoveSideways(shift);
            return true;
        }
        if (k == kSiteEnter) {
            m_pointMode = false;
            // Refused, the Return is spent on the refusal: the grid does not
            // move on with it (its move would try the commit again).
            return !CommitEditing(ctrl && shift);
        }
        // These keys move or extend the pointed range, so the grid keeps them.
        if (SiteIsNavigationKey(k) || k == kSiteShiftKey || k == kSiteCtrlKey || k == 0x5D)
            return false;
        // Another key, such as an operator, goes on with the formula. The focus goes back first,
        // which ends point mode, so selecting the edited cell below inserts nothing.
        if (ActiveEditor()) {
            ActiveEditor()->RequestFocus();
            ActiveEditor()->OnKeyDown(k, 1, 0);
        }
        SelectInGrid(m_editedCell);
        return true;
    }
    if (IsEditing() || !m_barEditor || !m_inplaceView)
        return false;
    // Ctrl combinations are left for others to handle and do not open an edit.
    if (ctrl)
        return false;
    // Tab moves in the grid, which keeps the keyboard: typing goes on there.
    if (k == kSiteTab) {
        MoveSideways(shift);
        return true;
    }
    if (k == kSiteF2 && shift)
        return false;
    if (k != kSiteF2 && SiteIsNonEditingKey(k))
        return false;
    const _st_ref cell = m_barEditor->Editor()->Reference();
    if (!cell.IsValid())
        return true;
    // Typing opens the edit in enter mode; F2 opens it with navigation keys kept for the caret.
    BeginEditing(cell, k != kSiteF2);
    // Not visible means the edit was refused or could not be shown. The key is used up in either
    // case.
    if (m_inplaceView->IsVisible()) {
        m_inplaceView->RequestFocus();
        // Typing replaces the content: the text is cleared and the key is passed on as its first
        // input. F2 keeps the text.
        if (k != kSiteF2) {
            m_inplaceModel->SetText(u"");
            m_inplaceView->OnKeyDown(k, 1, 0);
        }
        const auto length = static_cast<std::uint32_t>(m_inplaceModel->Text().size());
        m_inplaceView->SetCaret(length, length, length);
    }
    return true;
}

void CFormulaBarSite::MoveSideways(bool left)
{
    if (!m_gridView)
        return;
    m_gridView->RequestFocus();
    m_gridView->TabActiveCell(left);
}

// True swallows the click, which happens only when it would end the edit and the text is refused.
// A click inside an editor, or on the grid where a reference fits, passes without a commit.
bool CFormulaBarSite::OnMouseQuery(VirtualControls::CControl* c)
{
    if (!IsEditing() || !ActiveEditor() || !ActiveEditor()->IsFocused())
        return false;
    if (IsEditor(c))
        return false;
    if (c == m_gridView && IsAtReferencePosition())
        return false;
    if (Spreadsheet::Vba::ControlData* model = VirtualControls::GetModel(c)) {
        // A click on another control with a model of its own passes through without a commit here.
        if (Spreadsheet::Cast::To<Spreadsheet::Vba::Control>(model) && c != m_gridView)
            return false;
    }
    return !CommitEditing(false);
}

// The query goes to every interested party before the control acts on it. Handled is only ever set
// here, not cleared, so an answer given elsewhere stands.
void CFormulaBarSite::OnEventQuery(EventService::CEvent& event)
{
    if (!ShowsWorksheet())
        return;
    namespace F = VirtualForm::Events;
    const EventService::EventId id = event.GetId();
    if (id == F::QueryKeyDownId) {
        auto& query = static_cast<F::CQuery&>(event);
        if (OnKeyQuery(query.Control(), query.Key()))
            query.handled = true;
    } else if (id == F::QueryLButtonDownId || id == F::QueryLButtonDblClkId || id == F::QueryRButtonDownId) {
        auto& query = static_cast<F::CQueryMouse&>(event);
        if (OnMouseQuery(query.Control()))
            query.handled = true;
    }
}

} // namespace FormulaEditor
