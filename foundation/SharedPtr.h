#pragma once
// Owning pointer to a model object through the reference word of its
// Spreadsheet::Object base.

#include "foundation/Cast.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Spreadsheet {

template <class T>
class SharedPtr {
public:
    SharedPtr() noexcept = default;
    SharedPtr(std::nullptr_t) noexcept {}
    // Takes a reference of its own; the creator keeps the one it was born with.
    explicit SharedPtr(T* object) noexcept : m_object(object) { AddRef(); }
    SharedPtr(const SharedPtr& other) noexcept : m_object(other.m_object) { AddRef(); }
    SharedPtr(SharedPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    SharedPtr(const SharedPtr<U>& other) noexcept : m_object(other.Get()) { AddRef(); }
    ~SharedPtr() { Reset(); }

    // Takes over the creator's reference of a new object instead of adding one.
    static SharedPtr Adopt(T* object) noexcept
    {
        SharedPtr result;
        result.m_object = object;
        return result;
    }

    // The new object's reference is taken before the old one is given back, so
    // assigning an object that only the old one keeps alive is safe.
    SharedPtr& operator=(const SharedPtr& other) noexcept
    {
        if (m_object != other.m_object)
            SharedPtr(other).Swap(*this);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other)
            SharedPtr(std::move(other)).Swap(*this);
        return *this;
    }
    SharedPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    void Reset() noexcept
    {
        if (T* old = std::exchange(m_object, nullptr))
            old->Release();
    }
    void Swap(SharedPtr& other) noexcept { std::swap(m_object, other.m_object); }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    template <class U>
    bool operator==(const SharedPtr<U>& other) const noexcept { return m_object == other.Get(); }
    bool operator==(const T* other) const noexcept { return m_object == other; }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }

private:
    void AddRef() const noexcept
    {
        if (m_object)
            m_object->AddRef();
    }

    T* m_object = nullptr;
};

// Creates a model object and hands its creator's reference to the pointer.
template <class T, class... Args>
SharedPtr<T> MakeShared(Args&&... args)
{
    return SharedPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

namespace Cast {
template <class T, class U>
inline auto To(const SharedPtr<U>& object) noexcept
{
    return To<T>(object.Get());
}
} // namespace Cast

} // namespace Spreadsheet
