/*
 * Writes a worksheet's tables, each with its attributes, columns, style and style set. WriteTables
 * loops over the sheet's tables, and each level hands its parts down: a table to its columns and
 * style, a column to its filter and style set. Containers such as Columns, Items and Values appear
 * only when they have content, while Filter, Style and StyleSet are written every time. The
 * partial formats inside a style go through the stylesheet's DXF writer, so they stand in the
 * table itself and not as indexes.
 */
#include "storage/xml/save/SheetRulesWriters.h"

#include "storage/xml/save/StylesheetWriter.h"

#include "model/Datasheet.h"
#include "model/IncrementalStyle.h"
#include "model/Table.h"

namespace XmlStorage::Save::Impl {

namespace tables_writer_detail {

namespace T = Spreadsheet::Tables;

// Serves both the table and its columns. The three values are written without a test, so no
// default has to be assumed for a missing one.
void WriteStyleSet(Writer& writer, const T::StyleSet& set)
{
    writer.WriteElement("StyleSet", [&] {
        writer.WriteAttribute("data", set.data);
        writer.WriteAttribute("header", set.header);
        writer.WriteAttribute("totalRow", set.totalRow);
    });
}

// Each value carries its kind where its text alone would read back as
// another, so that a text "100" stays text.
void WriteFilter(Writer& writer, const T::Filter& filter)
{
    writer.WriteElement(
        "Filter", [&] { writer.WriteAttribute("buttonVisible", filter.buttonVisible != 0); },
        [&] {
            // The value list can be absent or empty, and both write no Values element. The Filter
            // element stays, because it carries the button's visibility.
            if (!filter.Values() || filter.Values()->empty())
                return;
            writer.WriteElement("Values", [] {}, [&] {
                // The kind is an attribute and the value is content, so the kind has to be written
                // in the first lambda, before the element's content begins.
                for (const _st_variant& value : *filter.Values())
                    writer.WriteElement("V", [&] { writer.WriteValueKind(value); }, [&] { writer.WriteValue(value); });
            });
        });
}

void WriteColumn(Writer& writer, const T::Column& column)
{
    writer.WriteElement(
        "Column",
        [&] {
            writer.WriteAttribute("id", column.id);
            writer.WriteAttribute("name", column.name);
            writer.WriteAttribute("cellStyle", column.cellStyle);
            writer.WriteAttribute("columnFormula", column.columnFormula);
            writer.WriteAttribute("totalRowFunction", column.totalRowFunction);
            writer.WriteAttribute("totalRowLabel", column.totalRowLabel);
        },
        [&] {
            WriteFilter(writer, column.GetFilter());
            WriteStyleSet(writer, column.GetStyleSet());
        });
}

// The style's elements in kind order; an element that is no partial format
// has nothing to write.
void WriteStyle(Writer& writer, const T::Style& style)
{
    writer.WriteElement(
        "Style",
        [&] {
            writer.WriteAttribute("name", style.Name());
            writer.WriteAttribute("showFirstColumn", style.showFirstColumn != 0);
            writer.WriteAttribute("showLastColumn", style.showLastColumn != 0);
            writer.WriteAttribute("showRowStripes", style.showRowStripes != 0);
            writer.WriteAttribute("showColumnStripes", style.showColumnStripes != 0);
        },
        [&] {
            if (style.Elements().empty())
                return;
            writer.WriteElement("Items", [] {}, [&] {
                // Walks the elements with their kinds; the kind is what identifies an element, not
                // its position among the items.
                for (const auto& [kind, element] : style.Elements()) {
                    // An element can be null or an object of another type. Cast is asked for
                    // IncrementalStyle by its type id, and the static cast relies on that answer;
                    // in the other cases format stays null.
                    const auto* format = element ? static_cast<const Spreadsheet::IncrementalStyle*>(
                                                       element->Cast(Spreadsheet::IncrementalStyle::TypeId()))
                                                 : nullptr;
                    // The Item is written with its type even without a format, so the style's list
                    // of kinds is kept whole. The kind is copied into the capture because a
                    // structured binding cannot be captured directly before C++20.
                    writer.WriteElement(
                        "Item", [&, kind = kind] { writer.WriteAttribute("type", kind); },
                        [&] {
                            if (format)
                                WriteIncrementalStyle(writer, *format);
                        });
                }
            });
        });
}

void WriteTable(Writer& writer, const T::Table& table)
{
    writer.WriteElement(
        "Table",
        [&] {
            writer.WriteAttribute("displayName", table.displayName);
            writer.WriteAttribute("id", table.id);
            writer.WriteAttribute("headerRowCount", table.headerRowCount);
            writer.WriteAttribute("name", table.Name());
            writer.WriteAttribute("range", table.Range());
            writer.WriteAttribute("totalsRowCount", table.totalsRowCount);
        },
        [&] {
            // A table without columns writes no Columns element; its style and style set still
            // follow.
            if (!table.GetColumns().Empty()) {
                writer.WriteElement("Columns", [] {}, [&] {
                    for (const auto& column : table.GetColumns())
                        WriteColumn(writer, *column);
                });
            }
            WriteStyle(writer, table.GetStyle());
            WriteStyleSet(writer, table.GetStyleSet());
        });
}

} // namespace tables_writer_detail

// The context is not used; the parameter keeps the signature the same as that of the other sheet
// rule writers. The Tables element is written without a test, so the caller checks for an empty
// collection first.
void WriteTables(Writer& writer, CContext& /*context*/, const Spreadsheet::Datasheet& sheet)
{
    writer.WriteElement("Tables", [] {}, [&] {
        for (const auto& table : sheet.GetTables())
            tables_writer_detail::WriteTable(writer, *table);
    });
}

} // namespace XmlStorage::Save::Impl
