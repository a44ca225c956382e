#pragma once
// The VBA Collection: values in insertion order (or where Before/After put
// them), optionally under a text key that ignores case. For Each walks it
// and goes on past items removed during the loop.

#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VBE {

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

private:
    void Add(const CArguments& arguments);
    void Item(const CArguments& arguments, _st_variant& result);
    void Remove(const CArguments& arguments);
    // The position (0-based) a Before/After argument names; count when none.
    std::size_t PositionOfIndex(const _st_variant& index, const char16_t* member) const;

    std::vector<std::shared_ptr<Entry>> m_entries;
    std::unordered_map<std::u16string, std::shared_ptr<Entry>> m_keys;
};

} // namespace VBE
