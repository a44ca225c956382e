#pragma once
// The argument list of a call as built-in functions and VBA objects see it:
// {name or none, value} per argument in call order. The list owns neither.

#include "foundation/Variant.h"

#include <deque>
#include <string>
#include <vector>

namespace VBE {

class CArguments {
public:
    struct Entry {
        const std::u16string* name = nullptr;
        _st_variant* value = nullptr;
    };

    void Add(_st_variant* value, const std::u16string* name = nullptr) { m_entries.push_back({name, value}); }
    std::size_t Count() const { return m_entries.size(); }
    const Entry& At(std::size_t index) const { return m_entries[index]; }
    // The value of argument i, or null past the list.
    _st_variant* Value(std::size_t index) const { return index < m_entries.size() ? m_entries[index].value : nullptr; }
    // One slot per parameter name: named entries by name (ignoring case),
    // positional ones by their position among the positional entries;
    // entries that match no parameter are ignored.
    void MapByName(const std::vector<std::u16string>& parameters, std::vector<_st_variant*>& slots) const;

private:
    std::deque<Entry> m_entries;
};

} // namespace VBE
