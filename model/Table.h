#pragma once
// Tables (list objects) of a worksheet: a named range with a header row,
// columns with their autofilters, an optional totals row and a style.
// Filtering and totals belong to the tables layer, which derives from these
// classes.

#include "foundation/CellRange.h"
#include "foundation/Collection.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/TableStyle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Spreadsheet {
class Datasheet;
}

namespace Spreadsheet::Tables {

class Table;

// What a filter filters by; the tables layer defines the kinds.
class Criteria : public Spreadsheet::Object {};

class Filter : public Spreadsheet::Object, public EventService::CSender {
public:
    // Takes the new criteria when they differ; sends Filter_Changed always.
    virtual void SetCriteria(SharedPtr<Criteria> criteria);
    const SharedPtr<Criteria>& GetCriteria() const noexcept { return m_criteria; }
    // The values the filter keeps; a filter has no list until one is set.
    const std::optional<std::vector<_st_variant>>& Values() const noexcept { return m_values; }
    // Takes the new list; sends Filter_Changed.
    void SetValues(std::vector<_st_variant> values);

    std::uint8_t buttonVisible = 1;

private:
    SharedPtr<Criteria> m_criteria;
    std::optional<std::vector<_st_variant>> m_values;
};

class Column : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    Column();

    virtual void OnTableChanged() {}
    // Passes the filter's events on.
    void OnEventFired(const EventService::CEvent& event) override { FireEvent(event); }

    Filter& GetFilter() const noexcept { return *m_filter; }
    StyleSet& GetStyleSet() const noexcept { return *m_styleSet; }
    Table* GetTable() const noexcept { return m_table; }
    void SetTable(Table* table) { m_table = table; }
    void SetColumnFormula(const std::u16string& text) { columnFormula = text; }
    void SetName(const std::u16string& text) { name = text; }
    void SetTotalsRowFunction(const std::u16string& text) { totalRowFunction = text; }
    void SetTotalsRowLabel(const std::u16string& text) { totalRowLabel = text; }

    std::u16string cellStyle;
    std::u16string columnFormula;
    std::int32_t id = -1;
    std::u16string name;
    std::u16string totalRowFunction;
    std::u16string totalRowLabel;

private:
    SharedPtr<Filter> m_filter;
    Table* m_table = nullptr;
    SharedPtr<StyleSet> m_styleSet;
};

class Columns : public Collection<SharedPtr<Column>>, public Spreadsheet::Object, public EventService::CSender {
public:
    // Inserts the column (at the end by default) and sends
    // TableColumn_Added with it.
    void Add(SharedPtr<Column> column, unsigned position = Utils::Invalid<unsigned>);
};

class Table : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    Table();

    const Book* GetBook() const override;
    Book* GetBook() override;
    virtual void OnUpdate() {}
    // The tables layer applies the filter here.
    virtual void OnFilterChanged() {}
    // Takes added columns and answers their filters' changes.
    void OnEventFired(const EventService::CEvent& event) override;

    Columns& GetColumns() const noexcept { return *m_columns; }
    Style& GetStyle() const noexcept { return *m_style; }
    StyleSet& GetStyleSet() const noexcept { return *m_styleSet; }
    const std::u16string& Name() const noexcept { return m_name; }
    // Sends Table_NameChanged when the name changes.
    void SetName(const std::u16string& name);
    const std::u16string& Range() const noexcept { return m_range; }
    // The range text read as an area once, when it is set.
    const _st_range& Area() const noexcept { return m_area; }
    void SetRange(const std::u16string& range);
    Datasheet* Owner() const noexcept { return m_owner; }
    void SetOwner(Datasheet* owner) { m_owner = owner; }

    std::u16string displayName;
    std::int32_t headerRowCount = 1;
    std::uint16_t id = 0xFFFF;
    SharedPtr<Spreadsheet::Object> extra; // for the tables layer
    std::int32_t totalsRowCount = 0;

private:
    SharedPtr<Columns> m_columns;
    std::u16string m_name;
    Datasheet* m_owner = nullptr;
    std::u16string m_range;
    _st_range m_area;
    SharedPtr<Style> m_style;
    SharedPtr<StyleSet> m_styleSet;
};

// A sheet's tables. Every table coming or going, by any route, is announced
// (TableObjects_TableAdded, TableObjects_TableRemoved), so that indexes of
// the book's tables follow them.
class TableObjects : public Collection<SharedPtr<Table>>, public Spreadsheet::Object, public EventService::CSender {
public:
    explicit TableObjects(Datasheet* owner) : m_owner(owner) {}
    Datasheet* Owner() const noexcept { return m_owner; }

protected:
    void OnInserted(const SharedPtr<Table>& table) override;
    void OnRemoved(const SharedPtr<Table>& table) override;

private:
    Datasheet* m_owner;
};

} // namespace Spreadsheet::Tables
