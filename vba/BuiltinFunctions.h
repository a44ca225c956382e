#pragma once
// The process-wide table of VBA built-in functions: native handlers under
// upper-case names, reached by a 16-bit identifier that linking stores in
// the call node. Identifiers are the order of registration; an alias is a
// second registration of a handler and gets its own identifier.

#include "vba/Arguments.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace VBE {

class CBuiltinFunctions {
public:
    // The result arrives Empty; a handler with nothing to return, or one
    // that fails, leaves it so.
    using Handler = void (*)(const CArguments& arguments, _st_variant& result);
    static constexpr std::uint16_t InvalidId = 0xFFFF;

    // Built on first use with the standard names registered.
    static CBuiltinFunctions& Instance();

    // The new identifier's slot; an existing name is re-pointed to it (the
    // earlier slot stays).
    Handler& Register(const std::u16string& name, Handler handler);
    // Exact match on the upper-case name; InvalidId when unknown.
    std::uint16_t FindFunctionID(const std::u16string& name) const;
    // Nothing for InvalidId or an empty slot; an identifier beyond the
    // table is an internal failure.
    void CallById(std::uint16_t id, const CArguments& arguments, _st_variant& result) const;
    // Gives the function of that name, and every alias registered for it,
    // its handler: how the modules that implement built-ins fill the table.
    void Implement(const std::u16string& name, Handler handler);
    Handler HandlerOf(std::uint16_t id) const { return id < m_handlers.size() ? m_handlers[id] : nullptr; }
    std::size_t Count() const { return m_handlers.size(); }

private:
    CBuiltinFunctions();
    void RegisterAll();

    std::map<std::u16string, std::uint16_t> m_names;
    std::deque<Handler> m_handlers;
    // Per slot, the identifier of the function an alias stands for.
    std::deque<std::uint16_t> m_aliasOf;
};

} // namespace VBE
