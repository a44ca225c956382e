#include "platform/CompoundTree.h"

#include <glib.h>

namespace Platform::CompoundDetail {

std::u16string UpperName(std::u16string_view name)
{
    std::u16string upper(name);
    for (char16_t& c : upper) {
        if (c < 0xD800 || c > 0xDFFF) {
            const gunichar u = g_unichar_toupper(c);
            if (u <= 0xFFFF)
                c = static_cast<char16_t>(u);
        }
    }
    return upper;
}

bool NameLess(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return UpperName(a) < UpperName(b);
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && UpperName(a) == UpperName(b);
}

void ThrowCorrupt(const std::string& what)
{
    throw CompoundError(CompoundErrorCode::Corrupt, "Not a sound compound file: " + what);
}

} // namespace Platform::CompoundDetail
