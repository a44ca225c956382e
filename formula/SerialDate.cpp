/*
 * Converts between day serials, whose whole part counts days from 1 for 1 January 1900 and whose
 * fraction is the time of day, and calendar dates and clock times. Building a serial goes through
 * SerialOf, which rolls the month into range and adds up day counts; SerialToDate goes the other
 * way. Month and year arithmetic splits a serial into a date, shifts the month and builds a serial
 * again, which drops the time of day, so DateAdd puts it back. The number DateIntervalCode returns
 * selects the unit in DateAdd and DateDiff. No state is kept between calls.
 */
#include "formula/SerialDate.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace Utils {

namespace {

// Both tables are indexed by month 1 to 12, with entry 0 as padding, and describe a common year;
// callers add the leap day themselves.
constexpr int kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Serials beyond this are far past year 9999; clamping keeps the day loops
// and the integer arithmetic bounded for any double.
constexpr double kMaxSerial = 1e9;

// Rounds towards minus infinity where plain division truncates towards zero, so months and days
// before the origin fall in the preceding year or era: FloorDiv(-1, 12) is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsGregorianLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The 1900 date system counts a 29 February 1900; other years follow the
// Gregorian calendar, so serials agree with the stored book formats after 2100.
bool IsLeap(int64_t y) { return y == 1900 || IsGregorianLeap(y); }

// Leap years in [1, y).
int64_t LeapsBefore(int64_t y)
{
    int64_t n = y - 1;
    // The last term counts 1900 itself, which the Gregorian terms leave out.
    return FloorDiv(n, 4) - FloorDiv(n, 100) + FloorDiv(n, 400) + (y > 1900 ? 1 : 0);
}

// Zero for 1900 and 366 for 1901, so 1 January 1901 gets serial 367.
int64_t DaysBeforeYear(int64_t y) { return 365 * (y - 1900) + LeapsBefore(y) - LeapsBefore(1900); }

void NormaliseMonth(int64_t& month, int64_t& year)
{
    // Works from a zero-based month: month 0 of 2024 becomes December 2023, and month 14 becomes
    // February 2025.
    int64_t m = month - 1;
    year += FloorDiv(m, 12);
    month = m - FloorDiv(m, 12) * 12 + 1;
}

// The month must already be within 1 to 12, as it indexes the table directly.
int64_t MonthLength(int64_t month, int64_t year)
{
    return kMonthLength[month] + ((month == 2 && IsLeap(year)) ? 1 : 0);
}

int64_t WholeDays(double serial)
{
    if (!std::isfinite(serial))
        return 0;
    if (serial > kMaxSerial)
        serial = kMaxSerial;
    if (serial < -kMaxSerial)
        serial = -kMaxSerial;
    // Floor, not truncation, so that -0.5 belongs to day -1 and the fraction left over is not
    // negative.
    return static_cast<int64_t>(std::floor(serial));
}

double SerialOf(int64_t month, int64_t year, int64_t day)
{
    NormaliseMonth(month, year);
    int64_t before = kDaysBeforeMonth[month] + ((month > 2 && IsLeap(year)) ? 1 : 0);
    // The day is not checked against the month: day 0 gives the last day of the month before, and
    // 32 January gives 1 February.
    return static_cast<double>(day + DaysBeforeYear(year) + before);
}

// Gregorian date of a count of days since 1 January 1970.
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    // Moves the origin to 1 March of year 0. With years starting in March the leap day comes last,
    // so month lengths follow one formula; January and February are given back to the next
    // calendar year at the end.
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

} // namespace

double DateToSerial(int month, int year, int day) { return SerialOf(month, year, day); }

void SerialToDate(double serial, int& year, int& month, int& day)
{
    const int64_t s = WholeDays(serial);
    // Every serial below 1, and any non-finite one, becomes day 0 of January 1900, which
    // DateToSerial turns back into 0.
    if (s < 1) {
        year = 1900, month = 1, day = 0;
    } else if (s <= 31) {
        year = 1900, month = 1, day = static_cast<int>(s);
    } else if (s <= 60) {
        // Serial 60 gives 29 February 1900, the day the Gregorian conversion below could not
        // produce.
        year = 1900, month = 2, day = static_cast<int>(s - 31);
    } else {
        // From 1 March 1900 on the serial is one above the Gregorian day count
        // from 31 December 1899, which lies 25568 days before 1 January 1970.
        CivilFromDays(s - 1 - 25568, year, month, day);
    }
}

int DaysInMonth(int month, int year, bool thirtyDayMonths)
{
    if (thirtyDayMonths)
        return 30;
    int64_t m = month, y = year;
    NormaliseMonth(m, y);
    return static_cast<int>(MonthLength(m, y));
}

// Months above 12 run on into the following years: 11 to 14 of 2023 gives 30 + 31 + 31 + 29 = 121.
// A last month before the first gives 0.
int DaysInMonths(int firstMonth, int year, int lastMonth, bool thirtyDayMonths)
{
    int total = 0;
    // Bounded: a span of more than a few thousand years is never asked for.
    for (int m = firstMonth; m <= lastMonth && m - firstMonth < 1200000; ++m)
        total += DaysInMonth(m, year, thirtyDayMonths);
    return total;
}

int YearOf(double serial)
{
    int y, m, d;
    SerialToDate(serial, y, m, d);
    return y;
}

int DayOf(double serial)
{
    int y, m, d;
    SerialToDate(serial, y, m, d);
    return d;
}

namespace {

double ShiftMonths(double serial, int64_t n, bool toMonthEnd)
{
    int y, m, d;
    SerialToDate(serial, y, m, d);
    int64_t month = m + n, year = y;
    NormaliseMonth(month, year);
    const int64_t length = MonthLength(month, year);
    // A day the target month lacks becomes its last day: 31 January 2023 plus one month is 28
    // February.
    int64_t day = toMonthEnd ? length : (d > length ? length : d);
    return SerialOf(month, year, day);
}

} // namespace

// Widened before multiplying, so that a large year count does not overflow int.
double AddYears(double serial, int n) { return ShiftMonths(serial, int64_t{12} * n, false); }
double AddMonths(double serial, int n) { return ShiftMonths(serial, n, false); }
double EndOfMonthAfter(double serial, int n) { return ShiftMonths(serial, n, true); }

double CurrentSerialDate(bool withTime)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return 0;
    double serial = DateToSerial(local.tm_mon + 1, local.tm_year + 1900, local.tm_mday);
    if (withTime)
        serial += (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
    return serial;
}

void SerialToTime(double serial, int& hours, int& minutes, int& seconds)
{
    hours = minutes = seconds = 0;
    if (!std::isfinite(serial))
        return;
    double secondsOfDay = (serial - std::floor(serial)) * 86400.0;
    double whole = std::floor(secondsOfDay);
    // The threshold sits just under one half, so that a half second stored slightly low still
    // rounds up.
    if (secondsOfDay - whole > 0.49999)
        whole += 1;
    const int total = static_cast<int>(whole);
    hours = total / 3600;
    minutes = total / 60 % 60;
    seconds = total % 60;
}

int64_t SerialToSeconds(double serial)
{
    const int64_t days = WholeDays(serial);
    const double fraction = std::isfinite(serial) ? serial - std::floor(serial) : 0.0;
    // The fraction counts forward from the floored day, also for negative serials: -0.25 is -86400
    // + 64800 = -21600. Part seconds are cut off, not rounded as in SerialToTime.
    return days * 86400 + static_cast<int64_t>(fraction * 86400.0);
}

std::u16string MonthName(int month, bool abbreviated)
{
    static const char16_t* const kNames[12] = {u"January", u"February", u"March",     u"April",
                                               u"May",     u"June",     u"July",      u"August",
                                               u"September", u"October", u"November", u"December"};
    if (month < 1 || month > 12)
        return {};
    std::u16string name = kNames[month - 1];
    if (abbreviated)
        name.resize(3);
    return name;
}

int DateIntervalCode(std::u16string_view text)
{
    // Reading past the end yields 0, so empty and one-letter texts need no separate check.
    auto lower = [&](size_t i) -> char16_t {
        if (i >= text.size())
            return 0;
        char16_t c = text[i];
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    const char16_t first = lower(0), second = lower(1);
    switch (first) {
    // The first letter decides, and a second one matters just for y and w: "yyyy" gives 1 but "y"
    // gives 4. Minutes are n, since m is taken by months.
    case u'y': return second == u'y' ? 1 : 4;
    case u'q': return 2;
    case u'm': return 3;
    case u'd': return 5;
    case u'w': return second == u'w' ? 7 : 6;
    case u'h': return 8;
    case u'n': return 9;
    case u's': return 10;
    default: return 0;
    }
}

double DateAdd(int interval, int n, double serial)
{
    if (n == 0)
        return serial;
    // ShiftMonths returns whole days, so the time of day is kept aside for the month-based units.
    const double timeOfDay = std::isfinite(serial) ? serial - std::floor(serial) : 0.0;
    switch (interval) {
    case 1: return AddYears(serial, n) + timeOfDay;
    case 2: return ShiftMonths(serial, int64_t{3} * n, false) + timeOfDay;
    case 3: return AddMonths(serial, n) + timeOfDay;
    case 4:
    case 5:
    case 7: return serial + n;
    case 8: return serial + n * 3600.0 / 86400.0;
    case 9: return serial + n * 60.0 / 86400.0;
    case 10: return serial + n / 86400.0;
    default: return serial;
    }
}

double DateDiff(int interval, double a, double b)
{
    // Times of day are dropped first: 1.9 to 2.1 counts as one day.
    const double first = static_cast<double>(WholeDays(a));
    const double second = static_cast<double>(WholeDays(b));
    if (first == second)
        return 0;
    if (interval == 4 || interval == 5)
        return second - first;
    if (interval != 1 && interval != 3)
        return 0;
    // Dates past 31 December 9999 are not stepped over one by one.
    const double last = 2958465;
    // Putting the dates in order lets the loop step forwards only; the sign is restored on return.
    const double earlier = std::min(first < second ? first : second, last);
    const double later = std::min(first < second ? second : first, last);
    auto step = [interval](double serial) { return interval == 1 ? AddYears(serial, 1) : AddMonths(serial, 1); };
    int64_t count = 0;
    for (double at = step(earlier); (at = step(at)) < later;)
        ++count;
    return first < second ? static_cast<double>(count) : -static_cast<double>(count);
}

} // namespace Utils
