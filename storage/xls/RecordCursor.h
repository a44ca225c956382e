#pragma once
// Walks an old substream while a new one is built from it: every old record
// is copied (the same shared object) or passed over, once, in order.

#include "storage/xls/Substream.h"

#include <cstdint>
#include <initializer_list>
#include <set>

namespace Xls::Save {

using IdSet = std::set<std::uint16_t>;

class CRecordCursor {
public:
    CRecordCursor(const CSubstream& old, CSubstream& out) : m_old(old), m_out(out) {}

    bool AtEnd() const { return m_index >= m_old.Size(); }
    // Copies old records while their id is the one given.
    void CopyWhile(std::uint16_t id);
    // Copies old records while their id is in the set; whether any was.
    bool CopyWhileIn(const IdSet& ids);
    // Passes over old records while their id is in the set.
    void SkipWhileIn(const IdSet& ids);
    // Copies old records up to the first whose id is in stop (not included)
    // or the end, passing over those whose id is in drop and the CONTINUE
    // records right after a record passed over.
    void RecordsUntil(const IdSet& stop, const IdSet& drop = {});
    // The same up to the end.
    void CopyRest(const IdSet& drop = {}) { RecordsUntil({}, drop); }
    // The record at the cursor; asserts that there is one.
    Records::CRecord& Current(const char16_t* operation) const;
    const Records::Ptr& CurrentShared() const { return m_old.Shared(m_index); }

private:
    const CSubstream& m_old;
    CSubstream& m_out;
    std::uint32_t m_index = 0;
};

} // namespace Xls::Save
