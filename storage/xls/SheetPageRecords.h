#pragma once
// A sheet's page setup in its Setup, WsBool, margin and page break
// records: what the load takes from them, and the save's copies of them
// carrying what a user or a macro changed since. A chart sheet's substream
// holds Setup and the margins, but no WsBool nor breaks.

#include "storage/xls/Substream.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Spreadsheet {
class Sheet;
}

namespace Xls::PageRecords {

// The sheet's own records before its window, where writers put them
// (before or just after Dimensions); custom views repeat them after the
// window, and an embedded chart's are its own.
template <class Visit>
void EachOwnRecord(const CSubstream& substream, Visit&& visit)
{
    constexpr std::uint16_t BofId = 0x0809, EofId = 0x000A, Window2Id = 0x023E;
    const std::uint32_t end = std::min(substream.Find(Window2Id), substream.Size());
    int depth = 0;
    for (std::uint32_t i = 0; i < end; ++i) {
        const std::uint16_t id = substream.Item(i)->id;
        if (i > 0 && id == BofId)
            ++depth;
        else if (id == EofId && depth > 0)
            --depth;
        else if (depth == 0)
            visit(i, substream.Item(i));
    }
}

inline bool IsOneOf(std::uint16_t id, std::initializer_list<std::uint16_t> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Where a new record goes among the sheet's own records: after the last
// of the ids it follows (and its Continue records), else before the first
// of the ids it precedes, else at the end.
std::uint32_t PlaceFor(const CSubstream& records, std::initializer_list<std::uint16_t> follows,
                       std::initializer_list<std::uint16_t> precedes);

// The records without those drop names (by index), and the added ones put
// in before the record that was at `at` (at the end for Size()).
template <class Drop>
void Rebuild(CSubstream& records, std::uint32_t at, std::vector<Records::Ptr> added, Drop&& drop)
{
    CSubstream rebuilt(records.Name());
    for (std::uint32_t i = 0; i <= records.Size(); ++i) {
        if (i == at)
            for (Records::Ptr& record : added)
                rebuilt.Append(std::move(record));
        if (i == records.Size())
            break;
        if (!drop(i))
            rebuilt.Append(records.Shared(i));
    }
    records = std::move(rebuilt);
}

// The sheet's own records (not an embedded chart's, not a custom view's)
// into its page settings and page setup, its manual breaks included.
void Apply(Spreadsheet::Sheet& sheet, const CSubstream& substream);

// The records before the cell table, with Setup and WsBool replaced by
// copies where the sheet's scale, orientation, paper or fit flag differs
// from what they read as, and added in their place when the sheet had none.
// Records left alone are the same objects, so their bytes go out unchanged.
// A chart sheet's fit flag has no record to go to and stays unwritten.
void Update(CSubstream& records, const Spreadsheet::Sheet& sheet);

} // namespace Xls::PageRecords
