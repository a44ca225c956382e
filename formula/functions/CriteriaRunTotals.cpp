/*
 * Totals the cells of a summed area over the runs at either end of a criteria area's sorted
 * numbers or texts. COrderedTotalsKept::For decides whether a request is answered from kept
 * totals, starts a build or is left to scan, and BuildOrderedTotals reads both areas. The build
 * ends in one of two forms: prefix and suffix totals, or a rank per place that TotalsInAreaOrder
 * filters. Places, which number the criteria area's number and text cells in area order, link the
 * two areas in both forms.
 */
#include "formula/functions/CriteriaRunTotals.h"

#include "formula/functions/Gather.h"

#include "foundation/CharCase.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace FunctionFactory {

namespace {

// Summed areas given totals at once, and areas remembered as asked once.
constexpr size_t kMaxKeptTotals = 4;
// On reaching this size the set is emptied, so an area asked for once before that needs two more
// requests to be built.
constexpr size_t kMaxTotalsAsked = 4096;

} // namespace

std::unique_ptr<COrderedTotals> BuildOrderedTotals(CCallContext& c, const _st_ref& area, const _st_ref& values)
{
    auto made = std::make_unique<COrderedTotals>();
    made->values = values;
    std::vector<std::pair<double, uint32_t>> numbers;
    std::vector<std::pair<std::u16string, uint32_t>> texts;
    const _st_point origin = area.range.first;
    c.ForEachCellValue(area, [&](const _st_point& at, const _st_variant& value) {
        if (!c.CanContinue())
            return false;
        // Only finite numbers and texts take a place; other cells return before offsets grows, so
        // a place always indexes its own offset.
        const auto place = static_cast<uint32_t>(made->offsets.size());
        if (value.IsNumber() && std::isfinite(value.ToDouble()))
            numbers.emplace_back(value.ToDouble(), place);
        else if (value.IsString())
            texts.emplace_back(Utils::ToLower(value.GetString()), place);
        else
            return true;
        made->offsets.push_back({at.row - origin.row, at.column - origin.column});
        return true;
    });
    if (!c.CanContinue())
        return nullptr;
    // What the scan would add at each place: an error stops it.
    std::vector<CPlaceSummand> read(made->offsets.size());
    double magnitudes = 0;
    bool whole = true;
    for (size_t place = 0; place < read.size(); ++place) {
        _st_address cell;
        // A summed cell outside the sheet keeps the default entry, neither number nor error, and
        // adds nothing.
        if (!CellAtAreaOffset(values, made->offsets[place], cell))
            continue;
        const _st_variant value = c.CellValueAt(cell);
        if (!c.CanContinue())
            return nullptr;
        read[place].error = value.IsError();
        read[place].number = value.IsNumber();
        if (read[place].number) {
            const double x = value.ToDouble();
            read[place].x = x;
            // One fraction or infinity, 0.5 say, rules out the exact form for the whole area.
            whole = whole && std::isfinite(x) && std::floor(x) == x;
            magnitudes += std::fabs(x);
        }
    }
    // Sorted as the counts' values are, so that a run's entries are the same.
    std::stable_sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
        return std::u16string_view(a.first) < std::u16string_view(b.first);
    });
    // Ranks count from 0 separately for numbers and texts, so the text flag is needed to tell
    // equal ranks apart. The prefix and suffix totals stay empty in this form.
    if (!whole || !(magnitudes < kExactSumsBelow)) {
        for (size_t i = 0; i < numbers.size(); ++i)
            read[numbers[i].second].rank = static_cast<uint32_t>(i);
        for (size_t i = 0; i < texts.size(); ++i) {
            read[texts[i].second].rank = static_cast<uint32_t>(i);
            read[texts[i].second].text = true;
        }
        made->places = std::move(read);
        return made;
    }
    const auto side = [&read](const auto& sorted, CSideTotals& totals) {
        const size_t n = sorted.size();
        // The extra entry is the empty run. Sorted entries adding 20, 30, 10 give prefix sums 0,
        // 20, 50, 60 and suffix sums 60, 40, 10, 0.
        totals.prefix.assign(n + 1, CRunTotals{});
        totals.suffix.assign(n + 1, CRunTotals{});
        const auto add = [&read](CRunTotals& to, const CRunTotals& from, uint32_t place) {
            to = from;
            if (read[place].error) {
                // Entries come in sorted order here, so the smallest place has to be kept to find
                // the first error in area order.
                to.errorPlace = std::min(to.errorPlace, place);
            } else if (read[place].number) {
                to.sum += read[place].x;
                ++to.numbers;
            }
        };
        for (size_t i = 0; i < n; ++i) {
            add(totals.prefix[i + 1], totals.prefix[i], sorted[i].second);
            add(totals.suffix[n - 1 - i], totals.suffix[n - i], sorted[n - 1 - i].second);
        }
    };
    side(numbers, made->numbers);
    side(texts, made->texts);
    made->exact = true;
    return made;
}

// Meant for totals whose exact is false: otherwise places is empty and the run comes back as zero.
CRunTotals TotalsInAreaOrder(const COrderedTotals& totals, bool texts, size_t begin, size_t end)
{
    CRunTotals run;
    // For ranks 2 to 4 count is 3: rank 4 gives 2 and is taken, rank 5 gives 3 and is not.
    const uint32_t first = static_cast<uint32_t>(begin), count = static_cast<uint32_t>(end - begin);
    for (size_t place = 0; place < totals.places.size(); ++place) {
        const CPlaceSummand& at = totals.places[place];
        // Unsigned: ranks below the run wrap past its count.
        if (at.text != texts || at.rank - first >= count)
            continue;
        if (at.error) {
            run.errorPlace = static_cast<uint32_t>(place);
            return run;
        }
        if (at.number) {
            run.sum += at.x;
            ++run.numbers;
        }
    }
    return run;
}

COrderedTotalsKept::COrderedTotalsKept() = default;
COrderedTotalsKept::~COrderedTotalsKept() = default;

COrderedTotals* COrderedTotalsKept::For(CCallContext& c, const _st_ref& area, const _st_ref& values, bool& stopped)
{
    stopped = false;
    // The criteria area is no part of the key, so one object must serve a single criteria area.
    for (const auto& made : m_made)
        if (made->values == values)
            return made.get();
    if (m_made.size() >= kMaxKeptTotals)
        return nullptr;
    if (m_asked.size() >= kMaxTotalsAsked)
        m_asked.clear();
    const _st_range& r = values.range;
    // A first request is only noted and left to scan. After a stopped build the note remains, so
    // the next request tries again at once.
    if (m_asked.emplace(values.sheet, r.first.row, r.first.column, r.last.row, r.last.column).second)
        return nullptr;
    std::unique_ptr<COrderedTotals> made = BuildOrderedTotals(c, area, values);
    stopped = made == nullptr;
    if (stopped)
        return nullptr;
    // The vector owns pointers, so totals handed out earlier stay where they are when it grows.
    m_made.push_back(std::move(made));
    return m_made.back().get();
}

} // namespace FunctionFactory
