#pragma once
// The choice of sheets for a print job: the visible sheets of the book,
// ticked as the current source has them; "Select" takes the ticked ones in
// list order and refuses an empty choice, "Cancel" leaves the choice as it
// was. This is the dialog's behaviour; the window that shows it lists the
// items and passes the button names on.

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Sheet;
} // namespace Spreadsheet

namespace PrintLib {

class CSelectSheetsDlg {
public:
    static constexpr char16_t kCaption[] = u"Select Sheets";
    static constexpr char16_t kPrompt[] = u"Select sheets to be printed:";
    static constexpr char16_t kEmptyChoice[] = u"Please, select at least one worksheet to be printed.";
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    struct Item {
        std::u16string name;
        Spreadsheet::Sheet* sheet;
        bool ticked;
    };

    // The sheets chosen so far.
    explicit CSelectSheetsDlg(std::vector<Spreadsheet::Sheet*> selection) : m_selection(std::move(selection)) {}

    // Lists the book's sheets that are not hidden.
    void Open(const Spreadsheet::Book* book);
    std::vector<Item>& Items() { return m_items; }
    // "Btn.OK" and "Btn.Cancel"; true when the dialog closes.
    bool OnButtonClick(const std::u16string& name);
    int Result() const { return m_result; }
    const std::vector<Spreadsheet::Sheet*>& Selection() const { return m_selection; }

private:
    std::vector<Spreadsheet::Sheet*> m_selection;
    std::vector<Item> m_items;
    int m_result = 0;
};

} // namespace PrintLib
