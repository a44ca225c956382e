#pragma once
// Change events of ordered collections (rows, columns) and of their
// run-length properties (hidden, height, width), over an interval or a list
// of indexes.

#include "foundation/ObjectEvent.h"

#include <cstdint>
#include <span>

namespace Spreadsheet::Events {

// Items [index, index + count) were inserted, removed or changed.
template <class T>
class CCollectionChange : public Object_Event<T> {
public:
    CCollectionChange(T* collection, EventService::EventId id, std::uint32_t index, std::uint32_t count)
        : Object_Event<T>(collection, id), m_index(index), m_count(count)
    {
    }
    std::uint32_t Index() const { return m_index; }
    std::uint32_t Count() const { return m_count; }

private:
    std::uint32_t m_index;
    std::uint32_t m_count;
};

// A change given as a list of positions (removal of a list, rearrangement).
// The list belongs to the firing code and lives as long as the event.
template <class T>
class CCollectionBulkChange : public Object_Event<T> {
public:
    CCollectionBulkChange(T* collection, EventService::EventId id, std::span<const std::uint32_t> positions = {})
        : Object_Event<T>(collection, id), m_positions(positions)
    {
    }
    std::span<const std::uint32_t> Positions() const { return m_positions; }

private:
    std::span<const std::uint32_t> m_positions;
};

// The new value of a run-length property over the indexes first..last.
template <class T>
class IntervalProperty : public EventService::CEvent {
public:
    IntervalProperty(EventService::EventId id, std::uint32_t first, std::uint32_t last, T value)
        : m_id(id), m_first(first), m_last(last), m_value(value)
    {
    }
    EventService::EventId GetId() const override { return m_id; }
    std::uint32_t First() const { return m_first; }
    std::uint32_t Last() const { return m_last; }
    const T& Value() const { return m_value; }

private:
    EventService::EventId m_id;
    std::uint32_t m_first;
    std::uint32_t m_last;
    T m_value;
};

// The new value of a run-length property at a list of indexes, changed in
// one go (rows a filter hides). The list belongs to the firing code and
// lives as long as the event.
template <class T>
class BulkProperty : public EventService::CEvent {
public:
    BulkProperty(EventService::EventId id, std::span<const std::uint32_t> indexes, T value)
        : m_id(id), m_indexes(indexes), m_value(value)
    {
    }
    EventService::EventId GetId() const override { return m_id; }
    // Ascending.
    std::span<const std::uint32_t> Indexes() const { return m_indexes; }
    const T& Value() const { return m_value; }

private:
    EventService::EventId m_id;
    std::span<const std::uint32_t> m_indexes;
    T m_value;
};

} // namespace Spreadsheet::Events
