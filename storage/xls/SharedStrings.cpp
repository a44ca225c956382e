#include "storage/xls/SharedStrings.h"

#include "storage/xls/BiffString.h"
#include "storage/xls/CellTableSave.h"
#include "storage/xls/RichRuns.h"
#include "storage/xls/SstRecords.h"

#include "foundation/Assert.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/RichText.h"
#include "model/Sheets.h"

#include <algorithm>
#include <utility>

namespace Xls::Save {

namespace {

std::size_t XlsSeenProbe(const char16_t* data, std::size_t mask)
{
    // Texts are at least 8-byte aligned: the low bits say nothing.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(data) >> 3) * 0x9E3779B97F4A7C15ull >> 16) &
           mask;
}

// Slots for that many texts at most half full: a power of two, at least
// 1,024. The file's count is only a hint (a hostile one may claim millions),
// so past a quarter million texts the table grows as it fills.
// A rich text and the formats its runs are written over.
std::pair<const void*, std::uint32_t> XlsRichKey(const Spreadsheet::Object* rich, const Spreadsheet::Cell& cell)
{
    return {rich, std::uint32_t{cell.StyleIndex()} | std::uint32_t{cell.StoredIncrementalStyleIndex()} << 16};
}

const Spreadsheet::RichText::Text* XlsRichTextOf(const Spreadsheet::Cell& cell)
{
    const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
    return extra && extra->richText ? Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get())
                                    : nullptr;
}

std::size_t XlsTextSlots(std::uint32_t expected)
{
    std::size_t slots = 1024;
    while (slots < 2 * (std::size_t{std::min<std::uint32_t>(expected, 1u << 18)} + 1))
        slots *= 2;
    return slots;
}

} // namespace

void CStringTable::Collect(Spreadsheet::Book* book, std::uint32_t expectedTexts)
{
    Utils::Assert(book != nullptr, u"Collect: Book is NULL");
    const std::size_t slots = XlsTextSlots(expectedTexts);
    m_texts.clear();
    m_texts.reserve(slots / 2);
    m_byText.assign(slots, CTextSlot());
    // Most texts of a loaded book lie at shared places, but a table of
    // distinct texts may have few: a megabyte at most is cleared up front.
    m_seen.assign(std::min<std::size_t>(slots, std::size_t{1} << 16), CSeenText());
    m_seenCount = 0;
    m_next = 0;
    m_total = 0;
    m_formulaCells.clear();
    m_rich.clear();
    m_richNumbers.clear();
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    // Room for a number per cell of the used ranges: reserved room is only
    // mapped, not touched, so a range of few string cells costs nothing.
    std::uint64_t area = 0;
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i))) {
            const _st_ref& used = sheet->UsedRange();
            if (used.IsArea() && used.range.IsValid() && used.range.last.row >= used.range.first.row &&
                used.range.last.column >= used.range.first.column)
                area += std::uint64_t(used.range.last.row - used.range.first.row + 1) *
                        std::uint64_t(used.range.last.column - used.range.first.column + 1);
        }
    m_walk.clear();
    m_walk.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(area, std::uint64_t{1} << 23)));
    // Every cell of each worksheet that holds a string and no formula, in
    // the order the cell tables are written; the formula cells noted on
    // the way.
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i))) {
            auto& formulas = m_formulaCells.emplace_back(sheet, Utils::BulkVector<const Spreadsheet::Cell*>()).second;
            ForEachUsedCell(*sheet, [&](const Spreadsheet::Cell& cell) {
                if (cell.HasFormula()) {
                    formulas.push_back(&cell);
                } else if (const _st_variant& value = cell.Value(); value.IsString()) {
                    const std::uint32_t rich = cell.HasExtra() ? RichNumber(*book, cell) : NoIndex;
                    m_walk.push_back(rich != NoIndex ? rich : Number(value.GetString(), value.IsTextShared()));
                    ++m_total;
                }
            });
        }
    m_seen = {};
}

const Utils::BulkVector<const Spreadsheet::Cell*>* CStringTable::FormulaCells(const Spreadsheet::Datasheet& sheet) const
{
    for (const auto& [walked, cells] : m_formulaCells)
        if (walked == &sheet)
            return &cells;
    return nullptr;
}

CStringTable::CSeenText& CStringTable::SeenSlot(const char16_t* data, std::uint32_t size)
{
    const std::size_t mask = m_seen.size() - 1;
    for (std::size_t at = XlsSeenProbe(data, mask);; at = (at + 1) & mask) {
        CSeenText& slot = m_seen[at];
        if (!slot.data || (slot.data == data && slot.size == size))
            return slot;
    }
}

std::uint32_t CStringTable::Number(std::u16string_view text, bool shared)
{
    // The same characters at the same place are the same text while the
    // cells do not change, as they do not during a save. No text in a book
    // comes near 4 G characters.
    const auto size = static_cast<std::uint32_t>(text.size());
    if (!text.data())
        shared = false;
    if (shared) {
        if (const CSeenText& slot = SeenSlot(text.data(), size); slot.data)
            return slot.number;
    }
    if ((m_texts.size() + 1) * 2 > m_byText.size()) {
        Utils::BulkVector<CTextSlot> old(std::max<std::size_t>(m_byText.size() * 2, 1024));
        old.swap(m_byText);
        const std::size_t mask = m_byText.size() - 1;
        for (const CTextSlot& kept : old)
            if (kept.numberPlusOne != 0) {
                std::size_t at = kept.hash & mask;
                while (m_byText[at].numberPlusOne != 0)
                    at = (at + 1) & mask;
                m_byText[at] = kept;
            }
    }
    const std::size_t hash = std::hash<std::u16string_view>{}(text);
    CTextSlot& found = m_byText[TextSlot(text, hash)];
    if (found.numberPlusOne == 0) {
        found = {hash, static_cast<std::uint32_t>(m_texts.size() + 1)};
        m_texts.push_back(text);
    }
    const std::uint32_t number = found.numberPlusOne - 1;
    if (!shared)
        return number;
    if (++m_seenCount * 2 > m_seen.size()) {
        Utils::BulkVector<CSeenText> old(m_seen.size() * 2);
        old.swap(m_seen);
        for (const CSeenText& kept : old)
            if (kept.data)
                SeenSlot(kept.data, kept.size) = kept;
    }
    SeenSlot(text.data(), size) = {text.data(), size, number};
    return number;
}

std::uint32_t CStringTable::RichNumber(Spreadsheet::Book& book, const Spreadsheet::Cell& cell)
{
    const Spreadsheet::RichText::Text* rich = XlsRichTextOf(cell);
    if (!rich)
        return NoIndex;
    const auto [at, added] = m_richNumbers.try_emplace(XlsRichKey(rich, cell), NoIndex);
    if (!added)
        return at->second;
    std::vector<Records::CSharedString::Run> runs = RunsOfRichText(book, cell, *rich);
    if (runs.empty())
        return NoIndex;
    at->second = static_cast<std::uint32_t>(m_texts.size());
    m_texts.push_back(cell.Value().GetString());
    m_rich.push_back({at->second, std::move(runs)});
    return at->second;
}

std::uint32_t CStringTable::FoundRichNumber(const Spreadsheet::Cell& cell) const
{
    const Spreadsheet::RichText::Text* rich = XlsRichTextOf(cell);
    if (!rich)
        return NoIndex;
    const auto found = m_richNumbers.find(XlsRichKey(rich, cell));
    return found == m_richNumbers.end() ? NoIndex : found->second;
}

bool CStringTable::IsRich(std::uint32_t number) const
{
    const auto found = std::lower_bound(m_rich.begin(), m_rich.end(), number,
                                        [](const Records::CRichRuns& rich, std::uint32_t n) { return rich.number < n; });
    return found != m_rich.end() && found->number == number;
}

std::size_t CStringTable::TextSlot(std::u16string_view text, std::size_t hash) const
{
    const std::size_t mask = m_byText.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const CTextSlot& slot = m_byText[at];
        if (slot.numberPlusOne == 0 || (slot.hash == hash && m_texts[slot.numberPlusOne - 1] == text))
            return at;
    }
}

std::uint32_t CStringTable::Index(const Spreadsheet::Cell& cell) const
{
    if (!cell.Value().IsString())
        return NoIndex;
    const std::u16string_view text = cell.Value().GetString();
    // A rich cell's string is its own; a plain cell never takes one.
    const std::uint32_t rich = m_rich.empty() || !cell.HasExtra() ? NoIndex : FoundRichNumber(cell);
    if (m_next < m_walk.size()) {
        // Cells that share a text share its characters: the same place
        // needs no comparing.
        const std::uint32_t number = m_walk[m_next];
        const std::u16string_view walked = m_texts[number];
        if (rich != NoIndex ? number == rich
                            : ((walked.data() == text.data() && walked.size() == text.size()) || walked == text) &&
                                  (m_rich.empty() || !IsRich(number)))
            return m_walk[m_next++];
    }
    if (rich != NoIndex)
        return rich;
    if (m_byText.empty())
        return NoIndex;
    const CTextSlot& found = m_byText[TextSlot(text, std::hash<std::u16string_view>{}(text))];
    return found.numberPlusOne == 0 ? NoIndex : found.numberPlusOne - 1;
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
    sst->texts = &strings.Texts();
    sst->richRuns = &strings.RichRuns();

    auto* ext = new Records::CExtSST;
    ext->dsst = StringsPerBucket(sst->cstUnique);
    ext->buckets.resize(sst->cstUnique / ext->dsst + (sst->cstUnique % ext->dsst ? 1 : 0));
    sst->extSst = Records::Ptr(ext);
    globals.Append(sstRecord);
    globals.Append(sst->extSst);
}

} // namespace Xls::Save
