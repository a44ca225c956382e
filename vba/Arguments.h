#pragma once
// The argument list of a call as built-in functions and VBA objects see it:
// {name or none, value} per argument in call order. The list owns neither.

#include "foundation/Variant.h"

#include <array>
#include <string>
#include <vector>

namespace VBE {

class CArguments {
public:
    struct Entry {
        const std::u16string* name = nullptr;
        _st_variant* value = nullptr;
    };

    void Add(_st_variant* value, const std::u16string* name = nullptr)
    {
        if (m_count < InlineCount)
            m_inline[m_count] = {name, value};
        else
            m_more.push_back({name, value});
        ++m_count;
    }
    std::size_t Count() const
    {
        m_looked = true;
        return m_count;
    }
    const Entry& At(std::size_t index) const
    {
        m_looked = true;
        return index < InlineCount ? m_inline[index] : m_more[index - InlineCount];
    }
    // The value of argument i, or null past the list.
    _st_variant* Value(std::size_t index) const
    {
        m_looked = true;
        return index < m_count ? At(index).value : nullptr;
    }
    // Whether the member called looked at its arguments (their count or
    // any of them). One that never did takes none: what it gives is read
    // with them instead, so they are never dropped.
    bool Looked() const { return m_looked; }
    // For a member that accepts arguments it has no use for.
    void AcceptUnread() const { m_looked = true; }
    // One slot per parameter name: named entries by name (ignoring case),
    // positional ones by their position among the positional entries;
    // entries that match no parameter are ignored.
    void MapByName(const std::vector<std::u16string>& parameters, std::vector<_st_variant*>& slots) const;

private:
    // Built-in calls build a list for every call; the usual few arguments
    // live in place so that a call allocates nothing for its list.
    static constexpr std::size_t InlineCount = 8;
    std::array<Entry, InlineCount> m_inline{};
    std::vector<Entry> m_more;
    std::size_t m_count = 0;
    mutable bool m_looked = false;
};

} // namespace VBE
