// The behaviours the lookup, statistical, date, financial and database
// functions promise, including the results where the standard answer
// replaces a plainly wrong one (unsorted exact lookups, wrapped times,
// averages of nothing, invalid bond terms, non-converging solvers).

#include "Functions2Book.h"

#include "formula/functions/FinancialRoutines.h"
#include "formula/SerialDate.h"

#include "foundation/ErrorCode.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using Functions2Test::CBook;
using Functions2Test::CEvaluator;

// One row of a test table: the formula and the value it must give. Numbers, texts and errors fit
// alike because the expected side is a variant.
struct CExpect {
    const char* formula;
    _st_variant expected;
};

_st_variant Error(Spreadsheet::ErrorCode code) { return _st_variant(code); }

class Functions2Acceptance : public ::testing::Test {
protected:
    // The evaluator works on the book, so the book has to be declared, and thus built, before it.
    // The fixture is made anew for each test, so a test may change cells without affecting the
    // others. Rows and columns count from zero: row 1, column 1 is B2.
    Functions2Acceptance() : evaluator(book)
    {
        // B2:D4 holds 1..9 row by row.
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t col = 0; col < 3; ++col)
                book.Set(1 + r, 1 + col, static_cast<double>(r * 3 + col + 1));
        // F1:G3: unsorted keys 3, 1, 2 with texts; F5:H6 the same across.
        const double keys[] = {3, 1, 2};
        const char16_t* texts[] = {u"three", u"one", u"two"};
        // The same three pairs are stored down F:G for VLOOKUP and across rows 5 and 6 for
        // HLOOKUP. The keys are unsorted, so a search that relies on order would miss some of
        // them.
        for (int32_t i = 0; i < 3; ++i) {
            book.Set(i, 5, keys[i]);
            book.Set(i, 6, texts[i]);
            book.Set(4, 5 + i, keys[i]);
            book.Set(5, 5 + i, texts[i]);
        }
        // J1:K4: a database of Region and Sales with a text sale.
        book.Set("J1", u"Region"), book.Set("K1", u"Sales");
        book.Set("J2", u"East"), book.Set("K2", 10.0);
        book.Set("J3", u"West"), book.Set("K3", 20.0);
        // This sale is the text "n/a", not the error #N/A, so an average has to skip it rather
        // than fail on it.
        book.Set("J4", u"East"), book.Set("K4", u"n/a");
        book.Set("J5", u"North"), book.Set("K5", 40.0);
        // Criteria: M1:M3 East or West; N1:O2 East and Sales > 15; P1:P2 South.
        book.Set("M1", u"Region"), book.Set("M2", u"East"), book.Set("M3", u"West");
        book.Set("N1", u"Region"), book.Set("O1", u"Sales"), book.Set("N2", u"East"), book.Set("O2", u">15");
        book.Set("P1", u"Region"), book.Set("P2", u"South");
    }

    // Two numbers may differ by 1e-9, which allows for the last digits of solvers and divisions.
    // Anything else must agree exactly in kind and value, so an expected #NUM! is not satisfied by
    // #VALUE!, nor a number by its text.
    void Check(const CExpect& e)
    {
        const _st_variant actual = evaluator.Evaluate(e.formula);
        if (e.expected.IsNumber() && actual.IsNumber())
            EXPECT_NEAR(actual.ToDouble(), e.expected.ToDouble(), 1e-9) << e.formula;
        else
            EXPECT_TRUE(actual.IsExactlyEqual(e.expected))
                << e.formula << " gave " << Utils::ToUtf8(actual.IsError() ? std::u16string(Spreadsheet::ErrorText(actual.GetError())) : actual.ToString());
    }

    CBook book;
    CEvaluator evaluator;
};

TEST_F(Functions2Acceptance, IndexMatchOffsetAndAddress)
{
    // References come back as references.
    EXPECT_EQ(*evaluator.EvaluateRaw("=INDEX(B2:D4,2,3)").GetRef(), _st_ref(0, 2, 3));
    // Row 0 stands for the whole column: the second column of B2:D4 is C2:C4, rows 1 to 3 and
    // column 2 counted from zero.
    EXPECT_EQ(*evaluator.EvaluateRaw("=INDEX(B2:D4,0,2)").GetRef(), _st_ref(0, 1, 3, 2, 2));
    // Column 0 likewise stands for the whole row, here B3:D3.
    EXPECT_EQ(*evaluator.EvaluateRaw("=INDEX(B2:D4,2,0)").GetRef(), _st_ref(0, 2, 2, 1, 3));
    // Without height and width OFFSET keeps the size of its reference.
    EXPECT_EQ(*evaluator.EvaluateRaw("=OFFSET(B2:D4,1,1)").GetRef(), _st_ref(0, 2, 4, 2, 4));
    // One down and one right of B2 is C3, and a height and width of two make it C3:D4.
    EXPECT_EQ(*evaluator.EvaluateRaw("=OFFSET(B2,1,1,2,2)").GetRef(), _st_ref(0, 2, 3, 2, 3));
    // The first entry spells out CExpect so that the braced list has a type. The entries after it
    // are converted to it.
    for (const CExpect& e : {
             // MATCH without a type finds the last key not above the value, so 2.5 in {1,2,3}
             // gives 2. With type -1 the keys fall, and it finds the last one not below, so 0 in
             // {3,2,1} gives 3. An index outside the area, a height of zero and an offset off the
             // sheet are all #REF!.
             CExpect{"=INDEX(B2:D4,2,3)", 6.0},
             {"=INDEX(B2:D4,4,1)", Error(Spreadsheet::ErrorRef)},
             {"=INDEX(B2:D4,-1,1)", Error(Spreadsheet::ErrorRef)},
             {"=INDEX(B2:D4,1,-2)", Error(Spreadsheet::ErrorRef)},
             {"=INDEX({1,2;3,4},-1,1)", Error(Spreadsheet::ErrorRef)},
             {"=MATCH(2.5,{1,2,3})", 2.0},
             {"=MATCH(0,{3,2,1},-1)", 3.0},
             {"=MATCH(\"TWO\",G1:G3,0)", 3.0},
             {"=ADDRESS(1,1,1,TRUE,\"[Book]Data\")", _st_variant(u"[Book]'Data'!$A$1")},
             {"=ADDRESS(1,1,4)", _st_variant(u"A1")},
             {"=OFFSET(B2,0,0,0)", Error(Spreadsheet::ErrorRef)},
             {"=OFFSET(A1,-1,0)", Error(Spreadsheet::ErrorRef)},
             {"=CHOOSE(1,10)", 10.0},
         })
        Check(e);
}

TEST_F(Functions2Acceptance, ExactLookupsNeedNoOrder)
{
    // In the approximate cases 2.5 meets the top row 1, 2, 3 at 2, and the third row below it
    // holds 8. 5 meets the first column 1, 4, 7 at 4, whose neighbour is 5. A value below the
    // first key has no match and is #N/A. A result column past the table is #REF!, but column 0 is
    // #VALUE!.
    for (const CExpect& e : {
             // Keys 3, 1, 2: every key is found, 3 included.
             CExpect{"=VLOOKUP(3,F1:G3,2,FALSE)", _st_variant(u"three")},
             {"=VLOOKUP(1,F1:G3,2,FALSE)", _st_variant(u"one")},
             {"=VLOOKUP(2,F1:G3,2,FALSE)", _st_variant(u"two")},
             {"=VLOOKUP(4,F1:G3,2,FALSE)", Error(Spreadsheet::ErrorNA)},
             {"=HLOOKUP(3,F5:H6,2,FALSE)", _st_variant(u"three")},
             {"=HLOOKUP(2,F5:H6,2,FALSE)", _st_variant(u"two")},
             // Approximate matches bisect a sorted key row: the last key not above.
             {"=HLOOKUP(2.5,B2:D4,3)", 8.0},
             {"=VLOOKUP(5,B2:D4,2)", 5.0},
             {"=VLOOKUP(0,B2:D4,2)", Error(Spreadsheet::ErrorNA)},
             {"=VLOOKUP(99,B2:D4,3,TRUE)", 9.0},
             {"=VLOOKUP(1,B2:D4,4)", Error(Spreadsheet::ErrorRef)},
             {"=VLOOKUP(1,B2:D4,0)", Error(Spreadsheet::ErrorValue)},
         })
        Check(e);
}

// Exact lookups into a long key column use an index that a change of the
// book's stamp throws away; equal numbers within 1e-7 and texts in any case
// still match, and the first equal key still wins.
TEST_F(Functions2Acceptance, ExactLookupIndexFollowsChanges)
{
    // 7 and 40 share no factor, so the keys run through 1 to 40 once each in mixed order: 1, 8, 15
    // and so on. Column B holds the row's number, which tells which row a lookup found.
    for (int32_t row = 0; row < 40; ++row) {
        book.Set(20 + row, 0, static_cast<double>((row * 7) % 40 + 1));
        book.Set(20 + row, 1, static_cast<double>(row));
    }
    book.Set("A61", u"Key"), book.Set("B61", 99.0);
    // Key 8 already stands in the second row with the value 1. A lookup that gave 100 would have
    // taken the later duplicate.
    book.Set("A62", 8.0), book.Set("B62", 100.0);  // a later duplicate of 8
    const std::string table = "A21:B62";
    for (int32_t row = 0; row < 40; ++row) {
        const int32_t key = (row * 7) % 40 + 1;
        // Each key must lead to its own row, and for 8 that is the first of its two.
        ASSERT_EQ(evaluator.Evaluate("=VLOOKUP(" + std::to_string(key) + "," + table + ",2,FALSE)").ToDouble(), row);
    }
    // The difference of 4e-8 is within the tolerance, so an index keyed on the exact bits of a
    // number would miss this match.
    EXPECT_EQ(evaluator.Evaluate("=VLOOKUP(8.00000004," + table + ",2,FALSE)").ToDouble(), 1);
    EXPECT_EQ(evaluator.Evaluate("=VLOOKUP(\"KEY\"," + table + ",2,FALSE)").ToDouble(), 99);
    // 41 is looked up before it exists, so the failed search is also on record when the key is
    // added below.
    EXPECT_TRUE(evaluator.Evaluate("=VLOOKUP(41," + table + ",2,FALSE)").IsError());
    // A changed key is found at once, and the old key no longer is.
    book.Set("A21", 41.0);
    // A21 held key 1 beside the value 0. After the change 41 finds that row, and the next line
    // checks that 1 has gone from the index.
    EXPECT_EQ(evaluator.Evaluate("=VLOOKUP(41," + table + ",2,FALSE)").ToDouble(), 0);
    EXPECT_TRUE(evaluator.Evaluate("=VLOOKUP(1," + table + ",2,FALSE)").IsError());
}

TEST_F(Functions2Acceptance, Statistics)
{
    // AVERAGEA counts TRUE as 1 and the text as 0, so the mean is 0.5. The median of 1 to 4 lies
    // half way between 2 and 3. RANK gives 2 in both directions, since one value lies above the
    // pair of threes and one below it.
    for (const CExpect& e : {
             // A sample deviation or variance of one value would divide by n-1 = 0, and a slope
             // over equal x values by a spread of zero. These are reported as #DIV/0!. J1:K6 has
             // twelve cells, ten of them filled by the fixture, so two are blank.
             CExpect{"=AVERAGEA(TRUE,\"x\")", 0.5},
             {"=STDEV.P(2,4)", 1.0},
             {"=PERCENTILE({1,2,3,4},0.5)", 2.5},
             {"=PERCENTILE({4,1,3,2},0)", 1.0},
             {"=PERCENTILE({4,1,3,2},1)", 4.0},
             {"=PERCENTRANK({1,2,3,4},9)", Error(Spreadsheet::ErrorNA)},
             {"=RANK(3,{1,3,3,5})", 2.0},
             {"=RANK(3,{1,3,3,5},1)", 2.0},
             {"=AVERAGE(Z90:Z99)", Error(Spreadsheet::ErrorDiv0)},
             {"=STDEV(5)", Error(Spreadsheet::ErrorDiv0)},
             {"=VAR(5)", Error(Spreadsheet::ErrorDiv0)},
             {"=SLOPE({1,2},{3,3})", Error(Spreadsheet::ErrorDiv0)},
             {"=INTERCEPT({4},{1})", Error(Spreadsheet::ErrorDiv0)},
             {"=COUNTBLANK(J1:K6)", 2.0},
             // Whole-sheet areas are counted, not walked, beyond the used range.
             {"=COUNTBLANK(Z1:Z1048576)", 1048576.0},
             {"=ROWS(TRANSPOSE(A1:XFD1048576))", Error(Spreadsheet::ErrorNum)},
             {"=INDEX(LINEST(A1:A1048576,A1:XFD1048576),1,1)", Error(Spreadsheet::ErrorRef)},
         })
        Check(e);
    // The bins are given out of order, and the counts come back in rising order of the bins: one
    // value up to 1, two more up to 2.
    const _st_variant bins = evaluator.Evaluate("=FREQUENCY({1,2,2,5},{2,1})");
    ASSERT_NE(bins.GetArray(), nullptr);
    // There is one count more than there are bins, the extra one for values above the highest bin,
    // here the 5.
    ASSERT_EQ(bins.GetArray()->elements.size(), 3u);
    EXPECT_EQ(bins.GetArray()->elements[0].ToDouble(), 1);
    EXPECT_EQ(bins.GetArray()->elements[1].ToDouble(), 2);
    EXPECT_EQ(bins.GetArray()->elements[2].ToDouble(), 1);
}

TEST_F(Functions2Acceptance, DatesAndTimes)
{
    // From 15 January to 31 March, the first method moves the 31st on to 1 April and counts 76
    // days. The European method takes it as the 30th and counts 75. EDATE has no 31 February to
    // return and stops at the 28th. DateToSerial takes the month first, then the year and the day.
    for (const CExpect& e : {
             // TIME drops whole days, so 25 hours leave one, but a negative time is an error.
             // DATEDIF counts completed years: five days past the third anniversary gives 3, one
             // day short of it gives 2. 1 January 2021 still belongs to ISO week 53, and 5 January
             // 2025 is a Sunday, which opens week 2.
             CExpect{"=DAYS360(DATE(2020,1,15),DATE(2020,3,31))", 76.0},
             {"=DAYS360(DATE(2020,1,15),DATE(2020,3,31),TRUE)", 75.0},
             {"=EDATE(DATE(2021,1,31),1)", Utils::DateToSerial(2, 2021, 28)},
             {"=TIME(25,0,0)", 1.0 / 24},
             {"=TIME(0,-1,0)", Error(Spreadsheet::ErrorNum)},
             {"=DATEDIF(DATE(2020,6,15),DATE(2023,6,20),\"y\")", 3.0},
             {"=DATEDIF(DATE(2020,6,15),DATE(2023,6,14),\"y\")", 2.0},
             {"=DATEDIF(DATE(2023,6,15),DATE(2020,6,14),\"d\")", Error(Spreadsheet::ErrorNum)},
             {"=DATE(20,1,1)", Utils::DateToSerial(1, 1920, 1)},
             {"=WEEKDAY(DATE(1960,5,5))", 5.0},
             {"=WEEKDAY(DATE(2025,1,1),9)", Error(Spreadsheet::ErrorNum)},
             {"=WEEKNUM(DATE(2021,1,1),21)", 53.0},
             {"=WEEKNUM(DATE(2025,1,5))", 2.0},
         })
        Check(e);
}

// Weekdays are arithmetic: from March 1900 on they follow the calendar, and
// before it they count from 1 January 1900 as a Sunday.
TEST_F(Functions2Acceptance, MonthAndGammaLnWorkElementByElementInArrayMode)
{
    // Serial 60 is the 29 February 1900 of the spreadsheet calendar and so falls in month 2, while
    // 61 is 1 March. The text gives an error in its own place only.
    const _st_variant months = evaluator.Evaluate("=MONTH({31,60;61,\"x\"})", 200, 26, true);
    ASSERT_NE(months.GetArray(), nullptr);
    const auto& m = months.GetArray()->elements;
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].ToDouble(), 1);
    EXPECT_EQ(m[1].ToDouble(), 2);
    EXPECT_EQ(m[2].ToDouble(), 3);
    EXPECT_TRUE(m[3].IsError());
    const _st_variant logs = evaluator.Evaluate("=GAMMALN({1,0})", 200, 26, true);
    ASSERT_NE(logs.GetArray(), nullptr);
    // The gamma function of 1 is 1, so its logarithm is 0. At 0 the function has no value, and
    // that element is an error.
    EXPECT_NEAR(logs.GetArray()->elements[0].ToDouble(), 0, 1e-9);
    EXPECT_TRUE(logs.GetArray()->elements[1].IsError());
}

TEST_F(Functions2Acceptance, WeekdaysOfEveryDate)
{
    using namespace std::chrono;
    // With 30 December 1899 as day zero, serial 61 falls on 1 March 1900, where the spreadsheet
    // calendar and the real one meet again.
    const sys_days dayZero = sys_days(year(1899) / December / 30);
    const int last = static_cast<int>(Utils::DateToSerial(12, 2100, 31));
    // The first 800 serials are tested one by one, since the odd days of early 1900 lie there.
    // After that steps of 13 save time, and because 13 is no multiple of 7 they still reach every
    // weekday.
    for (int serial = 1; serial <= last; serial += serial < 800 ? 1 : 13) {
        const std::string s = std::to_string(serial);
        // Both branches count Sunday as 0. They join without a gap: serial 60 gives 59 % 7 = 3, a
        // Wednesday, and serial 61 is a Thursday in the real calendar.
        const int expected = serial < 61 ? (serial - 1) % 7 : static_cast<int>(weekday(dayZero + days(serial)).c_encoding());
        // WEEKDAY numbers Sunday as 1, hence the added one.
        ASSERT_EQ(evaluator.Evaluate("=WEEKDAY(" + s + ")").ToDouble(), expected + 1) << serial;
        // Week numbers from Sunday: one more than the Sundays after 1 January.
        int y, m, d;
        Utils::SerialToDate(serial, y, m, d);
        const int first = static_cast<int>(Utils::DateToSerial(1, y, 1));
        int sundays = 0;
        // The count starts on 2 January because 1 January lies in week 1 whatever its weekday.
        // Each Sunday after it opens a new week.
        for (int day = first + 1; day <= serial; ++day)
            sundays += (day < 61 ? (day - 1) % 7 : static_cast<int>(weekday(dayZero + days(day)).c_encoding())) == 0;
        ASSERT_EQ(evaluator.Evaluate("=WEEKNUM(" + s + ")").ToDouble(), sundays + 1) << serial;
    }
}

TEST_F(Functions2Acceptance, CouponsAndInvalidBondTerms)
{
    // With two coupons a year, a maturity of 15 November 2028 puts the coupons on 15 May and 15
    // November. The settlement on 1 March 2020 falls between 15 November 2019 and 15 May 2020, and
    // two coupons in each of the nine years from 2020 to 2028 make 18.
    const std::string bond = "DATE(2020,3,1),DATE(2028,11,15)";
    EXPECT_EQ(evaluator.Evaluate("=COUPPCD(" + bond + ",2)").ToDouble(), Utils::DateToSerial(11, 2019, 15));
    EXPECT_EQ(evaluator.Evaluate("=COUPNCD(" + bond + ",2)").ToDouble(), Utils::DateToSerial(5, 2020, 15));
    EXPECT_EQ(evaluator.Evaluate("=COUPNUM(" + bond + ",2)").ToDouble(), 18);
    // Never a division by zero or an endless loop: invalid terms are #NUM!.
    for (const std::string tail : {",3)", ",0)", ",-2)", ",1E9)", ",2,5)", ",2,-1)", ",4,4.5E9)"})
        for (const char* f : {"=COUPPCD(", "=COUPNCD(", "=COUPNUM(", "=COUPDAYS(", "=COUPDAYBS(", "=COUPDAYSNC("}) {
            // The tails add a frequency and sometimes a basis. Frequencies 3, 0, -2 and 1E9 are
            // refused, as are the bases 5 and -1. 4.5E9 does not fit in 32 bits and must be
            // refused as well, not cut down to some other number.
            const _st_variant v = evaluator.Evaluate(f + bond + tail);
            EXPECT_TRUE(v.IsError() && v.GetError() == Spreadsheet::ErrorNum) << f << tail;
        }
    // Each formula breaks one rule: settlement after maturity, a frequency of 3, a basis of 7, and
    // a negative yield.
    for (const char* f : {"=PRICE(DATE(2028,1,1),DATE(2020,1,1),0.05,0.06,100,2)",
                          "=PRICE(DATE(2020,1,1),DATE(2028,1,1),0.05,0.06,100,3)",
                          "=YIELD(DATE(2020,1,1),DATE(2028,1,1),0.05,95,100,2,7)",
                          "=DURATION(DATE(2020,1,1),DATE(2028,1,1),0.05,-0.06,2)"}) {
        const _st_variant v = evaluator.Evaluate(f);
        EXPECT_TRUE(v.IsError() && v.GetError() == Spreadsheet::ErrorNum) << f;
    }
}

TEST_F(Functions2Acceptance, RatesAndPayments)
{
    // At a rate of zero the annuity formulas would divide by the rate, so plain sums apply:
    // (1000+500)/10 = 150 to pay each period. Money received and money paid have opposite signs.
    // IRR and XIRR need at least one of each, so flows of one sign give #NUM!, as do value and
    // date lists of different lengths.
    for (const CExpect& e : {
             CExpect{"=IRR({-100,110})", 0.1},
             {"=NPV(0.1,110)", 100.0},
             {"=PMT(0,10,1000)", -100.0},
             {"=PMT(0,10,1000,500)", -150.0},
             {"=PMT(0.1,1,0,110)", -110.0},
             {"=FV(0,10,-100)", 1000.0},
             {"=FV(0,10,-100,-50)", 1050.0},
             {"=PV(0,10,100)", -1000.0},
             {"=IRR({100,100})", Error(Spreadsheet::ErrorNum)},
             {"=IRR({-100,-100})", Error(Spreadsheet::ErrorNum)},
             {"=XIRR({100,110},{43831,44197})", Error(Spreadsheet::ErrorNum)},
             {"=XIRR({-100,110},{43831})", Error(Spreadsheet::ErrorNum)},
             {"=YIELD(DATE(2020,1,1),DATE(2028,1,1),0.05,1E40,100,2)", Error(Spreadsheet::ErrorNum)},
             {"=EFFECT(0.12,0)", Error(Spreadsheet::ErrorNum)},
         })
        Check(e);
    // Two dated values are enough for a rate.
    EXPECT_NEAR(evaluator.Evaluate("=XIRR({-100,110},{43831,44197})").ToDouble(), 0.0997135859, 1e-9);
}

TEST_F(Functions2Acceptance, DatabaseAverageCombinesCriteriaRowsAsAlternatives)
{
    // Criteria in one row must all hold. The two East rows have sales of 10 and a text, and
    // neither is above 15, so nothing is left to average. A field can be named in any case or
    // given by its number, and an unknown name is #VALUE!.
    for (const CExpect& e : {
             // East or West: 10, 20 and the text sale skipped.
             CExpect{"=DAVERAGE(J1:K5,\"Sales\",M1:M3)", 15.0},
             // East and Sales above 15: none.
             {"=DAVERAGE(J1:K5,\"Sales\",N1:O2)", Error(Spreadsheet::ErrorDiv0)},
             {"=DAVERAGE(J1:K5,2,P1:P2)", Error(Spreadsheet::ErrorDiv0)},
             {"=DAVERAGE(J1:K5,\"sales\",M1:M2)", 10.0},
             {"=DAVERAGE(J1:K5,\"Units\",M1:M2)", Error(Spreadsheet::ErrorValue)},
         })
        Check(e);
}

TEST(FinancialRoutines, DayCountsAndSchedules)
{
    using namespace FunctionFactory::Finance;
    const int jan10 = static_cast<int>(Utils::DateToSerial(1, 2021, 10));
    const int jan20 = jan10 + 10, feb20 = jan10 + 41;
    // Within one month and away from its end, all five bases count the same days.
    for (int basis = 0; basis <= 4; ++basis)
        EXPECT_EQ(DayCount(jan10, jan20, basis), 10) << basis;
    // The dates are given in reverse, and the count still comes out positive.
    EXPECT_EQ(DayCount(feb20, jan10, 1), 41);
    // Basis 0 takes every month as 30 days: 30 from 10 January to 10 February, then 10 more. The
    // calendar has 41.
    EXPECT_EQ(DayCount(jan10, feb20, 0), 40);
    // At a rate of zero nothing is discounted: ten payments of 100 are worth 1000, with the
    // opposite sign.
    EXPECT_EQ(PresentValue(10, false, 0, 100, 0), -1000);
    // The later date comes first here too. On basis 0, 1 January to 31 December counts 11*30 + 30
    // = 360 days, exactly one year.
    EXPECT_DOUBLE_EQ(YearFraction(static_cast<int>(Utils::DateToSerial(12, 2020, 31)),
                                  static_cast<int>(Utils::DateToSerial(1, 2020, 1)), 0),
                     1);
    // A maturity at a month's end keeps its coupons at months' ends.
    const int maturity = static_cast<int>(Utils::DateToSerial(8, 2030, 31));
    const int settlement = static_cast<int>(Utils::DateToSerial(12, 2020, 1));
    // Stepping back six months at a time must not lose the 31st. If each date were taken from the
    // one before, February's 28 would carry over into August.
    EXPECT_EQ(CouponPrevious(maturity, settlement, 2), Utils::DateToSerial(8, 2020, 31));
    EXPECT_EQ(CouponNext(maturity, settlement, 2), Utils::DateToSerial(2, 2021, 28));
    // Two coupons a year from February 2021 to August 2030 make 20.
    EXPECT_EQ(CouponCount(maturity, settlement, 2), 20);
    // Working days skip weekends and holidays; a weekend start steps to Monday.
    const int friday = static_cast<int>(Utils::DateToSerial(1, 2020, 3));
    EXPECT_EQ(WorkdayAfter(1, friday, {}), friday + 3);
    // With Monday as a holiday, the next working day is Tuesday.
    EXPECT_EQ(WorkdayAfter(1, friday, {friday + 3}), friday + 4);
    // Counting back from Saturday, the first working day is the Friday before it.
    EXPECT_EQ(WorkdayAfter(-1, friday + 1, {}), friday);
    // The target lies far beyond any date a serial can stand for, so there is no result instead of
    // an overflow or a very long loop.
    EXPECT_FALSE(WorkdayAfter(2000000000, friday, {}).has_value());
}

} // namespace
