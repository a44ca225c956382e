#pragma once
// Objects of one size handed out from an arena of slots, freed ones kept on a
// list for the next request: for the objects a book holds by the hundred
// thousand (rows, formula objects), where a heap call each costs more than
// the rest of making one. The memory stays for the process. One thread only,
// like the model.

#include "foundation/AsanPoison.h"
#include "foundation/SlotArena.h"

#include <cstddef>
#include <new>

namespace Utils {

template <std::size_t Size, std::size_t Align>
class CBlockPool {
public:
    // Slots sit at multiples of their size, a multiple of Align, from
    // blocks aligned to 16 bytes.
    static_assert(Align <= 16, "blocks are aligned to 16 bytes");

    void* Take()
    {
        if (m_free) {
            Slot* slot = m_free;
            UnpoisonMemory(slot, sizeof(Slot));
            m_free = slot->next;
            return slot;
        }
        return m_arena.Take();
    }
    void Give(void* object) noexcept
    {
        Slot* slot = static_cast<Slot*>(object);
        slot->next = m_free;
        m_free = slot;
        // A freed object is out of bounds until handed out again.
        PoisonMemory(slot, sizeof(Slot));
    }
    // Never destroyed: objects that outlive static destruction still come
    // back to it.
    static CBlockPool& Instance()
    {
        static CBlockPool* pool = new CBlockPool;
        return *pool;
    }

private:
    union Slot {
        Slot* next;
        alignas(Align) unsigned char bytes[Size];
    };
    CSlotArena m_arena{sizeof(Slot)};
    Slot* m_free = nullptr;
};

// Class-level allocation through the pool of the class's size; a derived
// class of another size goes to the heap.
template <class T>
void* TakeFromPool(std::size_t size)
{
    if (size != sizeof(T))
        return ::operator new(size);
    return CBlockPool<sizeof(T), alignof(T)>::Instance().Take();
}

template <class T>
void GiveToPool(void* object, std::size_t size) noexcept
{
    if (!object)
        return;
    if (size != sizeof(T)) {
        ::operator delete(object);
        return;
    }
    CBlockPool<sizeof(T), alignof(T)>::Instance().Give(object);
}

} // namespace Utils
