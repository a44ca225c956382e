/*
 * Open turns the stored selection into ticked items, and OnButtonClick turns the ticks, which
 * callers can change through Items(), back into a selection; without Open first, OK finds nothing
 * ticked.
 */
#include "print/SelectSheets.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "model/Sheets.h"

#include <algorithm>

namespace PrintLib {

void CSelectSheetsDlg::Open(const Spreadsheet::Book* book)
{
    m_items.clear();
    if (!book)
        return;
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (Spreadsheet::Sheet* sheet = sheets.Item(i); sheet && sheet->IsVisible()) {
            // Matched by pointer, not name; a selected sheet that is hidden gets no item, so OK
            // drops it.
            const bool ticked = std::find(m_selection.begin(), m_selection.end(), sheet) != m_selection.end();
            m_items.push_back({sheet->Name(), sheet, ticked});
        }
}

bool CSelectSheetsDlg::OnButtonClick(const std::u16string& name)
{
    if (name == u"Btn.Cancel") {
        m_result = kCancel;
        return true;
    }
    if (name != u"Btn.OK")
        return false;
    // Gathered apart from m_selection, so a refused empty choice leaves the earlier selection and
    // result untouched.
    std::vector<Spreadsheet::Sheet*> chosen;
    for (const Item& item : m_items)
        if (item.ticked)
            chosen.push_back(item.sheet);
    if (chosen.empty()) {
        Spreadsheet::Application::Instance().ShowMsgBox(kEmptyChoice, 0, {});
        return false;
    }
    m_selection = std::move(chosen);
    m_result = kOk;
    return true;
}

} // namespace PrintLib
