#include "formula/functions/ColumnRuns.h"

#include "formula/functions/LookupIndex.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <vector>

namespace FunctionFactory {

namespace {

// Shorter areas are walked: a run would not pay for itself.
constexpr int32_t kLeastRows = 16;
// Runs kept at once and the entries in them; more are dropped together.
constexpr size_t kMaxRuns = 64;
constexpr size_t kMaxEntries = size_t{1} << 20;
// Slots of the columns remembered as read once (a power of two).
constexpr size_t kAskedSlots = 1024;

// The non-empty cells of a column from its first row down to readTo, one
// entry each in row order, with the totals of the entries up to it.
struct CColumnRun {
    int32_t readTo = -1;
    std::vector<int32_t> rows;
    std::vector<double> sums, largest, smallest;
    std::vector<uint32_t> numbers;
    size_t firstError = SIZE_MAX;  // the entry
    _st_variant error;

    void Truncate(size_t entries)
    {
        rows.resize(entries);
        sums.resize(entries);
        largest.resize(entries);
        smallest.resize(entries);
        numbers.resize(entries);
        if (firstError != SIZE_MAX && firstError >= entries) {
            firstError = SIZE_MAX;
            error = _st_variant();
        }
    }

    // The value of the next row that holds one, folded into the totals as
    // the number lists fold it: the sum added to from zero in row order,
    // an extreme replaced only by a number strictly beyond it.
    void Append(int32_t row, const _st_variant& value)
    {
        const size_t k = rows.size();
        const bool first = k == 0;
        const uint32_t before = first ? 0 : numbers.back();
        double sum = first ? 0 : sums.back();
        double most = first ? 0 : largest.back(), least = first ? 0 : smallest.back();
        uint32_t count = before;
        if (value.IsNumber()) {
            const double x = value.ToDouble();
            sum += x;
            if (before == 0 || x > most)
                most = x;
            if (before == 0 || x < least)
                least = x;
            ++count;
        } else if (value.IsError() && firstError == SIZE_MAX) {
            firstError = k;
            error = value;
        }
        rows.push_back(row);
        sums.push_back(sum);
        largest.push_back(most);
        smallest.push_back(least);
        numbers.push_back(count);
    }
};

using CRunKey = std::tuple<uint8_t, uint16_t, int32_t, int32_t>;  // book, sheet, column, first row

} // namespace

struct CColumnRunCache::CState {
    bool enabled = true;
    bool stamped = false;
    uint64_t stamp = 0;
    std::map<CRunKey, CColumnRun> runs;
    size_t entries = 0;  // in all runs
    // The columns and first rows read once under this stamp, by walking, one
    // slot each by hash: a moving window asks a new key in every formula,
    // which must cost no allocation. A key pushed out by another is only
    // asked once more before its run is made.
    std::array<CRunKey, kAskedSlots> asked;
    std::array<bool, kAskedSlots> askedUsed{};
    // True when key was asked before under this stamp; remembers it if not.
    bool AskedBefore(const CRunKey& key)
    {
        const auto& [book, sheet, column, row] = key;
        uint64_t h = (uint64_t(book) << 56) ^ (uint64_t(sheet) << 40) ^ (uint64_t(uint32_t(column)) << 24) ^
                     uint64_t(uint32_t(row));
        h *= 0x9E3779B97F4A7C15ull;
        const size_t slot = size_t(h >> 54) & (kAskedSlots - 1);
        if (askedUsed[slot] && asked[slot] == key)
            return true;
        askedUsed[slot] = true;
        asked[slot] = key;
        return false;
    }
    void ForgetAsked() { askedUsed.fill(false); }
};

CColumnRunCache::CState& StateOf(CColumnRunCache& cache) { return *cache.m_state; }

CColumnRunCache::CColumnRunCache() : m_state(std::make_unique<CState>()) {}

CColumnRunCache::~CColumnRunCache() = default;

void CColumnRunCache::Clear()
{
    m_state->runs.clear();
    m_state->entries = 0;
    m_state->ForgetAsked();
    m_state->stamped = false;
}

void CColumnRunCache::SetEnabled(bool enabled)
{
    Clear();
    m_state->enabled = enabled;
}

EIndexAnswer ColumnTotals(CCallContext& c, const _st_ref& area, CColumnTotals& totals)
{
    const _st_range& r = area.range;
    if (r.first.column != r.last.column || r.last.row - r.first.row + 1 < kLeastRows || r.first.row < 0)
        return EIndexAnswer::Unavailable;
    const auto* stamped = c.BookLookupStamp();
    if (stamped == nullptr)
        return EIndexAnswer::Unavailable;
    CColumnRunCache::CState& state = StateOf(stamped->ColumnRuns());
    if (!state.enabled)
        return EIndexAnswer::Unavailable;
    const uint64_t stamp = stamped->LookupStamp();
    if (!state.stamped || stamp != state.stamp) {
        state.runs.clear();
        state.entries = 0;
        state.ForgetAsked();
        state.stamp = stamp;
        state.stamped = true;
    }
    const CRunKey key{area.book, area.sheet, r.first.column, r.first.row};
    auto it = state.runs.find(key);
    if (it == state.runs.end()) {
        // One formula walks the area for less than a run costs; the run
        // pays once a second formula reads the column from the same row.
        if (!state.AskedBefore(key))
            return EIndexAnswer::Unavailable;
        if (state.runs.size() >= kMaxRuns || state.entries >= kMaxEntries) {
            state.runs.clear();
            state.entries = 0;
        }
        it = state.runs.emplace(key, CColumnRun{}).first;
        it->second.readTo = r.first.row - 1;
    }
    CColumnRun& run = it->second;
    if (r.last.row > run.readTo) {
        // Only the rows this formula reads, as its walk would read them: a
        // cell below it may wait for its value.
        const size_t before = run.rows.size();
        _st_ref added = area;
        added.range.first.row = run.readTo + 1;
        c.ForEachCellValue(added, [&](const _st_point& at, const _st_variant& value) {
            if (!c.CanContinue())
                return false;
            run.Append(at.row, value);
            return true;
        });
        if (!c.CanContinue()) {
            run.Truncate(before);
            return EIndexAnswer::Stopped;
        }
        run.readTo = r.last.row;
        state.entries += run.rows.size() - before;
    }
    const auto k = static_cast<size_t>(std::upper_bound(run.rows.begin(), run.rows.end(), r.last.row) - run.rows.begin());
    totals = CColumnTotals{};
    if (k == 0)
        return EIndexAnswer::Answered;
    totals.sum = run.sums[k - 1];
    totals.largest = run.largest[k - 1];
    totals.smallest = run.smallest[k - 1];
    totals.numbers = run.numbers[k - 1];
    totals.values = static_cast<uint32_t>(k);
    if (run.firstError < k) {
        totals.hasError = true;
        totals.error = run.error;
    }
    return EIndexAnswer::Answered;
}

} // namespace FunctionFactory
