/*
 * Keeps the variables of one scope and works out how each call's locals start. Declare appends a
 * variable and files its position under the upper-cased name, so a position stays valid until
 * Clear. BuildFrameTemplate turns that list into one slot per variable and a shorter list of the
 * slots a call sets up. Changes of the scope only mark this result stale; FrameTemplate rebuilds
 * it when next asked, so FrameSlots is current only after FrameTemplate has run.
 */
#include "vba/Variables.h"

#include "vba/Engine.h"
#include "vba/Nodes.h"
#include "vba/Operators.h"

#include "foundation/CharCase.h"

#include <string_view>

namespace VBE {

std::int32_t TypeCodeOf(std::u16string_view typeName)
{
    // Asked on every Set into a variable of a class's type: the names'
    // lengths, known here, turn most of them away without a character.
    using namespace std::string_view_literals;
    static constexpr struct {
        std::u16string_view name;
        std::int32_t code;
    } codes[] = {{u"BOOLEAN"sv, TypeBoolean}, {u"BYTE"sv, TypeByte},     {u"DATE"sv, TypeDate},
                 {u"DOUBLE"sv, TypeDouble},   {u"FLOAT"sv, TypeFloat},   {u"INTEGER"sv, TypeInteger},
                 {u"LONG"sv, TypeLong},       {u"OBJECT"sv, TypeObject}, {u"SHORT"sv, TypeShort},
                 {u"STRING"sv, TypeString},   {u"SINGLE"sv, TypeFloat},  {u"CURRENCY"sv, TypeCurrency}};
    for (const auto& entry : codes)
        if (Utils::EqualsNoCase(typeName, entry.name))
            return entry.code;
    // Class names, an empty name and VARIANT itself all end here, as none of them is in the table.
    return TypeVariant;
}

std::uint32_t CVariableContainer::Declare(std::u16string_view name, std::u16string_view typeName, bool errorIfExists)
{
    // Set even when the name turns out to exist, because its flags may change after this call.
    m_frameStale = true;
    m_memberKey = 0;
    std::u16string upper = Utils::ToUpper(name);
    const auto found = m_index.find(upper);
    if (found != m_index.end()) {
        // Once set, the mark stays: a later declaration with noting off does not take it away. The
        // existing variable also keeps its first type.
        m_variables[found->second]->named = m_variables[found->second]->named || m_noting;
        if (errorIfExists)
            CEngine::Instance().RaiseError(u"Variable '" + upper + u"' is already declared", nullptr, 95);
        return found->second;
    }
    auto variable = std::make_shared<CVariable>();
    variable->name = upper;
    variable->typeName = typeName;
    variable->typeCode = TypeCodeOf(typeName);
    variable->named = m_noting;
    // The size before the append is the new position: with two variables present, the third gets
    // 2.
    const auto index = static_cast<std::uint32_t>(m_variables.size());
    m_variables.push_back(std::move(variable));
    m_index.emplace(std::move(upper), index);
    return index;
}

std::uint32_t CVariableContainer::Find(const std::u16string& upperName) const
{
    // The match is exact, so a name not yet in upper case is not found even when declared.
    const auto found = m_index.find(upperName);
    if (found == m_index.end())
        return InvalidIndex;
    // The template is not marked stale here; NoteNames does that when noting is switched on and
    // again when it is switched off.
    if (m_noting)
        m_variables[found->second]->named = true;
    return found->second;
}

CVariable* CVariableContainer::Get(std::uint32_t index) const
{
    if (index == InvalidIndex)
        return nullptr;
    if (index >= m_variables.size())
        CEngine::Instance().RaiseError(u"Variable #" + NumberText(index) + u" is not defined", nullptr, 95);
    return index < m_variables.size() ? m_variables[index].get() : nullptr;
}

CVariable* CVariableContainer::Get(const std::u16string& upperName) const
{
    const std::uint32_t index = Find(upperName);
    return index == InvalidIndex ? nullptr : m_variables[index].get();
}

void CVariableContainer::Clear()
{
    m_frameStale = true;
    m_memberKey = 0;
    // The slots hold raw pointers into the variables' values, so they must go whenever the
    // variables do.
    m_frame.clear();
    m_frameSlots.clear();
    m_noting = false;
    m_noted = false;
    m_index.clear();
    m_variables.clear();
}

namespace vba_variables_detail {
// The empty value of each type code, kept so that frame slots can copy
// from them.
const _st_variant& TypedEmpty(std::int32_t typeCode)
{
    // Built on the first call and left unchanged afterwards, since frame slots keep pointers to
    // its elements.
    static const std::vector<_st_variant> values = [] {
        std::vector<_st_variant> all;
        for (std::int32_t code = 0; code <= TypeVariant; ++code)
            all.push_back(EmptyValueOf(code));
        return all;
    }();
    return typeCode >= 0 && typeCode <= TypeVariant ? values[static_cast<std::size_t>(typeCode)] : values[0];
}
} // namespace vba_variables_detail

const std::vector<CFrameSlot>& CVariableContainer::BuildFrameTemplate()
{
    m_frame.assign(m_variables.size(), CFrameSlot());
    m_frameSlots.clear();
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        const CVariable& variable = *m_variables[i];
        if (InFrame(static_cast<std::uint32_t>(i)))
            m_frameSlots.push_back(static_cast<std::uint32_t>(i));
        CFrameSlot& slot = m_frame[i];
        if (!variable.perCall) {
            // A shared variable gets its alias here even when the code does not name it; only
            // m_frameSlots leaves it out.
            slot.source = &variable.value;
            slot.alias = true;
            continue;
        }
        // A typed scalar starts from its type's empty value.
        const _st_variant& empty = vba_variables_detail::TypedEmpty(variable.typeCode);
        // The variable's own value is the source where the type's empty value would be wrong. A
        // per-call array declared Long has the type code 7 of its elements, so it must start from
        // its stored array, not from an empty Long.
        slot.source =
            variable.isConstant || variable.isArray || variable.isParameter || empty.IsEmpty() ? &variable.value : &empty;
    }
    m_frameStale = false;
    return m_frame;
}

} // namespace VBE
