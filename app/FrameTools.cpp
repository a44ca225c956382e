// The main frame's tool windows: Find and Replace, Go To, and the keys that
// open them.

#include "app/Frame.h"

#include "tools/FindDialog.h"
#include "tools/GoToDialog.h"
#include "tools/ToolWindowCalcTree.h"
#include "tools/ToolWindowCondFmtExplorer.h"

#include "controls/Control.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Project.h"
#include "model/vba/SheetViews.h"
#include "platform/WindowInput.h"
#include "workbook/extractors/Selection.h"

namespace Quillan {

namespace {

// Virtual-key codes. A letter has one code for both cases, so Ctrl+F matches with or without
// Shift.
constexpr unsigned kToolKeyF5 = 0x74;
constexpr unsigned kToolKeyF = 0x46;
constexpr unsigned kToolKeyH = 0x48;

} // namespace

// The tool window is made at first use and kept by the frame, so later calls reuse the same
// object.
void CFrame::ShowFindReplace(bool replacePage)
{
    if (!m_findReplace)
        m_findReplace = std::make_unique<Tools::Impl::CFindAndReplace>();
    m_findReplace->ShowFindReplace(replacePage);
}

void CFrame::ShowGoTo()
{
    if (!m_window)
        return;
    // Only a jump that was carried out reports a change, and it goes to pane 1, the main view, if
    // that exists.
    if (Tools::GoToInWindow(*m_window) && View(1))
        View(1)->Changed();
}

void CFrame::ShowCondFmtExplorer()
{
    Spreadsheet::Book* book = m_window ? m_window->GetBook() : nullptr;
    if (!book)
        return;
    if (!m_condFmtExplorer)
        m_condFmtExplorer = std::make_unique<Tools::CConditionalFormattingExplorer>();
    // The explorer is kept between calls but the book is passed each time, as the window may have
    // another one by then.
    m_condFmtExplorer->ShowExplorer(book);
}

// Checks neither argument: OnControlCommand calls it only with a book and a valid cell range.
void CFrame::ShowCalcInspector(Spreadsheet::Book* book, const _st_ref& cell)
{
    if (!m_calcInspector)
        m_calcInspector = std::make_unique<Tools::CCalcInspector>();
    m_calcInspector->ShowCalcInspector(book, cell);
}

// True means the key is used up and OnKeyDown stops there. F5 counts as used even when ShowGoTo
// finds no window.
bool CFrame::OnToolKey(unsigned key)
{
    if (key == kToolKeyF5) {
        ShowGoTo();
        return true;
    }
    if ((key == kToolKeyF || key == kToolKeyH) && VirtualControls::IsCtrlDown()) {
        const Spreadsheet::Application* app = Spreadsheet::Application::Existing();
        // With no open book, Ctrl+F and Ctrl+H are left to the later handlers.
        if (!app || app->GetBooks().Count() == 0)
            return false;
        ShowFindReplace(key == kToolKeyH);
        return true;
    }
    return false;
}

bool CFrame::OnAssignedKey(unsigned key, unsigned flags)
{
    // Keys typed into a cell belong to the cell; the assignments hold 8-bit
    // key codes only.
    if (key > 0xFF || m_barSite.IsEditing())
        return false;
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    Spreadsheet::Book* book = app ? app->ActiveBook() : nullptr;
    if (!book)
        return false;
    Spreadsheet::Vba::KeyAssignment pressed;
    // Loses nothing, as keys above 0xFF were turned away above.
    pressed.keyCode = static_cast<std::uint8_t>(key);
    // One bit for each modifier: Ctrl 1, Shift 2, Alt 4. Ctrl+Shift gives 3 and Ctrl+Alt 5, and
    // FindKey gets this sum with the key code.
    pressed.modifiers = static_cast<std::uint8_t>((VirtualControls::IsCtrlDown() ? 1 : 0) |
                                                  (VirtualControls::IsShiftDown() ? 2 : 0) |
                                                  ((flags & Platform::kKeyFlagAlt) ? 4 : 0));
    const std::u16string* assigned = book->GetProject().FindKey(pressed);
    if (!assigned)
        return false;
    // A copy: the procedure may assign its own key again.
    const std::u16string procedure = *assigned;
    app->Run(procedure, {}, false);
    return true;
}

} // namespace Quillan
