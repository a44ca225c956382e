#pragma once
// The evaluated values of one call's arguments or one join's pieces. Calls
// of built-ins run in the innermost loops of macros; the usual few values
// live in place, so such a call allocates nothing for them.

#include "foundation/Variant.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace VBE {

class CCallValues {
public:
    explicit CCallValues(std::size_t count) : m_count(count)
    {
        if (count > InlineCount)
            m_more.resize(count);
        else
            std::uninitialized_default_construct_n(Inline(), count);
    }
    ~CCallValues()
    {
        if (m_count <= InlineCount)
            std::destroy_n(Inline(), m_count);
    }
    CCallValues(const CCallValues&) = delete;
    CCallValues& operator=(const CCallValues&) = delete;

    std::size_t size() const { return m_count; }
    _st_variant* data() { return m_count > InlineCount ? m_more.data() : Inline(); }
    _st_variant& operator[](std::size_t index) { return data()[index]; }

private:
    static constexpr std::size_t InlineCount = 4;
    _st_variant* Inline() { return std::launder(reinterpret_cast<_st_variant*>(m_inline)); }

    std::size_t m_count;
    alignas(_st_variant) unsigned char m_inline[InlineCount * sizeof(_st_variant)];
    std::vector<_st_variant> m_more;
};

} // namespace VBE
