/*
 * Puts a window around a sheet choice that the caller owns. The constructor makes one row with a
 * tick box for each item of the choice; a button click copies the ticks back by row index and
 * passes the button's name on. The choice then decides whether the window ends and with which
 * result. The window holds the choice by reference, so the choice must outlive it. Tops are
 * negative downwards, so Layout negates each distance from the upper edge.
 */
#include "tools/PrintPreviewSheets.h"

#include "controls/DialogHelpers.h"
#include "foundation/CharCase.h"
#include "foundation/Units.h"
#include "model/vba/Buttons.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "print/SelectSheets.h"

#include <algorithm>

namespace Tools {

namespace print_sheets_window_detail {

constexpr int kMargin = 40;
constexpr int kPromptHeight = 250;
constexpr int kButtonWidth = 1000;
constexpr int kButtonHeight = 250;
constexpr int kButtonGap = 100;

} // namespace print_sheets_window_detail

CSelectSheetsWindow::CSelectSheetsWindow(PrintLib::CSelectSheetsDlg& choice) : m_choice(choice)
{
    namespace V = VirtualForm;
    namespace d = print_sheets_window_detail;
    using Spreadsheet::Vba::Controls::ListItem;
    SetBackgroundColor(kBackground);
    m_options.title = PrintLib::CSelectSheetsDlg::kCaption;
    m_options.resizable = true;

    // The width of 0 is a placeholder, as are the buttons' positions below; Layout at the end of
    // the constructor sets them.
    m_prompt = V::CreateLabel(PrintLib::CSelectSheetsDlg::kPrompt, d::kMargin, -d::kMargin, 0, d::kPromptHeight, 1);
    m_sheets = V::CreateList(u"List.Sheets");
    m_sheets->SetListStyle(1); // tick boxes
    m_sheets->SetTabIndex(0);
    m_sheets->SetTabStop(true);
    V::AddColumn(u"Name", *m_sheets, std::nullopt);
    // Rows go in in the order of the items. OnButtonClick relies on this when it matches row i
    // with item i.
    for (const PrintLib::CSelectSheetsDlg::Item& item : m_choice.Items()) {
        auto row = Spreadsheet::MakeShared<ListItem>(_st_variant(item.name));
        row->ShowCheckBox();
        row->SetCheckState(item.ticked ? 1 : 0);
        m_sheets->Rows()->Insert(row);
    }
    m_select = V::CreateButton(u"Select", u"Btn.OK", 0, 0, d::kButtonWidth, d::kButtonHeight, true);
    V::SetButtonStyle(*m_select, 1);
    m_select->SetTabIndex(1);
    m_select->SetTabStop(true);
    m_cancel = V::CreateButton(u"Cancel", u"Btn.Cancel", 0, 0, d::kButtonWidth, d::kButtonHeight, false);
    m_cancel->SetTabIndex(2);
    m_cancel->SetTabStop(true);
    ListenToButton(*m_select);
    ListenToButton(*m_cancel);
    // The controls get usable positions here, before OnSized reports a real client size.
    Layout(kWidth, kHeight);
}

CSelectSheetsWindow::~CSelectSheetsWindow() = default;

void CSelectSheetsWindow::Layout(int width, int height)
{
    namespace d = print_sheets_window_detail;
    // For 5000 by 4200, the inner width is 4920, the buttons' top is -(4200 - 40 - 250) = -3910,
    // the list starts 330 down and its height is 3910 - 40 - 330 = 3540.
    const int inner = std::max(width - 2 * d::kMargin, 0);
    m_prompt->SetPosition(d::kMargin, -d::kMargin);
    m_prompt->SetSize(inner, d::kPromptHeight);
    // In a window too low for the buttons the top stops at 0, and the list's height is then cut to
    // 0 as well.
    const int buttonsTop = -std::max(height - d::kMargin - d::kButtonHeight, 0);
    m_select->SetTop(buttonsTop);
    m_cancel->SetTop(buttonsTop);
    VirtualForm::CentreRow({m_select.Get(), m_cancel.Get()}, 0, width, d::kButtonGap);
    const int listTop = d::kMargin + d::kPromptHeight + d::kMargin;
    m_sheets->SetPosition(d::kMargin, -listTop);
    m_sheets->SetSize(inner, std::max(-buttonsTop - d::kMargin - listTop, 0));
}

CRect CSelectSheetsWindow::GetInitialRect() { return WinLib::CentredInWorkArea(kWidth, kHeight); }

int CSelectSheetsWindow::OnInitDialog()
{
    WinLib::CDynamicDlg::OnInitDialog();
    if (DialogWindow())
        DialogWindow()->SetTitle(m_options.title);
    return 0;
}

void CSelectSheetsWindow::OnSized(Platform::IntSize clientSize, int showState)
{
    // An empty client area keeps the last layout.
    if (clientSize.cx >= 1 && clientSize.cy >= 1)
        Layout(Utils::PixelsToHiEnglishX(clientSize.cx), Utils::PixelsToHiEnglishY(clientSize.cy));
    WinLib::CDynamicDlg::OnSized(clientSize, showState);
}

void CSelectSheetsWindow::OnButtonClick(const std::u16string& name)
{
    // The choice knows the button names exactly as it made them.
    std::u16string button;
    if (Utils::EqualsNoCase(name, u"Btn.OK"))
        button = u"Btn.OK";
    else if (Utils::EqualsNoCase(name, u"Btn.Cancel"))
        button = u"Btn.Cancel";
    else
        return;
    // The ticks are copied for both buttons and before the choice hears of the click, so it judges
    // the current state. A check state other than 1 counts as not ticked; a missing row leaves its
    // item as it was.
    std::vector<PrintLib::CSelectSheetsDlg::Item>& items = m_choice.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (const auto row = m_sheets->Rows()->Item(static_cast<unsigned>(i)))
            items[i].ticked = row->CheckState() == 1;
    // When the choice returns false the window stays open, and the user can change the ticks and
    // try again.
    if (m_choice.OnButtonClick(button))
        EndDialog(m_choice.Result());
}

void CSelectSheetsWindow::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    models.push_back(m_prompt.Get());
    models.push_back(m_sheets.Get());
    models.push_back(m_select.Get());
    models.push_back(m_cancel.Get());
}

int RunSelectSheets(PrintLib::CSelectSheetsDlg& choice)
{
    // The window lives only for this call; the ticks remain in the caller's choice.
    CSelectSheetsWindow window(choice);
    return window.DoModal();
}

} // namespace Tools
