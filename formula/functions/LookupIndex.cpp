#include "formula/functions/LookupIndex.h"

#include "formula/functions/Criteria.h"

#include "foundation/CharCase.h"

#include <cmath>
#include <map>
#include <memory>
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

struct CIndex {
    std::unordered_map<int64_t, std::vector<int32_t>> buckets;
    std::unordered_map<double, int32_t> large;    // first position of each large number
    std::unordered_map<std::u16string, int32_t> texts;  // first position, lower case
};

using Key = std::tuple<const void*, uint16_t, int32_t, int32_t, int32_t, bool>;

struct CCache {
    uint64_t stamp = 0;
    std::map<Key, std::unique_ptr<CIndex>> indexes;
};

// Lookups run on the calculation thread only.
CCache& Cache()
{
    static CCache cache;
    return cache;
}

_st_variant KeyAt(CCallContext& c, const CKeyLine& line, int32_t k)
{
    return c.CellValueAt(line.vertical ? _st_address(line.sheet, {k, line.fixed}) : _st_address(line.sheet, {line.fixed, k}));
}

bool LinearSearch(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit)
{
    for (int32_t k = line.first; k <= line.last; ++k) {
        if (ValuesEqual(KeyAt(c, line, k), value)) {
            hit = k;
            return true;
        }
        if (!c.CanContinue())
            return false;
    }
    return false;
}

int64_t BucketOf(double x) { return static_cast<int64_t>(std::floor(x * kBucketsPerUnit)); }

// Null when a key could not be read in this pass.
std::unique_ptr<CIndex> Build(CCallContext& c, const CKeyLine& line)
{
    auto index = std::make_unique<CIndex>();
    for (int32_t k = line.first; k <= line.last; ++k) {
        const _st_variant key = KeyAt(c, line, k);
        if (!c.CanContinue())
            return nullptr;
        if (key.IsNumber()) {
            const double x = key.ToDouble();
            if (std::fabs(x) >= kExactFrom)
                index->large.emplace(x, k);
            else
                index->buckets[BucketOf(x)].push_back(k);
        } else if (key.IsString() && !key.GetString().empty()) {
            index->texts.emplace(Utils::ToLower(key.GetString()), k);
        }
    }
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

bool FindExact(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit)
{
    const auto* stamped = dynamic_cast<const ILookupStamp*>(c.book);
    // Zero, blank and Boolean values equal keys of other kinds (0 equals
    // FALSE and an empty cell); they are searched key by key.
    const bool indexable =
        (value.IsNumber() && value.ToDouble() != 0) || (value.IsString() && !value.GetString().empty());
    if (stamped == nullptr || !indexable || line.last - line.first < 16)
        return LinearSearch(c, line, value, hit);
    CCache& cache = Cache();
    const uint64_t stamp = stamped->LookupStamp();
    if (stamp != cache.stamp || cache.indexes.size() >= kMaxIndexes) {
        cache.indexes.clear();
        cache.stamp = stamp;
    }
    const Key key{c.book, line.sheet, line.fixed, line.first, line.last, line.vertical};
    auto it = cache.indexes.find(key);
    if (it == cache.indexes.end()) {
        std::unique_ptr<CIndex> index = Build(c, line);
        if (index == nullptr)
            return false;
        it = cache.indexes.emplace(key, std::move(index)).first;
    }
    return Search(c, line, *it->second, value, hit);
}

void ClearLookupIndexes() { Cache().indexes.clear(); }

} // namespace FunctionFactory
