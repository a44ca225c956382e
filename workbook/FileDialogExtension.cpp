#include "workbook/FileDialogExtension.h"

namespace WbLib {

namespace file_dialog_extension_detail {

constexpr char16_t PartEnd = u'|';
constexpr char16_t PatternSeparator = u';';

// The part of the list that starts at pos, up to its "|" or the end of the
// text (a list cut short reads as if it ended there); pos moves past it.
std::u16string_view NextPart(std::u16string_view filter, std::size_t& pos)
{
    if (pos >= filter.size())
        return {};
    const std::size_t end = filter.find(PartEnd, pos);
    const std::size_t stop = end == std::u16string_view::npos ? filter.size() : end;
    const std::u16string_view part = filter.substr(pos, stop - pos);
    pos = end == std::u16string_view::npos ? filter.size() : end + 1;
    return part;
}

} // namespace file_dialog_extension_detail

std::optional<std::u16string> DefExtFromFilter(std::u16string_view filter, std::int32_t filterIndex)
{
    using file_dialog_extension_detail::NextPart;
    std::size_t pos = 0;
    for (std::int32_t skip = filterIndex > 1 ? filterIndex - 1 : 0; skip > 0; --skip) {
        if (NextPart(filter, pos).empty())
            return std::nullopt; // the list ended before the selected pair
        NextPart(filter, pos);
    }
    if (NextPart(filter, pos).empty())
        return std::nullopt;
    std::u16string_view pattern = NextPart(filter, pos);

    pattern = pattern.substr(0, pattern.find(file_dialog_extension_detail::PatternSeparator));
    if (pattern.starts_with(u'*'))
        pattern.remove_prefix(1);
    if (pattern.starts_with(u'.'))
        pattern.remove_prefix(1);
    return std::u16string(pattern);
}

} // namespace WbLib
