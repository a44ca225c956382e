#pragma once
// A run-length map holding one value for every position of a fixed domain of
// row or column numbers: a handful of runs instead of a million entries.

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace Spreadsheet {

// A closed interval of positions. Its bounds may move in a map's key where
// the order of the runs stays (IntervalValues::Set), so that no node is made
// again for it.
struct Interval {
    mutable int32_t first = 0;
    mutable int32_t last = 0;
};

// Runs never overlap, so "a ends before b starts" orders them; a one-position
// interval {p, p} is then equivalent to the run containing p.
struct IntervalLess {
    bool operator()(const Interval& a, const Interval& b) const { return a.last < b.first; }
};

template <typename T>
class IntervalValues {
public:
    using Runs = std::map<Interval, T, IntervalLess>;

    IntervalValues(int32_t first, int32_t last, T defaultValue)
        : m_default(defaultValue), m_first(first), m_last(last)
    {
        m_runs.emplace(Interval{first, last}, defaultValue);
    }

    const Runs& GetRuns() const { return m_runs; }
    size_t RunCount() const { return m_runs.size(); }
    T Default() const { return m_default; }
    int32_t First() const { return m_first; }
    int32_t Last() const { return m_last; }

    T Get(int32_t position) const { return Get(position, position); }

    // The value of the run containing the whole interval, else the default.
    T Get(int32_t first, int32_t last) const
    {
        if (first > last || first < m_first || last > m_last)
            return m_default;
        auto it = m_runs.find(Interval{first, first});
        if (it == m_runs.end() || it->first.last < last)
            return m_default;
        return it->second;
    }

    // The last position of the run holding the position (the position itself
    // outside the domain), so that walks step from run to run.
    int32_t RunLast(int32_t position) const
    {
        if (position < m_first || position > m_last)
            return position;
        auto it = m_runs.find(Interval{position, position});
        return it == m_runs.end() ? position : it->first.last;
    }

    // Assigns the value to every position of [first, last]; answers whether
    // anything changed.
    bool Set(int32_t first, int32_t last, T value)
    {
        if (first == m_first && last == m_last) {
            if (m_runs.size() == 1 && m_runs.begin()->second == value)
                return false;
            m_runs.clear();
            m_runs.emplace(Interval{m_first, m_last}, value);
            return true;
        }
        if (first > last || first < m_first || last > m_last)
            return false;
        auto from = m_runs.find(Interval{first, first});
        auto to = m_runs.find(Interval{last, last});
        if (from == m_runs.end() || to == m_runs.end())
            return false;
        if (from == to && from->second == value)
            return false;
        if (from == to && from->first.first == first && from->first.last > last && from != m_runs.begin() &&
            std::prev(from)->second == value) {
            // The run before grows over the start of this one: rows read
            // top to bottom with one setting move two bounds, making no run.
            std::prev(from)->first.last = last;
            from->first.first = last + 1;
            return true;
        }

        const Interval left{from->first.first, first - 1};
        const T leftValue = from->second;
        const Interval right{last + 1, to->first.last};
        const T rightValue = to->second;
        m_runs.erase(from, std::next(to));
        if (left.first <= left.last)
            m_runs.emplace(left, leftValue);
        if (right.first <= right.last)
            m_runs.emplace(right, rightValue);
        auto it = m_runs.emplace(Interval{first, last}, value).first;
        JoinNeighbours(it);
        return true;
    }

    bool Set(int32_t position, T value) { return Set(position, position, value); }

    // Every run that held the old default takes the new one.
    void SetDefault(T value)
    {
        if (value == m_default)
            return;
        for (auto& run : m_runs) {
            if (run.second == m_default)
                run.second = value;
        }
        m_default = value;
        Normalize(TakeRuns());
    }

    // Every listed position (ascending) holds true afterwards.
    bool SetListTrue(const std::vector<int32_t>& positions)
        requires std::is_same_v<T, bool>
    {
        for (int32_t p : positions)
            Set(p, p, true);
        return !positions.empty();
    }

    // count positions inserted at position: the inserted ones take the value of
    // the run they fall into; runs pushed past the domain's end are cut off.
    void Insert(int32_t position, int32_t count)
    {
        if (count <= 0 || position < m_first || position > m_last)
            return;
        std::vector<Run> runs = TakeRuns();
        for (Run& run : runs) {
            const int32_t d = run.first, e = run.last;
            if (e < position)
                continue;
            if (d > position && d != m_first)
                run.first = Clip(int64_t{d} + count);
            if (e != m_last)
                run.last = Clip(int64_t{e} + count);
        }
        Normalize(std::move(runs));
    }

    // count positions removed at position, closing the gap.
    void Remove(int32_t position, int32_t count)
    {
        if (count <= 0 || position < m_first || position > m_last)
            return;
        const int64_t end = int64_t{position} + count; // first position kept after the gap
        std::vector<Run> runs = TakeRuns();
        std::vector<Run> shifted;
        shifted.reserve(runs.size());
        for (Run run : runs) {
            const int32_t d = run.first, e = run.last;
            int64_t nd = d, ne = e;
            if (e < position) {
            } else if (d < position) {
                ne = e < end ? position - 1 : e - count;
            } else if (e < end) {
                if (e != m_last)
                    continue;
                nd = position;
            } else if (d < end) {
                nd = position;
                ne = e - count;
            } else {
                nd = d - count;
                ne = e - count;
            }
            if (d == m_first)
                nd = m_first;
            if (e == m_last)
                ne = m_last;
            shifted.push_back(Run{static_cast<int32_t>(nd), static_cast<int32_t>(ne), run.value});
        }
        Normalize(std::move(shifted));
    }

    // Drops every listed position (ascending) and closes the gaps.
    void RemoveList(const std::vector<int32_t>& positions)
    {
        if (positions.empty())
            return;
        auto countBelow = [&](int64_t p) {
            return static_cast<int32_t>(std::lower_bound(positions.begin(), positions.end(), p) - positions.begin());
        };
        std::vector<Run> runs = TakeRuns();
        std::vector<Run> shifted;
        shifted.reserve(runs.size());
        for (Run run : runs) {
            const int32_t nd = run.first == m_first ? m_first : run.first - countBelow(run.first);
            const int32_t ne = run.last == m_last ? m_last : run.last - countBelow(int64_t{run.last} + 1);
            if (nd <= ne)
                shifted.push_back(Run{nd, ne, run.value});
        }
        Normalize(std::move(shifted));
    }

    // Position i takes the value the map had at sources[i].
    void Rebuild(const std::vector<int32_t>& sources)
    {
        if (m_runs.size() <= 1)
            return;
        std::vector<Run> runs;
        const int64_t length = std::min<int64_t>(sources.size(), int64_t{m_last} - m_first + 1);
        for (int64_t i = 0; i < length; ++i) {
            const int32_t p = static_cast<int32_t>(m_first + i);
            const T value = Get(sources[static_cast<size_t>(i)]);
            if (!runs.empty() && runs.back().value == value)
                runs.back().last = p;
            else
                runs.push_back(Run{p, p, value});
        }
        m_runs.clear();
        Normalize(std::move(runs));
    }

private:
    struct Run {
        int32_t first;
        int32_t last;
        T value;
    };

    int32_t Clip(int64_t p) const { return static_cast<int32_t>(std::min<int64_t>(p, int64_t{m_last} + 1)); }

    std::vector<Run> TakeRuns()
    {
        std::vector<Run> runs;
        runs.reserve(m_runs.size());
        for (const auto& [interval, value] : m_runs)
            runs.push_back(Run{interval.first, interval.last, value});
        m_runs.clear();
        return runs;
    }

    // Puts ordered runs back: drops what lies past the domain, fills any gap
    // with the default and joins neighbours holding the same value.
    void Normalize(std::vector<Run> runs)
    {
        std::vector<Run> out;
        out.reserve(runs.size() + 1);
        auto append = [&](Run run) {
            if (!out.empty() && out.back().value == run.value)
                out.back().last = run.last;
            else
                out.push_back(run);
        };
        int64_t next = m_first;
        for (Run run : runs) {
            if (run.first > run.last || run.first > m_last || run.last < next)
                continue;
            run.first = static_cast<int32_t>(std::max<int64_t>(run.first, next));
            run.last = std::min(run.last, m_last);
            if (run.first > next)
                append(Run{static_cast<int32_t>(next), run.first - 1, m_default});
            append(run);
            next = int64_t{run.last} + 1;
        }
        if (next <= m_last)
            append(Run{static_cast<int32_t>(next), m_last, m_default});
        for (const Run& run : out)
            m_runs.emplace_hint(m_runs.end(), Interval{run.first, run.last}, run.value);
    }

    void JoinNeighbours(typename Runs::iterator it)
    {
        if (it != m_runs.begin()) {
            auto before = std::prev(it);
            if (before->second == it->second) {
                const Interval joined{before->first.first, it->first.last};
                const T value = it->second;
                m_runs.erase(before);
                m_runs.erase(it);
                it = m_runs.emplace(joined, value).first;
            }
        }
        auto after = std::next(it);
        if (after != m_runs.end() && after->second == it->second) {
            const Interval joined{it->first.first, after->first.last};
            const T value = it->second;
            m_runs.erase(after);
            m_runs.erase(it);
            m_runs.emplace(joined, value);
        }
    }

    Runs m_runs;
    T m_default;
    int32_t m_first;
    int32_t m_last;
};

} // namespace Spreadsheet
