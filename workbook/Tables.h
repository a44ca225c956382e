#pragma once
// The logic of tables: a table style fills its elements from a built-in
// definition or from one of the book's table styles when its name is set,
// and a table rebuilds itself by applying its column filters and giving its
// header row, banded data rows and totals row their partial formats.

#include "foundation/CellReference.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/Table.h"
#include "model/TableStyle.h"

#include <vector>

namespace Spreadsheet {
class Book;
}

namespace TablesLib {

// The filter of a column that selects the rows whose cell holds one of the
// values.
class CSelectedValues : public Spreadsheet::Tables::Criteria {
public:
    std::vector<_st_variant> values;
};

// The selected values of a column's filter; null when the filter selects by
// none.
const std::vector<_st_variant>* SelectedValues(const Spreadsheet::Tables::Column& column);
// The values a column's filter keeps: its selected values, else the list a
// file gave it (whose rows the file keeps hidden); null when none.
const std::vector<_st_variant>* FilterList(const Spreadsheet::Tables::Column& column);

// Filters the column by the values, sorted; null or an empty list clears
// the filter. The table rebuilds and hides the rows that fail.
void ApplyFilter(Spreadsheet::Tables::Column& column, const std::vector<_st_variant>* values);

// The table's range resolved on its sheet; the invalid reference when it
// has none.
_st_ref ResolveTableRange(Spreadsheet::Tables::Table& table);

// Fills the style's elements for its name; see CStyle.
void ApplyStyleName(Spreadsheet::Tables::Style& style, Spreadsheet::Tables::Table* owner);
// Whether a rebuild hides the rows its filters fail and shows the others,
// or leaves every row of the range as it is.
enum class TableRows { Filter, Keep };

// Rebuilds the table and answers its resolved range (the invalid reference
// when the table has none). Every caller says which rows it wants: a
// re-filter shows the rows hidden by hand.
_st_ref RebuildTable(Spreadsheet::Tables::Table& table, TableRows rows);

// Asks every table of every worksheet of the book to rebuild (after a load),
// its rows kept: the file's hidden rows are those its filters hid and those
// hidden by hand, and a load shows the book as it was saved.
void RebuildTables(Spreadsheet::Book& book);

template <class T>
class CStyle : public T {
public:
    explicit CStyle(Spreadsheet::Tables::Table* owner) : m_owner(owner) {}
    void OnNameChanged() override { OnSetName(); }
    void OnSetName() { ApplyStyleName(*this, m_owner); }

private:
    Spreadsheet::Tables::Table* m_owner; // not counted: the table owns the style
};

template <class T>
class CTable : public T {
public:
    void OnFilterChanged() override { OnRebuild(TableRows::Filter); }
    void OnRebuild(TableRows rows)
    {
        const _st_ref range = RebuildTable(*this, rows);
        if (range.IsArea())
            m_range = range;
    }
    // The range of the last rebuild.
    const _st_ref& ResolvedRange() const noexcept { return m_range; }

private:
    _st_ref m_range;
};

} // namespace TablesLib
