// The filter buttons of a sheet's tables: shapes the view makes itself on
// the header cells and shows as children; their views open the drop-down.

#include "views/DatasheetView.h"

#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/Datasheet.h"
#include "model/ShapeStyle.h"
#include "model/Factory.h"
#include "model/Table.h"
#include "model/TableFilterButton.h"
#include "workbook/Tables.h"

namespace VirtualControls {

// Walks the sheet's tables and, for each column whose filter button is switched on, makes a button
// shape, ties it to its table and column index, anchors it in the header row and keeps it in
// m_filterButtons. The list is only appended to, so DropValidationAids has to empty it before a
// second call, or the buttons would be there twice.
void CDatasheetView::CreateTableHeaderButtons()
{
    if (!worksheet)
        return;
    // 18 pixels and a pixel line on either side, in units.
    const int h = Utils::PixelsToHiEnglishX(18) + 2 * Spreadsheet::Defaults::LineWidth(1);
    for (const auto& table : worksheet->GetTables()) {
        if (!table)
            continue;
        const _st_ref range = TablesLib::ResolveTableRange(*table);
        if (!range.IsArea())
            continue;
        const std::int32_t headerRow = range.range.first.row;
        const std::int32_t firstColumn = range.range.first.column;
        const auto& columns = table->GetColumns();
        for (unsigned i = 0; i < columns.Count(); ++i) {
            const auto& column = columns.Item(i);
            Utils::Assert(column != nullptr, u"CreateTableHeaderButtons: Invalid column");
            if (!column->GetFilter().buttonVisible)
                continue;
            auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(
                Spreadsheet::Factory::Current().CreateShape(4098));
            // A shape of another type is skipped here, and the shared pointer lets it go.
            auto* button = dynamic_cast<Spreadsheet::Tables::FilterButton*>(shape.Get());
            if (!button)
                continue;
            button->SetTable(table.Get());
            button->SetColumnIndex(i);
            // The column just past the button's own, since the anchor counts h back from that
            // column's left edge. In a table starting at column 2, index 1 gives 4, so the button
            // fills the last h units of column 3.
            const std::int32_t right = firstColumn + static_cast<std::int32_t>(i) + 1;
            button->SetAnchor(
                Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(headerRow, 0, right, -h, headerRow, h, right, 0));
            button->SetOwner(worksheet);
            m_filterButtons.push_back(shape);
        }
    }
}

} // namespace VirtualControls
