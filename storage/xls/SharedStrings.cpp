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
    std::vector<CSeenText> seen(SeenSlots);
    SpreadsheetExtractors::ForEachStringCell(*book, [&](const Spreadsheet::Cell& cell) {
        m_walk.push_back(Number(cell.Value().GetString(), seen));
        ++m_total;
    });
}

std::uint32_t CStringTable::Number(std::u16string_view text, std::vector<CSeenText>& seen)
{
    // The same characters at the same place are the same text while the
    // cells do not change, as they do not during a save.
    CSeenText& slot = seen[(reinterpret_cast<std::uintptr_t>(text.data()) >> 4) & (SeenSlots - 1)];
    if (slot.data == text.data() && slot.size == text.size() && text.data())
        return slot.number;
    const auto [at, added] = m_numbers.try_emplace(text, static_cast<std::uint32_t>(m_texts.size()));
    if (added)
        m_texts.push_back(at->first);
    // No text in a book comes near 4 G characters.
    slot = {text.data(), static_cast<std::uint32_t>(text.size()), at->second};
    return at->second;
}

std::uint32_t CStringTable::Index(const Spreadsheet::Cell& cell) const
{
    if (!cell.Value().IsString())
        return NoIndex;
    const std::u16string_view text = cell.Value().GetString();
    if (m_next < m_walk.size() && m_texts[m_walk[m_next]] == text)
        return m_walk[m_next++];
    const auto found = m_numbers.find(text);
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
