#include "foundation/RangeUnion.h"

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace Utils {

// Named, not anonymous: the cover a CRangeCover keeps is made of these.
namespace range_union_detail {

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

// How many of the open ranges cover each piece of the columns (the pieces
// between the ranges' edges): a range opening or closing costs the log of
// the pieces, and the columns some range covers are read off in spans.
class CColumnCover {
public:
    explicit CColumnCover(std::vector<std::int64_t> edges) : m_edges(std::move(edges))
    {
        m_pieces = m_edges.size() - 1;
        m_least.assign(4 * m_pieces, 0);
        m_most.assign(4 * m_pieces, 0);
        m_added.assign(4 * m_pieces, 0);
    }

    // Opens (+1) or closes (-1) a range over the columns; whether a column
    // became covered or uncovered by it.
    bool Change(const _st_range& range, int by)
    {
        const std::size_t from = Piece(range.first.column), to = Piece(std::int64_t{range.last.column} + 1) - 1;
        // Opening over a column none covered, or closing the last over one.
        const bool before = by > 0 && Least(1, 0, m_pieces - 1, from, to, 0) == 0;
        Add(1, 0, m_pieces - 1, from, to, by);
        return before || (by < 0 && Least(1, 0, m_pieces - 1, from, to, 0) == 0);
    }

    // How many open ranges cover the column.
    int At(std::int64_t column) const
    {
        if (column < m_edges.front() || column >= m_edges.back())
            return 0;
        const auto piece = std::size_t(std::upper_bound(m_edges.begin(), m_edges.end(), column) - m_edges.begin()) - 1;
        int count = 0;
        for (std::size_t node = 1, low = 0, high = m_pieces - 1;;) {
            count += m_added[node];
            if (low == high)
                return count;
            const std::size_t middle = low + (high - low) / 2;
            if (piece <= middle)
                node = 2 * node, high = middle;
            else
                node = 2 * node + 1, low = middle + 1;
        }
    }

    // The columns some open range covers, as spans apart from each other.
    void Covered(std::vector<Span>& spans) const
    {
        spans.clear();
        Collect(1, 0, m_pieces - 1, 0, spans);
    }

private:
    std::size_t Piece(std::int64_t edge) const
    {
        return std::size_t(std::lower_bound(m_edges.begin(), m_edges.end(), edge) - m_edges.begin());
    }

    void Add(std::size_t node, std::size_t low, std::size_t high, std::size_t from, std::size_t to, int by)
    {
        if (to < low || high < from)
            return;
        if (from <= low && high <= to) {
            m_added[node] += by;
            m_least[node] += by;
            m_most[node] += by;
            return;
        }
        const std::size_t middle = low + (high - low) / 2;
        Add(2 * node, low, middle, from, to, by);
        Add(2 * node + 1, middle + 1, high, from, to, by);
        m_least[node] = m_added[node] + std::min(m_least[2 * node], m_least[2 * node + 1]);
        m_most[node] = m_added[node] + std::max(m_most[2 * node], m_most[2 * node + 1]);
    }

    // The least cover over the pieces from..to; above is what the node's
    // ancestors add.
    int Least(std::size_t node, std::size_t low, std::size_t high, std::size_t from, std::size_t to, int above) const
    {
        if (to < low || high < from)
            return INT32_MAX;
        if (from <= low && high <= to)
            return above + m_least[node];
        const std::size_t middle = low + (high - low) / 2;
        above += m_added[node];
        return std::min(Least(2 * node, low, middle, from, to, above),
                        Least(2 * node + 1, middle + 1, high, from, to, above));
    }

    // Visits only nodes with covered and uncovered pieces both, besides the
    // wholly covered ones it takes: the spans cost what they number.
    void Collect(std::size_t node, std::size_t low, std::size_t high, int above, std::vector<Span>& spans) const
    {
        if (above + m_most[node] == 0)
            return;
        if (above + m_least[node] > 0) {
            const auto first = std::int32_t(m_edges[low]), last = std::int32_t(m_edges[high + 1] - 1);
            if (!spans.empty() && std::int64_t{spans.back().second} + 1 == first)
                spans.back().second = last;
            else
                spans.emplace_back(first, last);
            return;
        }
        const std::size_t middle = low + (high - low) / 2;
        Collect(2 * node, low, middle, above + m_added[node], spans);
        Collect(2 * node + 1, middle + 1, high, above + m_added[node], spans);
    }

    std::vector<std::int64_t> m_edges; // sorted: each piece runs from one to before the next
    std::size_t m_pieces = 0;
    std::vector<int> m_least, m_most, m_added;
};

// The valid ranges, the column edges of their pieces and their row edges
// in order (at a row, closings before openings), as a sweep takes them.
struct CSweep {
    std::vector<_st_range> ranges;
    std::vector<std::int64_t> columns;
    std::vector<std::tuple<std::int64_t, int, std::size_t>> edges; // row, -1 closing or +1 opening, range

    explicit CSweep(std::vector<_st_range> valid) : ranges(std::move(valid))
    {
        columns.reserve(ranges.size() * 2);
        edges.reserve(ranges.size() * 2);
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            columns.push_back(ranges[i].first.column);
            columns.push_back(std::int64_t{ranges[i].last.column} + 1);
            edges.emplace_back(ranges[i].first.row, 1, i);
            edges.emplace_back(std::int64_t{ranges[i].last.row} + 1, -1, i);
        }
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        std::sort(edges.begin(), edges.end());
    }
};

std::vector<_st_range> ValidRanges(const std::vector<_st_range>& given)
{
    std::vector<_st_range> ranges;
    ranges.reserve(given.size());
    for (const _st_range& range : given)
        if (range.IsValid())
            ranges.push_back(range);
    return ranges;
}

} // namespace range_union_detail


std::optional<std::vector<_st_range>> DisjointRangesUpTo(const std::vector<_st_range>& given, std::size_t most)
{
    std::vector<_st_range> ranges = range_union_detail::ValidRanges(given);
    if (ranges.size() < 2 || !range_union_detail::AnyShareACell(ranges))
        return ranges;
    // Bands of rows over which the covered columns stay the same: a sweep
    // down the rows opens and closes each range once, and reads the covered
    // spans only at a row where a column became covered or uncovered, so
    // that ranges staggered over the same columns cost their number, not
    // their number at every row where one starts or ends. The spans read
    // count against the bound as the ranges made do.
    const range_union_detail::CSweep sweep(std::move(ranges));
    range_union_detail::CColumnCover cover(sweep.columns);
    std::vector<_st_range> result;
    std::vector<range_union_detail::Span> open, spans; // the band being grown, and the spans of the row just met
    std::int64_t openTop = 0;
    std::size_t work = 0;
    for (std::size_t at = 0; at < sweep.edges.size();) {
        const std::int64_t row = std::get<0>(sweep.edges[at]);
        bool changed = false;
        for (; at < sweep.edges.size() && std::get<0>(sweep.edges[at]) == row; ++at)
            changed = cover.Change(sweep.ranges[std::get<2>(sweep.edges[at])], std::get<1>(sweep.edges[at])) || changed;
        if (!changed)
            continue;
        cover.Covered(spans);
        work += spans.size();
        if (work > most)
            return std::nullopt;
        if (spans == open)
            continue;
        for (const range_union_detail::Span& span : open)
            result.push_back(_st_range(_st_point(std::int32_t(openTop), span.first),
                                       _st_point(std::int32_t(row - 1), span.second)));
        if (result.size() > most)
            return std::nullopt;
        open.swap(spans);
        openTop = row;
    }
    // The last edge closes every range: nothing is open after it.
    return result;
}

std::vector<_st_range> DisjointRanges(const std::vector<_st_range>& given)
{
    return *DisjointRangesUpTo(given, SIZE_MAX);
}

struct CRangeCover::CState {
    range_union_detail::CSweep sweep;
    range_union_detail::CColumnCover cover;
    std::size_t next = 0; // the first row edge not met yet
    std::int64_t row = INT64_MIN;

    explicit CState(std::vector<_st_range> ranges) : sweep(std::move(ranges)), cover(Columns()) {}
    std::vector<std::int64_t> Columns() const
    {
        return sweep.columns.empty() ? std::vector<std::int64_t>{0, 1} : sweep.columns;
    }
};

CRangeCover::CRangeCover(const std::vector<_st_range>& ranges) : m_state(std::make_unique<CState>(range_union_detail::ValidRanges(ranges)))
{
}

CRangeCover::~CRangeCover() = default;

bool CRangeCover::Holds(std::int32_t row, std::int32_t column)
{
    CState& state = *m_state;
    if (row < state.row) {
        // Back up: the sweep starts over.
        state.cover = range_union_detail::CColumnCover(state.Columns());
        state.next = 0;
    }
    state.row = row;
    for (; state.next < state.sweep.edges.size() && std::get<0>(state.sweep.edges[state.next]) <= row; ++state.next)
        state.cover.Change(state.sweep.ranges[std::get<2>(state.sweep.edges[state.next])],
                           std::get<1>(state.sweep.edges[state.next]));
    return state.cover.At(column) > 0;
}

} // namespace Utils
