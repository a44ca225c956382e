/*
 * Fills the caller's slots in one pass over the argument list, so a later entry for a slot
 * replaces an earlier one.
 */
#include "vba/Arguments.h"

#include "foundation/CharCase.h"

namespace VBE {

void CArguments::MapByName(const std::vector<std::u16string>& parameters, std::vector<_st_variant*>& slots) const
{
    slots.assign(parameters.size(), nullptr);
    std::size_t position = 0;
    for (std::size_t index = 0; index < m_count; ++index) {
        const Entry& entry = At(index);
        if (entry.name && !entry.name->empty()) {
            for (std::size_t i = 0; i < parameters.size(); ++i)
                if (Utils::EqualsNoCase(parameters[i], *entry.name))
                    slots[i] = entry.value;
            continue;
        }
        if (position < slots.size())
            slots[position] = entry.value;
        // Named entries do not advance this: 5, C:=6, 7 puts 7 in slot 1.
        ++position;
    }
}

} // namespace VBE
