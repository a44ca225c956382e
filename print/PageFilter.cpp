/*
 * Parses the page-range text once into a list of ranges, then tests page indexes against it.
 */
#include "print/PageFilter.h"

#include <limits>

namespace PrintLib {

CPageFilter::CPageFilter(const std::u16string& text)
{
    // Page numbers past this are no page of any job.
    constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max() - 1;
    std::uint32_t number = 0;
    std::uint32_t pending = 0;
    auto close = [&] {
        // For "8" pending is 0 and the range is 8 to 8; "11-" leaves number at 0, which gives an
        // open end.
        if (pending == 0)
            m_ranges.push_back({number, number});
        else
            m_ranges.push_back({pending, number == 0 ? kNoEnd : number});
        number = 0;
        pending = 0;
    };
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            const std::uint32_t digit = static_cast<std::uint32_t>(c - u'0');
            // Checked before multiplying so that the product cannot wrap; the cap is one below
            // kNoEnd, so a huge number is not taken for an open end.
            number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
        } else if (c == u'-') {
            if (pending == 0)
                pending = number;
            number = 0;
        } else if (c == u',') {
            close();
        }
    }
    if (pending != 0 || number != 0)
        close();
}

bool CPageFilter::Accepts(std::size_t index) const
{
    if (m_ranges.empty())
        return true;
    const std::uint64_t page = static_cast<std::uint64_t>(index) + 1;
    for (const Range& r : m_ranges)
        if (r.first <= page && (r.last == kNoEnd || r.last >= page))
            return true;
    return false;
}

} // namespace PrintLib
