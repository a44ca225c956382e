#pragma once
// The VBA Collection: values in insertion order (or where Before/After put
// them), optionally under a text key that ignores case. For Each walks it
// and goes on past items removed during the loop.

#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VBE {

namespace collection_detail {
class CCollectionEnumerator;
} // namespace collection_detail

class CCollection : public Spreadsheet::Object, public CVbObject {
public:
    struct Entry {
        _st_variant item;
        std::u16string key;  // upper-cased; empty when added without one
        bool hasKey = false;
        bool removed = false;
        // The entry that followed this one when it was removed, so that a
        // running For Each can go on from there.
        std::shared_ptr<Entry> successor;
    };

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
    std::u16string DefaultMember() const override { return u"Item"; }
    std::unique_ptr<Enumerator::CObject> Enumerator() override;

    std::size_t Count() const { return m_entries.size(); }
    const std::vector<std::shared_ptr<Entry>>& Entries() const { return m_entries; }
    // The position of an entry still present, searching from a hint; the
    // count when it is not there.
    std::size_t PositionOf(const Entry& entry, std::size_t hint) const;
    // Counts every Add and Remove: a For Each that saw the same count goes
    // on at the next position without looking for its last entry.
    std::uint64_t Changes() const { return m_changes; }

private:
    void Add(const CArguments& arguments);
    void Item(const CArguments& arguments, _st_variant& result);
    void Remove(const CArguments& arguments);
    // The position (0-based) a Before/After argument names; count when none.
    std::size_t PositionOfIndex(const _st_variant& index, const char16_t* member) const;

    friend class collection_detail::CCollectionEnumerator;

    std::vector<std::shared_ptr<Entry>> m_entries;
    std::unordered_map<std::u16string, std::shared_ptr<Entry>> m_keys;
    std::uint64_t m_changes = 0;
    // The For Each loops walking the collection now: one whose last entry
    // is removed takes a hold on it, so that it can go on from there.
    std::vector<collection_detail::CCollectionEnumerator*> m_walkers;
};

} // namespace VBE
