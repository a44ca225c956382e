#pragma once
// The root of every model class: a checked downcast that also works across the
// template layers stacked over the model classes, where dynamic_cast would need
// to know every layer.
//
// A class that can be asked for answers in its Cast overrides:
//
//     const void* Cast(unsigned typeId) const override
//     { return typeId == TypeId() ? this : Base::Cast(typeId); }   // a layer
//
// A model class whose base does not answer returns nullptr instead of asking
// its base; an interface held as a base or member answers with the address of
// that sub-object.

#include <concepts>
#include <type_traits>

namespace Spreadsheet::Cast {

// The next type identifier of the program-wide counter (1, 2, 3, ...).
unsigned NextTypeId() noexcept;

namespace Detail {
template <class T>
struct TypeIdSlot {
    static inline unsigned value = 0; // 0 while unassigned
};
} // namespace Detail

// The identifier of T, numbered on first use; stable within one run only.
template <class T>
inline unsigned TypeIdOf() noexcept
{
    unsigned& id = Detail::TypeIdSlot<std::remove_cv_t<T>>::value;
    if (id == 0)
        id = NextTypeId();
    return id;
}

class Object {
public:
    virtual ~Object() = default;
    // The object (or the sub-object of the interface it answers for) when the
    // identifier names that class, else null.
    virtual const void* Cast(unsigned /*typeId*/) const { return nullptr; }
    virtual void* Cast(unsigned /*typeId*/) { return nullptr; }
};

// Null for null, else the object as a T when it answers for T. A const pointer
// gives a const result.
template <class T, class U>
    requires std::derived_from<std::remove_const_t<U>, Object>
inline auto To(U* object) noexcept
{
    using Result = std::conditional_t<std::is_const_v<U>, const T, T>;
    if (!object)
        return static_cast<Result*>(nullptr);
    const unsigned id = TypeIdOf<T>();
    if constexpr (std::is_const_v<U>)
        return static_cast<Result*>(static_cast<const Object*>(object)->Cast(id));
    else
        return static_cast<Result*>(static_cast<Object*>(object)->Cast(id));
}

} // namespace Spreadsheet::Cast
