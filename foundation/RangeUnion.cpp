#include "foundation/RangeUnion.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

namespace Utils {

namespace {

using Span = std::pair<std::int32_t, std::int32_t>; // first and last column

// Whether two of the ranges share a cell: a sweep down the rows keeps the
// column spans open at each row, which stay apart until one meets another.
bool AnyShareACell(const std::vector<_st_range>& ranges)
{
    std::vector<std::tuple<std::int64_t, bool, std::size_t>> edges;
    edges.reserve(ranges.size() * 2);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        edges.emplace_back(ranges[i].first.row, true, i);
        edges.emplace_back(std::int64_t{ranges[i].last.row} + 1, false, i);
    }
    std::sort(edges.begin(), edges.end());
    std::map<std::int32_t, std::int32_t> open;
    for (const auto& [row, opening, i] : edges) {
        const _st_range& range = ranges[i];
        if (!opening) {
            open.erase(range.first.column);
            continue;
        }
        auto after = open.upper_bound(range.last.column);
        if (after != open.begin() && std::prev(after)->second >= range.first.column)
            return true;
        open.emplace(range.first.column, range.last.column);
    }
    return false;
}

} // namespace

std::vector<_st_range> DisjointRanges(const std::vector<_st_range>& given)
{
    std::vector<_st_range> ranges;
    ranges.reserve(given.size());
    for (const _st_range& range : given)
        if (range.IsValid())
            ranges.push_back(range);
    if (ranges.size() < 2 || !AnyShareACell(ranges))
        return ranges;
    // Ranges repeated are met once.
    const auto byPlace = [](const _st_range& a, const _st_range& b) {
        return std::tie(a.first.row, a.first.column, a.last.row, a.last.column) <
               std::tie(b.first.row, b.first.column, b.last.row, b.last.column);
    };
    std::sort(ranges.begin(), ranges.end(), byPlace);
    ranges.erase(std::unique(ranges.begin(), ranges.end(),
                             [](const _st_range& a, const _st_range& b) { return a == b; }),
                 ranges.end());
    // Bands of rows over which the same ranges stand: in each, the union of
    // their column spans; a band whose spans are those of the band just
    // above grows that band's ranges instead of starting its own.
    std::vector<std::int64_t> cuts;
    cuts.reserve(ranges.size() * 2);
    for (const _st_range& range : ranges) {
        cuts.push_back(range.first.row);
        cuts.push_back(std::int64_t{range.last.row} + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<_st_range> result;
    std::vector<const _st_range*> active;
    std::vector<Span> spans, above;
    std::size_t aboveFirst = 0; // where the band above's ranges start in the result
    std::int64_t aboveEnd = -1; // the row after the band above
    std::size_t next = 0;
    for (std::size_t band = 0; band + 1 < cuts.size(); ++band) {
        const std::int64_t top = cuts[band], bottom = cuts[band + 1] - 1;
        while (next < ranges.size() && ranges[next].first.row == top)
            active.push_back(&ranges[next++]);
        std::erase_if(active, [&](const _st_range* range) { return range->last.row < top; });
        spans.clear();
        for (const _st_range* range : active)
            spans.emplace_back(range->first.column, range->last.column);
        std::sort(spans.begin(), spans.end());
        std::size_t merged = 0;
        for (const Span& span : spans) {
            if (merged > 0 && span.first <= spans[merged - 1].second + 1)
                spans[merged - 1].second = std::max(spans[merged - 1].second, span.second);
            else
                spans[merged++] = span;
        }
        spans.resize(merged);
        if (spans.empty())
            continue;
        if (aboveEnd == top && spans == above) {
            for (std::size_t i = aboveFirst; i < result.size(); ++i)
                result[i].last.row = static_cast<std::int32_t>(bottom);
        } else {
            aboveFirst = result.size();
            for (const Span& span : spans)
                result.push_back(_st_range(_st_point(static_cast<std::int32_t>(top), span.first),
                                           _st_point(static_cast<std::int32_t>(bottom), span.second)));
            above = spans;
        }
        aboveEnd = bottom + 1;
    }
    return result;
}

} // namespace Utils
