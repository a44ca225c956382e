#pragma once
// The records of one substream ("Globals" or "Worksheet") in file order.

#include "storage/xls/Record.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Xls {

class CSubstream {
public:
    static constexpr std::uint32_t None = 0xFFFFFFFFu;

    explicit CSubstream(std::u16string name) : m_name(std::move(name)) {}

    const std::u16string& Name() const { return m_name; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_records.size()); }
    // Null past the end.
    Records::CRecord* Item(std::uint32_t index) const
    {
        return index < m_records.size() ? m_records[index].Get() : nullptr;
    }
    const Records::Ptr& Shared(std::uint32_t index) const { return m_records.at(index); }
    // The index of the first record of that id at or after from, or None.
    std::uint32_t Find(std::uint16_t id, std::uint32_t from = 0) const
    {
        for (std::uint32_t i = from; i < m_records.size(); ++i)
            if (m_records[i]->id == id)
                return i;
        return None;
    }
    void Append(Records::Ptr record) { m_records.push_back(std::move(record)); }
    const std::deque<Records::Ptr>& All() const { return m_records; }

private:
    std::u16string m_name;
    std::deque<Records::Ptr> m_records;
};

} // namespace Xls
