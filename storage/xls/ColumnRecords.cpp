#include "storage/xls/ColumnRecords.h"

#include "storage/xls/SheetLoader.h"
#include "storage/xls/SheetPageRecords.h"
#include "storage/xls/WorksheetRecords.h"

#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"

#include <algorithm>
#include <vector>

namespace Xls::ColumnRecords {

namespace {

using Records::CColInfo;

constexpr std::int32_t FileColumns = 256;
constexpr std::uint16_t NoStyle = Spreadsheet::Cell::NoIndex;
// The cell format a column without one of its own names: the first cell
// format after the fifteen style formats every file holds.
constexpr std::uint16_t PlainCellFormat = 15;
constexpr std::uint16_t LastColdx = 255 * 256;

// What one column of the file's grid is: as the load reads it from the
// source's records, or as the sheet has it now.
struct ColumnState {
    std::int32_t width = 0;
    bool hidden = false;
    std::uint16_t style = NoStyle;
    // The source record's flags but hidden and user set (outline level,
    // collapsed), and its width field.
    std::uint16_t otherFlags = 0;
    const CColInfo* source = nullptr;
};

// The columns as the load reads them: every ColInfo of the substream in
// order, a later one over an earlier.
std::vector<ColumnState> AsLoaded(const CSubstream& source, std::int32_t standard)
{
    std::vector<ColumnState> columns(FileColumns, ColumnState{standard});
    for (std::uint32_t i = source.Find(Records::Ids::ColInfo); i < source.Size();
         i = source.Find(Records::Ids::ColInfo, i + 1)) {
        const auto* info = Records::Cast<CColInfo>(source.Item(i));
        if (!info)
            continue;
        for (std::int32_t c = info->colFirst; c <= std::min<std::int32_t>(info->colLast, FileColumns - 1); ++c) {
            ColumnState& column = columns[static_cast<std::size_t>(c)];
            if (info->flags & CColInfo::Hidden)
                column.hidden = true;
            if (info->ixfe != 0)
                column.style = info->ixfe;
            if ((info->flags & CColInfo::UserSet) || info->coldx > 0)
                column.width = Load::ColumnWidth(info->coldx);
            column.otherFlags = info->flags & ~(CColInfo::Hidden | CColInfo::UserSet);
            column.source = info;
        }
    }
    return columns;
}

// The width field that loads as the width: the source's where it does,
// else the smallest that does, else the nearest above.
std::uint16_t Coldx(std::int32_t width, const CColInfo* source)
{
    if (source && Load::ColumnWidth(source->coldx) == width)
        return source->coldx;
    std::int32_t low = 0, high = LastColdx;
    while (low < high) {
        const std::int32_t middle = (low + high) / 2;
        if (Load::ColumnWidth(static_cast<std::uint16_t>(middle)) >= width)
            high = middle;
        else
            low = middle + 1;
    }
    return static_cast<std::uint16_t>(low);
}

Records::Ptr MakeRecord(std::int32_t first, std::int32_t last, const ColumnState& column, std::int32_t standard)
{
    auto* record = new CColInfo;
    record->colFirst = static_cast<std::uint16_t>(first);
    record->colLast = static_cast<std::uint16_t>(last);
    // A column hidden by a zero width keeps the standard one to come back to.
    const std::int32_t width = column.hidden && column.width == 0 ? standard : column.width;
    record->coldx = Coldx(width, column.source);
    record->ixfe = column.style == NoStyle ? PlainCellFormat : column.style;
    record->flags = column.otherFlags;
    if (column.hidden)
        record->flags |= CColInfo::Hidden;
    if (width != standard)
        record->flags |= CColInfo::UserSet;
    return Records::Ptr(record);
}

bool SameRecord(const ColumnState& a, const ColumnState& b)
{
    return a.width == b.width && a.hidden == b.hidden && a.style == b.style && a.otherFlags == b.otherFlags;
}

} // namespace

void Update(CSubstream& records, const CSubstream& source, Spreadsheet::Datasheet& sheet)
{
    const std::int32_t standard = sheet.StandardWidth();
    std::vector<ColumnState> columns = AsLoaded(source, standard);
    const Spreadsheet::Columns& now = sheet.GetColumns();
    bool changed = false;
    for (std::int32_t c = 0; c < FileColumns; ++c) {
        ColumnState& column = columns[static_cast<std::size_t>(c)];
        const ColumnState current{now.Width(c), now.IsHidden(c), now.StyleIndex(c)};
        if (current.width != column.width || current.hidden != column.hidden || current.style != column.style)
            changed = true;
        column.width = current.width;
        column.hidden = current.hidden;
        column.style = current.style;
    }
    if (!changed)
        return;

    std::vector<Records::Ptr> added;
    for (std::int32_t first = 0; first < FileColumns;) {
        std::int32_t last = first;
        const ColumnState& column = columns[static_cast<std::size_t>(first)];
        while (last + 1 < FileColumns && SameRecord(columns[static_cast<std::size_t>(last + 1)], column))
            ++last;
        const bool plain =
            column.width == standard && !column.hidden && column.style == NoStyle && column.otherFlags == 0;
        if (!plain)
            added.push_back(MakeRecord(first, last, column, standard));
        first = last + 1;
    }
    // The new records go where the first old one stood, else after the
    // default width and before the cell table's Dimensions.
    std::vector<bool> drop(records.Size(), false);
    std::uint32_t at = CSubstream::None;
    PageRecords::EachOwnRecord(records, [&](std::uint32_t i, Records::CRecord* record) {
        if (record->id != Records::Ids::ColInfo)
            return;
        drop[i] = true;
        if (at == CSubstream::None)
            at = i;
    });
    if (at == CSubstream::None)
        at = PageRecords::PlaceFor(records, {0x0055, 0x0099}, {Records::Ids::Dimensions});
    PageRecords::Rebuild(records, at, std::move(added), [&](std::uint32_t i) { return drop[i]; });
}

} // namespace Xls::ColumnRecords
