#pragma once
// Objects of one class made in a slot arena, each destroyed on its own and
// its slot handed to the next one made: a sheet's cells come and go by the
// hundred thousand when rows are deleted in a loop, and the memory of the
// gone ones must serve the new ones. A freed slot stays poisoned for the
// address sanitizer until it is taken again. The objects left are destroyed
// with the arena. One thread only, like the model.

#include "foundation/AsanPoison.h"
#include "foundation/SlotArena.h"

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Utils {

template <class T>
class CObjectArena {
public:
    CObjectArena() = default;
    ~CObjectArena()
    {
        const std::unordered_set<void*> freed(m_free.begin(), m_free.end());
        m_slots.ForEach([&](void* slot) {
            if (!freed.count(slot))
                static_cast<T*>(slot)->~T();
        });
    }
    CObjectArena(const CObjectArena&) = delete;
    CObjectArena& operator=(const CObjectArena&) = delete;

    template <class... Arguments>
    T* Make(Arguments&&... arguments)
    {
        void* slot;
        if (!m_free.empty()) {
            slot = m_free.back();
            m_free.pop_back();
            UnpoisonMemory(slot, sizeof(T));
        } else {
            slot = m_slots.Take();
        }
        return new (slot) T(std::forward<Arguments>(arguments)...);
    }
    // The object must come from this arena.
    void Destroy(T* object)
    {
        object->~T();
        PoisonMemory(object, sizeof(T));
        m_free.push_back(object);
    }
    // Slots ever taken from the arena: live objects and free slots.
    std::size_t SlotCount() const
    {
        std::size_t count = 0;
        m_slots.ForEach([&](void*) { ++count; });
        return count;
    }

private:
    // Each object is built in its slot before anything reads it: a chunk
    // handed out before needs no clearing.
    CSlotArena m_slots{sizeof(T), CChunkSource::Shared(), false};
    std::vector<void*> m_free;
};

} // namespace Utils
