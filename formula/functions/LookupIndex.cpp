#include "formula/functions/LookupIndex.h"

#include "formula/functions/Criteria.h"
#include "formula/functions/Gather.h"

#include "foundation/CharCase.h"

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

struct CIndex {
    std::unordered_map<int64_t, std::vector<int32_t>> buckets;
    std::unordered_map<double, int32_t> large;    // first position of each large number
    std::unordered_map<std::u16string, int32_t> texts;  // first position, lower case
};

using LookupKey = std::tuple<uint16_t, int32_t, int32_t, int32_t, bool>;

} // namespace

class CLookupCache {
public:
    uint64_t stamp = 0;
    std::map<LookupKey, std::unique_ptr<CIndex>> indexes;
    // Lines searched once by walking under this stamp.
    std::set<LookupKey> walked;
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

bool FindExact(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit, IndexFrom from)
{
    const auto* stamped = c.BookLookupStamp();
    if (stamped == nullptr || !IndexedValue(value) || line.last - line.first < 16)
        return LinearSearch(c, line, value, hit);
    CLookupCache& cache = stamped->LookupCache();
    const uint64_t stamp = stamped->LookupStamp();
    if (stamp != cache.stamp || cache.indexes.size() >= kMaxIndexes) {
        cache.indexes.clear();
        cache.walked.clear();
        cache.stamp = stamp;
    }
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

ILookupStamp::ILookupStamp()
    : m_lookupCache(std::make_unique<CLookupCache>()), m_criteriaCache(std::make_unique<CCriteriaCache>())
{
}

ILookupStamp::~ILookupStamp() = default;

void ILookupStamp::ClearLookupIndexes() const
{
    m_lookupCache->indexes.clear();
    m_criteriaCache->Clear();
}

} // namespace FunctionFactory
