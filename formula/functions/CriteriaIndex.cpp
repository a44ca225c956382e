#include "formula/functions/CriteriaIndex.h"

#include "formula/NumberReader.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/CriteriaRunTotals.h"
#include "formula/functions/Gather.h"
#include "formula/functions/LookupIndex.h"

#include "foundation/CharCase.h"
#include "foundation/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace FunctionFactory {

namespace {

// Numbers within 1e-7 are equal. Their buckets of this width lie at most
// four apart once the rounding of the scaled values is allowed for (for
// numbers that close and not the same, the scaled values stay below 2^54).
// From 1e11 on neighbouring doubles lie further apart than 1e-7, and only
// the same number is equal.
constexpr double kKeyBucketsPerUnit = 1e7;
constexpr int64_t kKeyBucketReach = 4;
constexpr double kExactKeysFrom = 1e11;
// Areas smaller than this are scanned: an index would not pay for itself.
constexpr double kIndexedPositionsFrom = 16;
// Indexes kept at once, and the values in them; more are dropped together.
constexpr size_t kMaxCriteriaIndexes = 64;
constexpr size_t kMaxIndexedValues = size_t{4} << 20;

using CKeyOrdinals = std::vector<uint32_t>;

// What one criterion selects: its verified positions, and the totals of the
// areas whose values it selected.
struct CCriteriaAnswer {
    std::shared_ptr<const CAreaOffsets> matches;
    std::vector<std::pair<_st_ref, CSelectedTotals>> totals;
};

// The area's number cells and text cells each in ascending order, for the
// comparisons "<", "<=", ">" and ">=": the values one of them meets are a
// run at one end, found by a binary search.
struct COrderedValues {
    std::vector<double> numbers;  // finite
    std::vector<_st_variant> unusualNumbers;  // infinities and NaN, tested one by one
    std::vector<std::u16string> texts;  // lower case, the empty text included
    COrderedTotalsKept totals;  // by area of values, made when sums ask
    // Where each sorted entry stands in the area, for criteria over several
    // areas, which walk one comparison's run and test the others by rank.
    CAreaOffsets numberOffsets, textOffsets;
    // By position (row by row): the entry's place among the sorted numbers,
    // or among the texts with kTextRank added; kUnranked for any other
    // value. Empty for areas too large to keep one per position.
    std::vector<uint32_t> rankAt;
    int32_t width = 0;
    // Whether the offsets and ranks above were made: only criteria over
    // several areas read them, so one comparison alone goes without.
    bool placed = false;
};

constexpr uint32_t kTextRank = 0x80000000u;
constexpr uint32_t kUnranked = UINT32_MAX;
// Positions of the largest area whose ranks are kept by position.
constexpr double kRankedPositionsUpTo = double(1 << 21);

// Entries [begin, end) of the sorted numbers or texts.
struct COrderedRun {
    size_t begin = 0, end = 0;
};

// The stored values of an area by value. Each value is listed under its
// ordinal: its place among the area's non-empty values in row order.
struct CCriteriaAreaIndex {
    // Made at the first ordered criterion; shared with the calls that hold
    // several areas' values at once, as building another index may drop
    // every index kept.
    std::shared_ptr<COrderedValues> ordered;
    CAreaOffsets offsets;  // by ordinal
    std::unordered_map<int64_t, CKeyOrdinals> numbers;  // by bucket; text that reads as a number too
    std::unordered_map<double, CKeyOrdinals> largeNumbers;
    CKeyOrdinals unusualNumbers;  // infinities and NaN
    std::unordered_map<std::u16string, CKeyOrdinals> texts;  // lower case
    CKeyOrdinals booleans[2];
    std::unordered_map<uint32_t, CKeyOrdinals> errors;
    uint32_t emptyTexts = 0;  // a wildcard pattern may meet them
    std::unordered_map<std::u16string, CCriteriaAnswer> answers;  // by operand
    // The texts a wildcard pattern meets, counted by pattern (lower case).
    std::unordered_map<std::u16string, double> wildcardCounts;
};

// The totals of every position of an area of values, for "<>", which
// selects all of them but the few where it fails. Whole numbers whose
// magnitudes add up to less than 2^53 give the scan's sum to the last bit
// when the failures' numbers are taken from the total; other sums are
// added again in row order.
struct CWholeTotals {
    double sum = 0;
    uint32_t numbers = 0;
    bool exact = false;
    CAreaOffsets errors;  // in row order
};

using CCriteriaAreaKey = std::tuple<uint16_t, int32_t, int32_t, int32_t, int32_t>;

int64_t KeyBucketOf(double x) { return static_cast<int64_t>(std::floor(x * kKeyBucketsPerUnit)); }

void AddNumberKey(CCriteriaAreaIndex& index, double x, uint32_t ordinal)
{
    if (!std::isfinite(x))
        index.unusualNumbers.push_back(ordinal);
    else if (std::fabs(x) >= kExactKeysFrom)
        index.largeNumbers[x].push_back(ordinal);
    else
        index.numbers[KeyBucketOf(x)].push_back(ordinal);
}

// Null when a cell could not be read in this pass.
std::unique_ptr<CCriteriaAreaIndex> BuildCriteriaIndex(CCallContext& c, const _st_ref& area)
{
    auto index = std::make_unique<CCriteriaAreaIndex>();
    const _st_point origin = area.range.first;
    c.ForEachCellValue(area, [&](const _st_point& at, const _st_variant& value) {
        if (!c.CanContinue())
            return false;
        const auto ordinal = static_cast<uint32_t>(index->offsets.size());
        index->offsets.push_back({at.row - origin.row, at.column - origin.column});
        switch (value.Type()) {
        case VariantType::Number:
        case VariantType::Date: AddNumberKey(*index, value.ToDouble(), ordinal); break;
        case VariantType::String: {
            const std::u16string_view text = value.GetString();
            if (text.empty()) {
                ++index->emptyTexts;
                break;
            }
            index->texts[Utils::ToLower(text)].push_back(ordinal);
            // Such text meets a number criterion by equality.
            double number = 0;
            if (Utils::ReadNumberText(text, number, c.DateOffset()))
                AddNumberKey(*index, number, ordinal);
            break;
        }
        case VariantType::Boolean: index->booleans[value.ToBool() ? 1 : 0].push_back(ordinal); break;
        case VariantType::Error: index->errors[value.GetError()].push_back(ordinal); break;
        default: break;
        }
        return true;
    });
    if (!c.CanContinue())
        return nullptr;
    return index;
}

void AppendOrdinals(CKeyOrdinals& to, const CKeyOrdinals* from)
{
    if (from != nullptr)
        to.insert(to.end(), from->begin(), from->end());
}

template <class Map, class Key>
const CKeyOrdinals* FindOrdinals(const Map& map, const Key& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Every value that can meet the equality, and others near it; in row order.
CKeyOrdinals CriteriaCandidates(const CCriteriaAreaIndex& index, const CCriteria& criteria)
{
    const _st_variant& operand = criteria.Operand();
    CKeyOrdinals out;
    switch (operand.Type()) {
    case VariantType::Number:
    case VariantType::Date: {
        const double x = operand.ToDouble();
        AppendOrdinals(out, &index.unusualNumbers);
        if (!std::isfinite(x))
            break;
        if (std::fabs(x) >= kExactKeysFrom) {
            AppendOrdinals(out, FindOrdinals(index.largeNumbers, x));
            break;
        }
        const int64_t bucket = KeyBucketOf(x);
        for (int64_t b = bucket - kKeyBucketReach; b <= bucket + kKeyBucketReach; ++b)
            AppendOrdinals(out, FindOrdinals(index.numbers, b));
        break;
    }
    case VariantType::String: AppendOrdinals(out, FindOrdinals(index.texts, Utils::ToLower(criteria.Pattern()))); break;
    case VariantType::Boolean: AppendOrdinals(out, &index.booleans[operand.ToBool() ? 1 : 0]); break;
    case VariantType::Error: AppendOrdinals(out, FindOrdinals(index.errors, operand.GetError())); break;
    default: break;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Equal operands select the same values: the key of the answers.
std::u16string CriteriaOperandKey(const CCriteria& criteria)
{
    const _st_variant& operand = criteria.Operand();
    std::u16string key;
    switch (operand.Type()) {
    case VariantType::Number:
    case VariantType::Date: {
        const double x = operand.ToDouble();
        char16_t units[sizeof x / sizeof(char16_t)];
        std::memcpy(units, &x, sizeof x);
        key = u"n";
        key.append(units, std::size(units));
        break;
    }
    case VariantType::String: key = u"s" + criteria.Pattern(); break;
    case VariantType::Boolean: key = operand.ToBool() ? u"b1" : u"b0"; break;
    case VariantType::Error:
        key = u"e";
        key += static_cast<char16_t>(operand.GetError() & 0xFFFF);
        key += static_cast<char16_t>(operand.GetError() >> 16);
        break;
    default: break;
    }
    return key;
}

bool InRowOrder(const CAreaOffset& a, const CAreaOffset& b)
{
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

double AreaPositions(const _st_range& r)
{
    return double(r.last.row - r.first.row + 1) * double(r.last.column - r.first.column + 1);
}

} // namespace

struct CCriteriaCache::CState {
    bool enabled = true;
    bool stamped = false;
    uint64_t stamp = 0;
    std::map<CCriteriaAreaKey, std::unique_ptr<CCriteriaAreaIndex>> indexes;
    size_t values = 0;  // in all indexes
    // By area of values, for the sums of "<>" over indexed areas.
    std::map<CCriteriaAreaKey, std::unique_ptr<CWholeTotals>> wholeTotals;
    // Areas asked for once with the current stamp: scanned, not indexed.
    std::set<CCriteriaAreaKey> asked;
    // Areas that several formulas asked for with an earlier stamp: indexed
    // at the first question, as they will be asked again.
    std::set<CCriteriaAreaKey> shared;
};

CCriteriaCache::CState& StateOf(CCriteriaCache& cache) { return *cache.m_state; }

CCriteriaCache::CCriteriaCache() : m_state(std::make_unique<CState>()) {}

CCriteriaCache::~CCriteriaCache() = default;

void CCriteriaCache::Clear()
{
    m_state->indexes.clear();
    m_state->values = 0;
    m_state->wholeTotals.clear();
    m_state->asked.clear();
    m_state->shared.clear();
    m_state->stamped = false;
}

void CCriteriaCache::SetEnabled(bool enabled)
{
    Clear();
    m_state->enabled = enabled;
}

bool CellAtAreaOffset(const _st_ref& area, const CAreaOffset& offset, _st_address& cell)
{
    const int32_t row = area.range.first.row + offset.row;
    const int32_t column = area.range.first.column + offset.column;
    if (row < 0 || row > _st_range::LastRow || column < 0 || column > _st_range::LastColumn)
        return false;
    cell = {area.sheet, {row, column}};
    return true;
}

namespace {

// The index of the area, made when missing; null with the answer
// Unavailable or Stopped in why. Inline: every conditional call over an
// area asks it, and the equality path is the hot one.
inline CCriteriaAreaIndex* AreaIndexOf(CCallContext& c, const _st_ref& area, EIndexAnswer& why)
{
    why = EIndexAnswer::Unavailable;
    const auto* stamped = c.BookLookupStamp();
    if (stamped == nullptr || !area.range.IsValid() || area.range.first.row < 0 ||
        area.range.first.column < 0 || AreaPositions(area.range) < kIndexedPositionsFrom)
        return nullptr;
    CCriteriaCache::CState& state = StateOf(stamped->CriteriaCache());
    if (!state.enabled)
        return nullptr;
    const uint64_t stamp = stamped->LookupStamp();
    if (!state.stamped || stamp != state.stamp) {
        state.indexes.clear();
        state.values = 0;
        state.wholeTotals.clear();
        state.asked.clear();
        state.stamp = stamp;
        state.stamped = true;
    }
    const _st_range& r = area.range;
    const CCriteriaAreaKey key{area.sheet, r.first.row, r.first.column, r.last.row, r.last.column};
    auto it = state.indexes.find(key);
    if (it == state.indexes.end()) {
        // One formula scans the area for less than an index costs to build;
        // the index pays once a second formula asks.
        if (state.shared.count(key) == 0 && state.asked.insert(key).second)
            return nullptr;
        std::unique_ptr<CCriteriaAreaIndex> index = BuildCriteriaIndex(c, area);
        if (index == nullptr) {
            why = EIndexAnswer::Stopped;
            return nullptr;
        }
        if (state.indexes.size() >= kMaxCriteriaIndexes || state.values + index->offsets.size() > kMaxIndexedValues) {
            state.indexes.clear();
            state.values = 0;
        }
        state.values += index->offsets.size();
        if (state.shared.size() >= kMaxCriteriaIndexes)
            state.shared.clear();
        state.shared.insert(key);
        it = state.indexes.emplace(key, std::move(index)).first;
    }
    return it->second.get();
}

// The answer of the area's index for an equality, made when missing; null
// with the answer Unavailable or Stopped in why.
CCriteriaAnswer* CriteriaAnswerOf(CCallContext& c, const _st_ref& area, const CCriteria& criteria, EIndexAnswer& why)
{
    why = EIndexAnswer::Unavailable;
    if (!criteria.IsPlainEquality())
        return nullptr;
    CCriteriaAreaIndex* found = AreaIndexOf(c, area, why);
    if (found == nullptr)
        return nullptr;
    CCriteriaAreaIndex& index = *found;
    const std::u16string operand = CriteriaOperandKey(criteria);
    if (const auto found = index.answers.find(operand); found != index.answers.end())
        return &found->second;
    // The candidates are verified with the criteria's own test.
    auto matches = std::make_shared<CAreaOffsets>();
    for (const uint32_t ordinal : CriteriaCandidates(index, criteria)) {
        const CAreaOffset offset = index.offsets[ordinal];
        _st_address cell;
        if (!CellAtAreaOffset(area, offset, cell))
            continue;
        const _st_variant value = c.CellValueAt(cell);
        if (!c.CanContinue()) {
            why = EIndexAnswer::Stopped;
            return nullptr;
        }
        if (criteria.Matches(value))
            matches->push_back(offset);
    }
    CCriteriaAnswer& answer = index.answers[operand];
    answer.matches = std::move(matches);
    return &answer;
}

// The area's numbers and texts in order; null when a cell could not be
// read in this pass.
// Sorts values ascending, carrying each one's offset along and setting its
// rank at its position.
template <class Value>
void SortWithOffsets(std::vector<Value>& values, CAreaOffsets& offsets, COrderedValues& ordered, uint32_t rankBase)
{
    std::vector<uint32_t> order(values.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
    std::vector<Value> sorted;
    sorted.reserve(values.size());
    CAreaOffsets sortedOffsets;
    sortedOffsets.reserve(values.size());
    for (uint32_t rank = 0; rank < order.size(); ++rank) {
        sorted.push_back(std::move(values[order[rank]]));
        const CAreaOffset offset = offsets[order[rank]];
        sortedOffsets.push_back(offset);
        if (!ordered.rankAt.empty())
            ordered.rankAt[size_t(offset.row) * size_t(ordered.width) + size_t(offset.column)] = rankBase + rank;
    }
    values = std::move(sorted);
    offsets = std::move(sortedOffsets);
}

std::unique_ptr<COrderedValues> BuildOrderedValues(CCallContext& c, const _st_ref& area, bool placed)
{
    auto ordered = std::make_unique<COrderedValues>();
    const _st_point origin = area.range.first;
    ordered->width = area.range.last.column - origin.column + 1;
    ordered->placed = placed;
    c.ForEachCellValue(area, [&](const _st_point& at, const _st_variant& value) {
        if (!c.CanContinue())
            return false;
        const CAreaOffset offset{at.row - origin.row, at.column - origin.column};
        if (value.IsNumber() && !std::isfinite(value.ToDouble())) {
            ordered->unusualNumbers.push_back(value);
        } else if (value.IsNumber()) {
            ordered->numbers.push_back(value.ToDouble());
            if (placed)
                ordered->numberOffsets.push_back(offset);
        } else if (value.IsString()) {
            ordered->texts.push_back(Utils::ToLower(value.GetString()));
            if (placed)
                ordered->textOffsets.push_back(offset);
        }
        return true;
    });
    if (!c.CanContinue())
        return nullptr;
    // Equal values are alike wherever they stood: the runs come out the same
    // sorted with their places or without.
    if (!placed) {
        std::sort(ordered->numbers.begin(), ordered->numbers.end());
        std::sort(ordered->texts.begin(), ordered->texts.end());
        return ordered;
    }
    // Ranks by position for areas mostly filled (a whole column holding a
    // few thousand values is walked through its stored cells).
    const double entries = double(ordered->numbers.size() + ordered->texts.size());
    const double positions = AreaPositions(area.range);
    if (positions <= kRankedPositionsUpTo && positions <= std::max(double(1 << 16), 8 * entries))
        ordered->rankAt.assign(static_cast<size_t>(positions), kUnranked);
    SortWithOffsets(ordered->numbers, ordered->numberOffsets, *ordered, 0);
    SortWithOffsets(ordered->texts, ordered->textOffsets, *ordered, kTextRank);
    return ordered;
}

// The run of the ascending values on the criterion's side of the operand:
// a run at the start for "<" and "<=", at the end for ">" and ">=".
// before(x) holds for the values before those ">" meets, after(x) for those
// before the ones ">=" meets; both hold for a run at the start.
template <class Values, class Before, class After>
COrderedRun RunOnSide(const Values& values, CCriteria::EOperator op, Before before, After after)
{
    const auto at = [&](auto test) {
        return static_cast<size_t>(std::partition_point(values.begin(), values.end(), test) - values.begin());
    };
    switch (op) {
    case CCriteria::Less: return {0, at(after)};
    case CCriteria::LessEqual: return {0, at(before)};
    case CCriteria::Greater: return {at(before), values.size()};
    case CCriteria::GreaterEqual: return {at(after), values.size()};
    default: return {0, 0};
    }
}

// The run an ordered comparison meets, by the tests of CCriteria::Matches:
// numbers within the tolerance of the operand are equal to it (x - b grows
// with x, so the tests split the ascending numbers once), texts compare
// without regard to case. Only the values of the operand's kind can meet it.
inline COrderedRun OrderedRun(const COrderedValues& ordered, const CCriteria& criteria)
{
    const CCriteria::EOperator op = criteria.Operator();
    if (criteria.Operand().IsNumber()) {
        const double b = criteria.Operand().ToDouble();
        if (std::isnan(b))
            return {};
        return RunOnSide(
            ordered.numbers, op, [b](double x) { return x - b <= Utils::kTolerance; },
            [b](double x) { return x - b < -Utils::kTolerance; });
    }
    const std::u16string text = criteria.OrderedText();
    return RunOnSide(
        ordered.texts, op, [&text](const std::u16string& x) { return x <= text; },
        [&text](const std::u16string& x) { return x < text; });
}

// The ordered values of the area for a comparison; null with the answer
// Unavailable or Stopped in why.
// With keep (the several-area calls), the values carry their places.
inline COrderedValues* OrderedValuesOf(CCallContext& c, const _st_ref& area, const CCriteria& criteria, EIndexAnswer& why,
                                       std::shared_ptr<const COrderedValues>* keep = nullptr)
{
    why = EIndexAnswer::Unavailable;
    if (!criteria.IsOrderedComparison())
        return nullptr;
    CCriteriaAreaIndex* index = AreaIndexOf(c, area, why);
    if (index == nullptr)
        return nullptr;
    const bool placed = keep != nullptr;
    if (index->ordered == nullptr || (placed && !index->ordered->placed)) {
        // Made again with the places: calls holding the values without
        // them keep their own.
        index->ordered = BuildOrderedValues(c, area, placed);
        if (index->ordered == nullptr) {
            why = EIndexAnswer::Stopped;
            return nullptr;
        }
    }
    if (keep != nullptr)
        *keep = index->ordered;
    return index->ordered.get();
}

// The totals of values at the cells an ordered comparison selects, where
// they are exactly the scan's. Out of line: the equality path beside it
// is the hot one.
[[gnu::noinline]] EIndexAnswer OrderedTotals(CCallContext& c, const _st_ref& area, const CCriteria& criteria, const _st_ref& values,
                           CSelectedTotals& totals)
{
    EIndexAnswer why = EIndexAnswer::Unavailable;
    COrderedValues* ordered = OrderedValuesOf(c, area, criteria, why);
    // Infinities and NaN have no place among the sorted numbers.
    if (ordered == nullptr || !ordered->unusualNumbers.empty())
        return why;
    bool stopped = false;
    const COrderedTotals* kept = ordered->totals.For(c, area, values, stopped);
    if (kept == nullptr)
        return stopped ? EIndexAnswer::Stopped : EIndexAnswer::Unavailable;
    const bool numbers = criteria.Operand().IsNumber();
    const CSideTotals& side = numbers ? kept->numbers : kept->texts;
    // A run starts at the first entry or ends at the last.
    const COrderedRun run = OrderedRun(*ordered, criteria);
    const CRunTotals selected = !kept->exact ? TotalsInAreaOrder(*kept, !numbers, run.begin, run.end)
                                : run.begin == 0 ? side.prefix[run.end]
                                                 : side.suffix[run.begin];
    totals = CSelectedTotals{};
    totals.sum = selected.sum;
    totals.numbers = selected.numbers;
    if (selected.errorPlace != UINT32_MAX) {
        _st_address cell;
        if (CellAtAreaOffset(values, kept->offsets[selected.errorPlace], cell))
            totals.error = c.CellValueAt(cell);
        totals.hasError = true;
    }
    return EIndexAnswer::Answered;
}

// The positions where "<>" fails, in row order: among those the equality
// with its operand meets and the errors, each tested by the criteria's own
// test. Every other position meets it, blanks included.
EIndexAnswer InequalityUnmet(CCallContext& c, const _st_ref& area, const CCriteria& criteria,
                             std::shared_ptr<const CAreaOffsets>& unmet)
{
    std::shared_ptr<const CAreaOffsets> equal;
    EIndexAnswer why = IndexedMatches(c, area, criteria.Equality(), equal);
    if (why != EIndexAnswer::Answered)
        return why;
    const CCriteriaAreaIndex* index = AreaIndexOf(c, area, why);
    if (index == nullptr)
        return why;
    CAreaOffsets suspects(equal->begin(), equal->end());
    if (!criteria.Operand().IsError())
        for (const auto& [code, ordinals] : index->errors)
            for (const uint32_t ordinal : ordinals)
                suspects.push_back(index->offsets[ordinal]);
    auto failed = std::make_shared<CAreaOffsets>();
    for (const CAreaOffset& offset : suspects) {
        _st_address cell;
        if (!CellAtAreaOffset(area, offset, cell))
            continue;
        const _st_variant value = c.CellValueAt(cell);
        if (!c.CanContinue())
            return EIndexAnswer::Stopped;
        if (!criteria.Matches(value))
            failed->push_back(offset);
    }
    std::sort(failed->begin(), failed->end(), InRowOrder);
    failed->erase(std::unique(failed->begin(), failed->end(),
                              [](const CAreaOffset& a, const CAreaOffset& b) { return a.row == b.row && a.column == b.column; }),
                  failed->end());
    unmet = std::move(failed);
    return EIndexAnswer::Answered;
}

// The totals of values over all its positions, made when missing; null
// with the answer Unavailable or Stopped in why. Asked after the criteria
// area's index answered, so that the cache holds the current pass.
CWholeTotals* WholeTotalsOf(CCallContext& c, const _st_ref& values, EIndexAnswer& why)
{
    why = EIndexAnswer::Unavailable;
    const auto* stamped = c.BookLookupStamp();
    if (stamped == nullptr || !values.range.IsValid())
        return nullptr;
    CCriteriaCache::CState& state = StateOf(stamped->CriteriaCache());
    if (!state.enabled || !state.stamped || state.stamp != stamped->LookupStamp())
        return nullptr;
    const _st_range& r = values.range;
    const CCriteriaAreaKey key{values.sheet, r.first.row, r.first.column, r.last.row, r.last.column};
    if (const auto found = state.wholeTotals.find(key); found != state.wholeTotals.end())
        return found->second.get();
    auto made = std::make_unique<CWholeTotals>();
    double magnitudes = 0;
    bool whole = true;
    const _st_point origin = r.first;
    c.ForEachCellValue(values, [&](const _st_point& at, const _st_variant& value) {
        if (!c.CanContinue())
            return false;
        if (value.IsError()) {
            made->errors.push_back({at.row - origin.row, at.column - origin.column});
        } else if (value.IsNumber()) {
            const double x = value.ToDouble();
            made->sum += x;
            ++made->numbers;
            whole = whole && std::isfinite(x) && std::floor(x) == x;
            magnitudes += std::fabs(x);
        }
        return true;
    });
    if (!c.CanContinue()) {
        why = EIndexAnswer::Stopped;
        return nullptr;
    }
    made->exact = whole && magnitudes < kExactSumsBelow;
    if (state.wholeTotals.size() >= kMaxCriteriaIndexes)
        state.wholeTotals.clear();
    return state.wholeTotals.emplace(key, std::move(made)).first->second.get();
}

// The totals of values where "<>" holds: every position but its failures.
// Out of line: the equality path beside it is the hot one.
[[gnu::noinline]] EIndexAnswer InequalityTotals(CCallContext& c, const _st_ref& area, const CCriteria& criteria,
                                                const _st_ref& values, CSelectedTotals& totals)
{
    std::shared_ptr<const CAreaOffsets> unmet;
    EIndexAnswer why = InequalityUnmet(c, area, criteria, unmet);
    if (why != EIndexAnswer::Answered)
        return why;
    const CWholeTotals* whole = WholeTotalsOf(c, values, why);
    if (whole == nullptr)
        return why;
    const auto fails = [&](const CAreaOffset& offset) {
        return std::binary_search(unmet->begin(), unmet->end(), offset, InRowOrder);
    };
    CSelectedTotals made;
    for (const CAreaOffset& offset : whole->errors) {
        if (fails(offset))
            continue;
        _st_address cell;
        if (CellAtAreaOffset(values, offset, cell))
            made.error = c.CellValueAt(cell);
        made.hasError = true;
        break;
    }
    if (whole->exact) {
        made.sum = whole->sum;
        made.numbers = whole->numbers;
        for (const CAreaOffset& offset : *unmet) {
            _st_address cell;
            if (!CellAtAreaOffset(values, offset, cell))
                continue;
            const _st_variant value = c.CellValueAt(cell);
            if (value.IsNumber()) {
                made.sum -= value.ToDouble();
                --made.numbers;
            }
        }
    } else {
        // Added in row order, as the scan adds them.
        const _st_point origin = values.range.first;
        c.ForEachCellValue(values, [&](const _st_point& at, const _st_variant& value) {
            if (value.IsNumber() && !fails({at.row - origin.row, at.column - origin.column})) {
                made.sum += value.ToDouble();
                ++made.numbers;
            }
            return true;
        });
    }
    if (!c.CanContinue())
        return EIndexAnswer::Stopped;
    totals = std::move(made);
    return EIndexAnswer::Answered;
}

// The number of cells a wildcard pattern's "=" meets: the texts whose
// lower case it matches, each distinct text tested once for the pattern.
// "<>" meets every other position but the errors.
[[gnu::noinline]] EIndexAnswer WildcardCount(CCallContext& c, const _st_ref& area, const CCriteria& criteria,
                                             double& count)
{
    EIndexAnswer why = EIndexAnswer::Unavailable;
    CCriteriaAreaIndex* index = AreaIndexOf(c, area, why);
    if (index == nullptr)
        return why;
    const std::u16string& pattern = criteria.Pattern();
    auto [kept, made] = index->wildcardCounts.try_emplace(pattern, 0.0);
    if (made) {
        double met = WildcardMatch(u"", pattern) ? double(index->emptyTexts) : 0;
        for (const auto& [text, ordinals] : index->texts)
            if (WildcardMatch(text, pattern))
                met += double(ordinals.size());
        kept->second = met;
    }
    count = kept->second;
    if (criteria.Operator() == CCriteria::NotEqual) {
        double errors = 0;
        for (const auto& [code, ordinals] : index->errors)
            errors += double(ordinals.size());
        count = AreaPositions(area.range) - count - errors;
    }
    return EIndexAnswer::Answered;
}

} // namespace

EIndexAnswer IndexedCount(CCallContext& c, const _st_ref& area, const CCriteria& criteria, double& count)
{
    if (criteria.IsWildcardComparison())
        return WildcardCount(c, area, criteria, count);
    if (criteria.IsPlainInequality()) {
        std::shared_ptr<const CAreaOffsets> unmet;
        const EIndexAnswer answer = InequalityUnmet(c, area, criteria, unmet);
        if (answer == EIndexAnswer::Answered)
            count = AreaPositions(area.range) - static_cast<double>(unmet->size());
        return answer;
    }
    if (criteria.IsPlainEquality()) {
        std::shared_ptr<const CAreaOffsets> matches;
        const EIndexAnswer answer = IndexedMatches(c, area, criteria, matches);
        if (answer == EIndexAnswer::Answered)
            count = static_cast<double>(matches->size());
        return answer;
    }
    EIndexAnswer why = EIndexAnswer::Unavailable;
    const COrderedValues* ordered = OrderedValuesOf(c, area, criteria, why);
    if (ordered == nullptr)
        return why;
    const COrderedRun run = OrderedRun(*ordered, criteria);
    count = static_cast<double>(run.end - run.begin);
    if (criteria.Operand().IsNumber())
        for (const _st_variant& x : ordered->unusualNumbers)
            count += criteria.Matches(x) ? 1 : 0;
    return EIndexAnswer::Answered;
}

EIndexAnswer IndexedMatches(CCallContext& c, const _st_ref& area, const CCriteria& criteria,
                            std::shared_ptr<const CAreaOffsets>& matches)
{
    EIndexAnswer why = EIndexAnswer::Unavailable;
    const CCriteriaAnswer* answer = CriteriaAnswerOf(c, area, criteria, why);
    if (answer == nullptr)
        return why;
    matches = answer->matches;
    return EIndexAnswer::Answered;
}

EIndexAnswer IndexedTotals(CCallContext& c, const _st_ref& area, const CCriteria& criteria, const _st_ref& values,
                           CSelectedTotals& totals)
{
    if (criteria.IsOrderedComparison())
        return OrderedTotals(c, area, criteria, values, totals);
    if (criteria.IsPlainInequality())
        return InequalityTotals(c, area, criteria, values, totals);
    EIndexAnswer why = EIndexAnswer::Unavailable;
    CCriteriaAnswer* answer = CriteriaAnswerOf(c, area, criteria, why);
    if (answer == nullptr)
        return why;
    for (const auto& [kept, keptTotals] : answer->totals) {
        if (kept == values) {
            totals = keptTotals;
            return EIndexAnswer::Answered;
        }
    }
    CSelectedTotals made;
    for (const CAreaOffset& offset : *answer->matches) {
        _st_address cell;
        if (!CellAtAreaOffset(values, offset, cell))
            continue;
        const _st_variant value = c.CellValueAt(cell);
        if (!c.CanContinue())
            return EIndexAnswer::Stopped;
        if (value.IsError()) {
            made.hasError = true;
            made.error = value;
            break;
        }
        if (value.IsNumber()) {
            made.sum += value.ToDouble();
            ++made.numbers;
        }
    }
    answer->totals.emplace_back(values, made);
    totals = std::move(made);
    return EIndexAnswer::Answered;
}

namespace {

// One criterion of several as the index answers it: an equality's verified
// positions, or a comparison's run among its area's sorted values.
struct CIndexedCriterion {
    std::shared_ptr<const CAreaOffsets> matches;
    std::shared_ptr<const COrderedValues> ordered;
    COrderedRun run;
    bool numbers = false;  // the run is among the numbers, else the texts
    // For "<>", the positions it fails: it meets most of its area, so it
    // is tested by them and never walked.
    std::shared_ptr<const CAreaOffsets> unmet;

    size_t Size() const { return matches != nullptr ? matches->size() : run.end - run.begin; }
};

// The index's answer for one of several criteria; Unavailable leaves it to
// the cells.
EIndexAnswer IndexCriterion(CCallContext& c, const _st_ref& area, const CCriteria& criteria, CIndexedCriterion& out)
{
    if (criteria.IsPlainInequality())
        return InequalityUnmet(c, area, criteria, out.unmet);
    if (!criteria.IsOrderedComparison())
        return IndexedMatches(c, area, criteria, out.matches);
    EIndexAnswer why = EIndexAnswer::Unavailable;
    const COrderedValues* ordered = OrderedValuesOf(c, area, criteria, why, &out.ordered);
    // Infinities and NaN have no place among the sorted numbers.
    if (ordered == nullptr || !ordered->unusualNumbers.empty()) {
        out.ordered.reset();
        return why;
    }
    out.run = OrderedRun(*ordered, criteria);
    out.numbers = criteria.Operand().IsNumber();
    return EIndexAnswer::Answered;
}

// Whether a comparison's run holds the value at the offset, by its rank;
// null when its ranks are not kept by position.
inline std::optional<bool> RunHolds(const CIndexedCriterion& one, const CAreaOffset& offset)
{
    const COrderedValues& ordered = *one.ordered;
    if (ordered.rankAt.empty())
        return std::nullopt;
    const uint32_t rank = ordered.rankAt[size_t(offset.row) * size_t(ordered.width) + size_t(offset.column)];
    if (rank == kUnranked || ((rank & kTextRank) == 0) != one.numbers)
        return false;
    const uint32_t place = rank & ~kTextRank;
    return place >= one.run.begin && place < one.run.end;
}

// Takes out of met the positions "<>" fails (unmet, in row order). Out
// of line and after the walk of the driver's positions, which is the hot
// path.
[[gnu::noinline]] void RemoveFailures(CAreaOffsets& met, const CAreaOffsets& unmet)
{
    const auto before = [](const CAreaOffset& a, const CAreaOffset& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    met.erase(std::remove_if(met.begin(), met.end(),
                             [&](const CAreaOffset& offset) { return std::binary_search(unmet.begin(), unmet.end(), offset, before); }),
              met.end());
}

} // namespace

EIndexAnswer IndexedCandidates(CCallContext& c, const std::vector<_st_ref>& areas,
                               const std::vector<CCriteria>& criteria, std::shared_ptr<const CAreaOffsets>& candidates,
                               size_t& driver)
{
    candidates.reset();
    const size_t n = std::min(areas.size(), criteria.size());
    // One comparison alone is counted and summed from its run's totals.
    if (n < 2) {
        if (n == 0)
            return EIndexAnswer::Unavailable;
        const EIndexAnswer answer = IndexedMatches(c, areas.front(), criteria.front(), candidates);
        driver = 0;
        return answer;
    }
    std::vector<CIndexedCriterion> indexed(n);
    std::vector<bool> answered(n, false);
    bool anyRun = false;
    size_t best = SIZE_MAX;
    for (size_t k = 0; k < n; ++k) {
        const EIndexAnswer answer = IndexCriterion(c, areas[k], criteria[k], indexed[k]);
        if (answer == EIndexAnswer::Stopped)
            return answer;
        if (answer != EIndexAnswer::Answered)
            continue;
        answered[k] = true;
        if (indexed[k].unmet != nullptr) {
            // Tested by its failures below, in place of its cells.
            anyRun = true;
            continue;
        }
        anyRun = anyRun || indexed[k].ordered != nullptr;
        if (best == SIZE_MAX || indexed[k].Size() < indexed[best].Size())
            best = k;
    }
    if (best == SIZE_MAX)
        return EIndexAnswer::Unavailable;
    driver = best;
    if (!anyRun) {
        candidates = indexed[best].matches;
        return EIndexAnswer::Answered;
    }
    // The driver's positions, each tested against the other criteria: by
    // rank where a run answers, else by the cell as the scan tests it.
    // A "<>" is not tested here: its failures are taken out after.
    std::vector<size_t> tested;
    for (size_t k = 0; k < n; ++k)
        if (k != best && !(answered[k] && indexed[k].unmet != nullptr))
            tested.push_back(k);
    // Kept inline: it is called once for each of the driver's positions.
    const auto othersHold = [&](const CAreaOffset& offset) __attribute__((always_inline)) {
        for (const size_t k : tested) {
            if (answered[k] && indexed[k].ordered != nullptr) {
                if (const std::optional<bool> holds = RunHolds(indexed[k], offset)) {
                    if (!*holds)
                        return false;
                    continue;
                }
            }
            _st_address cell;
            if (!criteria[k].Matches(CellAtAreaOffset(areas[k], offset, cell) ? c.CellValueAt(cell) : _st_variant()))
                return false;
        }
        return true;
    };
    // Made as long as the driver's positions and cut to those met: no
    // growth check for each.
    const CIndexedCriterion& first = indexed[best];
    auto met = std::make_shared<CAreaOffsets>(first.Size());
    size_t kept = 0;
    if (first.matches != nullptr) {
        for (const CAreaOffset& offset : *first.matches)
            if (othersHold(offset))
                (*met)[kept++] = offset;
        met->resize(kept);
    } else {
        const CAreaOffsets& offsets = first.numbers ? first.ordered->numberOffsets : first.ordered->textOffsets;
        for (size_t i = first.run.begin; i < first.run.end; ++i)
            if (othersHold(offsets[i]))
                (*met)[kept++] = offsets[i];
        met->resize(kept);
        // Row by row, as the scan meets them: many are put in place by a
        // mark per position, few sorted.
        const COrderedValues& ordered = *first.ordered;
        if (!ordered.rankAt.empty() && met->size() * 16 >= ordered.rankAt.size()) {
            std::vector<uint8_t> holds(ordered.rankAt.size(), 0);
            for (const CAreaOffset& offset : *met)
                holds[size_t(offset.row) * size_t(ordered.width) + size_t(offset.column)] = 1;
            met->clear();
            for (size_t at = 0; at < holds.size(); ++at)
                if (holds[at] != 0)
                    met->push_back({static_cast<int32_t>(at / size_t(ordered.width)),
                                    static_cast<int32_t>(at % size_t(ordered.width))});
        } else {
            std::sort(met->begin(), met->end(), [](const CAreaOffset& a, const CAreaOffset& b) {
                return a.row != b.row ? a.row < b.row : a.column < b.column;
            });
        }
    }
    for (size_t k = 0; k < n; ++k)
        if (answered[k] && indexed[k].unmet != nullptr)
            RemoveFailures(*met, *indexed[k].unmet);
    if (!c.CanContinue())
        return EIndexAnswer::Stopped;
    candidates = std::move(met);
    driver = kAllCriteriaMet;
    return EIndexAnswer::Answered;
}

bool OtherCriteriaMatch(CCallContext& c, const std::vector<_st_ref>& areas, const std::vector<CCriteria>& criteria,
                        size_t driver, const CAreaOffset& offset)
{
    if (driver == kAllCriteriaMet)
        return true;
    for (size_t k = 0; k < areas.size() && k < criteria.size(); ++k) {
        if (k == driver)
            continue;
        _st_address cell;
        const _st_variant value = CellAtAreaOffset(areas[k], offset, cell) ? c.CellValueAt(cell) : _st_variant();
        if (!criteria[k].Matches(value))
            return false;
    }
    return true;
}

} // namespace FunctionFactory
