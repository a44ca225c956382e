/*
 * Keeps a formula's precedents sorted and unique in one raw block, so membership tests and edits
 * find their place by binary search. Single edits go through Insert and Remove, while a whole set
 * is copied in first and then, unless already in order, sorted and stripped of duplicates in
 * place. The capacity also tells which pool or heap call the block came from, so block and
 * capacity must change together.
 */
#include "formula/PrecedentArray.h"

#include "formula/BookLogic.h"
#include "formula/Formula.h"

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>

namespace CalculationEngine {

static_assert(sizeof(CPrecedent) == 16);

uint16_t CPrecedentArray::Grown(uint16_t capacity)
{
    // Steps widen with size: from empty the capacities run 1, 2 and so on to 10, then 15, 20, 30,
    // 40, 50, 100, 200.
    uint16_t step = 1;
    if (capacity >= 100)
        step = 100;
    else if (capacity >= 50)
        step = 50;
    else if (capacity >= 20)
        step = 10;
    else if (capacity >= 10)
        step = 5;
    // Keeps the sum within 16 bits: with a step of 100 the largest capacity accepted is 65435.
    Utils::Assert(capacity <= 0xFFFF - step, u"CPrecedentArray: Too many precedents");
    return static_cast<uint16_t>(capacity + step);
}

bool CPrecedentArray::Contains(const CPrecedent& element) const
{
    return std::binary_search(begin(), end(), element);
}

namespace {

static_assert(std::is_trivially_destructible_v<CPrecedent>);

// Rooms of one to four precedents come from pools.
template <uint16_t N>
Utils::CBlockPool<sizeof(CPrecedent) * N, alignof(CPrecedent)>& PrecedentPool()
{
    return Utils::CBlockPool<sizeof(CPrecedent) * N, alignof(CPrecedent)>::Instance();
}

void* TakeRoom(uint16_t capacity)
{
    switch (capacity) {
    case 1: return PrecedentPool<1>().Take();
    case 2: return PrecedentPool<2>().Take();
    case 3: return PrecedentPool<3>().Take();
    case 4: return PrecedentPool<4>().Take();
    default: return ::operator new(sizeof(CPrecedent) * capacity);
    }
}

// The capacity must be the one the block was taken with, since it alone selects the pool; 0 means
// no block was taken.
void GiveRoom(CPrecedent* elements, uint16_t capacity) noexcept
{
    switch (capacity) {
    case 0: return;
    case 1: PrecedentPool<1>().Give(elements); return;
    case 2: PrecedentPool<2>().Give(elements); return;
    case 3: PrecedentPool<3>().Give(elements); return;
    case 4: PrecedentPool<4>().Give(elements); return;
    default: ::operator delete(elements);
    }
}

} // namespace

CPrecedentArray::~CPrecedentArray() { GiveRoom(m_elements, m_capacity); }

void CPrecedentArray::Resize(uint16_t capacity)
{
    auto* grown = static_cast<CPrecedent*>(TakeRoom(capacity));
    // Slots past the count get an empty precedent too, so Insert can later assign to any slot up
    // to the capacity.
    for (uint16_t k = 0; k < capacity; ++k)
        new (grown + k) CPrecedent(k < m_count ? m_elements[k] : CPrecedent());
    GiveRoom(m_elements, m_capacity);
    m_elements = grown;
    m_capacity = capacity;
}

void CPrecedentArray::Reserve(uint16_t capacity)
{
    if (capacity > m_capacity)
        Resize(capacity);
}

bool CPrecedentArray::Insert(const CPrecedent& element)
{
    CPrecedent* first = m_elements;
    CPrecedent* place = std::lower_bound(first, first + m_count, element);
    if (place != first + m_count && *place == element)
        return false;
    // The index outlives a move to a new block, where the pointer found above would dangle.
    const size_t at = static_cast<size_t>(place - first);
    if (m_count == m_capacity) {
        Resize(Grown(m_capacity));
        first = m_elements;
    }
    // Copying from the back keeps each element from being overwritten before it has moved up one
    // slot.
    std::copy_backward(first + at, first + m_count, first + m_count + 1);
    first[at] = element;
    ++m_count;
    return true;
}

bool CPrecedentArray::CopyIn(const CPrecedent* elements, size_t count)
{
    m_count = 0;
    if (count > 0xFFFF)
        return false;
    if (count > m_capacity) {
        // Nothing held is kept: the room is taken afresh, not copied.
        if (m_capacity != 0)
            GiveRoom(m_elements, m_capacity);
        // Cleared before the new room is taken: if that throws, the destructor finds no block to
        // give back twice.
        m_elements = nullptr;
        m_capacity = 0;
        m_elements = static_cast<CPrecedent*>(TakeRoom(static_cast<uint16_t>(count)));
        m_capacity = static_cast<uint16_t>(count);
    }
    std::uninitialized_copy_n(elements, count, m_elements);
    m_count = static_cast<uint16_t>(count);
    return true;
}

void CPrecedentArray::Assign(const CPrecedent* elements, size_t count)
{
    // More than 65535 elements may still fit once duplicates are dropped, so they go in one at a
    // time.
    if (!CopyIn(elements, count)) {
        for (size_t k = 0; k < count; ++k)
            Insert(elements[k]);
        return;
    }
    CPrecedent* first = m_elements;
    // A formula reads few cells: sorted by insertion, as std::sort sorts so
    // few, without its set-up for long ranges.
    if (count <= 16) {
        for (size_t i = 1; i < count; ++i)
            for (size_t k = i; k > 0 && first[k] < first[k - 1]; --k)
                std::swap(first[k], first[k - 1]);
    } else {
        std::sort(first, first + count);
    }
    m_count = static_cast<uint16_t>(std::unique(first, first + count) - first);
}

void CPrecedentArray::AssignInOrder(const CPrecedent* elements, size_t count)
{
    if (!CopyIn(elements, count))
        Assign(elements, count);
}

bool CPrecedentArray::Remove(const CPrecedent& element)
{
    CPrecedent* first = m_elements;
    CPrecedent* place = std::lower_bound(first, first + m_count, element);
    if (place == first + m_count || !(*place == element))
        return false;
    std::copy(place + 1, first + m_count, place);
    --m_count;
    return true;
}

} // namespace CalculationEngine
