#pragma once
// A non-owning reference to a callable, so that the gathering routines take
// lambdas without being templates themselves. The callable must outlive the
// call it is passed to.

#include <type_traits>
#include <utility>

namespace FunctionFactory {

template <typename Signature>
class CFunctionRef;

template <typename R, typename... Args>
class CFunctionRef<R(Args...)> {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CFunctionRef>>>
    CFunctionRef(F&& callable) noexcept  // NOLINT: implicit by design
        : m_object(const_cast<void*>(static_cast<const void*>(&callable))),
          m_call([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          })
    {
    }

    R operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object;
    R (*m_call)(void*, Args...);
};

} // namespace FunctionFactory
