// Tables of a worksheet: each tablePart names a table part through the
// sheet's relationships; the table joins the sheet before the cells are read.

#include "storage/xlsx/LinkedParts.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/Targets.h"

#include "foundation/CellRange.h"
#include "foundation/CharCase.h"
#include "foundation/Variant.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Table.h"
#include "model/TableStyle.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;

namespace {

namespace T = Spreadsheet::Tables;

// Loads a worksheet's tables into the model. ReadTableParts follows each tablePart through the
// sheet's relationships, creates a table, puts it in the sheet and has LoadTablePart fill it from
// the part's root. The columns must be in place before the autoFilter is read, because filter
// buttons are found by column position. Missing or malformed values fall back to defaults or are
// skipped rather than stopping the load.
int32_t XlsxTableInteger(const CElement& element, std::string_view name, int32_t otherwise)
{
    const auto value = Xml::ToInteger(element.AttributeOr(NoNs, name));
    if (!value)
        return otherwise;
    // Clamped rather than cut: 3000000000 becomes 2147483647 instead of wrapping to a negative
    // number.
    return static_cast<int32_t>(std::clamp<int64_t>(*value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Serves both the whole table and a single column, which carry the same three attributes. The
// values index the style sheet's dxfs, which the styles save leaves in place.
void XlsxTableFormats(const CElement& element, T::StyleSet& set)
{
    set.data = Load::IndexOrNone(element, "dataDxfId");
    set.header = Load::IndexOrNone(element, "headerRowDxfId");
    set.totalRow = Load::IndexOrNone(element, "totalsRowDxfId");
}

// The first column of a range text ("B2:D9"); nullopt when it is none.
std::optional<int32_t> XlsxFirstColumn(const std::string& text)
{
    const _st_range range = _st_range::FromText(text);
    return range.IsValid() ? std::optional<int32_t>(range.first.column) : std::nullopt;
}

void XlsxTableFilters(const CElement& filter, const std::string& tableRef, T::Table& table)
{
    // colId counts from the filter range's first column; the table's
    // columns count from its own.
    int64_t shift = 0;
    const auto filterFirst = XlsxFirstColumn(filter.AttributeOr(NoNs, "ref"));
    const auto tableFirst = XlsxFirstColumn(tableRef);
    // A filter on C4:F9 in a table on B4:F9 gives a shift of 1, so colId 0 means the table's
    // second column. If either range cannot be read the shift stays 0 and both are taken to start
    // together.
    if (filterFirst && tableFirst)
        shift = int64_t{*filterFirst} - *tableFirst;
    T::Columns& columns = table.GetColumns();
    for (const CElement& element : filter.Children(MainNs, "filterColumn")) {
        const auto id = Xml::ToInteger(element.AttributeOr(NoNs, "colId"));
        if (!id)
            continue;
        const int64_t position = *id + shift;
        // An id that lands outside the table's columns is ignored; without this test the cast
        // below would turn a negative position into a huge index.
        if (position < 0 || position >= columns.Count())
            continue;
        T::Filter& button = columns.Item(static_cast<unsigned>(position))->GetFilter();
        // The file says when the button is hidden and the model when it is visible, hence the
        // swap. A missing attribute means visible.
        button.buttonVisible = Xml::ToBool(element.AttributeOr(NoNs, "hiddenButton"), false) ? 0 : 1;
        const CElement filters = element.Child(MainNs, "filters");
        // Other kinds of filter have no value list; for them only the button's visibility is taken
        // over.
        if (filters.Children().empty())
            continue;
        std::vector<_st_variant> values;
        // Values are kept as text, even those that look like numbers.
        for (const CElement& value : filters.Children(MainNs, "filter"))
            values.emplace_back(Xml::Wide(value.AttributeOr(NoNs, "val")));
        button.SetValues(std::move(values));
    }
}

} // namespace

// Fills an already created table from the root of its part. An empty root leaves the table as it
// was created.
void Load::LoadTablePart(const CElement& root, T::Table& table)
{
    if (!root)
        return;
    const auto id = Xml::ToInteger(root.AttributeOr(NoNs, "id"));
    // The model's id has 16 bits. A missing, negative or larger one, such as 70000, becomes 0
    // rather than being cut to some other table's number.
    table.id = id && *id >= 0 && *id <= 0xFFFF ? static_cast<uint16_t>(*id) : uint16_t{0};
    const std::string ref = root.AttributeOr(NoNs, "ref");
    table.SetRange(Xml::Wide(ref));
    table.SetName(Xml::Wide(root.AttributeOr(NoNs, "name")));
    table.displayName = Xml::Wide(root.AttributeOr(NoNs, "displayName"));
    // A table that says nothing has one header row and no totals row.
    table.headerRowCount = XlsxTableInteger(root, "headerRowCount", 1);
    table.totalsRowCount = XlsxTableInteger(root, "totalsRowCount", 0);
    XlsxTableFormats(root, table.GetStyleSet());

    if (const CElement info = root.Child(MainNs, "tableStyleInfo")) {
        T::Style& style = table.GetStyle();
        style.SetName(Xml::Wide(info.AttributeOr(NoNs, "name")));
        // When the attributes are missing, the first and last column count as shown and both kinds
        // of stripes as not shown.
        style.showFirstColumn = Xml::ToBool(info.AttributeOr(NoNs, "showFirstColumn"), true) ? 1 : 0;
        style.showLastColumn = Xml::ToBool(info.AttributeOr(NoNs, "showLastColumn"), true) ? 1 : 0;
        style.showRowStripes = Xml::ToBool(info.AttributeOr(NoNs, "showRowStripes"), false) ? 1 : 0;
        style.showColumnStripes = Xml::ToBool(info.AttributeOr(NoNs, "showColumnStripes"), false) ? 1 : 0;
    }

    const CElement columns = root.Child(MainNs, "tableColumns");
    // Leaving here skips the autoFilter too, which would have no columns to attach to.
    if (!columns)
        return;
    for (const CElement& element : columns.Children(MainNs, "tableColumn")) {
        auto column = Spreadsheet::SharedPtr<T::Column>::Adopt(Spreadsheet::Factory::Current().CreateTableColumn());
        // -1 marks a column whose id is missing or no number.
        column->id = XlsxTableInteger(element, "id", -1);
        // A column's name and label are its header's and total's cell
        // texts, escaped as cell texts are (a line break as _x000a_).
        column->SetName(Xml::CellText(element.AttributeOr(NoNs, "name")));
        column->SetTotalsRowFunction(Xml::Wide(element.AttributeOr(NoNs, "totalsRowFunction")));
        column->SetTotalsRowLabel(Xml::CellText(element.AttributeOr(NoNs, "totalsRowLabel")));
        if (const CElement formula = element.Child(MainNs, "calculatedColumnFormula"))
            column->SetColumnFormula(Xml::Wide(formula.Text()));
        XlsxTableFormats(element, column->GetStyleSet());
        column->cellStyle = Xml::Wide(element.AttributeOr(NoNs, "dataCellStyle"));
        // Columns are added in document order, and that order is the position the filters count
        // by.
        table.GetColumns().Add(column);
    }
    if (const CElement filter = root.Child(MainNs, "autoFilter"))
        XlsxTableFilters(filter, ref, table);
}

// Handles the tableParts list of one worksheet; a sheet without the list has no tables to add.
void Load::ReadTableParts(CXlsmStgLoader& loader, const CElement& worksheet, Spreadsheet::Datasheet& sheet)
{
    const CElement parts = worksheet.Child(MainNs, "tableParts");
    if (!parts)
        return;
    for (const CElement& element : parts.Children(MainNs, "tablePart")) {
        const XlsmRelation* relation = loader.FindRelation(Xml::Wide(element.AttributeOr(Xml::RelNs, "id")));
        // An id that leads nowhere, or to a relationship of another type, is passed over before
        // any table is created.
        if (!relation || !Xml::EqualsNoCase(Xml::Narrow(relation->typeName), "table"))
            continue;
        auto table = Spreadsheet::SharedPtr<T::Table>::Adopt(Spreadsheet::Factory::Current().CreateTable());
        table->SetOwner(&sheet);
        // The table joins the sheet before its part is read, so it is there even when the target
        // below resolves to no path.
        sheet.GetTables().Insert(table);
        const std::u16string path = ResolveTarget(loader.relationsPart, relation->target);
        if (path.empty())
            continue;
        const CXlsmStgLoader::TablePart part = loader.TakeTablePart(path);
        LoadTablePart(part.root, *table);
        // The name is known only once the part is loaded. The key is upper case, so Sales is
        // removed as SALES however the file spells it.
        loader.laterTables.erase(::Utils::ToUpper(table->Name()));
    }
}

// Takes the worksheet's root element and passes it straight on.
void Load::TableParts(CXlsmStgLoader& loader, const CElement& root, Spreadsheet::Datasheet& sheet)
{
    ReadTableParts(loader, root, sheet);
}

} // namespace Xlsm
