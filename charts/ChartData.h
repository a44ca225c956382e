#pragma once
// The chart logic's work on the model: reading a series' cells, building a
// group's category table and the automatic ranges of its axes, and telling
// whether a chart shows a changed cell. The template layers of ChartLogic.h
// call these.

#include "foundation/CellRange.h"
#include "foundation/CellReference.h"
#include "foundation/Variant.h"

#include <cstdint>

namespace Spreadsheet {
class Book;
class Object;
class Sheet;
namespace Charts {
class Area;
class AxisDynamic;
class AxisVal;
class Data2D;
class Chart;
class Chart2D;
class DataSet;
class DataSetRef;
class Serie;
} // namespace Charts
} // namespace Spreadsheet

namespace ChartLib {

// A reference longer than this reads no further than the sheet's used range:
// a whole column would otherwise become a million empty points.
inline constexpr std::int32_t MaxPlainReadLength = 65536;

// The kinds behind the model's bases, through their visitors; null for
// other kinds.
Spreadsheet::Charts::DataSetRef* AsReference(Spreadsheet::Charts::DataSet* data);
const Spreadsheet::Charts::DataSetRef* AsReference(const Spreadsheet::Charts::DataSet* data);
Spreadsheet::Charts::Chart2D* As2D(Spreadsheet::Charts::Chart* group);
const Spreadsheet::Charts::Chart2D* As2D(const Spreadsheet::Charts::Chart* group);

// The sheet that holds the chart a data set feeds: data set, series, group,
// plot, area, sheet. Null where the chain breaks.
Spreadsheet::Sheet* ChartSheetOf(const Spreadsheet::Charts::DataSet& data);

// Reads the cells the reference text names into the data set's values, one
// value per cell (an unwritten cell gives an empty value). Text that does
// not parse, or that holds any invalid reference, leaves the set empty.
void RebuildReferenceData(Spreadsheet::Charts::DataSetRef& data);

// A value as the chart draws it: numbers and dates as they are, texts by
// their leading number, TRUE 1; anything else, and non-finite numbers, 0.
double ChartNumber(const _st_variant& value);

// The number of points of a series and the category and value of point d.
unsigned PointCount(const Spreadsheet::Charts::Serie& serie);
_st_variant PointCategory(const Spreadsheet::Charts::Serie& serie, unsigned d);
_st_variant PointValue(const Spreadsheet::Charts::Serie& serie, unsigned d);

// The group's category table and the automatic ranges of its axes; the new
// table replaces the group's.
void RebuildGroupData(Spreadsheet::Charts::Chart2D& group);

// The automatic value range of a group by its grouping: standard and
// clustered span the values, stacked reaches the sum of each series'
// largest value, percent stacked spans the lowest stack of shares of the
// magnitudes up to 1. A bar group's range also reaches 0 unless its values lie close
// together. A group whose value axis is no value axis gets none.
void RangeStandard(Spreadsheet::Charts::Chart2D& group, const Spreadsheet::Charts::Data2D& data);
void RangeStacked(Spreadsheet::Charts::Chart2D& group, const Spreadsheet::Charts::Data2D& data);
void RangePercentStacked(Spreadsheet::Charts::Chart2D& group, const Spreadsheet::Charts::Data2D& data);
// Automatic bounds only widen, and an end the scaling gives is kept.
void ExtendMaximum(Spreadsheet::Charts::AxisVal& axis, double value);
void ExtendMinimum(Spreadsheet::Charts::AxisVal& axis, double value);

// The value snapped to the first day of its month (major unit type 2) or
// year (3), or with toEnd to the last; other types leave it. owner: what
// leads to the book, whose date system decides where its months begin.
double SnapDate(double serial, std::int32_t majorUnitType, const Spreadsheet::Object* owner, bool toEnd = false);

// Whether one of the data set's references overlaps the reference: a set of
// literal values, or one given by a defined name, overlaps no area.
bool RefersTo(const Spreadsheet::Charts::DataSet* data, const _st_ref& reference);
// Whether a series of the area's groups reads the reference.
bool PlotRefersTo(const Spreadsheet::Charts::Area& area, const _st_ref& reference);
// Changed cells rebuild a chart only while its book calculates automatically.
bool RebuildsOnCellChanges(const Spreadsheet::Charts::Area& area);

} // namespace ChartLib
