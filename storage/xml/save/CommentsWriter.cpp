/*
 * Writes a sheet's cell comments, each with its author, position, control attributes and rich
 * text. One pass over the map finds out whether any comment has a cell, and a second pass writes
 * those that do, so a sheet with none gets no Comments element.
 */
#include "storage/xml/save/CellLinksWriter.h"

#include "storage/xml/save/ControlPropertiesWriter.h"
#include "storage/xml/save/RichTextWriter.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/Datasheet.h"

namespace XmlStorage::Save::Impl {

void WriteComments(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet)
{
    const auto& comments = sheet.Comments();
    bool any = false;
    for (const auto& [cell, comment] : comments)
        any = any || (comment && comment->GetCell());
    if (!any)
        return;
    writer.WriteElement("Comments", [] {}, [&] {
        for (const auto& [key, comment] : comments) {
            // Same condition as in the first pass: a null comment or one without a cell is
            // skipped.
            const Spreadsheet::Cell* cell = comment ? comment->GetCell() : nullptr;
            if (!cell)
                continue;
            // The position is built from the comment's cell and not from the map's key.
            const _st_ref position(sheet.SheetIndex(), cell->RowIndex(), cell->ColumnIndex());
            writer.WriteElement("Comment",
                                [&, &comment = comment] {
                                    writer.WriteAttribute("author", comment->Author());
                                    // Absolute and without the sheet, as the reference parser reads it back.
                                    writer.WriteAttribute("ref", position.ToString());
                                    WriteControlDataAttributes(writer, *comment);
                                },
                                [&, &comment = comment] { WriteRichText(writer, context, "Text", comment->GetText().Get()); });
        }
    });
}

} // namespace XmlStorage::Save::Impl
