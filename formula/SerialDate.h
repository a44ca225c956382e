#pragma once
// Serial dates of the 1900 date system: a date is a count of days (serial 1
// is 1 January 1900, and 1900 keeps its 29 February as serial 60), a time is
// the fraction of a day. Month numbers may lie outside 1..12: month 0 is the
// December before, month 13 the January after.

#include <cstdint>
#include <string>
#include <string_view>

namespace Utils {

// A book in the 1904 date system counts from 1 January 1904, which is serial
// 1462 of the 1900 system. Its serials stay as the book has them; they move
// by this many days where they become calendar dates and back.
inline constexpr double kDate1904Offset = 1462;
inline double DateSystemOffset(bool date1904) { return date1904 ? kDate1904Offset : 0; }

// Serial of a calendar date; month and day may overflow in either direction.
double DateToSerial(int month, int year, int day);
// Calendar date of the whole days of a serial; serial 0 is day 0 of January 1900.
void SerialToDate(double serial, int& year, int& month, int& day);

int DaysInMonth(int month, int year, bool thirtyDayMonths);
// Sum of DaysInMonth over firstMonth..lastMonth; 0 when lastMonth < firstMonth.
int DaysInMonths(int firstMonth, int year, int lastMonth, bool thirtyDayMonths);

int YearOf(double serial);
int DayOf(double serial);

// Same date n years / n months later, the day clipped to the new month.
double AddYears(double serial, int n);
double AddMonths(double serial, int n);
// Last day of the month n months later.
double EndOfMonthAfter(double serial, int n);

// Today from the local clock, with the time of day when asked; 0 when the
// clock cannot be read.
double CurrentSerialDate(bool withTime);

void SerialToTime(double serial, int& hours, int& minutes, int& seconds);
int64_t SerialToSeconds(double serial);

// "January".."December" or "Jan".."Dec"; empty for other numbers.
std::u16string MonthName(int month, bool abbreviated);

// Interval codes of the VBA date functions: 1 year, 2 quarter, 3 month,
// 4 day of year, 5 day, 6 weekday, 7 week, 8 hour, 9 minute, 10 second.
int DateIntervalCode(std::u16string_view text);
double DateAdd(int interval, int n, double serial);
double DateDiff(int interval, double a, double b);

} // namespace Utils
