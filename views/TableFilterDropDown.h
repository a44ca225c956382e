#pragma once
// The drop-down of a table column's filter button: two sort buttons, a tree
// of the column's distinct values with check boxes (dates grouped by year,
// month and day) and OK and Cancel. OK filters the column by the checked
// values; the sort buttons sort the table's data rows by the column.

#include "controls/DropDownWindows.h"
#include "foundation/Invalid.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet::Tables {
class Table;
}
namespace Spreadsheet::Vba::Controls {
class Button;
class Tree;
class TreeItem;
class TreeItems;
} // namespace Spreadsheet::Vba::Controls
namespace VirtualControls {
class CControl;
}

namespace TableUI {

// How a value becomes a path of tree levels and how each level is labelled.
class CItemDivider {
public:
    virtual ~CItemDivider() = default;
    virtual void Split(const _st_variant& value, std::vector<_st_variant>& parts) const;
    // The part itself; "(empty)" for an empty part.
    virtual _st_variant Label(std::uint32_t level, const _st_variant& part) const;
};

// Date serials become year, month and day; months are labelled by name.
class CDateItemDivider : public CItemDivider {
public:
    // dateOffset: the book's Utils::DateSystemOffset, so that a 1904 book's
    // serials group under their own years and months.
    explicit CDateItemDivider(double dateOffset) : m_dateOffset(dateOffset) {}
    void Split(const _st_variant& value, std::vector<_st_variant>& parts) const override;
    _st_variant Label(std::uint32_t level, const _st_variant& part) const override;

private:
    double m_dateOffset;
};

class CFilterDropDownWnd : public VirtualForm::CDropDownWnd {
public:
    // The button the window opens below; it outlives the window's showing.
    explicit CFilterDropDownWnd(VirtualControls::CControl* owner);
    ~CFilterDropDownWnd() override;

    // The button is going: the window stays for its host until it closes.
    void ForgetOwner() { m_owner = nullptr; }
    // The table and column the next showing lists.
    void SetColumn(Spreadsheet::Tables::Table* table, std::uint32_t column);

    void ShowFor(Platform::Window& owner) override;
    CSize GetPreferredSize() override { return {2000, 3500}; }
    CPoint GetAnchorPoint() override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;
    void OnButtonClick(const std::u16string& name) override;
    void OnEventFired(const EventService::CEvent& event) override;

    // The tree of the column's values, under "(Select All)".
    void FillControlData();
    // Filters the column by the tree's checks: all checked clears the filter.
    void ApplyFilter();
    void Sort(bool ascending);

    Spreadsheet::Vba::Controls::Tree* TreeModel() const { return m_tree.Get(); }
    Spreadsheet::Vba::Controls::Button* OkButton() const { return m_ok.Get(); }

protected:
    void OnCreate() override;
    void OnSized(Platform::IntSize client) override;
    void OnCloseWindow() override;

private:
    void Listen(bool on);
    void UpdateOkButton();
    void SetOwnerDropped(bool dropped);

    VirtualControls::CControl* m_owner; // not owned
    Spreadsheet::SharedPtr<Spreadsheet::Tables::Table> m_table;
    std::uint32_t m_column = Utils::Invalid<std::uint32_t>;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_sortAscending;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_sortDescending;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_ok;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_cancel;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Tree> m_tree;
};

// The checked leaves' values, depth first; fails for a null item.
void CollectFilterItems(const Spreadsheet::Vba::Controls::TreeItems& items, std::vector<_st_variant>& list);

} // namespace TableUI
