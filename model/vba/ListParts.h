#pragma once
// The parts that make a control a list: its columns with their header, its
// rows and selection modes, and the list-box behaviour over a control.

#include "model/vba/ColumnHeader.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListModel.h"
#include "model/vba/ScrollControls.h"

#include <string>

namespace Spreadsheet::Vba::Controls {

class ControlWithColumns {
public:
    // A header from the factory and new empty columns.
    ControlWithColumns();
    // A new header, and a copy of the source's columns when it has any.
    ControlWithColumns(const ControlWithColumns& other);
    virtual ~ControlWithColumns();
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ControlWithColumns>(); }

    virtual void OnColumnsChanged() {}
    virtual void OnHeaderChanged() {}

    Columns* GetColumns() const { return m_columns.Get(); }
    Header* GetHeader() const { return m_header.Get(); }
    // Also hands the columns to the header.
    void SetColumns(Columns* columns);
    void SetHeader(Header* header);

private:
    Spreadsheet::SharedPtr<Columns> m_columns;
    Spreadsheet::SharedPtr<Header> m_header;
};

class ListData : public ControlWithColumns {
public:
    ListData();
    // Copies the settings and the rows.
    ListData(const ListData& other);
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ListData>(); }

    // Hooks of the list views.
    virtual void OnRowsChanged() {}

    ListItems* Rows() const { return m_rows.Get(); }
    // New empty rows.
    void CreateRows();
    // Shares rows with another control (a combo box and its drop-down list).
    void SetRows(ListItems* rows);

    std::uint8_t MatchEntry() const { return m_matchEntry; }
    std::uint8_t ListStyle() const { return m_listStyle; }
    // 0: one selected row (ListIndex); else each row carries its own mark.
    std::uint8_t MultiSelect() const { return m_multiSelect; }
    bool PreserveHeight() const { return m_preserveHeight; }
    void SetMatchEntry(std::uint8_t value) { m_matchEntry = value; }
    void SetListStyle(std::uint8_t value) { m_listStyle = value; }
    void SetMultiSelect(std::uint8_t value) { m_multiSelect = value; }
    void SetPreserveHeight(bool value) { m_preserveHeight = value; }
    // Joins a row's column values into one text.
    const std::u16string& ColumnSeparator() const { return m_separator; }
    void SetColumnSeparator(const std::u16string& separator) { m_separator = separator; }

private:
    std::uint8_t m_matchEntry = 0;
    std::uint8_t m_listStyle = 0;
    std::uint8_t m_multiSelect = 0;
    bool m_preserveHeight = false;
    Spreadsheet::SharedPtr<ListItems> m_rows;
    std::uint8_t m_value = 0;          // carried and copied; nothing reads it
    std::u16string m_separator = u",";
};

// The list-box behaviour: the selection is the control's value.
template <class T>
class ListImpl : public ControlWithScrollbars<T>, public ListData {
public:
    using ControlWithScrollbars<T>::ControlWithScrollbars;
    ListImpl(const ListImpl& other) = default;

    // Selects the first row whose bound-column value equals the value.
    void SetValue(const _st_variant& value) override
    {
        ListItems* rows = Rows();
        if (!rows)
            return;
        const std::uint32_t column = Columns::ColumnIndex(GetColumns() ? GetColumns()->BoundColumn() : 1);
        std::uint32_t found = ListItems::None;
        for (std::uint32_t i = 0; i < rows->Count(); ++i)
            if (rows->Item(i)->Value(column) == value) {
                found = i;
                break;
            }
        rows->SetListIndex(found);
    }
    // The selected row's bound-column value; empty with nothing selected.
    _st_variant Value() const override
    {
        const ListItem* row = Rows() ? Rows()->SelectedItem() : nullptr;
        if (!row)
            return _st_variant();
        return row->Value(Columns::ColumnIndex(GetColumns() ? GetColumns()->BoundColumn() : 1));
    }

    void OnEventFired(const EventService::CEvent& event) override
    {
        ControlWithScrollbars<T>::OnEventFired(event);
        if (event.GetId() == EventTypes::ListItems_ListIndexChanged) {
            this->OnValueChanged();
            OnSelectionChanged();
        } else if (event.GetId() == EventTypes::ControlData_VisibleChanged) {
            const ControlData* sender = static_cast<const Events::BaseData&>(event).Sender();
            const ControlData* vertical = this->VerticalScrollbar().Get();
            const ControlData* horizontal = this->HorizontalScrollbar().Get();
            if (sender && (sender == vertical || sender == horizontal))
                LayoutParts();
        }
    }

    // The list lays itself out: wherever it was made (a form file, code, a
    // combo box's drop-down), its rows and bars show at every size.
    void OnSizeChanged() override
    {
        ControlWithScrollbars<T>::OnSizeChanged();
        LayoutParts();
    }

protected:
    // The column heads across the top (a third higher than a bar is thick,
    // when the columns show them), the vertical bar inside the right border
    // below them, the horizontal one (when shown) inside the bottom border.
    void LayoutParts()
    {
        const int width = this->Width(), height = this->Height();
        if (width < 1 || height < 1)
            return;
        const int b = Spreadsheet::Defaults::LineWidth();
        const int w = Spreadsheet::Defaults::ControlHeight();
        const int heads = GetColumns() && GetColumns()->DisplayHeader() ? w * 4 / 3 : 0;
        Control* vertical = this->VerticalScrollbar().Get();
        Control* horizontal = this->HorizontalScrollbar().Get();
        const int right = vertical && vertical->Visible() ? w : 0;
        const int bottom = horizontal && horizontal->Visible() ? w : 0;
        if (vertical) {
            vertical->SetPosition(width - w - b, -heads - b);
            if (2 * b + bottom + heads < height)
                vertical->SetSize(w, height - 2 * b - bottom - heads);
        }
        if (horizontal) {
            horizontal->SetPosition(b, -(height - w - b));
            if (2 * b + right < width)
                horizontal->SetSize(width - 2 * b - right, w);
        }
        // The heads start inside the left border and end at the bar.
        if (Header* header = GetHeader(); header && 2 * b + right < width)
            header->SetSize(width - 2 * b - right, heads);
    }

    virtual void OnSelectionChanged() {}
    void OnRowsChanged() override
    {
        if (Rows())
            this->Subscribe(&Rows()->Sender());
    }
};

} // namespace Spreadsheet::Vba::Controls
