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
    // Bands of rows over which the covered columns stay the same: a sweep
    // down the rows opens and closes each range once, and reads the covered
    // spans only at a row where a column became covered or uncovered, so
    // that ranges staggered over the same columns cost their number, not
    // their number at every row where one starts or ends.
    std::vector<std::int64_t> columns;
    std::vector<std::tuple<std::int64_t, int, std::size_t>> edges; // row, closing first, range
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
    CColumnCover cover(std::move(columns));
    std::vector<_st_range> result;
    std::vector<Span> open, spans; // the band being grown, and the spans of the row just met
    std::int64_t openTop = 0;
    const auto close = [&](std::int64_t bottom) {
        for (const Span& span : open)
            result.push_back(_st_range(_st_point(std::int32_t(openTop), span.first),
                                       _st_point(std::int32_t(bottom), span.second)));
    };
    for (std::size_t at = 0; at < edges.size();) {
        const std::int64_t row = std::get<0>(edges[at]);
        bool changed = false;
        for (; at < edges.size() && std::get<0>(edges[at]) == row; ++at)
            changed = cover.Change(ranges[std::get<2>(edges[at])], std::get<1>(edges[at])) || changed;
        if (!changed)
            continue;
        cover.Covered(spans);
        if (spans == open)
            continue;
        close(row - 1);
        open.swap(spans);
        openTop = row;
    }
    // The last edge closes every range: nothing is open after it.
    return result;
}

} // namespace Utils
