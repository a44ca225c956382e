#include "formula/functions/LookupIndex.h"

#include "formula/functions/Criteria.h"
#include "formula/functions/Gather.h"

#include "foundation/CharCase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace FunctionFactory {

namespace {

// Numbers within 1e-7 are equal, so equal numbers fall into the same or a
// neighbouring bucket of this width. From 1e11 on neighbouring doubles lie
// further apart than that, and only equal numbers are equal.
constexpr double kBucketsPerUnit = 1e7;
constexpr double kExactFrom = 1e11;
// Indexes kept at once; more are dropped together.
constexpr size_t kMaxIndexes = 64;
// Lines remembered as walked once; more are forgotten together (a line
// forgotten is walked again, never searched wrongly).
constexpr size_t kMaxWalked = 4096;
// Lists of an area's numbers kept at once, and the numbers they may hold
// together; more are dropped together. Areas of fewer positions than the
// least kept are worked out by each formula.
constexpr size_t kMaxAreaLists = 64;
constexpr size_t kMaxAreaNumbers = size_t{1} << 24;
// The cell values of areas kept at once for element-wise operands (16 bytes
// each).
constexpr size_t kMaxAreaValues = size_t{1} << 22;
constexpr uint64_t kLeastAreaKept = 32;

struct CIndex {
    std::unordered_map<int64_t, std::vector<int32_t>> buckets;
    std::unordered_map<double, int32_t> large;    // first position of each large number
    std::unordered_map<std::u16string, int32_t> texts;  // first position, lower case
};

using LookupKey = std::tuple<uint16_t, int32_t, int32_t, int32_t, bool>;
// What is kept of an area of this book or a linked one: the kind, book,
// sheet, first and last cells.
using AreaKey = std::tuple<uint8_t, uint8_t, uint16_t, int32_t, int32_t, int32_t, int32_t>;

// One key of a line: its row or column and its value.
struct CLineKey {
    int32_t at = 0;
    _st_variant value;
};

// The non-empty cells of a line, in order, and the runs of them that the
// approximate searches bisect when they are sorted.
struct CSortedLine {
    std::vector<CLineKey> cells;
    // MATCH: the keys of each kind (numbers, texts, Booleans), as indexes
    // into cells, and whether each run ascends with one type throughout;
    // whether it descends so is found when a search asks (-1: not yet).
    std::vector<uint32_t> kinds[3];
    bool kindSorted[3] = {true, true, true};
    mutable int8_t kindDescending[3] = {-1, -1, -1};
    // LOOKUP: the keys other than errors as indexes into cells, and whether
    // they ascend: numbers (and Booleans as numbers) before texts.
    std::vector<uint32_t> ranked;
    bool rankedSorted = true;
};

} // namespace

class CLookupCache {
public:
    uint64_t stamp = 0;
    std::map<LookupKey, std::unique_ptr<CIndex>> indexes;
    // Lines searched once by walking under this stamp.
    std::set<LookupKey> walked;
    std::map<LookupKey, std::unique_ptr<CSortedLine>> sortedLines;
    std::set<LookupKey> walkedApproximately;
    std::map<AreaKey, std::shared_ptr<const std::vector<double>>> areaNumbers;
    size_t areaNumbersHeld = 0;
    std::map<AreaKey, std::shared_ptr<const std::vector<_st_variant>>> areaValues;
    size_t areaValuesHeld = 0;
};

namespace {

_st_variant KeyAt(CCallContext& c, const CKeyLine& line, int32_t k)
{
    return c.CellValueAt(line.vertical ? _st_address(line.sheet, {k, line.fixed}) : _st_address(line.sheet, {line.fixed, k}));
}

// Visits the positions of the key line worth reading, in order; k is the
// row (vertical) or column. Returns false when visit did.
template <class Visit>
bool ForEachKey(CCallContext& c, const CKeyLine& line, Visit&& visit)
{
    const _st_range range = line.vertical ? _st_range(_st_point(line.first, line.fixed), _st_point(line.last, line.fixed))
                                          : _st_range(_st_point(line.fixed, line.first), _st_point(line.fixed, line.last));
    return ForEachPosition(c, _st_ref(line.sheet, range),
                           [&](int32_t row, int32_t column) { return visit(line.vertical ? row : column); });
}

// The first equal key. Positions without a stored cell are empty keys,
// which zero and blank values equal: the first of them may be the hit.
bool LinearSearch(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit)
{
    const bool equalsEmpty = ValuesEqual(_st_variant(), value);
    bool found = false;
    int32_t next = line.first;  // the first position not looked at
    ForEachKey(c, line, [&](int32_t k) {
        if (equalsEmpty && k > next) {
            hit = next;
            found = true;
            return false;
        }
        next = k + 1;
        if (ValuesEqual(KeyAt(c, line, k), value)) {
            hit = k;
            found = true;
            return false;
        }
        return c.CanContinue();
    });
    if (!found && equalsEmpty && next <= line.last) {
        hit = next;
        found = true;
    }
    return found && c.CanContinue();
}

int64_t BucketOf(double x) { return static_cast<int64_t>(std::floor(x * kBucketsPerUnit)); }

// Null when a key could not be read in this pass.
std::unique_ptr<CIndex> Build(CCallContext& c, const CKeyLine& line)
{
    auto index = std::make_unique<CIndex>();
    ForEachKey(c, line, [&](int32_t k) {
        const _st_variant key = KeyAt(c, line, k);
        if (!c.CanContinue())
            return false;
        if (key.IsNumber()) {
            const double x = key.ToDouble();
            if (std::fabs(x) >= kExactFrom)
                index->large.emplace(x, k);
            else
                index->buckets[BucketOf(x)].push_back(k);
        } else if (key.IsString() && !key.GetString().empty()) {
            index->texts.emplace(Utils::ToLower(key.GetString()), k);
        }
        return true;
    });
    if (!c.CanContinue())
        return nullptr;
    return index;
}

bool Search(CCallContext& c, const CKeyLine& line, const CIndex& index, const _st_variant& value, int32_t& hit)
{
    if (value.IsString()) {
        const auto it = index.texts.find(Utils::ToLower(value.GetString()));
        if (it == index.texts.end())
            return false;
        hit = it->second;
        return true;
    }
    const double x = value.ToDouble();
    if (std::fabs(x) >= kExactFrom) {
        const auto it = index.large.find(x);
        if (it == index.large.end())
            return false;
        hit = it->second;
        return true;
    }
    bool found = false;
    const int64_t bucket = BucketOf(x);
    for (int64_t b = bucket - 1; b <= bucket + 1; ++b) {
        const auto it = index.buckets.find(b);
        if (it == index.buckets.end())
            continue;
        for (int32_t k : it->second) {
            if (found && k >= hit)
                break;
            if (ValuesEqual(KeyAt(c, line, k), value)) {
                hit = k;
                found = true;
                break;
            }
        }
    }
    return found;
}

} // namespace

bool IndexedValue(const _st_variant& value)
{
    return (value.IsNumber() && value.ToDouble() != 0) || (value.IsString() && !value.GetString().empty());
}

namespace {

// A new stamp means a value may have changed since the cache was filled; a
// full cache starts again rather than grow without bound.
void RenewWhenStale(CLookupCache& cache, uint64_t stamp, std::size_t held)
{
    if (stamp != cache.stamp || held >= kMaxIndexes) {
        cache.indexes.clear();
        cache.walked.clear();
        cache.sortedLines.clear();
        cache.walkedApproximately.clear();
        cache.areaNumbers.clear();
        cache.areaNumbersHeld = 0;
        cache.areaValues.clear();
        cache.areaValuesHeld = 0;
        cache.stamp = stamp;
    }
}

} // namespace

bool FindExact(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit, IndexFrom from)
{
    const auto* stamped = c.BookLookupStamp();
    if (stamped == nullptr || !IndexedValue(value) || line.last - line.first < 16)
        return LinearSearch(c, line, value, hit);
    CLookupCache& cache = stamped->LookupCache();
    const uint64_t stamp = stamped->LookupStamp();
    RenewWhenStale(cache, stamp, cache.indexes.size());
    const LookupKey key{line.sheet, line.fixed, line.first, line.last, line.vertical};
    auto it = cache.indexes.find(key);
    if (it == cache.indexes.end()) {
        if (cache.walked.size() >= kMaxWalked)
            cache.walked.clear();
        if (from == IndexFrom::SecondSearch && cache.walked.insert(key).second)
            return LinearSearch(c, line, value, hit);
        std::unique_ptr<CIndex> index = Build(c, line);
        if (index == nullptr)
            return false;
        it = cache.indexes.emplace(key, std::move(index)).first;
    }
    return Search(c, line, *it->second, value, hit);
}

namespace {

// The kind of a key as MATCH tells kinds apart; -1 for the others.
int MatchKind(const _st_variant& value)
{
    if (value.IsNumber())
        return 0;
    if (value.IsString())
        return 1;
    return value.Type() == VariantType::Boolean ? 2 : -1;
}

// LOOKUP's ranks: numbers and Booleans by their number, then texts.
bool RankedAscending(const _st_variant& a, const _st_variant& b)
{
    const bool aText = a.IsString(), bText = b.IsString();
    if (aText != bText)
        return !aText;
    if (aText)
        return Utils::CompareNoCase(a.GetString(), b.GetString()) <= 0;
    const auto number = [](const _st_variant& v) { return v.Type() == VariantType::Boolean ? (v.ToBool() ? 1.0 : 0.0) : v.ToDouble(); };
    return number(a) <= number(b);
}

// Null when a key could not be read in this pass.
std::unique_ptr<CSortedLine> BuildSortedLine(CCallContext& c, const CKeyLine& line)
{
    auto sorted = std::make_unique<CSortedLine>();
    bool booleans = false, texts = false;
    ForEachKey(c, line, [&](int32_t k) {
        _st_variant key = KeyAt(c, line, k);
        if (!c.CanContinue())
            return false;
        if (key.IsEmpty())
            return true;
        const auto index = static_cast<uint32_t>(sorted->cells.size());
        const int kind = MatchKind(key);
        if (kind >= 0) {
            std::vector<uint32_t>& run = sorted->kinds[kind];
            // One type throughout: numbers and dates compare by type first.
            if (!run.empty()) {
                const _st_variant& before = sorted->cells[run.back()].value;
                if (before.Type() != key.Type() || key < before)
                    sorted->kindSorted[kind] = false;
            }
            run.push_back(index);
        }
        if (!key.IsError()) {
            if (!sorted->ranked.empty() && !RankedAscending(sorted->cells[sorted->ranked.back()].value, key))
                sorted->rankedSorted = false;
            sorted->ranked.push_back(index);
            booleans = booleans || key.Type() == VariantType::Boolean;
            texts = texts || key.IsString();
        }
        sorted->cells.push_back({k, std::move(key)});
        return true;
    });
    if (!c.CanContinue())
        return nullptr;
    // Booleans and texts do not rank against each other.
    if (booleans && texts)
        sorted->rankedSorted = false;
    return sorted;
}

// The line's sorted keys under the current stamp; null with the answer in
// why when the line is walked instead (its first search under the stamp,
// or no stamp) or a key is not calculated yet.
const CSortedLine* SortedLineOf(CCallContext& c, const CKeyLine& line, ESortedAnswer& why)
{
    why = ESortedAnswer::Unavailable;
    const auto* stamped = c.BookLookupStamp();
    if (stamped == nullptr || line.last - line.first < 16)
        return nullptr;
    CLookupCache& cache = stamped->LookupCache();
    const uint64_t stamp = stamped->LookupStamp();
    RenewWhenStale(cache, stamp, cache.sortedLines.size());
    const LookupKey key{line.sheet, line.fixed, line.first, line.last, line.vertical};
    auto it = cache.sortedLines.find(key);
    if (it == cache.sortedLines.end()) {
        if (cache.walkedApproximately.size() >= kMaxWalked)
            cache.walkedApproximately.clear();
        if (cache.walkedApproximately.insert(key).second)
            return nullptr;
        std::unique_ptr<CSortedLine> sorted = BuildSortedLine(c, line);
        if (sorted == nullptr) {
            why = ESortedAnswer::Stopped;
            return nullptr;
        }
        it = cache.sortedLines.emplace(key, std::move(sorted)).first;
    }
    return it->second.get();
}

// The first of the run's keys that the value is not above, as the walk
// stops at it: equal, or not below the value. ahead(key) is whether the
// walk goes on past the key.
template <class Ahead>
size_t FirstNotAhead(const CSortedLine& line, const std::vector<uint32_t>& run, size_t end, Ahead ahead)
{
    return static_cast<size_t>(
        std::partition_point(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(end),
                             [&](uint32_t index) { return ahead(line.cells[index].value); }) -
        run.begin());
}

// Whether the keys of the kind descend with one type throughout.
bool Descends(const CSortedLine& line, int kind)
{
    int8_t& known = line.kindDescending[kind];
    if (known < 0) {
        const std::vector<uint32_t>& run = line.kinds[kind];
        known = 1;
        for (size_t i = 1; i < run.size() && known == 1; ++i) {
            const _st_variant& before = line.cells[run[i - 1]].value;
            const _st_variant& key = line.cells[run[i]].value;
            if (before.Type() != key.Type() || before < key)
                known = 0;
        }
    }
    return known == 1;
}

// LOOKUP's search over the first entries of the ranked keys: the first
// key equal to the value, else the last one below it before the first one
// above it. place is the key's index into the line's cells.
bool RankedSearch(const CSortedLine& keys, size_t entries, const _st_variant& value, size_t& place)
{
    const std::vector<uint32_t>& run = keys.ranked;
    const size_t i = FirstNotAhead(keys, run, entries,
                                   [&](const _st_variant& key) { return !ValuesEqual(key, value) && ValueLess(key, value); });
    if (i < entries && ValuesEqual(keys.cells[run[i]].value, value))
        place = run[i];
    else if (i > 0)
        place = run[i - 1];
    else
        return false;
    return true;
}

} // namespace

ESortedAnswer FindSortedTableLookup(CCallContext& c, const CKeyLine& keys, const _st_variant& value, int32_t& hit)
{
    if (value.IsError())
        return ESortedAnswer::Unavailable;
    ESortedAnswer why = ESortedAnswer::Unavailable;
    const CSortedLine* sorted = SortedLineOf(c, keys, why);
    if (sorted == nullptr)
        return why;
    // The walk reads every position: an empty one or an error is a key of
    // its own there, so only lines without them up to their last value are
    // bisected. The blanks after it (a whole column's) are met only when
    // every value is below the one looked up.
    if (!sorted->rankedSorted || sorted->cells.empty() || sorted->ranked.size() != sorted->cells.size() ||
        sorted->cells.size() != static_cast<size_t>(sorted->cells.back().at - keys.first) + 1)
        return ESortedAnswer::Unavailable;
    size_t place = 0;
    if (!RankedSearch(*sorted, sorted->ranked.size(), value, place))
        return ESortedAnswer::NotFound;
    hit = sorted->cells[place].at;
    const bool pastLastValue = place + 1 == sorted->cells.size() && !ValuesEqual(sorted->cells[place].value, value);
    if (pastLastValue && hit < keys.last) {
        // The trailing blanks are keys alike: the walk stops at the first
        // when it equals the value, passes them all when below it.
        const _st_variant blank;
        if (ValuesEqual(blank, value))
            hit += 1;
        else if (ValueLess(blank, value))
            hit = keys.last;
    }
    return ESortedAnswer::Found;
}

ESortedAnswer FindSortedMatch(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit,
                              bool descending)
{
    const int kind = MatchKind(value);
    if (kind < 0)
        return ESortedAnswer::Unavailable;
    ESortedAnswer why = ESortedAnswer::Unavailable;
    const CSortedLine* sorted = SortedLineOf(c, line, why);
    if (sorted == nullptr)
        return why;
    const std::vector<uint32_t>& run = sorted->kinds[kind];
    const bool inOrder = descending ? Descends(*sorted, kind) : sorted->kindSorted[kind];
    if (!inOrder || (!run.empty() && sorted->cells[run.front()].value.Type() != value.Type()))
        return ESortedAnswer::Unavailable;
    // The walk goes on past the keys below (above) the value.
    const size_t i = FirstNotAhead(*sorted, run, run.size(), [&](const _st_variant& key) {
        return !(key == value) && (descending ? value < key : key < value);
    });
    if (i < run.size() && sorted->cells[run[i]].value == value) {
        hit = sorted->cells[run[i]].at;
        return ESortedAnswer::Found;
    }
    if (i == 0)
        return ESortedAnswer::NotFound;
    hit = sorted->cells[run[i - 1]].at;
    return ESortedAnswer::Found;
}

ESortedAnswer FindSortedLookup(CCallContext& c, const CKeyLine& keys, const CKeyLine& results, const _st_variant& value,
                               _st_address& cell)
{
    if (value.IsError())
        return ESortedAnswer::Unavailable;
    ESortedAnswer why = ESortedAnswer::Unavailable;
    const CSortedLine* sortedKeys = SortedLineOf(c, keys, why);
    if (sortedKeys == nullptr || !sortedKeys->rankedSorted)
        return why;
    const CSortedLine* sortedResults = SortedLineOf(c, results, why);
    if (sortedResults == nullptr)
        return why;
    // Only the keys that have a result: those whose place among the key
    // line's non-empty cells the results reach.
    const std::vector<uint32_t>& run = sortedKeys->ranked;
    const size_t paired = static_cast<size_t>(
        std::lower_bound(run.begin(), run.end(), static_cast<uint32_t>(std::min<size_t>(sortedResults->cells.size(), UINT32_MAX))) -
        run.begin());
    size_t place = 0;
    if (!RankedSearch(*sortedKeys, paired, value, place))
        return ESortedAnswer::NotFound;
    const int32_t at = sortedResults->cells[place].at;
    cell = results.vertical ? _st_address(results.sheet, {at, results.fixed}) : _st_address(results.sheet, {results.fixed, at});
    return ESortedAnswer::Found;
}

namespace {

// What is worked out from one area, kept under the stamp in kept (with the
// elements all of them hold in held) when the area is large enough to be
// worth it; made afresh otherwise. Null when make failed.
template <class Element>
std::shared_ptr<const std::vector<Element>> KeptForArea(CCallContext& c, const _st_ref& area, uint8_t kind,
                                                        std::map<AreaKey, std::shared_ptr<const std::vector<Element>>> CLookupCache::*kept,
                                                        size_t CLookupCache::*held, size_t most,
                                                        CFunctionRef<bool(std::vector<Element>&)> make)
{
    const auto* stamped = c.BookLookupStamp();
    const _st_range& r = area.range;
    const uint64_t positions = uint64_t(r.last.row - r.first.row + 1) * uint64_t(r.last.column - r.first.column + 1);
    CLookupCache* cache = stamped != nullptr && positions >= kLeastAreaKept ? &stamped->LookupCache() : nullptr;
    const AreaKey key{kind, area.book, area.sheet, r.first.row, r.first.column, r.last.row, r.last.column};
    if (cache != nullptr) {
        RenewWhenStale(*cache, stamped->LookupStamp(), 0);
        if (const auto it = (cache->*kept).find(key); it != (cache->*kept).end())
            return it->second;
    }
    std::vector<Element> elements;
    if (!make(elements))
        return nullptr;
    auto made = std::make_shared<const std::vector<Element>>(std::move(elements));
    if (cache == nullptr)
        return made;
    if ((cache->*kept).size() >= kMaxAreaLists || cache->*held + made->size() > most) {
        (cache->*kept).clear();
        cache->*held = 0;
    }
    (cache->*kept).emplace(key, made);
    cache->*held += made->size();
    return made;
}

} // namespace

std::shared_ptr<const std::vector<double>> AreaNumbers(CCallContext& c, const _st_ref& area, EAreaNumbers kind,
                                                       CFunctionRef<bool(std::vector<double>&)> make)
{
    return KeptForArea(c, area, static_cast<uint8_t>(kind), &CLookupCache::areaNumbers, &CLookupCache::areaNumbersHeld,
                       kMaxAreaNumbers, make);
}

std::shared_ptr<const std::vector<_st_variant>> AreaValues(CCallContext& c, const _st_ref& area,
                                                           CFunctionRef<bool(std::vector<_st_variant>&)> make)
{
    return KeptForArea(c, area, 0, &CLookupCache::areaValues, &CLookupCache::areaValuesHeld, kMaxAreaValues, make);
}

ILookupStamp::ILookupStamp()
    : m_lookupCache(std::make_unique<CLookupCache>()), m_criteriaCache(std::make_unique<CCriteriaCache>()),
      m_columnRuns(std::make_unique<CColumnRunCache>())
{
}

ILookupStamp::~ILookupStamp() = default;

void ILookupStamp::ClearLookupIndexes() const
{
    m_lookupCache->indexes.clear();
    m_lookupCache->areaNumbers.clear();
    m_lookupCache->areaNumbersHeld = 0;
    m_lookupCache->areaValues.clear();
    m_lookupCache->areaValuesHeld = 0;
    m_criteriaCache->Clear();
    m_columnRuns->Clear();
}

} // namespace FunctionFactory
