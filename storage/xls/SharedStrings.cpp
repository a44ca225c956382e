#include "storage/xls/SharedStrings.h"

#include "storage/xls/BiffString.h"
#include "storage/xls/SstRecords.h"
#include "workbook/extractors/SharedStrings.h"

#include <algorithm>

namespace Xls::Save {

std::uint16_t StringsPerBucket(std::uint32_t uniqueCount)
{
    // A table is indexed in at most about 128 buckets of at least 8 strings.
    const auto dsst = static_cast<std::uint16_t>(uniqueCount / 128 + 1);
    return std::max<std::uint16_t>(dsst, 8);
}

void BuildSst(const SpreadsheetExtractors::CSharedStrings& strings, CSubstream& globals)
{
    auto* sst = new Records::CSST;
    Records::Ptr sstRecord(sst);
    sst->cstTotal = strings.TotalCount();
    sst->cstUnique = strings.UniqueCount();
    sst->strings.reserve(strings.Strings().size());
    // The collector numbers its strings in the order of its map.
    for (const auto& entry : strings.Strings()) {
        const CXlString text = CXlString::FromText(entry.first, 0xFFFF);
        Records::CSharedString item;
        item.count = text.count;
        item.flags = text.flags;
        item.characters = text.characters;
        sst->strings.push_back(std::move(item));
    }
    sst->cstUnique = static_cast<std::uint32_t>(sst->strings.size());

    auto* ext = new Records::CExtSST;
    ext->dsst = StringsPerBucket(sst->cstUnique);
    ext->buckets.resize(sst->cstUnique / ext->dsst + (sst->cstUnique % ext->dsst ? 1 : 0));
    sst->extSst = Records::Ptr(ext);
    globals.Append(sstRecord);
    globals.Append(sst->extSst);
}

} // namespace Xls::Save
