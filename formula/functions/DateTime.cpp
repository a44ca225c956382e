// Date and time functions over serial dates: whole days count from
// 1 January 1900 (with its 29 February), the fraction is the time of day.
// A book in the 1904 date system has its serials moved to that calendar on
// the way in (CCallContext::DateOffset) and back on the way out.

#include "formula/Arguments.h"
#include "formula/NumberReader.h"
#include "formula/SerialDate.h"
#include "formula/functions/FinancialRoutines.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/HandlerResult.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"

#include "foundation/CharCase.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace FunctionFactory {

namespace {


using Spreadsheet::ErrorNum;
using Spreadsheet::ErrorValue;

// 31 December 9999, the last day a serial can name.
constexpr double kLastSerial = 2958465;

struct CDate {
    int year = 1900, month = 1, day = 0;
};

CDate Split(double serial)
{
    CDate d;
    Utils::SerialToDate(serial, d.year, d.month, d.day);
    return d;
}

bool InCalendar(double serial) { return serial >= 0 && serial < kLastSerial + 1; }

// A serial of the book moved to the 1900 calendar; false when the book's
// date system has no such day (before its first day, after 9999).
bool ToCalendar(double& serial, double offset)
{
    if (serial < 0)
        return false;
    serial += offset;
    return InCalendar(serial);
}

// A calendar serial as a result in the book's date system.
uint8_t SetDate(CCallContext& c, double calendarSerial)
{
    const double serial = calendarSerial - c.DateOffset();
    return serial >= 0 && InCalendar(calendarSerial) ? SetNumber(c, serial) : ErrorResult(c, ErrorNum);
}

// A serial argument that must name a day of the calendar, as a 1900 serial.
bool GetSerial(uint32_t i, CCallContext& c, double& serial)
{
    if (!GetNumber(i, c, serial))
        return false;
    if (!ToCalendar(serial, c.DateOffset())) {
        c.SetError(ErrorNum);
        return false;
    }
    return true;
}

// 0 for Sunday to 6 for Saturday; serial 1 (1 January 1900) is a Sunday.
int WeekdayOf(double serial)
{
    const int64_t days = static_cast<int64_t>(std::floor(serial));
    return static_cast<int>(((days - 1) % 7 + 7) % 7);
}

uint8_t Date(CCallContext& c)
{
    int32_t year, month, day;
    if (!GetInteger(0, c, year) || !GetInteger(1, c, month) || !GetInteger(2, c, day))
        return 0;
    // Years below 1900 are read as years after it, so that 20 is 1920.
    if (year >= 0 && year < 1900)
        year += 1900;
    if (year < 0 || year > 9999)
        return ErrorResult(c, ErrorNum);
    return SetDate(c, Utils::DateToSerial(month, year, day));
}

uint8_t DateDif(CCallContext& c)
{
    if (c.ArgumentCount() != 3)
        return ErrorResult(c, Spreadsheet::ErrorNA);
    int32_t s, e;
    std::u16string unit;
    if (!GetInteger(0, c, s) || !GetInteger(1, c, e) || !GetText(2, c, unit))
        return 0;
    if (s < 0 || e < 0 || e < s)
        return ErrorResult(c, ErrorNum);
    const int32_t offset = static_cast<int32_t>(c.DateOffset());
    s += offset, e += offset;
    unit = Utils::ToUpper(unit);
    const CDate a = Split(s), b = Split(e);
    const bool dayBefore = b.day < a.day;
    if (unit == u"D")
        return SetNumber(c, e - s);
    if (unit == u"M")
        return SetNumber(c, (b.year - a.year) * 12 + b.month - a.month - (dayBefore ? 1 : 0));
    if (unit == u"Y") {
        const bool anniversaryAhead = b.month < a.month || (b.month == a.month && dayBefore);
        return SetNumber(c, b.year - a.year - (anniversaryAhead ? 1 : 0));
    }
    if (unit == u"MD") {
        if (!dayBefore)
            return SetNumber(c, b.day - a.day);
        return SetNumber(c, e - Utils::DateToSerial(b.month - 1, b.year, a.day));
    }
    if (unit == u"YM")
        return SetNumber(c, ((b.month - a.month - (dayBefore ? 1 : 0)) % 12 + 12) % 12);
    if (unit == u"YD") {
        // The start's month and day in the end's year, or the year before.
        double anniversary = Utils::DateToSerial(a.month, b.year, a.day);
        if (anniversary > e)
            anniversary = Utils::DateToSerial(a.month, b.year - 1, a.day);
        return SetNumber(c, e - anniversary);
    }
    return ErrorResult(c, ErrorNum);
}

uint8_t Day(CCallContext& c)
{
    double serial;
    return GetSerial(0, c, serial) ? SetNumber(c, Split(serial).day) : 0;
}

// The month of one value; elementwise in array mode.
_st_variant MonthOf(const _st_variant& value, double offset)
{
    if (value.IsError())
        return value;
    double serial = 0;
    // Text reads as a date, as the other date functions read it.
    if (value.IsString()) {
        if (!Utils::ReadNumberText(value.GetString(), serial, offset))
            return _st_variant(ErrorValue);
    } else if (value.IsNumber() || value.IsEmpty()) {
        serial = value.ToDouble();
    } else {
        return _st_variant(ErrorValue);
    }
    if (!ToCalendar(serial, offset))
        return _st_variant(ErrorNum);
    return _st_variant(static_cast<double>(Split(serial).month));
}

uint8_t Month(CCallContext& c)
{
    if (c.ArgumentCount() < 1)
        return ErrorResult(c, ErrorValue);
    if (ElementwiseApplies(c, 1)) {
        const double offset = c.DateOffset();
        EvaluateArgumentsElementwise(c, 1, [offset](const _st_variant* e) { return MonthOf(e[0], offset); });
        return 0;
    }
    const _st_variant value = GetValue(0, c);
    if (c.ResultIsError())
        return 0;
    *c.result = MonthOf(value, c.DateOffset());
    return 0;
}

uint8_t Year(CCallContext& c)
{
    double serial;
    return GetSerial(0, c, serial) ? SetNumber(c, Split(serial).year) : 0;
}

uint8_t Days(CCallContext& c)
{
    double end, start;
    if (!GetNumber(0, c, end) || !GetNumber(1, c, start))
        return 0;
    return SetNumber(c, std::trunc(end) - std::trunc(start));
}

uint8_t Days360(CCallContext& c)
{
    double start, end;
    bool european = false;
    if (!GetNumber(0, c, start) || !GetNumber(1, c, end) || !GetBoolean(2, c, european, true))
        return 0;
    if (!ToCalendar(start, c.DateOffset()) || !ToCalendar(end, c.DateOffset()))
        return ErrorResult(c, ErrorNum);
    CDate a = Split(start), b = Split(end);
    // US method: a start on the last day of its month (February included)
    // counts as the 30th, as YEARFRAC's basis 0 takes it.
    if (a.day == 31 || (!european && a.month == 2 && a.day == Utils::DaysInMonth(2, a.year, false)))
        a.day = 30;
    if (b.day == 31) {
        if (!european && a.day < 30) {
            b.day = 1;
            if (++b.month > 12)
                b.month = 1, ++b.year;
        } else {
            b.day = 30;
        }
    }
    return SetNumber(c, ((b.year - a.year) * 12.0 + b.month - a.month) * 30 + b.day - a.day);
}

uint8_t MonthsLater(CCallContext& c, bool monthEnd)
{
    int32_t start, months;
    if (!GetInteger(0, c, start) || !GetInteger(1, c, months))
        return 0;
    double from = start;
    if (!ToCalendar(from, c.DateOffset()))
        return ErrorResult(c, ErrorNum);
    return SetDate(c, monthEnd ? Utils::EndOfMonthAfter(from, months) : Utils::AddMonths(from, months));
}

uint8_t EDate(CCallContext& c) { return MonthsLater(c, false); }
uint8_t EOMonth(CCallContext& c) { return MonthsLater(c, true); }

uint8_t TimePart(CCallContext& c, int part)
{
    double serial;
    if (!GetSerial(0, c, serial))
        return 0;
    // The time of day to the nearest second, as a clock shows it: a time a
    // fraction of a second before midnight is midnight, 0:00:00.
    const double fraction = serial - std::floor(serial);
    const double seconds = std::fmod(std::round(fraction * 86400), 86400.0);
    const double parts[3] = {std::floor(seconds / 3600), std::floor(std::fmod(seconds, 3600) / 60), std::fmod(seconds, 60)};
    return SetNumber(c, parts[part]);
}

uint8_t Hour(CCallContext& c) { return TimePart(c, 0); }
uint8_t Minute(CCallContext& c) { return TimePart(c, 1); }
uint8_t Second(CCallContext& c) { return TimePart(c, 2); }

uint8_t Now(CCallContext& c) { return SetNumber(c, Utils::CurrentSerialDate(true) - c.DateOffset()); }
uint8_t Today(CCallContext& c) { return SetNumber(c, Utils::CurrentSerialDate(false) - c.DateOffset()); }

uint8_t Time(CCallContext& c)
{
    int32_t hour, minute, second;
    if (!GetInteger(0, c, hour) || !GetInteger(1, c, minute) || !GetInteger(2, c, second))
        return 0;
    const double seconds = hour * 3600.0 + minute * 60.0 + second;
    if (seconds < 0)
        return ErrorResult(c, ErrorNum);
    // A time is a time of day: whole days wrap away.
    return SetNumber(c, std::fmod(seconds, 86400.0) / 86400.0);
}

uint8_t Weekday(CCallContext& c)
{
    double serial;
    int32_t type = 1;
    if (!GetSerial(0, c, serial) || !OptionalInteger(1, c, type))
        return 0;
    const int w = WeekdayOf(serial);
    switch (type) {
    case 1: return SetNumber(c, w + 1);
    case 2: return SetNumber(c, (w + 6) % 7 + 1);
    case 3: return SetNumber(c, (w + 6) % 7);
    default:
        if (type < 11 || type > 17)
            return ErrorResult(c, ErrorNum);
        // 11 counts from Monday, 12 from Tuesday ... 17 from Sunday.
        return SetNumber(c, (w - (type - 10) % 7 + 7) % 7 + 1);
    }
}

// The week of the year by the week-of-year rule of ISO 8601: weeks start on
// Monday and week 1 holds the year's first Thursday.
int IsoWeek(double serial)
{
    const double day = std::floor(serial);
    const int mondayBased = (WeekdayOf(day) + 6) % 7;  // 0 Monday
    const double thursday = day - mondayBased + 3;
    const int year = Split(thursday).year;
    return static_cast<int>((thursday - Utils::DateToSerial(1, year, 1)) / 7) + 1;
}

uint8_t WeekNum(CCallContext& c)
{
    double serial;
    int32_t type = 1;
    if (!GetSerial(0, c, serial) || !OptionalInteger(1, c, type))
        return 0;
    int start;  // the weekday a week starts on, 0 Sunday
    switch (type) {
    case 1:
    case 17: start = 0; break;
    case 2:
    case 11: start = 1; break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: start = type - 10; break;
    case 21: return SetNumber(c, IsoWeek(serial));
    default: return ErrorResult(c, ErrorNum);
    }
    const double day = std::floor(serial);
    const double firstDay = Utils::DateToSerial(1, Split(day).year, 1);
    const int offset = (WeekdayOf(firstDay) - start + 7) % 7;
    return SetNumber(c, std::floor((day - firstDay + offset) / 7) + 1);
}

uint8_t Workday(CCallContext& c)
{
    int32_t start, days;
    if (!GetInteger(0, c, start) || !GetInteger(1, c, days))
        return 0;
    const int offset = static_cast<int>(c.DateOffset());
    if (start < 0 || !InCalendar(start + offset))
        return ErrorResult(c, ErrorNum);
    start += offset;
    std::set<int> holidays;
    if (c.ArgumentCount() > 2) {
        std::vector<double> list;
        if (!NumbersOf(c, 2, kAnyFunction, list))
            return 0;
        for (double h : list)
            holidays.insert(static_cast<int>(std::trunc(h)) + offset);
    }
    const std::optional<int> serial = Finance::WorkdayAfter(days, start, holidays);
    return serial ? SetDate(c, *serial) : ErrorResult(c, ErrorNum);
}

uint8_t YearFrac(CCallContext& c)
{
    int32_t start, end, basis = 0;
    if (!GetInteger(0, c, start) || !GetInteger(1, c, end) || !OptionalInteger(2, c, basis))
        return 0;
    const int offset = static_cast<int>(c.DateOffset());
    if (!Finance::IsBasis(basis) || start < 0 || end < 0 || !InCalendar(start + offset) || !InCalendar(end + offset))
        return ErrorResult(c, ErrorNum);
    start += offset, end += offset;
    return SetNumber(c, Finance::YearFraction(start, end, basis));
}

const CFunctionEntry kDateFunctions[] = {
    {400, Date, {"DATE"}},
    {401, DateDif, {"DATEDIF"}},
    {402, Day, {"DAY"}},
    {403, Days360, {"DAYS360"}},
    {404, EDate, {"EDATE"}},
    {405, EOMonth, {"EOMONTH"}},
    {406, Hour, {"HOUR"}},
    {407, Minute, {"MINUTE"}},
    {408, Month, {"MONTH"}},
    {409, Now, {"NOW"}},
    {410, Second, {"SECOND"}},
    {411, Time, {"TIME"}},
    {412, Today, {"TODAY"}},
    {413, Weekday, {"WEEKDAY"}},
    {414, Year, {"YEAR"}},
    {415, WeekNum, {"WEEKNUM"}},
    {416, Days, {"DAYS", "_xlfn.DAYS"}},
    {713, Workday, {"WORKDAY"}},
    {716, YearFrac, {"YEARFRAC"}},
};

} // namespace

std::span<const CFunctionEntry> DateFunctions() { return kDateFunctions; }

} // namespace FunctionFactory
