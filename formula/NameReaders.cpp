/*
 * Keeps track, in both directions, of which formulas read which of the book's names. FileLooked
 * gets the names from a formula's packed bytes through NamesIn and replaces what was filed for it
 * before; Forget takes it out of both maps. Formulas are held by address, and an address stays
 * filed until one of these removes it.
 */
#include "formula/NameReaders.h"

#include "formula/Formula.h"

#include <algorithm>
#include <cstring>

namespace CalculationEngine {

namespace {

// A name of this book is packed under the header 0x15: bytes without it
// (most formulas) hold none, and are not unpacked.
bool MayHoldNames(const Packed::CArray& packed)
{
    // A 0x15 byte may also belong to something else; that only costs an unpacking, as NamesIn then
    // looks at the items themselves.
    return packed.data != nullptr && !packed.namesNone && std::memchr(packed.data, 0x15, packed.length) != nullptr;
}

} // namespace

void NamesIn(const Packed::CArray& packed, const _st_origin& origin, std::vector<uint16_t>& names)
{
    names.clear();
    if (!MayHoldNames(packed))
        return;
    // The caller may hold items of the current level.
    const CalculationTree::CUnpackScope own;
    const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, origin);
    if (!unpacked.valid)
        return;
    for (uint16_t i = 0; i < unpacked.count; ++i) {
        const _st_ref* ref = unpacked.items[i].value.GetRef();
        if (ref && ref->IsName() && ref->book == _st_ref::ThisBook)
            names.push_back(ref->sheet);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

void CNameReaders::FileLooked(CFormula& formula, const Packed::CArray& packed)
{
    // Once anything is filed, bytes without names must go on too, since this formula's earlier
    // names may have to be removed.
    if (m_names.empty() && !MayHoldNames(packed))
        return;
    std::vector<uint16_t> names;
    NamesIn(packed, formula.Origin(), names);
    if (names.empty() && m_names.empty())
        return;
    // Needed before filing, as emplace below would keep an old list.
    Forget(formula);
    if (names.empty())
        return;
    for (const uint16_t name : names)
        m_readers[name].insert(&formula);
    m_names.emplace(&formula, std::move(names));
}

void CNameReaders::Forget(const CFormula& formula)
{
    const auto filed = m_names.find(&formula);
    if (filed == m_names.end())
        return;
    for (const uint16_t name : filed->second) {
        const auto readers = m_readers.find(name);
        if (readers == m_readers.end())
            continue;
        readers->second.erase(const_cast<CFormula*>(&formula));
        if (readers->second.empty())
            m_readers.erase(readers);
    }
    // Comes last because the loop walks the list inside this entry.
    m_names.erase(filed);
}

std::vector<CFormula*> CNameReaders::ReadersOf(uint16_t name) const
{
    const auto found = m_readers.find(name);
    if (found == m_readers.end())
        return {};
    // A copy, so the caller may file or forget formulas while walking it.
    return {found->second.begin(), found->second.end()};
}

} // namespace CalculationEngine
