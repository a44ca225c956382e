#pragma once
// The formulas the engine holds that name each defined name anywhere in
// their items: read for its cells, read only as a reference (ROWS, INDEX,
// OFFSET's first argument, CELL), on a branch their values choose. The
// precedents hold only the first kind, so a name defined, given a new
// definition or deleted finds every reader here, without a look at the
// formulas that do not name it. Filed as formulas join and leave the
// engine: the formulas held, and those reading another book, which are
// not calculated here but whose texts must follow the names they name.

#include "formula/Packed.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CFormula;

namespace CalculationEngine {

class CNameReaders {
public:
    // The names the formula's bytes hold now replace those filed for it.
    // Every formula joining the engine comes here: one naming nothing,
    // while nothing filed needs forgetting, costs no more than the look,
    // and none when the bytes are known to name nothing.
    void File(CFormula& formula, const Packed::CArray& packed)
    {
        if (m_names.empty() && packed.namesNone)
            return;
        FileLooked(formula, packed);
    }
    void Forget(const CFormula& formula);

    // The formulas that name the name, in no order.
    std::vector<CFormula*> ReadersOf(uint16_t name) const;
    bool HasReaders(uint16_t name) const { return m_readers.contains(name); }
    bool Holds(const CFormula& formula) const { return m_names.contains(&formula); }

private:
    void FileLooked(CFormula& formula, const Packed::CArray& packed);

    std::unordered_map<uint16_t, std::unordered_set<CFormula*>> m_readers;
    std::unordered_map<const CFormula*, std::vector<uint16_t>> m_names;
};

// The names of this book the packed items hold, each once; none for damaged
// bytes.
void NamesIn(const Packed::CArray& packed, const _st_origin& origin, std::vector<uint16_t>& names);

} // namespace CalculationEngine
