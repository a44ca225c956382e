#pragma once
// The page-range text of a print request ("1-5,8,11-15"): 1-based ranges,
// an open end written "11-". Characters other than digits, "-" and "," are
// ignored; numbers saturate rather than overflow.

#include <cstdint>
#include <string>
#include <vector>

namespace PrintLib {

class CPageFilter {
public:
    static constexpr std::uint32_t kNoEnd = 0xFFFFFFFFu;
    struct Range {
        std::uint32_t first;
        std::uint32_t last; // kNoEnd: every later page
    };

    explicit CPageFilter(const std::u16string& text);

    // The job page with 0-based index k; every page when there are no ranges.
    bool Accepts(std::size_t index) const;
    const std::vector<Range>& Ranges() const { return m_ranges; }

private:
    std::vector<Range> m_ranges;
};

} // namespace PrintLib
