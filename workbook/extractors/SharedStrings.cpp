#include "workbook/extractors/SharedStrings.h"

#include "foundation/Assert.h"
#include "model/RichText.h"
#include "workbook/extractors/StringCells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace SpreadsheetExtractors {

namespace {

std::size_t SharedStringsProbe(const char16_t* key, std::size_t mask)
{
    // Blocks are at least 8-byte aligned: the low bits say nothing.
    const auto bits = reinterpret_cast<std::uintptr_t>(key) >> 3;
    return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull >> 16) & mask;
}

struct SharedStringsItem {
    std::uint64_t head;  // four code units of the text, from a depth on
    std::u16string_view text;
    std::uint32_t block;  // its place among the distinct text blocks
};

// How many cells ahead the table is probed.
constexpr std::size_t kSharedStringsAhead = 16;

// The code units from `depth` to `depth` + 4, packed so that numbers order
// as the units do; past the end counts as 0.
std::uint64_t SharedStringsHead(std::u16string_view text, std::size_t depth)
{
    std::uint64_t head = 0;
    for (std::size_t unit = depth; unit < depth + 4; ++unit)
        head = head << 16 | (unit < text.size() ? text[unit] : 0u);
    return head;
}

// Orders texts whose first `depth` units are equal by four units at a time,
// compared as numbers, so that a comparison seldom reaches the texts'
// memory; a run still equal after 64 units, or whose texts all end within
// the four, is ordered by the texts themselves.
void SharedStringsSort(SharedStringsItem* first, SharedStringsItem* last, std::size_t depth)
{
    // Texts that all start alike (one prefix before their numbers) have
    // nothing to sort at this depth: one pass says so, where a sort of a
    // million equal keys would still compare them all.
    if (std::any_of(first, last, [first](const SharedStringsItem& item) { return item.head != first->head; }))
        std::sort(first, last, [](const SharedStringsItem& a, const SharedStringsItem& b) { return a.head < b.head; });
    for (SharedStringsItem* run = first; run != last;) {
        SharedStringsItem* end = run + 1;
        bool longer = run->text.size() > depth + 4;
        while (end != last && end->head == run->head) {
            longer = longer || end->text.size() > depth + 4;
            ++end;
        }
        if (end - run > 1) {
            if (longer && depth < 64) {
                for (SharedStringsItem* item = run; item != end; ++item)
                    item->head = SharedStringsHead(item->text, depth + 4);
                SharedStringsSort(run, end, depth + 4);
            } else {
                std::sort(run, end, [](const SharedStringsItem& a, const SharedStringsItem& b) { return a.text < b.text; });
            }
        }
        run = end;
    }
}

// The characters of an item as laid out: its children's, then its own.
void SharedStringsRunText(const Spreadsheet::RichText::Item& item, std::u16string& text)
{
    for (unsigned i = 0; i < item.Count(); ++i)
        SharedStringsRunText(*item.Child(i), text);
    text += item.StoredText();
}

const Spreadsheet::RichText::Text* SharedStringsRichOf(const Spreadsheet::Cell& cell)
{
    const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
    return extra && extra->richText ? Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get())
                                    : nullptr;
}

// Whether the runs make up the string: only then are they written with it.
bool SharedStringsRunsMakeUp(const Spreadsheet::RichText::Text& rich, std::u16string_view string)
{
    std::u16string text;
    for (unsigned b = 0; b < rich.Count(); ++b)
        for (unsigned i = 0; i < rich.Item(b)->Count(); ++i)
            SharedStringsRunText(*rich.Item(b)->Item(i), text);
    return text == string;
}

} // namespace

CSharedStrings::Slot& CSharedStrings::SlotOf(const char16_t* key) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = SharedStringsProbe(key, mask);; at = (at + 1) & mask)
        if (m_slots[at].key == key || m_slots[at].key == nullptr)
            return m_slots[at];
}

const CSharedStrings::Slot* CSharedStrings::FindSlot(const char16_t* key) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = SharedStringsProbe(key, mask);; at = (at + 1) & mask) {
        if (m_slots[at].key == key)
            return &m_slots[at];
        if (m_slots[at].key == nullptr)
            return nullptr;
    }
}

void CSharedStrings::Grow() const
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = 0; at < old.size(); ++at) {
        if (at + kSharedStringsAhead < old.size() && old[at + kSharedStringsAhead].key)
            __builtin_prefetch(&m_slots[SharedStringsProbe(old[at + kSharedStringsAhead].key, mask)], 1);
        if (old[at].key)
            SlotOf(old[at].key) = old[at];
    }
}

void CSharedStrings::HashEveryCell() const
{
    m_everyCellHashed = true;
    std::size_t used = 0;
    for (const Slot& slot : m_slots)
        used += slot.key != nullptr;
    for (const Walked& cell : m_walk) {
        if (cell.number >= m_firstRich) // a rich text's own entry
            continue;
        const char16_t* key = cell.cell->Value().GetString().data();
        Slot* slot = &SlotOf(key);
        if (slot->key)
            continue;
        if ((used + 1) * 2 > m_slots.size()) {
            Grow();
            slot = &SlotOf(key);
        }
        *slot = {key, cell.number};
        ++used;
    }
}

void CSharedStrings::Collect(Spreadsheet::Book* book)
{
    Utils::Assert(book != nullptr, u"Collect: Book is NULL");
    m_texts.clear();
    m_rich.clear();
    m_richNumbers.clear();
    m_firstRich = 0;
    m_walk.clear();
    m_next = 0;
    m_slots.assign(1024, Slot());
    m_everyCellHashed = true;
    // The cells first, in walk order: the table is then probed a few
    // cells ahead of its use, so that many texts do not wait for memory
    // one after another. A walked cell's number says for now whether its
    // text block is shared: only shared blocks go through the table.
    constexpr std::uint32_t kOwnBlock = 0;
    constexpr std::uint32_t kSharedBlock = 1;
    constexpr std::uint32_t kRichToNumber = NoIndex - 1;
    // A cell of rich text is numbered after the plain texts (NoIndex
    // until then).
    // A cell whose string is not its rich text's is plain.
    std::vector<std::u16string_view> walked;
    std::unordered_map<const Spreadsheet::RichText::Text*, std::u16string_view> richStrings;
    ForEachStringCell(*book, [&](const Spreadsheet::Cell& cell) {
        const Spreadsheet::RichText::Text* rich = cell.HasExtra() ? SharedStringsRichOf(cell) : nullptr;
        if (rich) {
            const std::u16string_view string = cell.Value().GetString();
            const auto [at, added] = m_richNumbers.try_emplace(rich, NoIndex);
            if (added && SharedStringsRunsMakeUp(*rich, string)) {
                at->second = kRichToNumber;
                richStrings.emplace(rich, string);
            }
            if (at->second == NoIndex || richStrings[rich] != string)
                rich = nullptr;
        }
        m_walk.push_back({&cell, rich ? NoIndex : cell.Value().IsTextShared() ? kSharedBlock : kOwnBlock});
        walked.push_back(cell.Value().GetString());
    });
    Utils::Assert(walked.size() <= NoIndex, u"Collect: too many cells");
    m_total = static_cast<std::uint32_t>(walked.size());
    // Cells loaded from one table entry share one text block: they are
    // grouped by the block first, so a long text shown by thousands of
    // cells is looked at once, not once per cell; only the distinct blocks
    // are sorted by their text. A block only its own cell holds is distinct
    // already and skips the table (equal texts in different blocks become
    // one entry after the sort). The table grows at half full. Until the
    // texts are numbered, a slot and a walked cell hold their block's place
    // among the distinct blocks.
    std::vector<SharedStringsItem> items;
    // Room for every cell's own text: pages never reached cost nothing,
    // and a table of distinct texts is never moved as it grows.
    items.reserve(walked.size());
    std::size_t used = 0;
    for (std::size_t i = 0; i < walked.size(); ++i) {
        if (i + kSharedStringsAhead < walked.size() && m_walk[i + kSharedStringsAhead].number == kSharedBlock)
            __builtin_prefetch(&m_slots[SharedStringsProbe(walked[i + kSharedStringsAhead].data(), m_slots.size() - 1)]);
        if (m_walk[i].number == NoIndex)
            continue;
        const std::u16string_view text = walked[i];
        const auto block = static_cast<std::uint32_t>(items.size());
        if (m_walk[i].number == kOwnBlock) {
            m_everyCellHashed = false;
            items.push_back({SharedStringsHead(text, 0), text, block});
            m_walk[i].number = block;
            continue;
        }
        Slot* slot = &SlotOf(text.data());
        if (!slot->key) {
            if ((used + 1) * 2 > m_slots.size()) {
                Grow();
                slot = &SlotOf(text.data());
            }
            slot->key = text.data();
            slot->number = block;
            ++used;
            items.push_back({SharedStringsHead(text, 0), text, block});
        }
        m_walk[i].number = slot->number;
    }
    walked = {};
    SharedStringsSort(items.data(), items.data() + items.size(), 0);
    std::vector<std::uint32_t> numbers(items.size());
    for (const SharedStringsItem& item : items) {
        if (m_texts.empty() || m_texts.back() != item.text)
            m_texts.push_back(item.text);
        numbers[item.block] = static_cast<std::uint32_t>(m_texts.size() - 1);
    }
    for (Slot& slot : m_slots)
        if (slot.key)
            slot.number = numbers[slot.number];
    m_firstRich = static_cast<std::uint32_t>(m_texts.size());
    for (Walked& cell : m_walk) {
        if (cell.number != NoIndex) {
            cell.number = numbers[cell.number];
            continue;
        }
        const Spreadsheet::RichText::Text* rich = SharedStringsRichOf(*cell.cell);
        std::uint32_t& number = m_richNumbers[rich];
        if (number == kRichToNumber) {
            number = static_cast<std::uint32_t>(m_texts.size());
            m_texts.push_back(cell.cell->Value().GetString());
            m_rich.push_back(rich);
        }
        cell.number = number;
    }
}

std::uint32_t CSharedStrings::Index(const Spreadsheet::Cell* cell) const
{
    // Writers ask for the cells in the order they were collected: the next
    // walked cell answers without a look into the table.
    if (m_next < m_walk.size() && m_walk[m_next].cell == cell && cell)
        return m_walk[m_next++].number;
    if (!cell || cell->HasFormula() || !cell->Value().IsString())
        return NoIndex;
    if (!m_rich.empty() && cell->HasExtra())
        if (const Spreadsheet::RichText::Text* rich = SharedStringsRichOf(*cell))
            if (const auto found = m_richNumbers.find(rich); found != m_richNumbers.end() && found->second != NoIndex &&
                m_texts[found->second] == cell->Value().GetString())
                return found->second;
    const char16_t* key = cell->Value().GetString().data();
    const Slot* slot = FindSlot(key);
    if (!slot && !m_everyCellHashed) {
        HashEveryCell();
        slot = FindSlot(key);
    }
    return slot ? slot->number : NoIndex;
}

} // namespace SpreadsheetExtractors
