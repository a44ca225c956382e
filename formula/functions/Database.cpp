// DAVERAGE: the average of one field of a database range over the records
// that satisfy a criteria range. Criteria in one row must all hold; the rows
// are alternatives.

#include "formula/Arguments.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/HandlerResult.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"

#include <algorithm>
#include <cmath>

namespace FunctionFactory {

namespace {


using Spreadsheet::ErrorValue;

// The 0-based database column a field names: a number counts from 1, a text
// is a header compared ignoring case; -1 when none.
int32_t FieldColumn(CCallContext& c, const _st_ref& database, const _st_variant& field)
{
    const _st_range& r = database.range;
    const int32_t width = r.last.column - r.first.column + 1;
    if (field.IsNumber()) {
        // Fractions are cut off, so 2.9 names the second column, index 1. In a database three
        // columns wide, 0.5 and 4 both give -1.
        const double n = std::trunc(field.ToDouble());
        return n >= 1 && n <= width ? static_cast<int32_t>(n) - 1 : -1;
    }
    if (!field.IsString())
        return -1;
    // With duplicate headers the leftmost one wins.
    for (int32_t j = 0; j < width; ++j)
        if (c.CellValueAt({database.sheet, {r.first.row, r.first.column + j}}) == field)
            return j;
    return -1;
}

// One filled criteria cell, tied to the database column its header names.
struct CCondition {
    int32_t column;  // in the database
    CCriteria criteria;
};

// Resolves the field, turns the criteria rows into lists of conditions, then walks the records
// once and averages the field over those that pass. The arguments are database, field and
// criteria, in that order.
uint8_t DAverage(CCallContext& c)
{
    _st_ref database, criteria;
    if (c.ArgumentCount() != 3 || !GetReference(0, c, database) || !GetReference(2, c, criteria) ||
        !database.IsArea() || !criteria.IsArea()) {
        // An error already set while reading the references is kept; the general one is given only
        // when there is none.
        if (!c.ResultIsError())
            c.SetError(ErrorValue);
        return 0;
    }
    const _st_variant field = GetValue(1, c);
    if (field.IsError()) {
        *c.result = field;
        return 0;
    }
    const int32_t k = FieldColumn(c, database, field);
    if (k < 0)
        return ErrorResult(c, ErrorValue);

    // Criteria and records beyond the used range hold nothing.
    _st_ref usedCriteria = criteria, usedDatabase = database;
    // Only the last row and column are taken from the clipped range, so the header row stays the
    // first row of the criteria as given.
    _st_range cr = criteria.range;
    if (ClipToUsedRange(c, usedCriteria)) {
        cr.last.row = std::min(cr.last.row, usedCriteria.range.last.row);
        cr.last.column = std::min(cr.last.column, usedCriteria.range.last.column);
    } else {
        cr.last.row = cr.first.row;  // the header row only
    }
    // Columns are left uncut because k, found above, and the condition columns, found below, count
    // from the database's first column.
    if (ClipToUsedRange(c, usedDatabase))
        database.range.last.row = std::min(database.range.last.row, usedDatabase.range.last.row);
    const _st_range& d = database.range;
    // Each criteria row below the header is one alternative.
    std::vector<std::vector<CCondition>> alternatives;
    bool anyField = false;
    const bool everyRecord = criteria.sheet == database.sheet && criteria.range == database.range;
    if (!everyRecord) {
        // Headers are resolved once, one entry per criteria column, with -1 for a header that
        // names no field. FieldColumn also accepts numbers, so a header cell holding 2 stands for
        // the second database column.
        std::vector<int32_t> columns;
        for (int32_t j = cr.first.column; j <= cr.last.column; ++j) {
            columns.push_back(FieldColumn(c, database, c.CellValueAt({criteria.sheet, {cr.first.row, j}})));
            anyField = anyField || columns.back() >= 0;
        }
        for (int32_t i = cr.first.row + 1; i <= cr.last.row; ++i) {
            std::vector<CCondition> row;
            for (int32_t j = cr.first.column; j <= cr.last.column; ++j) {
                const int32_t column = columns[static_cast<size_t>(j - cr.first.column)];
                const _st_variant cell = c.CellValueAt({criteria.sheet, {i, j}});
                // A blank cell or an unknown header sets no condition, while the other cells of
                // the row still apply.
                if (column < 0 || cell.IsEmpty())
                    continue;
                row.push_back({column, CCriteria::FromValue(cell, c.DateOffset())});
            }
            // A row that yields no conditions is kept: nothing in it can fail, so it lets every
            // record pass as long as some header named a field.
            alternatives.push_back(std::move(row));
        }
        // A header row alone lets every record qualify.
        if (alternatives.empty() && anyField)
            alternatives.emplace_back();
    }

    double sum = 0;
    uint32_t count = 0;
    for (int32_t i = d.first.row + 1; i <= d.last.row; ++i) {
        // With rows (A, >5) and (B, blank), record (B, 3) fails the first alternative on its first
        // column and passes the second. When no header names a field the loop never runs, and no
        // record qualifies through the alternatives.
        bool qualifies = everyRecord;
        for (size_t a = 0; a < alternatives.size() && !qualifies && anyField; ++a) {
            qualifies = true;
            for (const CCondition& condition : alternatives[a])
                if (!condition.criteria.Matches(c.CellValueAt({database.sheet, {i, d.first.column + condition.column}}))) {
                    qualifies = false;
                    break;
                }
        }
        if (!qualifies)
            continue;
        const _st_variant value = c.CellValueAt({database.sheet, {i, d.first.column + k}});
        // Values that are not numbers enter neither sum nor count: 10, a text and 20 average to
        // 15.
        if (value.IsNumber())
            sum += value.ToDouble(), ++count;
    }
    // The check on count comes before the division, so a selection without numbers gives the
    // division error.
    return count == 0 ? ErrorResult(c, Spreadsheet::ErrorDiv0) : SetNumber(c, sum / count);
}

// DatabaseFunctions returns a span over this table, not a copy, so it must stay in static storage.
const CFunctionEntry kDatabaseFunctions[] = {
    {900, DAverage, {"DAVERAGE"}},
};

} // namespace

std::span<const CFunctionEntry> DatabaseFunctions() { return kDatabaseFunctions; }

} // namespace FunctionFactory
