#include "storage/xls/SharedStrings.h"

#include "storage/xls/BiffString.h"
#include "storage/xls/SstRecords.h"

#include "foundation/Assert.h"
#include "model/Cell.h"
#include "workbook/extractors/StringCells.h"

#include <algorithm>

namespace Xls::Save {

void CStringTable::Collect(Spreadsheet::Book* book)
{
    Utils::Assert(book != nullptr, u"Collect: Book is NULL");
    m_texts.clear();
    m_numbers.clear();
    m_walk.clear();
    m_next = 0;
    m_total = 0;
    SpreadsheetExtractors::ForEachStringCell(*book, [&](const Spreadsheet::Cell& cell) {
        const auto [at, added] =
            m_numbers.try_emplace(cell.Value().GetString(), static_cast<std::uint32_t>(m_texts.size()));
        if (added)
            m_texts.push_back(at->first);
        m_walk.emplace_back(&cell, at->second);
        ++m_total;
    });
}

std::uint32_t CStringTable::Index(const Spreadsheet::Cell& cell) const
{
    if (m_next < m_walk.size() && m_walk[m_next].first == &cell)
        return m_walk[m_next++].second;
    if (!cell.Value().IsString())
        return NoIndex;
    const auto found = m_numbers.find(cell.Value().GetString());
    return found == m_numbers.end() ? NoIndex : found->second;
}

std::uint16_t StringsPerBucket(std::uint32_t uniqueCount)
{
    // A table is indexed in at most about 128 buckets of at least 8 strings.
    const auto dsst = static_cast<std::uint16_t>(uniqueCount / 128 + 1);
    return std::max<std::uint16_t>(dsst, 8);
}

void BuildSst(const CStringTable& strings, CSubstream& globals)
{
    auto* sst = new Records::CSST;
    Records::Ptr sstRecord(sst);
    sst->cstTotal = strings.TotalCount();
    sst->cstUnique = strings.UniqueCount();
    sst->strings.reserve(strings.Texts().size());
    for (const std::u16string_view entry : strings.Texts()) {
        const CXlString text = CXlString::FromText(entry, 0xFFFF);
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
