/*
 * Converts project text between stored bytes and UTF-16, passing the stored code page number
 * through the same fallback in both directions, so text written under a number that cannot be
 * converted is read back with the page it was written in.
 */
#include "storage/vbaproject/ProjectText.h"

#include "platform/CodePage.h"
#include "platform/Error.h"

#include <algorithm>

namespace VbStg::Impl {

unsigned EffectiveCodePage(unsigned codePage)
{
    if (codePage == 0)
        return Platform::kAnsiCodePage;
    try {
        // The converted letter is thrown away; the trial call matters only for whether it throws.
        Platform::DecodeCodePage("A", codePage);
        return codePage;
    } catch (const Platform::Error&) {
        return Platform::kAnsiCodePage;
    }
}

std::u16string DecodeText(std::span<const std::uint8_t> bytes, unsigned codePage)
{
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::size_t>(end - bytes.begin()));
    return Platform::DecodeCodePage(text, EffectiveCodePage(codePage));
}

std::string EncodeText(std::u16string_view text, unsigned codePage)
{
    return Platform::EncodeCodePage(text, EffectiveCodePage(codePage));
}

} // namespace VbStg::Impl
