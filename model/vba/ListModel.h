#pragma once
// The list model shared by every list-like control: rows with column values
// and a selected index, and column definitions with the text and bound
// columns.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Invalid.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/Variant.h"
#include "model/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet::Vba::Controls {

// One row of a list.
class ListItem : public Spreadsheet::Object, public EventService::CReceiver {
public:
    static constexpr std::uint32_t NoFill = 0xF0F0F0;

    ListItem() = default;
    // A row whose column 0 holds the value.
    explicit ListItem(const _st_variant& value);
    ListItem(const ListItem& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ListItem>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // A copy with every member but the cell colours.
    virtual ListItem* Clone() const;

    const EventService::CSender& Sender() const { return m_sender; }

    // Empty beyond the stored columns; reading does not grow the row.
    const _st_variant& Value(std::uint32_t column) const;
    std::uint32_t ColumnCount() const { return static_cast<std::uint32_t>(m_values.size()); }
    void SetValue(std::uint32_t column, const _st_variant& value);

    std::uint8_t CheckState() const { return m_checkState; }
    void SetCheckState(std::uint8_t state);
    bool CheckBoxShown() const { return m_checkBoxShown; }
    void ShowCheckBox(bool unused = true);

    // The default fill for a column without its own.
    std::uint32_t CellColour(std::uint32_t column) const;
    void SetCellColour(std::uint32_t column, std::uint32_t colour);

    std::uint32_t ImageId() const { return m_imageId; }
    void SetImageId(std::uint32_t image) { m_imageId = image; }
    bool Selected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    const Spreadsheet::Color& TextColor() const { return m_textColor; }
    void SetTextColor(const Spreadsheet::Color& colour) { m_textColor = colour; }

protected:
    virtual void OnCheckStateChanged() {}

private:
    void Fire(EventService::EventId id);

    EventService::CSender m_sender;
    std::uint32_t m_defaultCellColour = NoFill;
    std::uint8_t m_checkState = 0;
    std::uint32_t m_value = 0; // carried and copied; nothing reads it
    bool m_checkBoxShown = false;
    std::uint32_t m_imageId = Utils::Invalid<std::uint32_t>;
    bool m_selected = false;
    Spreadsheet::Color m_textColor;
    // Vectors, not deques: a deque takes a map and a whole block even for one
    // value, and a list over a sheet range holds tens of thousands of rows.
    std::vector<std::uint32_t> m_cellColours;
    std::vector<_st_variant> m_values;
};

// The rows of one control and its selected row.
class ListItems : public Spreadsheet::Object,
                  public Spreadsheet::ObjectCollection<ListItem, Spreadsheet::SharedPtr<ListItem>>,
                  public EventService::CReceiver {
public:
    static constexpr std::uint32_t None = Utils::Invalid<std::uint32_t>;

    ListItems() = default;
    // Clones the rows in order and copies the selected index.
    ListItems(const ListItems& other);
    ~ListItems() override;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    const EventService::CSender& Sender() const { return m_sender; }

    std::uint32_t ListIndex() const { return m_listIndex; }
    void SetListIndex(std::uint32_t index);
    // The selected row; null when the index names no row.
    ListItem* SelectedItem() const;
    // Selects none, then drops every row at once.
    void Clear();

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnInserted(const Spreadsheet::SharedPtr<ListItem>& item, unsigned index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<ListItem>& item, unsigned index) override;

private:
    EventService::CSender m_sender;
    std::uint32_t m_listIndex = None;
};

class Column : public Spreadsheet::Object {
public:
    Column() = default;
    Column(const Column& other) = default;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    virtual Column* Clone() const { return new Column(*this); }

    const EventService::CSender& Sender() const { return m_sender; }

    // -1 sizes the column automatically.
    std::int32_t Width() const { return m_width; }
    void SetWidth(std::int32_t width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // The column takes a share of the header's free width.
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool proportional) { m_proportional = proportional; }
    const std::u16string& Caption() const { return m_caption; }
    void SetCaption(const std::u16string& caption) { m_caption = caption; }
    std::uint8_t TextAlign() const { return m_textAlign; }
    void SetTextAlign(std::uint8_t align) { m_textAlign = align; }
    // A tree draws a check box at the left of this column's cells, for the
    // items that have one.
    bool IsCheckBoxColumn() const { return m_checkBoxColumn; }
    void SetCheckBoxColumn(bool checkBoxColumn);

private:
    EventService::CSender m_sender;
    std::int32_t m_width = -1;
    bool m_proportional = false;
    std::u16string m_caption;
    std::uint8_t m_textAlign = 1;
    bool m_visible = true;
    bool m_checkBoxColumn = false;
    std::uint8_t m_value = 0; // carried and copied; nothing reads it
};

class Columns : public Spreadsheet::Object,
                public EventService::CReceiver,
                public Spreadsheet::ObjectCollection<Column, Spreadsheet::SharedPtr<Column>> {
public:
    static constexpr std::uint16_t None = Utils::Invalid<std::uint16_t>;

    Columns() = default;
    // Clones the columns.
    Columns(const Columns& other);

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    const EventService::CSender& Sender() const { return m_sender; }

    // 1-based.
    std::uint16_t BoundColumn() const { return m_boundColumn; }
    void SetBoundColumn(std::uint16_t column) { m_boundColumn = column; }
    bool DisplayHeader() const { return m_displayHeader; }
    void SetDisplayHeader(bool display) { m_displayHeader = display; }
    // 1-based; none picks the first column wider than 0.
    std::uint16_t TextColumn() const { return m_textColumn; }
    void SetTextColumn(std::uint16_t column) { m_textColumn = column; }

    // A 1-based column number as a 0-based index; none gives 0.
    static std::uint32_t ColumnIndex(std::uint16_t number);
    // The 0-based column whose text the control shows.
    std::uint32_t TextColumnIndex() const;

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnInserted(const Spreadsheet::SharedPtr<Column>& column, unsigned index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<Column>& column, unsigned index) override;

private:
    EventService::CSender m_sender;
    std::uint16_t m_boundColumn = 1;
    bool m_displayHeader = false;
    std::uint16_t m_textColumn = None;
};

} // namespace Spreadsheet::Vba::Controls
