#pragma once
// Variable scopes: one per module and one per procedure. Names are kept in
// upper case; indexes never change while the scope lives.

#include "foundation/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VBE {

// Type codes from declared type names.
enum TypeCode : std::int32_t {
    TypeBoolean = 1,
    TypeByte = 2,
    TypeDate = 3,
    TypeDouble = 4,
    TypeFloat = 5,
    TypeInteger = 6,
    TypeLong = 7,
    TypeObject = 8,
    TypeShort = 9,
    TypeString = 10,
    TypeVariant = 11,
    TypeCurrency = 12,
};
std::int32_t TypeCodeOf(std::u16string_view typeName);

class CVariable {
public:
    virtual ~CVariable() = default;
    std::u16string name;
    std::u16string typeName;
    std::int32_t typeCode = TypeVariant;
    // The stored value: for shared variables the value every call sees, for
    // per-call ones the template each call starts from.
    _st_variant value;
    bool isConstant = false;
    bool perCall = false;
    // An array variable; the type is its elements'.
    bool isArray = false;
    // A parameter: its call fills its slot, which starts Empty whatever
    // the type.
    bool isParameter = false;
    // The procedure's code names it (found or declared while its scope was
    // linked): a call sets up the slot of a shared variable only then.
    bool named = false;
};

// How one slot of a call's locals starts: a copy of the source, or an
// alias of it for a variable every call shares.
struct CFrameSlot {
    const _st_variant* source = nullptr;
    bool alias = false;
};

class CVariableContainer {
public:
    virtual ~CVariableContainer() = default;
    // The index of the (upper-cased) name, declared when new; an existing
    // name raises "Variable 'X' is already declared" when asked to.
    std::uint32_t Declare(std::u16string_view name, std::u16string_view typeName, bool errorIfExists = false);
    // The index of an upper-case name, or InvalidIndex.
    std::uint32_t Find(const std::u16string& upperName) const;
    // Null for the invalid index; an index past the end raises
    // "Variable #n is not defined".
    CVariable* Get(std::uint32_t index) const;
    CVariable* Get(const std::u16string& upperName) const;
    // Null past the end, without raising.
    CVariable* At(std::uint32_t index) const
    {
        return index < m_variables.size() ? m_variables[index].get() : nullptr;
    }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_variables.size()); }
    void Clear();

    // The starting state of a call's locals, one slot per variable, worked
    // out once per change of the scope rather than on every call. A
    // declaration or Clear makes it stale: the linker sets a variable's
    // flags right after declaring it, before any code runs.
    const std::vector<CFrameSlot>& FrameTemplate() { return m_frameStale ? BuildFrameTemplate() : m_frame; }
    // The slots a call of a procedure sets up, ascending, from the same
    // build as FrameTemplate: its own variables and the shared ones its code
    // names; every slot when no names were noted. A procedure's frame holds
    // a slot for every shared name of the book (its sheets, every public
    // variable), which would otherwise cost every call.
    const std::vector<std::uint32_t>& FrameSlots() const { return m_frameSlots; }
    // While on, each name found or declared counts as named by the code.
    void NoteNames(bool on)
    {
        m_noting = on;
        m_noted = m_noted || on;
        m_frameStale = true;
    }
    // Whether a call sets up the slot.
    bool InFrame(std::uint32_t index) const
    {
        const CVariable* variable = At(index);
        return variable && (!m_noted || variable->perCall || variable->named);
    }

    // The slot each member of an object stands in, in the object's member
    // order (InvalidIndex for none), for the member list `key` names: found
    // by name once, not on every call. Null when not kept for that key; a
    // declaration or Clear drops it.
    const std::vector<std::uint32_t>* MemberSlots(std::uint64_t key) const
    {
        return key != 0 && m_memberKey == key ? &m_memberSlots : nullptr;
    }
    void KeepMemberSlots(std::uint64_t key, std::vector<std::uint32_t> slots) const
    {
        m_memberSlots = std::move(slots);
        m_memberKey = key;
    }

private:
    const std::vector<CFrameSlot>& BuildFrameTemplate();

    std::map<std::u16string, std::uint32_t> m_index;
    std::vector<std::shared_ptr<CVariable>> m_variables;
    std::vector<CFrameSlot> m_frame;
    std::vector<std::uint32_t> m_frameSlots;
    bool m_frameStale = true;
    bool m_noting = false;
    bool m_noted = false;
    mutable std::vector<std::uint32_t> m_memberSlots;
    mutable std::uint64_t m_memberKey = 0;
};

} // namespace VBE
