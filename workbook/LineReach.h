#pragma once
// The formulas a row or column insert or delete can reach. An edit at line
// L of a sheet moves the formulas standing there from L on and changes
// those whose references on that sheet go down (right) to L or further;
// every other formula keeps its bytes and its place. Each formula is filed,
// per sheet and direction, under the furthest line it stands on or reads,
// so that an edit visits the formulas filed at L or later and no others:
// n edits below a book's data cost n, not n times the book.
//
// Built from every formula in one walk and kept while no formula joins,
// leaves, changes its bytes or moves; the owner passes the stamps that say
// so and builds it again when they differ.

#include "foundation/CellReference.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <vector>

class CFormula;

namespace WbLib {

class CLineReach {
public:
    using Stamps = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

    bool Current(const Stamps& stamps) const { return m_built && m_stamps == stamps; }
    void Forget() { m_built = false; }

    void Start(const Stamps& stamps)
    {
        m_lines.clear();
        m_always.clear();
        m_stamps = stamps;
        m_built = false;
    }
    // The formula stands on or reads the sheet as far as the line.
    void File(std::uint16_t sheet, bool rows, std::int32_t line, CFormula& formula)
    {
        m_lines[Key(sheet, rows)].push_back({line, &formula});
    }
    // A formula whose reach cannot be said is visited by every edit.
    void FileEverywhere(CFormula& formula) { m_always.push_back(&formula); }
    void Finish()
    {
        for (auto& [key, entries] : m_lines)
            std::sort(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.line > b.line; });
        m_built = true;
    }

    // Each formula filed at the line or further, once (a formula filed on
    // several sheets is filed once per sheet, and once per sheet is all an
    // edit asks for).
    template <class Visit>
    void ForEachFrom(std::uint16_t sheet, bool rows, std::int32_t line, Visit&& visit) const
    {
        for (CFormula* formula : m_always)
            visit(*formula);
        const auto found = m_lines.find(Key(sheet, rows));
        if (found == m_lines.end())
            return;
        for (const Entry& entry : found->second) {
            if (entry.line < line)
                break;
            visit(*entry.formula);
        }
    }

private:
    struct Entry {
        std::int32_t line;
        CFormula* formula;
    };
    static std::uint32_t Key(std::uint16_t sheet, bool rows) { return std::uint32_t{sheet} << 1 | (rows ? 1U : 0U); }

    std::unordered_map<std::uint32_t, std::vector<Entry>> m_lines;
    std::vector<CFormula*> m_always;
    Stamps m_stamps{};
    bool m_built = false;
};

} // namespace WbLib
