#pragma once
// Owning pointer to an object without a reference word, through a separate
// counter block {count, object}. The count is a plain integer: these objects
// live on the user-interface thread only.

#include <cstddef>
#include <cstdint>
#include <utility>

template <class T>
class CstSharedPtr {
public:
    CstSharedPtr() noexcept = default;
    // A block exists even for a null object, so copies of it share one count.
    explicit CstSharedPtr(T* object) : m_block(NewBlock(object)) {}
    CstSharedPtr(const CstSharedPtr& other) noexcept : m_block(other.m_block) { Share(); }
    CstSharedPtr(CstSharedPtr&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    ~CstSharedPtr() { Reset(); }

    // The other block is shared before this one is given back, so assigning an
    // object that only the old one keeps alive is safe.
    CstSharedPtr& operator=(const CstSharedPtr& other) noexcept
    {
        if (Get() != other.Get())
            CstSharedPtr(other).Swap(*this);
        return *this;
    }
    CstSharedPtr& operator=(CstSharedPtr&& other) noexcept
    {
        if (this != &other && Get() != other.Get())
            CstSharedPtr(std::move(other)).Swap(*this);
        return *this;
    }

    // Gives this handle's count back; the last one destroys the object and
    // the block. The handle is empty afterwards.
    void Reset() noexcept
    {
        Block* block = std::exchange(m_block, nullptr);
        if (block && --block->count == 0) {
            delete block->object;
            delete block;
        }
    }
    void Swap(CstSharedPtr& other) noexcept { std::swap(m_block, other.m_block); }

    T* Get() const noexcept { return m_block ? m_block->object : nullptr; }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    // Handles sharing this block (0 for an empty handle).
    std::int32_t UseCount() const noexcept { return m_block ? m_block->count : 0; }

    bool operator==(const CstSharedPtr& other) const noexcept { return Get() == other.Get(); }
    bool operator==(const T* other) const noexcept { return Get() == other; }
    bool operator==(std::nullptr_t) const noexcept { return Get() == nullptr; }

private:
    struct Block {
        std::int32_t count;
        T* object;
    };

    // The handle owns the object from the start, even when the block cannot
    // be allocated.
    static Block* NewBlock(T* object)
    {
        try {
            return new Block{1, object};
        } catch (...) {
            delete object;
            throw;
        }
    }

    void Share() const noexcept
    {
        if (m_block)
            ++m_block->count;
    }

    Block* m_block = nullptr;
};
