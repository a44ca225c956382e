#include "charts/ChartData.h"

#include "formula/SerialDate.h"
#include "foundation/Assert.h"
#include "foundation/AxisScale.h"
#include "foundation/Cast.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ChartArea.h"
#include "model/ChartGroup.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/BookImpl.h"
#include "workbook/ReferenceParser.h"
#include "workbook/extractors/Lookups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ChartLib {

namespace C = Spreadsheet::Charts;

namespace {

// The parts of a reference list "A1:A3,B1:B3" or "(A1:A3,B1:B3)": commas
// inside quoted sheet names and brackets do not separate.
std::vector<std::u16string_view> SplitReferenceList(std::u16string_view text)
{
    while (text.size() >= 2 && text.front() == u'(' && text.back() == u')')
        text = text.substr(1, text.size() - 2);
    std::vector<std::u16string_view> parts;
    bool quoted = false;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'[' || c == u'('))
            ++depth;
        else if (!quoted && (c == u']' || c == u')') && depth > 0)
            --depth;
        else if (!quoted && depth == 0 && c == u',') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool IsReadableReference(const _st_ref& ref)
{
    if (ref.IsName() || ref.IsTable())
        return true;
    return ref.IsArea() && !ref.IsRefError() && ref.sheet != _st_ref::NoSheet && ref.range.IsValid();
}

// Names stay names so that a later change of their definition is read.
std::vector<_st_ref> ParseReferences(Spreadsheet::Book& book, std::u16string_view text, std::uint16_t sheet)
{
    const auto* logic = Spreadsheet::Cast::To<WbLib::CBookImpl>(&book);
    if (!logic || text.empty())
        return {};
    std::vector<_st_ref> references;
    for (std::u16string_view part : SplitReferenceList(text)) {
        const _st_ref ref = logic->ReferenceParser().Parse(part, _st_ref(sheet, 0, 0), 0);
        if (!IsReadableReference(ref))
            return {};
        references.push_back(ref);
    }
    return references;
}

// The area a parsed reference reads now, or none.
std::optional<_st_ref> AreaOf(Spreadsheet::Book& book, const _st_ref& ref)
{
    _st_ref area = ref;
    if (ref.IsName()) {
        const _st_variant value = SpreadsheetExtractors::NameValue(&book, ref.sheet);
        const _st_ref* named = value.GetRef();
        if (!named)
            return std::nullopt;
        area = *named;
        if (area.IsTable())
            area = SpreadsheetExtractors::ResolveReference(&book, area, _st_ref());
    } else if (ref.IsTable()) {
        area = SpreadsheetExtractors::ResolveReference(&book, ref, _st_ref());
    }
    if (!area.IsArea() || area.IsRefError() || area.sheet == _st_ref::NoSheet || !area.range.IsValid())
        return std::nullopt;
    return area;
}

// Along the first row when the area spans several columns, else down the
// first column.
// The values of an area's cells in order; with visibleOnly, those of hidden
// rows and columns are left out, as a chart that plots visible cells only
// reads them.
void ReadArea(Spreadsheet::Book& book, const _st_ref& area, std::vector<_st_variant>& values, bool visibleOnly)
{
    auto* sheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(book.GetSheets().Item(area.sheet));
    if (!sheet)
        return;
    const bool alongRow = area.range.first.column != area.range.last.column;
    const std::int32_t from = alongRow ? area.range.first.column : area.range.first.row;
    std::int32_t to = alongRow ? area.range.last.column : area.range.last.row;
    if (static_cast<std::int64_t>(to) - from >= MaxPlainReadLength) {
        const _st_range& used = sheet->UsedRange().range;
        to = std::min(to, used.IsValid() ? (alongRow ? used.last.column : used.last.row) : from);
    }
    for (std::int32_t i = from; i <= to; ++i) {
        const std::int32_t row = alongRow ? area.range.first.row : i;
        const std::int32_t column = alongRow ? i : area.range.first.column;
        if (visibleOnly && (sheet->GetRows().IsHidden(row) || sheet->GetColumns().IsHidden(column)))
            continue;
        Spreadsheet::Cell* cell = SpreadsheetExtractors::MergeAnchor(sheet->FindCell(row, column));
        values.push_back(cell ? cell->Value() : _st_variant());
    }
}

const C::Area* AreaOfGroup(const C::Chart& group)
{
    const C::Plot* plot = group.GetPlot();
    return plot ? plot->GetArea() : nullptr;
}

bool IsNumeric(const _st_variant& value) { return value.IsNumber(); }

void CategoryAxisRange(C::Chart2D& group, const C::Data2D& data)
{
    auto* axis = Spreadsheet::Cast::To<C::AxisDynamic>(group.CategoryAxis());
    if (!axis || (axis->Flags() & 0x03) == 0x03)
        return;
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    for (const _st_variant& category : data.Categories()) {
        if (category.IsError() || category.IsEmpty())
            continue;
        if (!IsNumeric(category))
            return;
        const double value = ChartNumber(category);
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    }
    // One number spreads to a range around it; one date is a day of its own.
    if (low == high && !Spreadsheet::Cast::To<C::AxisDate>(axis)) {
        double step = 0.0;
        if (Utils::AxisBounds(low, low, high, step))
            axis->baseUnit = step;
    }
    if (!(axis->Flags() & 0x01))
        axis->SetMinimum(low);
    if (!(axis->Flags() & 0x02))
        axis->SetMaximum(high);
}

// The group's value axis when it is one: a date or category axis in its
// place gets no automatic value range.
C::AxisVal* ValueAxisOf(C::Chart2D& group) { return Spreadsheet::Cast::To<C::AxisVal>(group.ValueAxis()); }

// The scaling (or the file's flags for it) gives that end of the axis.
bool GivenMinimum(const C::AxisVal& axis) { return axis.Scaling().Min().has_value() || (axis.Flags() & 0x01); }
bool GivenMaximum(const C::AxisVal& axis) { return axis.Scaling().Max().has_value() || (axis.Flags() & 0x02); }

// An automatic range reaches 0 unless its values lie close together (their
// spread no more than a sixth of the end farthest from 0), as the file
// format's charts draw every kind: bars grow from zero, and a line or a
// secondary axis over columns starts where they do. Equal values reach 0
// too: a range of no length would leave the axis one stop and the bars no
// height.
void ExtendAutomaticRange(C::AxisVal& axis, double low, double high)
{
    if (low > 0 && (low == high || (high - low) / high > 1.0 / 6))
        low = 0;
    else if (high < 0 && (low == high || (high - low) / -low > 1.0 / 6))
        high = 0;
    ExtendMinimum(axis, low);
    ExtendMaximum(axis, high);
}

} // namespace

C::DataSetRef* AsReference(C::DataSet* data)
{
    struct : Spreadsheet::Visitors::Charts::DataSet {
        void Visit(C::DataSetRef& found) override { result = &found; }
        C::DataSetRef* result = nullptr;
    } visitor;
    if (data)
        data->Accept(visitor);
    return visitor.result;
}

const C::DataSetRef* AsReference(const C::DataSet* data) { return AsReference(const_cast<C::DataSet*>(data)); }

C::Chart2D* As2D(C::Chart* group)
{
    struct : Spreadsheet::Visitors::Chart {
        void Visit(C::Chart2D& found) override { result = &found; }
        C::Chart2D* result = nullptr;
    } visitor;
    if (group)
        group->Accept(visitor);
    return visitor.result;
}

const C::Chart2D* As2D(const C::Chart* group) { return As2D(const_cast<C::Chart*>(group)); }

namespace {

const C::Area* ChartAreaOfData(const C::DataSet& data)
{
    const C::Serie* serie = data.GetSerie();
    const C::Chart* group = serie ? serie->GetGroup() : nullptr;
    return group ? AreaOfGroup(*group) : nullptr;
}

} // namespace

Spreadsheet::Sheet* ChartSheetOf(const C::DataSet& data)
{
    const C::Area* area = ChartAreaOfData(data);
    return area ? area->Owner() : nullptr;
}

void RebuildReferenceData(C::DataSetRef& data)
{
    Spreadsheet::Sheet* sheet = ChartSheetOf(data);
    if (!sheet)
        return;
    Spreadsheet::Book* book = sheet->GetBook();
    Utils::Assert(book != nullptr, u"Rebuild: Invalid book");
    std::vector<_st_variant>& values = data.CachedValues();
    values.clear();
    std::vector<_st_ref>& references = data.References();
    if (references.empty())
        references = ParseReferences(*book, data.Reference(), sheet->SheetIndex());
    const C::Area* chart = ChartAreaOfData(data);
    const bool visibleOnly = !chart || chart->plotVisibleOnly;
    for (const _st_ref& ref : references)
        if (const std::optional<_st_ref> area = AreaOf(*book, ref))
            ReadArea(*book, *area, values, visibleOnly);
}

double ChartNumber(const _st_variant& value)
{
    const double number = value.ToDouble();
    return std::isfinite(number) ? number : 0.0;
}

unsigned PointCount(const C::Serie& serie)
{
    const unsigned values = serie.Values() ? serie.Values()->PointCount() : 0;
    const unsigned categories = serie.Categories() ? serie.Categories()->PointCount() : 0;
    return categories == 0 ? values : std::min(values, categories);
}

_st_variant PointCategory(const C::Serie& serie, unsigned d)
{
    if (serie.Categories() && d < serie.Categories()->PointCount())
        return serie.Categories()->Point(d);
    return _st_variant(static_cast<double>(d));
}

_st_variant PointValue(const C::Serie& serie, unsigned d)
{
    if (serie.Values() && d < serie.Values()->PointCount())
        return serie.Values()->Point(d);
    return {};
}

void RebuildGroupData(C::Chart2D& group)
{
    auto data = Spreadsheet::MakeShared<C::Data2D>();
    const C::Series& series = group.GetSeries();
    for (unsigned i = 0; i < series.Count(); ++i) {
        const C::Serie* serie = series.Item(i).Get();
        if (!serie)
            continue;
        const unsigned count = PointCount(*serie);
        for (unsigned d = 0; d < count; ++d) {
            C::Category2D& row = data->Category(PointCategory(*serie, d));
            while (row.Count() < i)
                row.Insert(_st_variant());
            if (row.Count() == i)
                row.Insert(PointValue(*serie, d));
            else if (!IsNumeric(row.Item(i)))
                row.Item(i) = PointValue(*serie, d);
        }
    }
    CategoryAxisRange(group, *data);
    // An unknown grouping from a file is drawn as standard: failing here
    // would fail every recalculation of the book.
    switch (group.grouping) {
    case 1: RangeStacked(group, *data); break;
    case 2: RangePercentStacked(group, *data); break;
    default: RangeStandard(group, *data); break;
    }
    group.SetData(std::move(data));
}

void ExtendMaximum(C::AxisVal& axis, double value)
{
    if (GivenMaximum(axis) || (axis.HasMaximum() && !(value > axis.Maximum())))
        return;
    axis.SetMaximum(value);
}

void ExtendMinimum(C::AxisVal& axis, double value)
{
    if (GivenMinimum(axis) || (axis.HasMinimum() && !(value < axis.Minimum())))
        return;
    axis.SetMinimum(value);
}

void RangeStandard(C::Chart2D& group, const C::Data2D& data)
{
    C::AxisVal* axis = ValueAxisOf(group);
    if (!axis)
        return;
    // Cells without a number shown as zero put zero on the axis.
    const C::Area* area = AreaOfGroup(group);
    const bool zeroBlanks = area && area->blanksAs == C::Area::Blanks::Zero;
    bool any = false;
    double low = 0.0;
    double high = 0.0;
    for (unsigned c = 0; c < data.Categories().Count(); ++c)
        for (const _st_variant& value : data.CategoryAt(c)) {
            if (!IsNumeric(value) && !zeroBlanks)
                continue;
            const double number = IsNumeric(value) ? value.ToDouble() : 0.0;
            if (!any) {
                low = high = number;
                any = true;
            } else if (number < low) {
                low = number;
            } else if (number > high) {
                high = number;
            }
        }
    ExtendAutomaticRange(*axis, low, high);
}

void RangeStacked(C::Chart2D& group, const C::Data2D& data)
{
    C::AxisVal* axis = ValueAxisOf(group);
    if (!axis)
        return;
    // The sum of each series' largest value above zero, and of its smallest
    // below zero: the axis has room for any stack of them, up and down,
    // not only the stacks the data holds. Without negative values the
    // lower end is the smallest value.
    std::vector<double> maxima, minima;
    bool any = false;
    double smallest = 0.0;
    for (unsigned c = 0; c < data.Categories().Count(); ++c) {
        const C::Category2D& row = data.CategoryAt(c);
        for (unsigned j = 0; j < row.Count(); ++j) {
            if (!IsNumeric(row.Item(j)))
                continue;
            const double number = row.Item(j).ToDouble();
            if (maxima.size() < j + 1) {
                maxima.resize(j + 1, 0.0);
                minima.resize(j + 1, 0.0);
            }
            maxima[j] = std::max(maxima[j], number);
            minima[j] = std::min(minima[j], number);
            smallest = any ? std::min(smallest, number) : number;
            any = true;
        }
    }
    double high = 0.0, low = 0.0;
    for (std::size_t j = 0; j < maxima.size(); ++j) {
        high += maxima[j];
        low += minima[j];
    }
    ExtendAutomaticRange(*axis, smallest < 0 ? low : smallest, high);
}

void RangePercentStacked(C::Chart2D& group, const C::Data2D& data)
{
    C::AxisVal* axis = ValueAxisOf(group);
    if (!axis)
        return;
    // Each value is its share of the row's magnitudes, so that no stack
    // passes 100 % either way however its values cancel. Bars stack their
    // negative shares below zero; lines add each share to the one below,
    // their lowest point where the running sum is least.
    const bool bySign = dynamic_cast<const C::Bar*>(&group) != nullptr;
    // Stacks of no share above zero end there: negative values alone run
    // from 0 down to -100 %.
    double low = 1.0;
    bool any = false, above = false;
    for (unsigned c = 0; c < data.Categories().Count(); ++c) {
        const C::Category2D& row = data.CategoryAt(c);
        double magnitude = 0.0;
        for (const _st_variant& value : row)
            if (IsNumeric(value))
                magnitude += std::fabs(value.ToDouble());
        if (magnitude == 0.0 || !std::isfinite(magnitude))
            continue;
        double below = 0.0, running = 0.0;
        for (const _st_variant& value : row) {
            if (!IsNumeric(value))
                continue;
            const double share = value.ToDouble() / magnitude;
            below += std::min(share, 0.0);
            running += share;
            low = std::min(low, bySign ? below : running);
            above = above || (bySign ? share > 0 : running > 0);
            any = true;
        }
    }
    ExtendAutomaticRange(*axis, low, !any || above ? 1.0 : 0.0);
}

double SnapDate(double serial, std::int32_t majorUnitType, const Spreadsheet::Object* owner, bool toEnd)
{
    const Spreadsheet::Book* book = owner ? owner->GetBook() : nullptr;
    const double offset = Utils::DateSystemOffset(book && book->UsesDate1904());
    if ((majorUnitType != 2 && majorUnitType != 3) || !std::isfinite(serial) || serial < 0.0 ||
        serial + offset > 2958465.0)
        return serial;
    int year = 0;
    int month = 0;
    int day = 0;
    Utils::SerialToDate(serial + offset, year, month, day);
    const double start = Utils::DateToSerial(majorUnitType == 2 ? month : 1, year, 1) - offset;
    if (!toEnd)
        return start;
    // The day before the next unit's first.
    const double next =
        majorUnitType == 2 ? Utils::DateToSerial(month + 1, year, 1) : Utils::DateToSerial(1, year + 1, 1);
    return std::max(start, next - offset - 1);
}

bool RefersTo(const C::DataSet* data, const _st_ref& reference)
{
    C::DataSetRef* list = AsReference(const_cast<C::DataSet*>(data));
    if (!list)
        return false;
    for (const _st_ref& read : list->References())
        if (read.Overlaps(reference))
            return true;
    return false;
}

bool PlotRefersTo(const C::Area& area, const _st_ref& reference)
{
    bool hit = false;
    for (const Spreadsheet::SharedPtr<C::Chart>& group : area.GetPlot()) {
        if (!group)
            continue;
        for (const Spreadsheet::SharedPtr<C::Serie>& serie : group->GetSeries())
            if (serie) {
                hit = RefersTo(serie->Categories().Get(), reference) || hit;
                hit = RefersTo(serie->Values().Get(), reference) || hit;
            }
    }
    return hit;
}

bool RebuildsOnCellChanges(const C::Area& area)
{
    auto* book = const_cast<Spreadsheet::Book*>(area.GetBook());
    return book && book->GetCalculationProperties().Calculation() == Spreadsheet::CalculationProperties::Automatic;
}

} // namespace ChartLib
