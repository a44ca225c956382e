/*
 * Writes the column and row settings of a worksheet as runs of equal values plus one entry per
 * stored row. WriteColumns and WriteRows fetch the interval maps from the sheet and pass each to
 * WriteRuns, which drops runs holding the map's default. WriteRows first checks whether there is
 * anything to write, while WriteColumns writes its containers regardless.
 */
#include "storage/xml/save/ColumnsRowsWriter.h"

#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Rows.h"

namespace XmlStorage::Save::Impl {

namespace columns_rows_writer_detail {

// One i per stored run whose value differs from the map's default; the
// container is written even when it holds none.
template <class T>
void WriteRuns(Writer& writer, const char* name, const Spreadsheet::IntervalValues<T>& map)
{
    writer.WriteElement(name, [] {}, [&] {
        for (const auto& [interval, value] : map.GetRuns()) {
            if (value == map.Default())
                continue;
            // The init-captures give the lambda its own names for the structured bindings, which
            // C++17 does not let a lambda capture directly.
            writer.WriteElement("i", [&, &interval = interval, &value = value] {
                writer.WriteAttribute("b", interval.first);
                writer.WriteAttribute("e", interval.last);
                writer.WriteAttribute("v", value);
            });
        }
    });
}

// Whether the map holds a run of another value than its default.
template <class T>
bool AnyRun(const Spreadsheet::IntervalValues<T>& map)
{
    // Must use the same test as WriteRuns. If the two differed, WriteRows could drop runs worth
    // writing or open Rows for nothing.
    for (const auto& [interval, value] : map.GetRuns())
        if (value != map.Default())
            return true;
    return false;
}

} // namespace columns_rows_writer_detail

void WriteColumns(Writer& writer, Spreadsheet::Datasheet& sheet)
{
    using columns_rows_writer_detail::WriteRuns;
    Spreadsheet::Columns& columns = sheet.GetColumns();
    writer.WriteElement("Columns", [] {}, [&] {
        WriteRuns(writer, "Width", columns.Widths());
        WriteRuns(writer, "Hidden", columns.Hidden());
        WriteRuns(writer, "XFI", columns.Formats());
    });
}

void WriteRows(Writer& writer, Spreadsheet::Datasheet& sheet)
{
    using columns_rows_writer_detail::AnyRun;
    using columns_rows_writer_detail::WriteRuns;
    Spreadsheet::Rows& rows = sheet.GetRows();
    unsigned index = 0;
    // A sheet without rows of its own may still hide rows or set heights.
    if (!rows.FindNext(0, index) && !AnyRun(rows.Heights()) && !AnyRun(rows.Hidden()))
        return;
    writer.WriteElement("Rows", [] {}, [&] {
        WriteRuns(writer, "Height", rows.Heights());
        WriteRuns(writer, "Hidden", rows.Hidden());
        writer.WriteElement("Items", [] {}, [&] {
            // FindNext puts the number of the row it finds into index, and the search resumes one
            // past it. With rows 2 and 5 stored, cursor takes the values 0, 3 and 6, and the
            // search from 6 ends the loop.
            for (unsigned cursor = 0; rows.FindNext(cursor, index);) {
                const Spreadsheet::Row& row = *rows.Item(index);
                writer.WriteElement("R", [&] {
                    writer.WriteAttribute("i", static_cast<std::int32_t>(index));
                    // A style index of 0xFFFF is left out, in both attributes. A row with neither
                    // still gets its R element with the number alone.
                    if (row.StyleIndex() != 0xFFFF)
                        writer.WriteAttribute("xf", row.StyleIndex());
                    if (row.IncrementalStyleIndex() != 0xFFFF)
                        writer.WriteAttribute("dxf", row.IncrementalStyleIndex());
                });
                // Stops after the last row so that no search starts beyond the end of the sheet.
                if (index == Spreadsheet::Rows::LastRow)
                    break;
                cursor = index + 1;
            }
        });
    });
}

} // namespace XmlStorage::Save::Impl
