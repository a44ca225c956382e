#pragma once
// The "Conditional Formatting" tool window: every conditional format of a
// book as a tree of sheets, the ranges that carry formats, and their rules
// with a readable description, "Stop If True", priority and format index.
// On a range, the "CondFmt.Explorer" popup's "Menu.Apply" applies that
// range's formats again.

#include "tools/DialogWindow.h"

#include "controls/Control.h"
#include "foundation/EventReceiver.h"
#include "foundation/SharedPtr.h"

#include <array>
#include <memory>
#include <string>

namespace Spreadsheet {
class Book;
namespace ConditionalFormatting {
class Item;
namespace Rules {
class Rule;
}
} // namespace ConditionalFormatting
namespace Menu {
class Popup;
}
namespace Vba::Controls {
class Tree;
class TreeItem;
} // namespace Vba::Controls
} // namespace Spreadsheet

namespace Tools {

namespace Impl::CondFmt {

// The columns of a rule's row: description, "+" or empty, priority, format.
std::array<std::u16string, 4> PublishRule(const Spreadsheet::ConditionalFormatting::Rules::Rule& rule,
                                          const Spreadsheet::Book& book);

} // namespace Impl::CondFmt

class CCondFmtExplorerDlg : public WinLib::CDynamicDlg, public VirtualControls::IPopupMenuOwner {
public:
    CCondFmtExplorerDlg();
    ~CCondFmtExplorerDlg() override;

    // Shows the book's formats (and follows its closing); the same book
    // keeps the tree.
    void SetBook(Spreadsheet::Book* book);
    Spreadsheet::Book* GetBook() const { return m_book; }
    // Fills the tree again from the book.
    void Reload();
    Spreadsheet::Vba::Controls::Tree& TreeModel() const { return *m_tree; }

    // Whether the popup opens: only on a range (a level-2 item).
    bool WantsPopup() const;
    // The popup's command: "Menu.Apply" applies the selected range's
    // formats again, when that item still belongs to one of the book's
    // sheets.
    void OnCommand(const std::u16string& tag) override;

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnSized(Platform::IntSize clientSize, int showState) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;
    void ShowPopupMenu(VirtualControls::CControl* control, CPoint point) override;

private:
    class CBookWatch : public EventService::CReceiver {
    public:
        explicit CBookWatch(CCondFmtExplorerDlg& owner) : m_owner(owner) {}
        void OnEventFired(const EventService::CEvent& event) override;

    private:
        CCondFmtExplorerDlg& m_owner;
    };

    Spreadsheet::ConditionalFormatting::Item* LiveSelectedItem() const;

    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Tree> m_tree;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup> m_popup;
    Spreadsheet::Book* m_book = nullptr; // followed until it closes
    CBookWatch m_watch{*this};
};

class CConditionalFormattingExplorer {
public:
    CConditionalFormattingExplorer();
    ~CConditionalFormattingExplorer();

    // Makes the dialog on first use and its window when it has none, shows
    // it, and shows the book.
    void ShowExplorer(Spreadsheet::Book* book);
    CCondFmtExplorerDlg* Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<CCondFmtExplorerDlg> m_dialog;
};

// The application's command bar of the explorer's popup: "CondFmt.Explorer"
// with "Apply" ("Menu.Apply"); added once.
void AddExplorerCommandBar();

} // namespace Tools
