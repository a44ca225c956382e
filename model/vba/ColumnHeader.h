#pragma once
// The column header of list and tree views (kind 1007): shares the free
// width among the columns that ask for a share, and drives the horizontal
// scroll bar it follows.

#include "model/vba/Control.h"
#include "model/vba/ListModel.h"

namespace Spreadsheet::Vba::Controls {

class Header : public Control {
public:
    Header();
    // New empty columns; the scroll bar is not copied.
    Header(const Header& other);
    ~Header() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Header>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& /*value*/) override {}
    _st_variant Value() const override { return _st_variant(); }

    Columns* GetColumns() const { return m_columns.Get(); }
    void SetColumns(Columns* columns);
    Control* Scrollbar() const { return m_scrollbar.Get(); }
    void SetScrollbar(Control* bar);

    // Gives the sharing columns their part of the free width, then updates
    // the scroll bar.
    void LayoutColumns();
    void UpdateScrollbar();

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnSizeChanged() override;

private:
    Spreadsheet::SharedPtr<Columns> m_columns;
    Spreadsheet::SharedPtr<Control> m_scrollbar;
};

} // namespace Spreadsheet::Vba::Controls
