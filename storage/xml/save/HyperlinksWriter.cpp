/*
 * Writes a sheet's hyperlinks as a Hyperlinks element, with one Link for each link that has a
 * cell; links that are null or without a cell are passed over.
 */
#include "storage/xml/save/CellLinksWriter.h"

#include "foundation/CellRange.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"

namespace XmlStorage::Save::Impl {

void WriteHyperlinks(Writer& writer, const Spreadsheet::Datasheet& sheet)
{
    const auto& links = sheet.GetHyperlinks().Items();
    // Looked up first, so that a sheet with nothing to write gets no empty Hyperlinks element.
    bool any = false;
    for (const auto& [cell, link] : links)
        any = any || (link && link->GetCell());
    if (!any)
        return;
    writer.WriteElement("Hyperlinks", [] {}, [&] {
        for (const auto& [key, link] : links) {
            const Spreadsheet::Cell* cell = link ? link->GetCell() : nullptr;
            if (!cell)
                continue;
            writer.WriteElement("Link", [&, &link = link] {
                writer.WriteAttribute("cell", _st_range(_st_point(cell->RowIndex(), cell->ColumnIndex())).ToString());
                writer.WriteAttribute("displayText", link->text);
                writer.WriteAttribute("target", link->address);
                writer.WriteAttribute("type", link->kind);
            });
        }
    });
}

} // namespace XmlStorage::Save::Impl
