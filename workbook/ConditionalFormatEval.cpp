#include "workbook/ConditionalFormatEval.h"

#include "workbook/BookImpl.h"
#include "workbook/ConditionalFormatEngine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/formats/FormatValue.h"

#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"

#include "foundation/AxisScale.h"
#include "foundation/Invalid.h"
#include "foundation/Percentile.h"
#include "foundation/RangeUnion.h"
#include "foundation/Variant.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ColorResolution.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"
#include "model/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace WbLib::ConditionalFormatting {

namespace cf_eval_detail {

namespace CF = Spreadsheet::ConditionalFormatting;
namespace R = Spreadsheet::ConditionalFormatting::Rules;
using Spreadsheet::ConditionalFormatting::ValueObject;

constexpr std::uint16_t NoFormat = Utils::Invalid<std::uint16_t>;

// The built-in images of each icon-set type 1..17, from its lowest class
// to its highest, chosen by what the images show; 0 after a type's last.
// The images 176..197 are: red down, yellow right and green up arrows
// (176-178); red, yellow and green lights (179-181); yellow arrows down
// and up aslant and a green up arrow (182-184); grey down, right and up
// arrows (185-187); grey arrows down and up aslant (188, 189); red, yellow
// and green flags (190-192); circles a quarter, three quarters, not,
// half and wholly filled (193-197). The signs and symbols, which have no
// images of their own, show the arrows; the ratings show filling circles.
constexpr std::array<std::array<std::int32_t, 5>, 18> IconsOfType = {{
    {},
    {176, 177, 178},           // 3Arrows
    {185, 186, 187},           // 3ArrowsGray
    {190, 191, 192},           // 3Flags
    {179, 180, 181},           // 3TrafficLights1
    {179, 180, 181},           // 3TrafficLights2
    {176, 177, 178},           // 3Signs
    {176, 177, 178},           // 3Symbols
    {176, 177, 178},           // 3Symbols2
    {176, 182, 183, 178},      // 4Arrows
    {185, 188, 189, 187},      // 4ArrowsGray
    {197, 195, 180, 179},      // 4RedToBlack
    {193, 196, 194, 197},      // 4Rating
    {197, 179, 180, 181},      // 4TrafficLights
    {176, 182, 177, 183, 178}, // 5Arrows
    {185, 188, 186, 189, 187}, // 5ArrowsGray
    {195, 193, 196, 194, 197}, // 5Rating
    {195, 193, 196, 194, 197}, // 5Quarters
}};

bool IsWholeRangeKind(const R::Rule& rule)
{
    return dynamic_cast<const R::AboveAverage*>(&rule) || dynamic_cast<const R::DuplicateValues*>(&rule) ||
           dynamic_cast<const R::Top10*>(&rule);
}

// Tab, line feed and space only (the empty text included).
bool IsBlankText(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'\t' || c == u'\n' || c == u' '; });
}

std::u16string Lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

// -1, 0 or 1 in variant order; an empty value stands for 0 against a number.
int CompareValues(const _st_variant& a, const _st_variant& b)
{
    const _st_variant zero(0.0);
    const _st_variant& left = a.IsEmpty() && b.IsNumber() ? zero : a;
    const _st_variant& right = b.IsEmpty() && a.IsNumber() ? zero : b;
    if (left == right)
        return 0;
    return left < right ? -1 : 1;
}

// Rule formulas are written for the item's anchor, the first cell of its
// first range (files store them so); value objects for the sheet's first
// cell, where the anchor is the position itself.
_st_variant EvaluateAt(Spreadsheet::Expression* expression, const _st_address& position, _st_point anchor)
{
    auto* compiled = CExpression<Spreadsheet::Expression>::Of(expression);
    if (!compiled)
        return expression ? expression->Value() : _st_variant();
    if (compiled->FormulaIndex() == Spreadsheet::Expression::NoFormula && !compiled->FormulaText().empty()) {
        if (compiled->Sheet() == 0xFFFF)
            compiled->SetSheet(position.sheet);
        compiled->Compile();
    }
    return compiled->EvaluateFor(position, anchor);
}

_st_point AnchorOf(const Spreadsheet::ConditionalFormatting::Item& item)
{
    return item.Ranges().empty() ? _st_point(0, 0) : item.Ranges().front().first;
}

// Drawing's fixed system colours: window white, everything else black.
std::uint32_t FixedSystemColor(std::uint32_t systemColor)
{
    return systemColor == Spreadsheet::Theme::SystemWindow ? 0xFFFFFFu : 0u;
}

std::uint32_t ToColorRef(Spreadsheet::Book& book, const Spreadsheet::Color& color)
{
    if (Spreadsheet::Theme::Theme* theme = book.GetTheme())
        return Spreadsheet::Theme::ResolveColorRef(*theme, color, &FixedSystemColor);
    return color.Clr & 0xFFFFFFu;
}

// Mixes one channel from a toward b, truncating toward a.
std::uint32_t MixChannel(std::uint32_t a, std::uint32_t b, double f)
{
    const double delta = b > a ? std::trunc((double(b) - a) * f) : -std::trunc((double(a) - b) * f);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(delta)) & 0xFFu;
}

// The book's shared record of a computed look: a fill of one colour or an
// icon. Kept out of the partial-format table, whose 16-bit entries are the
// file's, so that a scale over many cells neither fills it nor searches it.
const Spreadsheet::SharedPtr<Spreadsheet::IncrementalStyle>& MadeLook(Spreadsheet::Book& book, bool icon,
                                                                      std::uint32_t value, bool hideValue = false)
{
    const std::uint64_t key = (icon ? std::uint64_t{1} << 32 : 0) | (hideValue ? std::uint64_t{1} << 33 : 0) | value;
    auto [at, added] = book.MadeLooks().try_emplace(key);
    if (added) {
        at->second = Spreadsheet::MakeShared<Spreadsheet::IncrementalStyle>();
        // An icon alone: the internal format that shows no value.
        if (hideValue)
            at->second->numFmt = FormatProcessor::kNoValueFormat;
        if (icon)
            at->second->icon = static_cast<std::int32_t>(value);
        else
            at->second->fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(Spreadsheet::Color::FromRgb(value));
    }
    return at->second;
}

// The existing cells of the item's ranges, each once. A range costs what its
// rows and cells cost, never its area: an empty position gets its overlay
// where it is drawn (EmptyPositionOverlay), so that a format over a whole
// sheet makes no cell. Ranges that overlap are merged before any cell is
// walked: a cell counts once in an average, a rank or a duplicate, and a
// range repeated thousands of times costs its cells once.
template <class Visit>
void ForEachUsedCellOf(const std::vector<_st_range>& ranges, const Spreadsheet::Datasheet& sheet, Visit&& visit)
{
    std::vector<_st_range> usable;
    usable.reserve(ranges.size());
    for (const _st_range& range : ranges)
        if (range.IsValid() && range.first.row >= 0 && range.first.column >= 0)
            usable.push_back(range);
    if (usable.empty())
        return;
    // Ranges crossing as a grid of lines break into as many pieces as the
    // grid has holes: past a few for each range given, the cells of the
    // rows the ranges span are asked, each once, whether a range holds them.
    if (const auto merged = Utils::DisjointRangesUpTo(usable, 16 * usable.size() + 1024)) {
        for (const _st_range& range : *merged)
            sheet.ForEachCellOfArea(range, visit);
        return;
    }
    _st_range bounds = usable.front();
    for (const _st_range& range : usable)
        bounds.Extend(range);
    Utils::CRangeCover cover(usable);
    sheet.ForEachCellIn(bounds, [&](Spreadsheet::Cell& cell) {
        if (cover.Holds(cell.RowIndex(), cell.ColumnIndex()))
            visit(cell);
    });
}

template <class Visit>
void ForEachUsedCell(const CF::Item& item, const Spreadsheet::Datasheet& sheet, Visit&& visit)
{
    ForEachUsedCellOf(item.Ranges(), sheet, std::forward<Visit>(visit));
}

// A cell that stops holding a number loses the colour (colour scales) or
// the icon (icon sets) it was given.
void ClearMadeOverlay(Spreadsheet::Cell& cell, bool icon)
{
    const Spreadsheet::IncrementalStyle* look = cell.StoredMadeLook();
    if (look && (icon ? look->icon != Spreadsheet::IncrementalStyle::NoIcon : static_cast<bool>(look->fill)))
        cell.SetMadeLook(nullptr);
}

void Mark(Spreadsheet::Cell& cell, std::uint16_t format, bool match)
{
    if (match)
        cell.SetIncrementalStyle(format);
    else if (cell.StoredIncrementalStyleIndex() == format)
        cell.SetIncrementalStyle(NoFormat);
}

struct VariantLess {
    bool operator()(const _st_variant& a, const _st_variant& b) const { return CompareValues(a, b) < 0; }
};

// One whole-range rule's statistic over the item's ranges.
struct CRangeStatistic {
    enum Kind : std::uint8_t { AboveAverage, Duplicates, Top10 };
    Kind kind = AboveAverage;
    std::uint16_t dxf = NoFormat;
    bool above = false;      // AboveAverage
    double average = 0;      // AboveAverage; no numbers: no average
    bool anyNumber = false;
    // Duplicates: the values held by more than one cell.
    std::set<_st_variant, VariantLess> repeated;
    // Top10: the distinct numbers, ascending, and how many of them rank.
    std::vector<double> distinct;
    double ranked = 0;
    bool bottom = false;
};

CRangeStatistic MakeStatistic(const CF::Item& item, Spreadsheet::Datasheet& sheet, R::Rule& rule)
{
    CRangeStatistic statistic;
    statistic.dxf = rule.dxf;
    if (auto* above = dynamic_cast<R::AboveAverage*>(&rule)) {
        statistic.kind = CRangeStatistic::AboveAverage;
        statistic.above = above->above;
        double sum = 0;
        std::size_t count = 0;
        ForEachUsedCell(item, sheet, [&](Spreadsheet::Cell& cell) {
            if (cell.Value().IsNumber()) {
                sum += cell.Value().ToDouble();
                ++count;
            }
        });
        statistic.anyNumber = count > 0;
        statistic.average = count ? sum / static_cast<double>(count) : 0;
    } else if (dynamic_cast<R::DuplicateValues*>(&rule)) {
        statistic.kind = CRangeStatistic::Duplicates;
        std::set<_st_variant, VariantLess> seen;
        ForEachUsedCell(item, sheet, [&](Spreadsheet::Cell& cell) {
            if (!cell.Value().IsEmpty() && !seen.insert(cell.Value()).second)
                statistic.repeated.insert(cell.Value());
        });
    } else if (auto* top = dynamic_cast<R::Top10*>(&rule)) {
        statistic.kind = CRangeStatistic::Top10;
        statistic.bottom = top->bottom;
        ForEachUsedCell(item, sheet, [&](Spreadsheet::Cell& cell) {
            if (cell.Value().IsNumber())
                statistic.distinct.push_back(cell.Value().ToDouble());
        });
        std::sort(statistic.distinct.begin(), statistic.distinct.end());
        statistic.distinct.erase(std::unique(statistic.distinct.begin(), statistic.distinct.end()),
                                 statistic.distinct.end());
        const double count = static_cast<double>(statistic.distinct.size());
        statistic.ranked = top->percent ? count * top->rank / 100.0 : static_cast<double>(top->rank);
    }
    return statistic;
}

// The statistic's mark on one cell, as the pass over the whole range marks it.
void MarkByStatistic(const CRangeStatistic& statistic, Spreadsheet::Cell& cell)
{
    const _st_variant& v = cell.Value();
    switch (statistic.kind) {
    case CRangeStatistic::AboveAverage:
        if (statistic.anyNumber && v.IsNumber())
            Mark(cell, statistic.dxf,
                 statistic.above ? v.ToDouble() > statistic.average : v.ToDouble() < statistic.average);
        return;
    case CRangeStatistic::Duplicates:
        if (!v.IsEmpty())
            Mark(cell, statistic.dxf, statistic.repeated.count(v) > 0);
        return;
    case CRangeStatistic::Top10: {
        if (!v.IsNumber())
            return;
        // The distinct values ranked before this one, from the highest (or
        // the lowest): equal values share a rank.
        const double x = v.ToDouble();
        const auto& d = statistic.distinct;
        const std::size_t before = statistic.bottom
                                       ? static_cast<std::size_t>(std::lower_bound(d.begin(), d.end(), x) - d.begin())
                                       : static_cast<std::size_t>(d.end() - std::upper_bound(d.begin(), d.end(), x));
        Mark(cell, statistic.dxf, static_cast<double>(before) < statistic.ranked);
        return;
    }
    }
}

// Data-bar bounds: multiples of a power-of-ten step around the values.
void SetBarBounds(R::DataBar& bar, const CStatistics& statistics)
{
    double step = Utils::NiceStep(false, statistics.lowest, statistics.highest);
    if (!(step > 0) || !std::isfinite(step)) {
        // All values equal (or none): one step of the value's magnitude
        // either side, so that the bar still has a scale.
        const double magnitude = std::fabs(statistics.lowest);
        step = magnitude > 0 ? std::pow(10.0, std::floor(std::log10(magnitude))) : 1.0;
        if (!(step > 0) || !std::isfinite(step))
            step = 1.0;
        bar.lowerBound = statistics.lowest - step;
        bar.upperBound = statistics.highest + step;
        return;
    }
    bar.upperBound = Utils::RoundToStep(true, false, statistics.highest, step);
    bar.lowerBound = Utils::RoundToStep(false, true, statistics.lowest, step);
}

} // namespace cf_eval_detail

namespace Impl {
bool DataRangeRequired(const Spreadsheet::ConditionalFormatting::Rules::Rule& rule)
{
    return dynamic_cast<const Spreadsheet::ConditionalFormatting::Rules::RuleVO*>(&rule) != nullptr;
}
} // namespace Impl

std::int32_t IconImage(unsigned type, unsigned slot)
{
    using namespace cf_eval_detail;
    if (type < 1 || type >= IconsOfType.size() || slot >= IconsOfType[type].size() || IconsOfType[type][slot] == 0)
        return Spreadsheet::IncrementalStyle::NoIcon;
    return IconsOfType[type][slot];
}

std::int64_t DataBarSlot(unsigned itemIndex, unsigned ruleIndex)
{
    return static_cast<std::int64_t>((std::uint64_t{itemIndex} << 32) | (std::uint64_t{ruleIndex} + 1));
}

CPosition ThresholdPosition(const Spreadsheet::ConditionalFormatting::Rules::RuleVO& rule, double v,
                            const CStatistics& statistics, const std::vector<double>& percentiles)
{
    using cf_eval_detail::ValueObject;
    CPosition position;
    const auto& points = rule.Values();
    const double low = statistics.lowest, high = statistics.highest;
    if (points.Count() == 0 || high == low)
        return position;
    const double r = (v - low) / (high - low);
    double previous = 0;
    bool set = false;
    for (unsigned k = 0; k < points.Count(); ++k) {
        const ValueObject& point = *points.Item(k);
        const bool orEqual = point.value32 != 0;
        // A number, a formula's number or the value at a percentile of the
        // range's numbers: the value passes it or the walk stops.
        std::optional<double> threshold;
        if (point.type == ValueObject::TypeNumber)
            threshold = point.value.ToDouble();
        else if (point.type == ValueObject::TypeFormula && point.value.IsNumber())
            threshold = point.value.ToDouble();
        else if (point.type == ValueObject::TypePercentile && k < percentiles.size())
            threshold = percentiles[k];
        if (threshold) {
            const double x = *threshold;
            if (!(v > x || (v == x && orEqual)))
                break;
            position.index = k;
            set = true;
            if (k > 0)
                position.fraction = r;
        } else if (point.type == ValueObject::TypePercent) {
            const double x = point.value.ToDouble() / 100.0;
            if (r > x || (r == x && orEqual)) {
                position.index = k;
                set = true;
                if (k > 0 && x != previous)
                    position.fraction = (r - previous) / (x - previous);
            }
            previous = x;
        } else if (point.type == ValueObject::TypeMaximum) {
            position.index = k;
            set = true;
            if (k > 0 && previous != 1)
                position.fraction = (r - previous) / (1 - previous);
            break;
        }
    }
    if (!set)
        position.index = points.Count() + 1;
    return position;
}

CPosition ScalePosition(const Spreadsheet::ConditionalFormatting::Rules::RuleVO& rule, double v,
                        const CStatistics& statistics, const std::vector<double>& percentiles)
{
    using cf_eval_detail::ValueObject;
    CPosition position;
    const auto& points = rule.Values();
    const double low = statistics.lowest, high = statistics.highest;
    if (points.Count() == 0 || high == low)
        return position;
    const double r = (v - low) / (high - low);
    // Each point's place between lowest (0) and highest (1).
    std::vector<double> places;
    for (unsigned k = 0; k < points.Count(); ++k) {
        const ValueObject& point = *points.Item(k);
        switch (point.type) {
        case ValueObject::TypeMinimum: places.push_back(0); break;
        case ValueObject::TypeMaximum: places.push_back(1); break;
        case ValueObject::TypeNumber: places.push_back((point.value.ToDouble() - low) / (high - low)); break;
        case ValueObject::TypePercent: places.push_back(point.value.ToDouble() / 100.0); break;
        case ValueObject::TypePercentile:
            // Where the value at that percentile of the numbers stands.
            places.push_back(k < percentiles.size() ? (percentiles[k] - low) / (high - low)
                                                    : point.value.ToDouble() / 100.0);
            break;
        case ValueObject::TypeFormula:
            if (point.value.IsNumber()) {
                places.push_back((point.value.ToDouble() - low) / (high - low));
                break;
            }
            [[fallthrough]];
        default: places.push_back(places.empty() ? 0.0 : places.back()); break;
        }
    }
    if (r <= places.front()) {
        position.index = 0;
        return position;
    }
    for (unsigned k = 1; k < places.size(); ++k) {
        if (r <= places[k]) {
            position.index = k;
            const double width = places[k] - places[k - 1];
            position.fraction = width > 0 ? std::clamp((r - places[k - 1]) / width, 0.0, 1.0) : 1.0;
            return position;
        }
    }
    position.index = static_cast<unsigned>(places.size()); // past the last point: the last colour
    return position;
}

namespace cf_eval_detail {

// The extremes of the numbers of the existing cells in the ranges, and a
// cell holding each.
struct CFound {
    CStatistics statistics;
    _st_point lowestAt;
    _st_point highestAt;
};

CFound Extremes(const std::vector<_st_range>& ranges, const Spreadsheet::Datasheet& sheet)
{
    CFound found;
    CStatistics& statistics = found.statistics;
    ForEachUsedCellOf(ranges, sheet, [&](const Spreadsheet::Cell& cell) {
        if (!cell.Value().IsNumber())
            return;
        const double v = cell.Value().ToDouble();
        const _st_point at(cell.RowIndex(), cell.ColumnIndex());
        if (!statistics.any) {
            statistics = {true, v, v};
            found.lowestAt = found.highestAt = at;
            return;
        }
        if (v > statistics.highest) {
            statistics.highest = v;
            found.highestAt = at;
        } else if (v < statistics.lowest) {
            statistics.lowest = v;
            found.lowestAt = at;
        }
    });
    return found;
}

// The extremes after the changed areas' cells changed, from those cells
// alone where that is exact; none when the scan of every cell is needed
// (the ranges changed since, or the holder of an extreme was edited and
// no edited cell reaches it).
std::optional<CFound> UpdatedExtremes(const CF::Item& item, const Spreadsheet::Datasheet& sheet,
                                      const CStatistics& last, const CKnownExtremes& known,
                                      const std::vector<_st_ref>& changed)
{
    if (!known.valid || known.sheet != &sheet || known.ranges != item.Ranges())
        return std::nullopt;
    std::vector<_st_range> edited;
    std::vector<_st_range> pieces;
    for (const _st_ref& area : changed) {
        // Other sheets' cells are no cells of the item's.
        if (!area.IsArea() || !area.range.IsValid() || area.sheet == _st_ref::NoSheet)
            return std::nullopt;
        if (area.sheet != sheet.SheetIndex())
            continue;
        edited.push_back(area.range);
        for (const _st_range& range : item.Ranges())
            if (range.IsValid() && range.Intersects(area.range))
                pieces.push_back(range.Intersection(area.range));
    }
    const CFound local = Extremes(pieces, sheet);
    if (!known.any)
        return local; // no numbers but the edited cells' (none keeps the older extremes)
    const auto wasEdited = [&](_st_point at) {
        return std::any_of(edited.begin(), edited.end(), [&](const _st_range& area) { return area.Contains(at); });
    };
    const auto holds = [&](_st_point at, double value) {
        const Spreadsheet::Cell* cell = sheet.FindCell(at.row, at.column);
        return cell && cell->Value().IsNumber() && cell->Value().ToDouble() == value;
    };
    CFound result;
    result.statistics = {true, last.lowest, last.highest};
    result.lowestAt = known.lowestAt;
    result.highestAt = known.highestAt;
    // A holder outside the edit that no longer holds its extreme changed
    // unannounced: every cell is looked at again.
    if (!wasEdited(known.lowestAt) && !holds(known.lowestAt, last.lowest))
        return std::nullopt;
    if (!wasEdited(known.highestAt) && !holds(known.highestAt, last.highest))
        return std::nullopt;
    if (local.statistics.any && local.statistics.lowest <= last.lowest) {
        result.statistics.lowest = local.statistics.lowest;
        result.lowestAt = local.lowestAt;
    } else if (wasEdited(known.lowestAt)) {
        return std::nullopt;
    }
    if (local.statistics.any && local.statistics.highest >= last.highest) {
        result.statistics.highest = local.statistics.highest;
        result.highestAt = local.highestAt;
    } else if (wasEdited(known.highestAt)) {
        return std::nullopt;
    }
    return result;
}

} // namespace cf_eval_detail

CStatistics Collect(const Spreadsheet::ConditionalFormatting::Item& item)
{
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(item.Owner());
    if (!sheet)
        return {};
    return cf_eval_detail::Extremes(item.Ranges(), *sheet).statistics;
}

std::vector<double> PercentileValues(const Spreadsheet::ConditionalFormatting::Rules::RuleVO& rule,
                                     const std::vector<_st_range>& ranges, const Spreadsheet::Datasheet& sheet)
{
    using cf_eval_detail::ValueObject;
    const auto& points = rule.Values();
    bool any = false;
    for (unsigned k = 0; k < points.Count() && !any; ++k)
        any = points.Item(k) && points.Item(k)->type == ValueObject::TypePercentile;
    if (!any)
        return {};
    std::vector<double> numbers;
    cf_eval_detail::ForEachUsedCellOf(ranges, sheet, [&](const Spreadsheet::Cell& cell) {
        if (cell.Value().IsNumber())
            numbers.push_back(cell.Value().ToDouble());
    });
    std::vector<double> values(points.Count(), 0.0);
    for (unsigned k = 0; k < points.Count(); ++k)
        if (points.Item(k) && points.Item(k)->type == ValueObject::TypePercentile)
            values[k] = Utils::PercentileOf(numbers, std::clamp(points.Item(k)->value.ToDouble() / 100.0, 0.0, 1.0));
    return values;
}

namespace cf_eval_detail {

// The item's place in its sheet's list, which a data bar's slot names.
unsigned ItemIndexOf(const CF::Item& item, Spreadsheet::Datasheet& sheet)
{
    auto& items = sheet.GetConditionalFormats();
    // The engine keeps the places while the list stays as it is: a sheet of
    // many bars would otherwise walk its list once for each.
    if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(sheet.GetBook())) {
        const unsigned place = impl->ConditionFormats().PlaceOf(items, item);
        return place == Utils::Invalid<unsigned> ? 0 : place;
    }
    unsigned itemIndex = 0;
    for (unsigned i = 0; i < items.Count(); ++i)
        if (items.Item(i).Get() == &item)
            itemIndex = i;
    return itemIndex;
}

// Whether the formula gives one value wherever it is read: constants and
// single cells fixed in both row and column, joined by operators that
// compute a value. Functions (ROW() reads the position, RAND() each call),
// names, areas (read by implicit intersection at the position) and
// relative references keep the evaluation at each cell.
bool ReadsNoPosition(Spreadsheet::Expression* expression, std::uint16_t sheet)
{
    auto* compiled = CExpression<Spreadsheet::Expression>::Of(expression);
    if (!compiled)
        return true; // a plain expression is its value
    if (compiled->FormulaIndex() == Spreadsheet::Expression::NoFormula && !compiled->FormulaText().empty()) {
        if (compiled->Sheet() == 0xFFFF)
            compiled->SetSheet(sheet);
        compiled->Compile();
    }
    if (compiled->FormulaIndex() == Spreadsheet::Expression::NoFormula)
        return true; // evaluates to its stored value
    const Packed::CArray packed = compiled->PackedItems();
    if (packed.length == 0)
        return false;
    const CalculationTree::CUnpackScope scope;
    const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, _st_origin(sheet, 0, 0));
    if (!unpacked.valid)
        return false;
    using namespace FunctionFactory;
    for (std::uint16_t i = 0; i < unpacked.count; ++i) {
        const CalculationTree::CItem& item = unpacked.items[i];
        switch (item.Kind()) {
        case CalculationTree::ItemSpaceBefore:
        case CalculationTree::ItemSpaceAfter: continue;
        case CalculationTree::ItemCall:
            if (item.id < OpPlus || item.id > OpGreaterEqual || item.id == OpRange)
                return false;
            continue;
        case CalculationTree::ItemOperand:
            if (const _st_ref* ref = item.value.GetRef()) {
                const bool fixedCell = ref->IsSingleCell() && ref->IsFirstRowAbsolute() && ref->IsLastRowAbsolute() &&
                                       ref->IsFirstColumnAbsolute() && ref->IsLastColumnAbsolute();
                if (!fixedCell && !ref->IsRefError())
                    return false;
            }
            continue;
        default: return false;
        }
    }
    return true;
}

// A rule formula's operand as one refresh reads it: evaluated once when it
// reads no position, else at each cell.
class COperand {
public:
    COperand() = default;
    COperand(Spreadsheet::Expression* expression, const _st_address& first, _st_point anchor, bool once)
        : m_expression(expression), m_fixed(once && expression && ReadsNoPosition(expression, first.sheet))
    {
        if (m_fixed)
            m_value = EvaluateAt(expression, first, anchor);
    }
    explicit operator bool() const noexcept { return m_expression != nullptr; }
    bool Fixed() const noexcept { return m_fixed; }
    // The value at the cell; scratch holds it when it is read there.
    const _st_variant& At(const _st_address& at, _st_point anchor, _st_variant& scratch) const
    {
        if (m_fixed)
            return m_value;
        scratch = EvaluateAt(m_expression, at, anchor);
        return scratch;
    }

private:
    Spreadsheet::Expression* m_expression = nullptr;
    bool m_fixed = false;
    _st_variant m_value;
};

// What one rule of an item does at each cell, decided once per refresh.
struct CPlannedRule {
    enum Kind : std::uint8_t {
        ColorScale, IconSet, DataBar, CellIs, Formula, ContainsText,
        Blanks, NotBlanks, Errors, NotErrors,
        NoMatch // the other kinds: only the clearing of the format
    };
    Kind kind = NoMatch;
    unsigned index = 0;
    R::Rule* rule = nullptr;
    std::uint16_t dxf = NoFormat;
    std::uint8_t op = 0;
    // Decided by the item's value points (scales, bars, icons): shows
    // nothing at an empty position.
    bool valueKind = false;
    COperand first, second;
    // Text rules: the lowered needle when it does not change from cell to
    // cell.
    bool needleFixed = false;
    std::u16string needle;
    // Scales and icon sets: the value at each percentile point, worked out
    // over the ranges' numbers once per plan.
    std::vector<double> percentiles;
};

// An item's rules in evaluation order with what each cell shares: the
// sheet, the book, the anchor and the item's place in its sheet's list.
struct CItemPlan {
    Spreadsheet::Datasheet* sheet = nullptr;
    Spreadsheet::Book* book = nullptr;
    std::uint16_t sheetIndex = 0;
    _st_point anchor;
    unsigned itemIndex = 0;
    std::vector<CPlannedRule> rules;
};

// once: evaluate the operands that read no position now, for a walk over
// many cells.
CItemPlan MakePlan(CF::Item& item, Spreadsheet::Datasheet& sheet, unsigned itemIndex, bool once, bool forValues = true)
{
    CItemPlan plan;
    plan.sheet = &sheet;
    plan.book = sheet.GetBook();
    plan.sheetIndex = sheet.SheetIndex();
    plan.anchor = AnchorOf(item);
    plan.itemIndex = itemIndex;
    const _st_address first(plan.sheetIndex, plan.anchor);
    R::Rules& rules = item.GetRules();
    for (unsigned index = 0; index < rules.Count(); ++index) {
        R::Rule* rule = rules.Item(index).Get();
        // Whole-range kinds were decided over the ranges; their results stay.
        if (!rule || IsWholeRangeKind(*rule))
            continue;
        const bool needsRange = Impl::DataRangeRequired(*rule);
        if (rule->dxf == NoFormat && !needsRange)
            continue;
        CPlannedRule& planned = plan.rules.emplace_back();
        planned.index = index;
        planned.rule = rule;
        planned.dxf = rule->dxf;
        planned.valueKind = needsRange;
        if (dynamic_cast<R::ColorScale*>(rule) || dynamic_cast<R::IconSet*>(rule)) {
            planned.kind = dynamic_cast<R::ColorScale*>(rule) ? CPlannedRule::ColorScale : CPlannedRule::IconSet;
            // Empty positions show neither: their plans need no percentile.
            if (forValues)
                planned.percentiles = PercentileValues(static_cast<R::RuleVO&>(*rule), item.Ranges(), sheet);
        }
        else if (dynamic_cast<R::DataBar*>(rule))
            planned.kind = CPlannedRule::DataBar;
        else if (auto* cellIs = dynamic_cast<R::CellIs*>(rule)) {
            planned.kind = CPlannedRule::CellIs;
            planned.op = static_cast<std::uint8_t>(cellIs->op);
            planned.first = COperand(cellIs->Formula1(), first, plan.anchor, once);
            if (cellIs->op == R::CellIs::Between || cellIs->op == R::CellIs::NotBetween)
                planned.second = COperand(cellIs->Formula2(), first, plan.anchor, once);
        } else if (auto* formula = dynamic_cast<R::Formula*>(rule)) {
            planned.kind = CPlannedRule::Formula;
            planned.first = COperand(formula->GetFormula(), first, plan.anchor, once);
        } else if (auto* text = dynamic_cast<R::ContainsText*>(rule)) {
            planned.kind = CPlannedRule::ContainsText;
            planned.op = static_cast<std::uint8_t>(text->op);
            if (!text->text.empty()) {
                planned.needleFixed = true;
                planned.needle = Lower(text->text);
            } else {
                planned.first = COperand(text->GetFormula(), first, plan.anchor, once);
                if (planned.first.Fixed()) {
                    planned.needleFixed = true;
                    _st_variant unused;
                    planned.needle = Lower(planned.first.At(first, plan.anchor, unused).ToString());
                }
            }
        } else if (dynamic_cast<R::ContainsBlanks*>(rule))
            planned.kind = CPlannedRule::Blanks;
        else if (dynamic_cast<R::NotContainsBlanks*>(rule))
            planned.kind = CPlannedRule::NotBlanks;
        else if (dynamic_cast<R::ContainsErrors*>(rule))
            planned.kind = CPlannedRule::Errors;
        else if (dynamic_cast<R::NotContainsErrors*>(rule))
            planned.kind = CPlannedRule::NotErrors;
    }
    return plan;
}

bool PlannedCellIsMatches(const CPlannedRule& planned, const _st_variant& v, const _st_address& at, _st_point anchor)
{
    if (!planned.first)
        return false;
    _st_variant scratch1, scratch2;
    const _st_variant& p = planned.first.At(at, anchor, scratch1);
    if (p.IsError())
        return false;
    auto second = [&]() -> const _st_variant* {
        if (!planned.second)
            return nullptr;
        const _st_variant& p2 = planned.second.At(at, anchor, scratch2);
        return p2.IsError() ? nullptr : &p2;
    };
    switch (planned.op) {
    case R::CellIs::Between: {
        const _st_variant* p2 = second();
        return p2 && CompareValues(p, v) <= 0 && CompareValues(v, *p2) <= 0;
    }
    case R::CellIs::NotBetween: {
        const _st_variant* p2 = second();
        return p2 && (CompareValues(v, p) < 0 || CompareValues(v, *p2) > 0);
    }
    case R::CellIs::Equal: return CompareValues(v, p) == 0;
    case R::CellIs::NotEqual: return CompareValues(v, p) != 0;
    case R::CellIs::LessThan: return CompareValues(v, p) < 0;
    case R::CellIs::LessThanOrEqual: return CompareValues(v, p) <= 0;
    case R::CellIs::GreaterThan: return CompareValues(v, p) > 0;
    case R::CellIs::GreaterThanOrEqual: return CompareValues(v, p) >= 0;
    default: return false;
    }
}

bool PlannedTextMatches(const CPlannedRule& planned, const _st_variant& v, const _st_address& at, _st_point anchor)
{
    if (v.IsEmpty() || v.IsError())
        return false;
    std::u16string readNeedle;
    if (!planned.needleFixed) {
        if (!planned.first)
            return false;
        _st_variant scratch;
        readNeedle = Lower(planned.first.At(at, anchor, scratch).ToString());
    }
    const std::u16string& needle = planned.needleFixed ? planned.needle : readNeedle;
    const std::u16string hay = Lower(v.ToString());
    switch (planned.op) {
    case R::ContainsText::Contains: return hay.find(needle) != std::u16string::npos;
    case R::ContainsText::NotContains: return hay.find(needle) == std::u16string::npos;
    case R::ContainsText::BeginsWith: return hay.starts_with(needle);
    case R::ContainsText::EndsWith: return hay.ends_with(needle);
    default: return false;
    }
}

bool PlannedRuleMatches(const CPlannedRule& planned, const _st_variant& v, const _st_address& at, _st_point anchor)
{
    switch (planned.kind) {
    case CPlannedRule::CellIs: return PlannedCellIsMatches(planned, v, at, anchor);
    case CPlannedRule::Formula: {
        if (!planned.first)
            return false;
        _st_variant scratch;
        return planned.first.At(at, anchor, scratch).ToBool();
    }
    case CPlannedRule::ContainsText: return PlannedTextMatches(planned, v, at, anchor);
    case CPlannedRule::Blanks: return v.IsEmpty() || (v.IsString() && IsBlankText(v.GetString()));
    case CPlannedRule::NotBlanks: return !v.IsEmpty() && !(v.IsString() && IsBlankText(v.GetString()));
    case CPlannedRule::Errors: return v.IsError();
    case CPlannedRule::NotErrors: return !v.IsError();
    default: return false;
    }
}

void ApplyScale(const CItemPlan& plan, const CPlannedRule& planned, const CStatistics& statistics,
                Spreadsheet::Cell& cell, const _st_variant& v)
{
    const auto& scale = static_cast<const R::ColorScale&>(*planned.rule);
    const auto& colors = scale.Colors();
    if (!v.IsNumber() || colors.empty() || scale.Values().Count() == 0) {
        ClearMadeOverlay(cell, false);
        return;
    }
    Spreadsheet::Book& book = *plan.book;
    const CPosition p = ScalePosition(scale, v.ToDouble(), statistics, planned.percentiles);
    std::uint32_t rgb;
    if (p.index == CPosition::None || p.index >= colors.size())
        rgb = ToColorRef(book, colors.back());
    else if (p.index == 0)
        rgb = ToColorRef(book, colors.front());
    else {
        const std::uint32_t a = ToColorRef(book, colors[p.index - 1]);
        const std::uint32_t b = ToColorRef(book, colors[p.index]);
        rgb = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            rgb |= MixChannel((a >> shift) & 0xFF, (b >> shift) & 0xFF, p.fraction) << shift;
    }
    cell.SetMadeLook(MadeLook(book, false, rgb));
}

void ApplyIcon(const CItemPlan& plan, const CPlannedRule& planned, const CStatistics& statistics, Spreadsheet::Cell& cell,
               const _st_variant& v)
{
    const auto& icons = static_cast<const R::IconSet&>(*planned.rule);
    if (!v.IsNumber() || icons.Values().Count() == 0 || icons.icons == 0) {
        ClearMadeOverlay(cell, true);
        return;
    }
    const CPosition p = ThresholdPosition(icons, v.ToDouble(), statistics, planned.percentiles);
    const unsigned classes = icons.Values().Count();
    unsigned slot = p.index != CPosition::None && p.index < classes ? p.index : 0;
    if (icons.reverse)
        slot = classes - 1 - slot;
    std::int32_t image = IconImage(icons.icons, slot);
    if (image == Spreadsheet::IncrementalStyle::NoIcon && icons.icons <= 17)
        image = IconImage(icons.icons, 0);
    if (icons.icons > 17)
        image = Spreadsheet::IncrementalStyle::NoIcon;
    if (image == Spreadsheet::IncrementalStyle::NoIcon)
        ClearMadeOverlay(cell, true);
    else
        cell.SetMadeLook(MadeLook(*plan.book, true, static_cast<std::uint32_t>(image), !icons.showValue));
}

// The item's cell-by-cell rules at one existing cell, as planned.
void ApplyPlanned(const CItemPlan& plan, const CStatistics& statistics, Spreadsheet::Cell& cell)
{
    const _st_address at(plan.sheetIndex, _st_point(cell.RowIndex(), cell.ColumnIndex()));
    const _st_variant& v = cell.Value();
    for (const CPlannedRule& planned : plan.rules) {
        if (planned.dxf != NoFormat && cell.StoredIncrementalStyleIndex() == planned.dxf)
            cell.SetIncrementalStyle(NoFormat);
        switch (planned.kind) {
        case CPlannedRule::ColorScale:
            ApplyScale(plan, planned, statistics, cell, v);
            continue;
        case CPlannedRule::IconSet:
            ApplyIcon(plan, planned, statistics, cell, v);
            continue;
        case CPlannedRule::DataBar: {
            const std::int64_t slot = DataBarSlot(plan.itemIndex, planned.index);
            if (v.IsNumber())
                cell.Extra().conditionalFormat = slot;
            else if (cell.HasExtra() && cell.Extra().conditionalFormat == slot)
                cell.Extra().conditionalFormat = 0; // no longer a number: no bar
            continue;
        }
        default: break;
        }
        if (planned.dxf != NoFormat && PlannedRuleMatches(planned, v, at, plan.anchor))
            cell.SetIncrementalStyle(planned.dxf);
    }
}

} // namespace cf_eval_detail

void Apply(Spreadsheet::ConditionalFormatting::Item& item, const CStatistics& statistics, Spreadsheet::Cell& target)
{
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(item.Owner());
    if (!sheet || !sheet->GetBook())
        return;
    using namespace cf_eval_detail;
    ApplyPlanned(MakePlan(item, *sheet, ItemIndexOf(item, *sheet), false), statistics, target);
}

struct CEmptyPlan {
    std::uint64_t stamp = 0;
    std::uint64_t generation = 0;
    cf_eval_detail::CItemPlan plan;
};

std::uint16_t EmptyPositionOverlay(Spreadsheet::Datasheet& sheet, _st_point position)
{
    using namespace cf_eval_detail;
    std::uint16_t overlay = NoFormat;
    if (!sheet.GetBook())
        return overlay;
    const _st_address at(sheet.SheetIndex(), position);
    const _st_variant empty;
    auto& items = sheet.GetConditionalFormats();
    // The walk of Apply over a cell that holds nothing: scales, icons and
    // bars show nothing there, nor do the kinds decided over the range.
    const auto applyPlan = [&](const CItemPlan& plan) {
        for (const CPlannedRule& planned : plan.rules) {
            if (planned.dxf == NoFormat || planned.valueKind)
                continue;
            if (overlay == planned.dxf)
                overlay = NoFormat;
            if (PlannedRuleMatches(planned, empty, at, plan.anchor))
                overlay = planned.dxf;
        }
    };
    const auto apply = [&](CF::Item& item, unsigned place) { applyPlan(MakePlan(item, sheet, place, false, false)); };
    if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(sheet.GetBook())) {
        const std::uint64_t generation = items.Generation();
        for (unsigned place : impl->ConditionFormats().ItemsCovering(items, position)) {
            CF::Item& item = *items.Item(place);
            auto* layered = dynamic_cast<CItem<CF::Item>*>(&item);
            if (!layered) {
                apply(item, place);
                continue;
            }
            // A screenful of empty positions under the same formats plans
            // each format once, not once per position. The plan reads every
            // operand where it is asked, as a plan made there would.
            std::shared_ptr<CEmptyPlan>& kept = layered->EmptyPlan();
            if (!kept || kept->stamp != layered->RefreshStamp() || kept->generation != generation ||
                kept->plan.itemIndex != place || kept->plan.sheetIndex != sheet.SheetIndex() ||
                kept->plan.sheet != &sheet || kept->plan.anchor != AnchorOf(item)) {
                auto made = std::make_shared<CEmptyPlan>();
                made->stamp = layered->RefreshStamp();
                made->generation = generation;
                made->plan = MakePlan(item, sheet, place, false, false);
                kept = std::move(made);
            }
            // Held: a rule formula read here may change the item.
            const std::shared_ptr<CEmptyPlan> held = kept;
            applyPlan(held->plan);
        }
        return overlay;
    }
    // A book of the model alone has no engine: every item is looked at.
    for (unsigned i = 0; i < items.Count(); ++i) {
        CF::Item* item = items.Item(i).Get();
        if (item && std::any_of(item->Ranges().begin(), item->Ranges().end(),
                                [&](const _st_range& range) { return range.Contains(position); }))
            apply(*item, i);
    }
    return overlay;
}

void RefreshExtremes(Spreadsheet::ConditionalFormatting::Item& item, CStatistics& extremes, CKnownExtremes* known,
                     const std::vector<_st_ref>* changed)
{
    using namespace cf_eval_detail;
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(item.Owner());
    if (!sheet) {
        if (known)
            *known = {};
        return;
    }
    R::Rules& rules = item.GetRules();
    bool needsRange = false;
    for (unsigned i = 0; i < rules.Count(); ++i)
        needsRange = needsRange || (rules.Item(i) && Impl::DataRangeRequired(*rules.Item(i)));
    // Unscanned, the cells may change unseen.
    if (known && !needsRange)
        *known = {};
    if (needsRange) {
        std::optional<CFound> found;
        if (known && changed)
            found = UpdatedExtremes(item, *sheet, extremes, *known, *changed);
        if (!found)
            found = Extremes(item.Ranges(), *sheet);
        if (known) {
            known->valid = true;
            known->any = found->statistics.any;
            known->lowestAt = found->lowestAt;
            known->highestAt = found->highestAt;
            known->sheet = sheet;
            if (known->ranges != item.Ranges())
                known->ranges = item.Ranges();
        }
        // Ranges without a number keep the extremes of the last refresh.
        if (found->statistics.any)
            extremes = found->statistics;
        extremes.any = true;
        for (unsigned i = 0; i < rules.Count(); ++i)
            if (auto* bar = dynamic_cast<R::DataBar*>(rules.Item(i).Get()))
                SetBarBounds(*bar, extremes);
        // Value objects are written for $A$1 of the item's sheet.
        const _st_address first(sheet->SheetIndex(), _st_point(0, 0));
        for (unsigned i = 0; i < rules.Count(); ++i) {
            auto* vo = dynamic_cast<R::RuleVO*>(rules.Item(i).Get());
            if (!vo)
                continue;
            for (unsigned k = 0; k < vo->Values().Count(); ++k) {
                ValueObject& point = *vo->Values().Item(k);
                if (point.formula)
                    point.value = EvaluateAt(point.formula, first, first.point);
            }
        }
    }
}

void Refresh(Spreadsheet::ConditionalFormatting::Item& item, CStatistics& extremes)
{
    using namespace cf_eval_detail;
    RefreshExtremes(item, extremes);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(item.Owner());
    if (!sheet || item.Ranges().empty())
        return;
    R::Rules& rules = item.GetRules();
    bool perCell = false;
    for (unsigned i = 0; i < rules.Count(); ++i) {
        R::Rule* rule = rules.Item(i).Get();
        if (!rule)
            continue;
        if (rule->dxf != NoFormat && IsWholeRangeKind(*rule)) {
            const CRangeStatistic statistic = MakeStatistic(item, *sheet, *rule);
            ForEachUsedCell(item, *sheet, [&](Spreadsheet::Cell& cell) { MarkByStatistic(statistic, cell); });
        }
        perCell = perCell || !IsWholeRangeKind(*rule);
    }
    if (perCell) {
        // Only a data bar needs the item's place; finding it walks the list.
        bool bar = false;
        for (unsigned i = 0; i < rules.Count() && !bar; ++i)
            bar = dynamic_cast<R::DataBar*>(rules.Item(i).Get()) != nullptr;
        if (!sheet->GetBook())
            return;
        const CItemPlan plan = MakePlan(item, *sheet, bar ? ItemIndexOf(item, *sheet) : 0, true);
        ForEachUsedCell(item, *sheet, [&](Spreadsheet::Cell& cell) { ApplyPlanned(plan, extremes, cell); });
    }
}

struct CItemLooks {
    std::uint64_t stamp = 0;
    // The sheet's list as it was: a data bar names the item's place in it.
    std::uint64_t generation = 0;
    _st_point anchor;
    std::vector<cf_eval_detail::CRangeStatistic> statistics;
    bool perCell = false;
    cf_eval_detail::CItemPlan plan;
};

void ApplyRefreshed(Spreadsheet::ConditionalFormatting::Item& item, std::shared_ptr<CItemLooks>& looks,
                    std::uint64_t stamp, const CStatistics& extremes, Spreadsheet::Cell& cell)
{
    using namespace cf_eval_detail;
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(item.Owner());
    if (!sheet || !sheet->GetBook() || item.Ranges().empty())
        return;
    const std::uint64_t generation = sheet->GetConditionalFormats().Generation();
    // An item moved by lines inserted or removed before it keeps its
    // refresh (its cells and what its rules read moved with it), not the
    // first cell its rules are read from.
    const _st_point anchor = AnchorOf(item);
    if (!looks || looks->stamp != stamp || looks->generation != generation || looks->anchor != anchor) {
        // Once per refresh, at the first cell read after it: the whole-range
        // statistics and the plan of the cell-by-cell rules.
        auto made = std::make_shared<CItemLooks>();
        made->stamp = stamp;
        made->generation = generation;
        made->anchor = anchor;
        R::Rules& rules = item.GetRules();
        bool bar = false;
        for (unsigned i = 0; i < rules.Count(); ++i) {
            R::Rule* rule = rules.Item(i).Get();
            if (!rule)
                continue;
            if (rule->dxf != NoFormat && IsWholeRangeKind(*rule))
                made->statistics.push_back(MakeStatistic(item, *sheet, *rule));
            made->perCell = made->perCell || !IsWholeRangeKind(*rule);
            bar = bar || dynamic_cast<R::DataBar*>(rule) != nullptr;
        }
        if (made->perCell)
            made->plan = MakePlan(item, *sheet, bar ? ItemIndexOf(item, *sheet) : 0, true);
        looks = std::move(made);
    }
    // Held: a rule formula read here may refresh the item again.
    const std::shared_ptr<CItemLooks> held = looks;
    for (const CRangeStatistic& statistic : held->statistics)
        MarkByStatistic(statistic, cell);
    if (held->perCell)
        ApplyPlanned(held->plan, extremes, cell);
}

void ApplyAll(Spreadsheet::ConditionalFormatting::Item& item, const std::vector<_st_ref>* changed)
{
    if (auto* layered = dynamic_cast<CItem<Spreadsheet::ConditionalFormatting::Item>*>(&item)) {
        layered->Refresh(changed);
        return;
    }
    CStatistics extremes;
    Refresh(item, extremes);
}

} // namespace WbLib::ConditionalFormatting
