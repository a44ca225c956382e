/*
 * Asks for a cell address in a modal dialog and selects that area in a window. GoToInWindow runs
 * the dialog with the reference parser of the window's book. A click on Go parses the text and
 * ends the run only if it names a valid area; SelectGoToReference then settles the sheet and makes
 * the selection.
 */
#include "tools/GoToDialog.h"

#include "controls/DialogHelpers.h"
#include "foundation/CharCase.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/vba/Buttons.h"
#include "model/vba/OtherControls.h"
#include "workbook/BookImpl.h"
#include "workbook/ReferenceParser.h"
#include "workbook/extractors/Selection.h"

namespace Tools {

namespace {

constexpr int kGoToMargin = 60;
constexpr int kGoToButtonWidth = 1000;
constexpr int kGoToRowHeight = 250;

} // namespace

CGoToDlg::CGoToDlg(const WbLib::CReferenceParser& parser) : m_parser(parser)
{
    m_options.title = u"Go To ...";
    m_options.resizable = false;
    m_label = VirtualForm::CreateLabel(u"Address:", kGoToMargin, -kGoToMargin, 1000, kGoToRowHeight, 1);
    m_address = VirtualForm::CreateTextBox(u"", 0, -kGoToMargin, 1000, kGoToRowHeight, false, false);
    m_address->SetTabIndex(0);
    m_address->SetTabStop(true);
    m_ok = VirtualForm::CreateButton(u"Go", u"btnOk", 0, 0, kGoToButtonWidth, kGoToRowHeight, true);
    VirtualForm::SetButtonStyle(*m_ok, 1);
    m_ok->SetTabIndex(1);
    m_ok->SetTabStop(true);
    m_cancel = VirtualForm::CreateButton(u"Cancel", u"btnCancel", 0, 0, kGoToButtonWidth, kGoToRowHeight, false);
    m_cancel->SetTabIndex(2);
    m_cancel->SetTabStop(true);
    ListenToButton(*m_ok);
    ListenToButton(*m_cancel);
}

CGoToDlg::~CGoToDlg() = default;

void CGoToDlg::SetAddress(const std::u16string& text) { m_address->SetText(text); }

void CGoToDlg::Layout(int width, int height)
{
    m_label->SetLeft(kGoToMargin);
    m_label->SetTop(-kGoToMargin);
    m_address->SetLeft(m_label->Left() + m_label->Width() + kGoToMargin);
    m_address->SetTop(-kGoToMargin);
    // The 180 is three margins: before the label, between label and box, and after the box. With
    // width 5000 and a label of 1000, the box starts at 1120, is 3820 wide and ends at 4940.
    m_address->SetWidth(std::max(0, width - m_label->Width() - 180));
    // Tops are negative below the upper edge: for height 1300 this is -(1300 - 60 - 250) = -990,
    // which leaves one margin under the buttons.
    const int top = -(height - kGoToMargin - kGoToRowHeight);
    m_cancel->SetLeft(width - kGoToMargin - kGoToButtonWidth);
    // Taken from Cancel's left edge, so Cancel must be placed first. With width 5000, Cancel
    // starts at 3940 and Go at 2880.
    m_ok->SetLeft(m_cancel->Left() - kGoToMargin - kGoToButtonWidth);
    m_ok->SetTop(top);
    m_cancel->SetTop(top);
}

CRect CGoToDlg::GetInitialRect() { return WinLib::CentredInWorkArea(5000, 1300); }

int CGoToDlg::OnInitDialog()
{
    CDynamicDlg::OnInitDialog();
    if (DialogWindow())
        DialogWindow()->SetTitle(m_options.title);
    return 0;
}

void CGoToDlg::OnSized(Platform::IntSize clientSize, int showState)
{
    Layout(Utils::PixelsToHiEnglishX(clientSize.cx), Utils::PixelsToHiEnglishY(clientSize.cy));
    CDynamicDlg::OnSized(clientSize, showState);
}

void CGoToDlg::OnButtonClick(const std::u16string& name)
{
    if (Utils::EqualsNoCase(name, u"btnCancel")) {
        // Any result but 1 makes GoToInWindow leave the selection alone, so cancelling, closing
        // the window and having no display all come to the same.
        EndDialog(2);
    } else if (Utils::EqualsNoCase(name, u"btnOk")) {
        const _st_ref reference = m_parser.Parse(m_address->Text(), _st_ref());
        // Only an area can be gone to; any other reading of the text (none
        // at all among them) is as unreadable as #REF!.
        if (reference.IsRefError() || !reference.IsArea() || !reference.range.IsValid()) {
            if (Spreadsheet::Application* app = Spreadsheet::Application::Existing())
                app->ShowMsgBox(u"Please, enter valid address", 16, app->Caption());
            // Returns without ending the run, so the dialog stays open with the typed text for
            // another try.
            return;
        }
        // Stored before the run ends, because the caller reads the reference once DoModal has
        // returned.
        m_reference = reference;
        EndDialog(1);
    }
}

void CGoToDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    models.push_back(m_label.Get());
    models.push_back(m_address.Get());
    models.push_back(m_ok.Get());
    models.push_back(m_cancel.Get());
}

bool SelectGoToReference(Spreadsheet::Window& window, _st_ref reference)
{
    Spreadsheet::Book* book = window.GetBook();
    if (!book || !reference.IsArea() || !reference.range.IsValid())
        return false;
    // A reference that names no sheet, or one the book does not have, is taken on the active
    // sheet. NoSheet is tested first, so it is never used to look up a sheet.
    if (reference.sheet == _st_ref::NoSheet || !book->GetSheets().Item(reference.sheet)) {
        Spreadsheet::Sheet* active = window.ActiveSheet();
        if (!active)
            return false;
        // Changes only this function's copy, as the reference is passed by value.
        reference.sheet = active->SheetIndex();
    }
    SpreadsheetExtractors::SelectInWindow(window, reference);
    return true;
}

bool GoToInWindow(Spreadsheet::Window& window)
{
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(window.GetBook());
    if (!impl)
        return false;
    CGoToDlg dialog(impl->ReferenceParser());
    // The selection is made only after result 1, while the dialog object holding the reference
    // still exists.
    return dialog.DoModal() == 1 && SelectGoToReference(window, dialog.Reference());
}

} // namespace Tools
