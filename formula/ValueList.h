#pragma once
// All values of a function's argument, as the value gathering collects them:
// values that outlive the list are held by pointer, others are copied in.

#include "foundation/Variant.h"

#include <cstddef>
#include <deque>

namespace FunctionFactory {

class CValueList {
public:
    // A value that lives at least as long as the list (a stored cell value).
    void Add(const _st_variant* value) { m_values.push_back(value); }
    // A value made while gathering; the list keeps it.
    void AddCopy(_st_variant value) { m_values.push_back(&m_owned.emplace_back(std::move(value))); }

    size_t Count() const { return m_values.size(); }
    // The empty value beyond the end.
    const _st_variant& At(size_t i) const { return i < m_values.size() ? *m_values[i] : _st_variant::Empty(); }
    _st_variant CopyAt(size_t i) const { return At(i); }
    double NumberAt(size_t i) const { return At(i).ToDouble(); }

private:
    std::deque<const _st_variant*> m_values;
    std::deque<_st_variant> m_owned;  // a deque keeps the addresses above stable
};

} // namespace FunctionFactory
