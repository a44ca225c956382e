#pragma once
// The "Evaluate Formula" tool window: for one cell, a tree of how its
// formula is built and what each call evaluates to. A formula cell expands
// into its formula; a call into its arguments; a range into its cells.

#include "tools/DialogWindow.h"

#include "controls/Control.h"

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/SharedPtr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
namespace Vba::Controls {
class Tree;
class TreeItem;
} // namespace Vba::Controls
} // namespace Spreadsheet

namespace Tools {

namespace CalcInspector {

// One part of a formula: an operand, or a call with its arguments.
struct CPart {
    std::u16string text;   // as the "Range" column shows it
    std::u16string source; // as formula text, for evaluating the part
    bool call = false;
    bool bracketed = false;
    _st_ref reference;     // an operand's reference; #REF! for others
    std::vector<std::unique_ptr<CPart>> arguments;
};

// Formulas decode up to this many parts; a longer one is cut there.
inline constexpr std::size_t kMaxFormulaParts = 1000;

// The formula text of a cell of the book decoded into its top part; null
// when the text does not parse. Reference texts are given on the sheet.
std::unique_ptr<CPart> DecodeFormula(Spreadsheet::Book& book, const std::u16string& formula,
                                     std::uint16_t sheet);

} // namespace CalcInspector

class CCalcInspectorDlg : public WinLib::CDynamicDlg, public VirtualControls::IPopupMenuOwner {
public:
    CCalcInspectorDlg();
    ~CCalcInspectorDlg() override;

    // Follows the book (a new one forgets the cell); a new cell reloads.
    void Inspect(Spreadsheet::Book* book, const _st_ref& cell);
    Spreadsheet::Book* GetBook() const { return m_book; }
    const _st_ref& Cell() const { return m_cell; }
    // Empties the tree; adds the root item when the cell has a formula.
    void Reload();
    Spreadsheet::Vba::Controls::Tree& TreeModel() const { return *m_tree; }

    // The tree's popup: the application's "CalcInspector" bar, whose
    // "qvrCmd.CalcInspector.GoTo" asks for a cell with the Go To dialog
    // (filled with the selected item's place) and selects the top item of
    // that cell.
    void ShowPopupMenu(VirtualControls::CControl* control, CPoint point) override;
    void OnCommand(const std::u16string& tag) override;
    // Selects the top item whose cell is the reference; false when none.
    bool SelectTopItemOf(const _st_ref& cell);

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnSized(Platform::IntSize clientSize, int showState) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

private:
    // What an item loads when it is first expanded.
    struct CPending {
        // An array formula loads one item per cell of its range; a cell of
        // it loads the array formula's parts as evaluated for that cell.
        enum Kind { Formula, Range, Name, Array, ArrayCell } kind = Formula;
        _st_ref reference; // the cell of a formula, the range, the name (with its sheet) or the array's range
        std::uint16_t sheet = 0; // where a name's formula is read
    };
    class CInspectorEvents : public EventService::CReceiver {
    public:
        explicit CInspectorEvents(CCalcInspectorDlg& owner) : m_owner(owner) {}
        void OnEventFired(const EventService::CEvent& event) override;

    private:
        CCalcInspectorDlg& m_owner;
    };

    void LoadTreeItem(Spreadsheet::Vba::Controls::TreeItem& item);
    void AddCellItem(Spreadsheet::Vba::Controls::TreeItem* parent, const _st_ref& cell);
    void AddArrayItem(const _st_ref& range, std::uint32_t formulaIndex);
    void AddReferenceItem(Spreadsheet::Vba::Controls::TreeItem& parent, const _st_ref& reference,
                          const std::u16string& text);
    void AddNameItem(Spreadsheet::Vba::Controls::TreeItem& parent, const _st_ref& reference, const std::u16string& text,
                     std::uint16_t sheet);
    // Inside an array formula, calls are evaluated as the array formula
    // evaluates them, and a result that is an array shows its element at
    // the offset (the cell's place inside the array formula).
    // A table expression: what it stands for, expanding into those cells.
    void AddTableItem(Spreadsheet::Vba::Controls::TreeItem& parent, const _st_ref& reference,
                      const std::u16string& text);
    void AddPart(Spreadsheet::Vba::Controls::TreeItem& parent, const CalcInspector::CPart& part, std::uint16_t sheet,
                 _st_point offset = _st_point(0, 0), bool inArray = false);
    std::u16string SheetName(std::uint16_t sheet) const;
    void OnBookClosing();

    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Tree> m_tree;
    Spreadsheet::Book* m_book = nullptr; // followed until it closes
    _st_ref m_cell;
    std::map<const Spreadsheet::Vba::Controls::TreeItem*, CPending> m_pending;
    // The cell each cell item stands for.
    std::map<const Spreadsheet::Vba::Controls::TreeItem*, _st_ref> m_cells;
    // The range of each array-formula item.
    std::map<const Spreadsheet::Vba::Controls::TreeItem*, _st_ref> m_arrays;
    CInspectorEvents m_events{*this};
    CInspectorEvents m_bookEvents{*this};
};

// The frame's inspector: the window made on first use and shown in front.
class CCalcInspector {
public:
    CCalcInspector();
    ~CCalcInspector();
    void ShowCalcInspector(Spreadsheet::Book* book, const _st_ref& cell);
    CCalcInspectorDlg* Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<CCalcInspectorDlg> m_dialog;
};

} // namespace Tools
