#pragma once
// The window of the sheet choice for printing: a prompt, the visible
// sheets of the book with tick boxes, "Select" and "Cancel". The choice
// itself (which sheets, what an empty choice says) is
// PrintLib::CSelectSheetsDlg; the window shows its items and hands the
// ticks and the button names to it.

#include "tools/DialogWindow.h"

#include "foundation/SharedPtr.h"

#include <string>

namespace PrintLib {
class CSelectSheetsDlg;
}

namespace Spreadsheet::Vba::Controls {
class Button;
class Label;
class List;
} // namespace Spreadsheet::Vba::Controls

namespace Tools {

class CSelectSheetsWindow : public WinLib::CDynamicDlg {
public:
    static constexpr std::uint32_t kBackground = 0xF0F0F0;
    static constexpr int kWidth = 5000;
    static constexpr int kHeight = 4200;

    // The choice must have been opened on its book.
    explicit CSelectSheetsWindow(PrintLib::CSelectSheetsDlg& choice);
    ~CSelectSheetsWindow() override;

    Spreadsheet::Vba::Controls::Label& Prompt() const { return *m_prompt; }
    Spreadsheet::Vba::Controls::List& Sheets() const { return *m_sheets; }
    Spreadsheet::Vba::Controls::Button& SelectButton() const { return *m_select; }
    Spreadsheet::Vba::Controls::Button& CancelButton() const { return *m_cancel; }

    // The prompt on top, the buttons in a row along the bottom, the list
    // between them (thousandths of an inch).
    void Layout(int width, int height);

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnSized(Platform::IntSize clientSize, int showState) override;
    void OnButtonClick(const std::u16string& name) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

private:
    PrintLib::CSelectSheetsDlg& m_choice;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Label> m_prompt;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::List> m_sheets;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_select;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_cancel;
};

// Shows the choice's window modal: 1 when sheets were selected, 2 on
// Cancel, 0 when the window was closed, -1 without a display.
int RunSelectSheets(PrintLib::CSelectSheetsDlg& choice);

} // namespace Tools
