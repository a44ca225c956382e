#pragma once
// The table of compiled formulas: each distinct packed formula is stored once
// and named by a 16-bit identifier that cells, names, array and shared
// formulas, expressions and conditions keep instead of the bytes. Formulas
// that compile to the same bytes (the same text relative to their own cells,
// as references are stored relative) share one entry. Entries are never
// removed, so an identifier and its bytes stay valid for the whole run;
// identifiers are not stored in files.

#include "formula/Packed.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace WbLib {

class CPackedFormulaTable {
public:
    // 0xFFFF means "no formula" wherever an identifier is kept, so the table
    // holds at most 65535 distinct formulas.
    static constexpr std::uint16_t NoFormula = 0xFFFF;
    static constexpr std::uint32_t Capacity = NoFormula;

    CPackedFormulaTable() = default;
    CPackedFormulaTable(const CPackedFormulaTable&) = delete;
    CPackedFormulaTable& operator=(const CPackedFormulaTable&) = delete;

    // Whether equal bytes are stored, without storing them: what an import
    // would add is counted before any of it is applied.
    bool Contains(const std::uint8_t* bytes, std::uint32_t length) const
    {
        return m_byBytes.count(std::string_view(reinterpret_cast<const char*>(bytes), length)) != 0;
    }

    // The table the program's formula owners use.
    static CPackedFormulaTable& Instance();

    // The identifier of equal bytes, else a new one. A table that is full
    // throws Spreadsheet::Exception and stays as it was.
    std::uint16_t Intern(const std::uint8_t* bytes, std::uint32_t length);
    // The bytes of an identifier; the empty entry for one beyond the table.
    Packed::CArray Lookup(std::uint16_t identifier) const;
    std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(m_entries.size()); }

private:
    // Bytes live in pages that never move, so entries and keys stay valid.
    static constexpr std::size_t PageSize = 64 * 1024;
    const std::uint8_t* Store(const std::uint8_t* bytes, std::uint32_t length);

    std::vector<Packed::CArray> m_entries;
    std::unordered_map<std::string_view, std::uint16_t> m_byBytes;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_pages;
    std::size_t m_pageUsed = PageSize;
};

} // namespace WbLib
