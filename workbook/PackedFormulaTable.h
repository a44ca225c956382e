#pragma once
// The table of compiled formulas of one book: each distinct packed formula
// is stored once and named by a 32-bit identifier that cells, names, array
// and shared formulas and expressions keep instead of the bytes. Formulas
// that compile to the same bytes (the same text relative to their own cells,
// as references are stored relative) share one entry. Every owner that keeps
// an identifier counts as one user of its entry; when the last user lets go
// the entry is freed and its identifier serves the next new formula, so a
// book that writes and clears formulas for a long time never fills the
// table. Identifiers are not stored in files.

#include "formula/Packed.h"
#include "formula/PlainArithmetic.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace WbLib {

class CPackedFormulaTable {
public:
    // NoFormula means "no formula" wherever an identifier is kept. A cell
    // keeps small identifiers in its own 16-bit word and larger ones beside
    // it (see CCell), so every owner takes any identifier below NoFormula.
    static constexpr std::uint32_t NoFormula = 0xFFFFFFFFu;
    static constexpr std::uint32_t Capacity = NoFormula;

    CPackedFormulaTable() = default;
    CPackedFormulaTable(const CPackedFormulaTable&) = delete;
    CPackedFormulaTable& operator=(const CPackedFormulaTable&) = delete;

    // The identifier of equal bytes, else a new one, with one more user:
    // the caller holds that use until it hands it to an owner or releases
    // it. A table that is full throws Spreadsheet::Exception and stays as
    // it was.
    std::uint32_t Intern(const std::uint8_t* bytes, std::uint32_t length);
    // Whether no new bytes fit: Intern of any not stored throws.
    bool Full() const noexcept { return m_live >= m_limit; }
    // How many distinct formulas the table holds at most: Capacity, unless
    // a test lowered it to reach a full table without filling billions of
    // entries. Lowering it below what is stored refuses only new bytes.
    std::uint32_t Limit() const noexcept { return m_limit; }
    void SetLimit(std::uint32_t limit) noexcept { m_limit = std::min(limit, Capacity); }
    // Whether equal bytes are stored, without storing them: what an import
    // would add is counted before any of it is applied.
    bool Contains(const std::uint8_t* bytes, std::uint32_t length) const
    {
        return m_byBytes.count(std::string_view(reinterpret_cast<const char*>(bytes), length)) != 0;
    }
    // One more user of a live entry; NoFormula and free identifiers are
    // passed over. Inline, as the two below: every formula of a sheet
    // filled with copies of one shape comes by them.
    void Retain(std::uint32_t identifier) noexcept
    {
        if (identifier < m_entries.size() && m_entries[identifier].bytes) {
            ++m_entries[identifier].users;
            ++m_stamp;
        }
    }
    // One user fewer; the last one frees the entry.
    void Release(std::uint32_t identifier) noexcept;
    // The bytes of a live identifier; the empty entry for any other.
    // Inline: the engine reads every formula's bytes here.
    Packed::CArray Lookup(std::uint32_t identifier) const
    {
        if (identifier >= m_entries.size() || !m_entries[identifier].bytes)
            return {};
        const CEntry& entry = m_entries[identifier];
        return {entry.bytes->Bytes(), entry.length, entry.namesNone, true};
    }
    // Live entries.
    std::uint32_t Count() const noexcept { return m_live; }
    // Grows with every use taken or given back: an owner whose formula
    // changed its bytes took one, so what is derived from the formulas'
    // bytes is stale once it moved.
    std::uint64_t Stamp() const noexcept { return m_stamp; }
    std::uint32_t Users(std::uint32_t identifier) const noexcept
    {
        return identifier < m_entries.size() ? m_entries[identifier].users : 0;
    }
    // Moves each time the identifier's entry is freed: a cache that keeps
    // an identifier without using it checks that it still names the bytes.
    std::uint32_t Generation(std::uint32_t identifier) const noexcept
    {
        return identifier < m_entries.size() ? m_entries[identifier].generation : 0;
    }
    // One more user of the entry a cache kept with its generation, when the
    // identifier still names those bytes; false, and nothing changes, when
    // not. Inline: every copy of a shape compiled before comes by here.
    bool RetainKept(std::uint32_t identifier, std::uint32_t generation) noexcept
    {
        if (identifier >= m_entries.size())
            return false;
        CEntry& entry = m_entries[identifier];
        if (entry.users == 0 || entry.generation != generation)
            return false;
        ++entry.users;
        ++m_stamp;
        return true;
    }

private:
    struct CEntry {
        // The bytes, behind the engine's program of them.
        CalculationEngine::CKeptBytes::CPointer bytes;
        std::uint32_t length = 0;
        std::uint32_t users = 0;
        std::uint32_t generation = 0;
        // No byte of the entry is the header of a name.
        bool namesNone = false;
    };

    // Entries by identifier, free ones included (no bytes, no users).
    std::vector<CEntry> m_entries;
    std::uint64_t m_stamp = 0;
    std::vector<std::uint32_t> m_free;
    std::unordered_map<std::string_view, std::uint32_t> m_byBytes;
    std::uint32_t m_live = 0;
    std::uint32_t m_limit = Capacity;
};

} // namespace WbLib
