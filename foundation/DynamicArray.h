#pragma once
// A book's table of shared formats (fonts, fills, borders, cell formats, cell
// styles, partial formats). Cells, rows and columns keep 16-bit indexes into
// it; entries are only appended, so an index stays valid for the book's life.

#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <deque>
#include <vector>

namespace Spreadsheet {

template <class T>
class DynamicArray : public Object {
public:
    using const_iterator = typename std::deque<SharedPtr<T>>::const_iterator;

    // 0xFFFF means "no entry", so a table holds at most 0xFFFF entries.
    static constexpr unsigned MaxCount = Utils::Invalid<unsigned short>;

    // Appends a default entry and returns its index.
    unsigned short Add()
    {
        Utils::Assert(m_items.size() < MaxCount, u"DynamicArray::Add: The format table is full");
        m_items.push_back(MakeShared<T>());
        try {
            m_entries.push_back(m_items.back().Get());
        } catch (...) {
            m_items.pop_back();
            throw;
        }
        return static_cast<unsigned short>(m_items.size() - 1);
    }

    // The index of the first entry that is value itself or equal to it, else
    // of a new entry assigned from value.
    unsigned short FindOrAdd(const T& value)
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].Get() == &value || *m_items[i] == value)
                return static_cast<unsigned short>(i);
        const unsigned short index = Add();
        *m_items[index] = value;
        return index;
    }

    // Null for 0xFFFF and for an index past the end.
    T* Item(unsigned index) const noexcept { return index < m_entries.size() ? m_entries[index] : nullptr; }

    unsigned Count() const noexcept { return static_cast<unsigned>(m_items.size()); }

    // Empties the table before a loader fills it again.
    void Clear() noexcept
    {
        m_entries.clear();
        m_items.clear();
    }

    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }

private:
    std::deque<SharedPtr<T>> m_items;
    // The same entries as plain pointers, for Item: a load counts a use of
    // a format for every cell, and a vector finds an entry in one step where
    // a deque takes a dozen.
    std::vector<T*> m_entries;
};

} // namespace Spreadsheet
