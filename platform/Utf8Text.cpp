#include "platform/Utf8Text.h"

#include <glib.h>

namespace Platform {

std::string ToUtf8(std::u16string_view text)
{
    gchar* converted = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()), glong(text.size()), nullptr,
                                       nullptr, nullptr);
    std::string result = converted ? converted : "";
    g_free(converted);
    return result;
}

std::u16string FromUtf8(const char* text)
{
    if (!text)
        return {};
    glong length = 0;
    gunichar2* converted = g_utf8_to_utf16(text, -1, nullptr, &length, nullptr);
    std::u16string result =
        converted ? std::u16string(reinterpret_cast<const char16_t*>(converted), std::size_t(length)) : u"";
    g_free(converted);
    return result;
}

} // namespace Platform
