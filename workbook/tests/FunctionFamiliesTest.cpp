// Worksheet functions family by family, entered in a real book and
// calculated by its engine, against the values two independent spreadsheet
// engines agree on (data/function_families_reference.tsv, made by
// data/generate_function_families_reference.py). Where we answer otherwise,
// the case is listed with our answer and the reason.

#include "workbook/BookImpl.h"
#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/ErrorCode.h"
#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace WorkbookTest {

namespace {

struct CFamilyCase {
    std::string formula;
    std::string expected;  // "n:3", "s:abc", "b:TRUE", "e:#N/A"
};

// Where both engines (or the one the fixture chose) give another answer
// than the one we keep: ours, and why.
struct CFamilyDeparture {
    const char* formula;
    const char* expected;
    const char* reason;
};

const char* const kNegativeWithPositiveStep =
    "a negative number with a positive significance rounds toward zero (CEILING) or away from it (FLOOR)";
const char* const kDirectText =
    "a number written as text given directly counts as its number, as the cached values of the books have it";
const char* const kBlankFlow = "a blank cell among the cash flows leaves the lists unequal: #NUM!";
const char* const kGeneralTenDigits = "General in TEXT shows at most ten digits, as a General cell does";
const char* const kXnpvCells = "XNPV takes text or a Boolean cell among its flows as #NUM!, as the cached values of "
                               "the books have it";
const char* const kOmittedMultiple = "an omitted argument of MROUND is #N/A, as the cached values of the books have it";

const CFamilyDeparture kFamilyDepartures[] = {
    {"=CEILING(-2.5,1)", "n:-2", kNegativeWithPositiveStep},
    {"=CEILING(-2.5,2)", "n:-2", kNegativeWithPositiveStep},
    {"=CEILING(-4,2)", "n:-4", kNegativeWithPositiveStep},
    {"=FLOOR(-2.5,1)", "n:-3", kNegativeWithPositiveStep},
    {"=FLOOR(-2.5,2)", "n:-4", kNegativeWithPositiveStep},
    {"=FLOOR(-4,2)", "n:-4", kNegativeWithPositiveStep},
    {"=FLOOR(7,A5)", "e:#DIV/0!", "an empty significance is 0, by which FLOOR divides"},
    {"=TEXT(1/3,\"General\")", "s:0.333333333", kGeneralTenDigits},
    {"=TEXT(2/3,\"General\")", "s:0.666666667", kGeneralTenDigits},
    {"=TEXT(-1/3,\"General\")", "s:-0.333333333", kGeneralTenDigits},
    {"=TEXT(1/7*1000,\"General\")", "s:142.8571429", kGeneralTenDigits},
    {"=TEXT(PI(),\"General\")", "s:3.141592654", kGeneralTenDigits},
    {"=TEXT(1/3,\"general\")", "s:0.333333333", kGeneralTenDigits},
    {"=MROUND(10,)", "e:#N/A", kOmittedMultiple},
    {"=MROUND(,3)", "e:#N/A", kOmittedMultiple},
    {"=DATE(9999,13,1)", "e:#NUM!", "years end with 9999, also when the month runs past December"},
    {"=CELL(\"format\",B1)", "s:", "the engines disagree on General (G or F0): the text is empty"},
    {"=IRR({-100,200,-50},0.5)", "n:0.70710678118654746", "the rate to the last digit (it is the square root of 0.5)"},
    {"=XIRR({100,110},{43831,44197})", "e:#NUM!", "cash flows of one sign have no rate: #NUM!, as IRR gives"},
    {"=ROUND(\"1899-12-31\",9)", "e:#VALUE!", "a date before 1900 is text"},
    {"=ROUND(\"1900-02-29\",9)", "n:60", "the calendar keeps 29 February 1900, serial 60"},
    {"=ROUND(\"TRUE\",9)", "e:#VALUE!", "TRUE is a Boolean word, not number text"},
    {"=SUM(\"7\")", "n:7", kDirectText},
    {"=SUM(\"1\",\"1.1\",\"2.99999\")", "n:5.09999", kDirectText},
    {"=AVERAGE(\"4\",2)", "n:3", kDirectText},
    {"=MAX(\"9\",1)", "n:9", kDirectText},
    {"=MIN(\"-9\",1)", "n:-9", kDirectText},
    {"=PRODUCT(\"3\",2)", "n:6", kDirectText},
    {"=SUM(\"2024-01-31\")", "n:45322", kDirectText},
    {"=SUMSQ(\"3\")", "n:9", kDirectText},
    {"=MEDIAN(\"1\",\"5\",3)", "n:3", kDirectText},
    {"=SUM(\"$1,000\")", "n:1000", kDirectText},
    {"=SUM(\"50%\")", "n:0.5", kDirectText},
    {"=SUM(A3:A4,\"1\")", "n:1", kDirectText},
    {"=STDEV(\"1\",\"3\")", "n:1.4142135623730951", kDirectText},
    {"=VAR(\"1\",\"3\")", "n:2", kDirectText},
    {"=MAXA(\"9\",1)", "n:9", kDirectText},
    {"=XNPV(0.1,C3:C4,B1:B2)", "e:#NUM!", kBlankFlow},
    {"=XNPV(0.1,A4:A5,B1:B2)", "e:#NUM!", kXnpvCells},
    {"=XNPV(0.1,A1:A5,B1:B5)", "e:#NUM!", kXnpvCells},
    {"=XNPV(-0.5,{-100,110},{43831,44197})", "e:#NUM!", "a negative rate has no present value, as the cached values of the books have it"},
    {"=IRR({-100,TRUE,60,60})", "n:0.13066238629180746", "IRR passes over Booleans among its values, as in cells"},
};

const CFamilyDeparture* FindDeparture(const std::string& formula)
{
    for (const CFamilyDeparture& d : kFamilyDepartures)
        if (formula == d.formula)
            return &d;
    return nullptr;
}

// The fixture's families in file order: "family<TAB>name" starts one, each
// "case<TAB>formula<TAB>kind<TAB>value[<TAB>notes]" line belongs to the last.
const std::map<std::string, std::vector<CFamilyCase>>& ReferenceFamilies()
{
    static const std::map<std::string, std::vector<CFamilyCase>> families = [] {
        std::map<std::string, std::vector<CFamilyCase>> read;
        const char* dir = std::getenv("BRINDLE_TEST_DATA");
        std::ifstream in(std::string(dir ? dir : "workbook/tests/data") + "/function_families_reference.tsv");
        std::string line, family;
        while (std::getline(in, line)) {
            std::vector<std::string> parts;
            std::stringstream stream(line);
            std::string part;
            while (std::getline(stream, part, '\t'))
                parts.push_back(part);
            if (parts.size() == 2 && parts[0] == "family")
                family = parts[1];
            else if (parts.size() >= 3 && parts[0] == "case")
                read[family].push_back({parts[1], parts[2] + ":" + (parts.size() > 3 ? parts[3] : "")});
        }
        return read;
    }();
    return families;
}

std::string DescribeResult(const _st_variant& value)
{
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", value.ToDouble());
        return std::string("n:") + buffer;
    }
    case VariantType::String: return "s:" + Utils::EncodeUtf8(value.GetString());
    case VariantType::Boolean: return value.ToBool() ? "b:TRUE" : "b:FALSE";
    case VariantType::Error: return "e:" + Utils::EncodeUtf8(Spreadsheet::ErrorText(value.GetError()));
    case VariantType::Empty: return "z:";
    default: return "?:" + Utils::EncodeUtf8(value.ToString());
    }
}

// Numbers to 12 digits; the engine that names argument errors "Err:5xx"
// agrees with #NUM! and #VALUE!.
bool SameResult(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return true;
    if (expected.rfind("e:Err:5", 0) == 0)
        return actual == "e:#NUM!" || actual == "e:#VALUE!";
    if (expected.rfind("n:", 0) != 0 || actual.rfind("n:", 0) != 0)
        return false;
    const double x = std::strtod(expected.c_str() + 2, nullptr), y = std::strtod(actual.c_str() + 2, nullptr);
    return std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x));
}

} // namespace

class FunctionFamilies : public CWorkbookFixture {
protected:
    // The sheet the generator builds (see DATA there):
    //   A1:A6 1, 5, "abc", TRUE, (blank), #DIV/0!   B1:B6 2, 4, ..., 12
    //   C1:C4 "", "x", (blank), 0                    D1:E4 fruit names beside 1..4
    //   F1:F3 "3", " 12 ", "2024-01-31"              H1:H5 #N/A, #DIV/0!, 3, "x", #N/A
    FunctionFamilies() : data(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Data")))
    {
        Register(u".xml");
        book->LoadFromPath(u"/data/Book.xml");
        const _st_variant a[] = {1.0, 5.0, u"abc", true, _st_variant(), _st_variant::Error(Spreadsheet::ErrorDiv0)};
        for (int32_t r = 0; r < 6; ++r) {
            if (!a[r].IsEmpty())
                Set(r, 0, a[r]);
            Set(r, 1, 2.0 * (r + 1));
        }
        Set(0, 2, u"");
        Set(1, 2, u"x");
        Set(3, 2, 0.0);
        const char16_t* fruit[] = {u"apple", u"banana", u"apricot", u"a*c"};
        for (int32_t r = 0; r < 4; ++r) {
            Set(r, 3, fruit[r]);
            Set(r, 4, r + 1.0);
        }
        Set(0, 5, u"3");
        Set(1, 5, u" 12 ");
        Set(2, 5, u"2024-01-31");
        const _st_variant h[] = {_st_variant::Error(Spreadsheet::ErrorNA), _st_variant::Error(Spreadsheet::ErrorDiv0),
                                 3.0, u"x", _st_variant::Error(Spreadsheet::ErrorNA)};
        for (int32_t r = 0; r < 5; ++r)
            Set(r, 7, h[r]);
    }

    void Set(int32_t row, int32_t column, const _st_variant& value) { data.GetCell(row, column, true)->SetValue(value); }

    // Enters every case of the family in column Z from row 101, calculates
    // the book, and checks each result.
    void CheckFamily(const std::string& family)
    {
        const auto found = ReferenceFamilies().find(family);
        ASSERT_NE(found, ReferenceFamilies().end()) << family << ": not in the reference fixture";
        CheckCases(found->second);
    }

    void CheckCases(const std::vector<CFamilyCase>& cases)
    {
        for (size_t i = 0; i < cases.size(); ++i)
            data.GetCell(static_cast<int32_t>(i) + 100, 25, true)->SetFormula(Utils::DecodeUtf8(cases[i].formula));
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string actual = DescribeResult(data.GetCell(static_cast<int32_t>(i) + 100, 25, true)->Value());
            const CFamilyDeparture* departure = FindDeparture(cases[i].formula);
            if (departure != nullptr) {
                EXPECT_FALSE(SameResult(cases[i].expected, departure->expected))
                    << cases[i].formula << ": the reference now agrees; drop the departure";
                EXPECT_TRUE(SameResult(departure->expected, actual))
                    << cases[i].formula << " (" << departure->reason << ")\n  expected " << departure->expected
                    << "\n  actual   " << actual;
                continue;
            }
            EXPECT_TRUE(SameResult(cases[i].expected, actual))
                << cases[i].formula << "\n  expected " << cases[i].expected << "\n  actual   " << actual;
        }
    }

    Spreadsheet::Datasheet& data;
};

TEST_F(FunctionFamilies, RoundingToMultiples)
{
    CheckFamily("RoundingToMultiples");
    // The cached values of the public book FLOOR_CEILING.xlsx (ironcalc's
    // calc tests): a fractional mode counts by its sign, and a significance
    // too small to count the multiples of the number is #NUM! (one that
    // can, last, as gnumeric's ssconvert --recalc gives it).
    CheckCases({{"=_xlfn.FLOOR.MATH(-10,0.21,0.01)", "n:-9.87"},
                {"=_xlfn.FLOOR.MATH(-10,7,0.01)", "n:-7"},
                {"=_xlfn.FLOOR.MATH(-7.1,1,0.01)", "n:-7"},
                {"=_xlfn.CEILING.MATH(9999999999999,-1E-307)", "e:#NUM!"},
                {"=_xlfn.CEILING.MATH(709,1E-307)", "e:#NUM!"},
                {"=_xlfn.FLOOR.MATH(45301,1E-307)", "e:#NUM!"},
                {"=CEILING(9999999999999,1E-307)", "e:#NUM!"},
                {"=FLOOR(1E-12,1E-307)", "n:1E-12"}});
    // MROUND_TRUNC_INT.xlsx and GAMMALN_GAMMALNPRECISE.xlsx: MROUND takes no
    // Boolean; GAMMALN reads a cell's Boolean, text or blank as a number.
    // A4 is TRUE, A5 blank; N1:N2 hold "4" and " 4 ".
    Set(0, 13, u"4");
    Set(1, 13, u" 4 ");
    CheckCases({{"=MROUND(A4,2)", "e:#VALUE!"},
                {"=MROUND(2,A4)", "e:#VALUE!"},
                {"=MROUND(A4,A4)", "e:#VALUE!"},
                {"=GAMMALN(A4)", "n:0"},
                {"=GAMMALN(A5)", "e:#NUM!"},
                {"=GAMMALN(N1)", "n:1.791759469228055"},
                {"=GAMMALN(N2)", "n:1.791759469228055"}});
}
TEST_F(FunctionFamilies, TextPlacesLiteralsAndGeneral)
{
    CheckFamily("TextPlacesLiteralsAndGeneral");
    // Long and short date letters, as the cached values of the public book
    // TEXT.xlsx (ironcalc's calc tests) show them.
    CheckCases({{"=TEXT(41181,\"ddddd/mmmmm/yyyyy\")", "s:Saturday/S/2012"},
                {"=TEXT(41181,\"ddd--/--mmm--/++yyy\")", "s:Sat--/--Sep--/++2012"},
                {"=TEXT(41181,\"dddd/mmmm/yyyyy\")", "s:Saturday/September/2012"},
                {"=TEXT(100,\"m/d/y\")", "s:4/9/00"},
                // A number outside the calendar has no text in a date code.
                {"=TEXT(2958466,\"m/d/y\")", "e:#VALUE!"},
                {"=TEXT(-1,\"ddddd/mmmmm/yyyyy\")", "e:#VALUE!"},
                {"=TEXT(2958465,\"yyyy\")", "s:9999"},
                {"=TEXT(-1,\"0.0;(0.0)\")", "s:(1.0)"}});
}
TEST_F(FunctionFamilies, CriteriaOfConditionalFunctions) { CheckFamily("CriteriaOfConditionalFunctions"); }
TEST_F(FunctionFamilies, NumberSystemsCharactersDatesAndCashFlows)
{
    CheckFamily("NumberSystemsCharactersDatesAndCashFlows");
}
TEST_F(FunctionFamilies, CellsAndPositions) { CheckFamily("CellsAndPositions"); }
TEST_F(FunctionFamilies, TextOfSmallNegativesAndFractionalSeconds)
{
    CheckFamily("TextOfSmallNegativesAndFractionalSeconds");
}
TEST_F(FunctionFamilies, RoundingFunctionsReadTextAsNumbers)
{
    CheckFamily("RoundingFunctionsReadTextAsNumbers");
    // Blanks may stand around a number written as text, not around a date:
    // the cached values of the public books FLOOR_CEILING.xlsx and
    // MROUND_TRUNC_INT.xlsx (ironcalc's calc tests) for text cells M1:M3.
    Set(0, 12, u" 10 ");
    Set(1, 12, u"2024-01-10");
    Set(2, 12, u" 2024-01-10 ");
    CheckCases({{"=INT(M1)", "n:10"},
                {"=INT(M2)", "n:45301"},
                {"=INT(M3)", "e:#VALUE!"},
                {"=TRUNC(M3,0)", "e:#VALUE!"},
                {"=MROUND(M3,2)", "e:#VALUE!"},
                {"=CEILING(10,M1)", "n:10"},
                {"=CEILING(10,M2)", "n:45301"},
                {"=CEILING(10,M3)", "e:#VALUE!"},
                {"=FLOOR(10,M3)", "e:#VALUE!"},
                {"=_xlfn.CEILING.MATH(10,M3)", "e:#VALUE!"},
                {"=_xlfn.FLOOR.MATH(10,M3)", "e:#VALUE!"}});
}
TEST_F(FunctionFamilies, CharactersOfTheCodePage) { CheckFamily("CharactersOfTheCodePage"); }
TEST_F(FunctionFamilies, NumbersWrittenAsTextArguments) { CheckFamily("NumbersWrittenAsTextArguments"); }
TEST_F(FunctionFamilies, ErrorsGivenDirectlyToCounts) { CheckFamily("ErrorsGivenDirectlyToCounts"); }
// A name standing for an error is given directly as well; gnumeric and
// LibreOffice give these for a book with the name Bad defined as #N/A.
TEST_F(FunctionFamilies, ErrorNamesGivenToCounts)
{
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        app->GetFactory().CreateDefinedName(book->NewNameId()));
    name->SetName(u"Bad");
    book->GetNames().Add(name);
    name->SetFormula(u"=#N/A");
    CheckCases(
        {{"=COUNT(Bad,1)", "n:1"}, {"=COUNT(Bad)", "n:0"}, {"=COUNTA(Bad,1)", "n:2"}, {"=SUM(Bad,1)", "e:#N/A"}});
}
TEST_F(FunctionFamilies, CashFlowsWithLogicalsAndBlanks)
{
    CheckFamily("CashFlowsWithLogicalsAndBlanks");
    // Cells among the flows, as the cached values of the public books
    // XIRR.xlsx and XNPV.xlsx (ironcalc's calc tests) have them: a Boolean
    // is #VALUE! for XIRR (gnumeric agrees) and #NUM! for XNPV; XIRR passes
    // over a pair with a blank; a date before the first day is #NUM!.
    const _st_variant flows[] = {-100.0, true, 110.0, -100.0, _st_variant(), 110.0};
    for (int32_t r = 0; r < 6; ++r) {
        Set(r, 10, flows[r]);
        Set(r, 11, 43831.0 + 183 * (r % 3));
        Set(r, 13, -100.0 + r);
    }
    CheckCases({{"=XIRR(K1:K3,L1:L3)", "e:#VALUE!"},
                {"=XNPV(0.1,K1:K3,L1:L3)", "e:#NUM!"},
                {"=XIRR(K4:K6,L4:L6)", "n:0.099713585934141241282"},
                {"=XNPV(0.1,K4:K6,L4:L6)", "e:#NUM!"},
                {"=XIRR(K4:K6,N4:N6)", "e:#NUM!"},
                {"=XNPV(0.1,K1:K3,N1:N3)", "e:#NUM!"}});
}

// A book of the 1904 date system reads every date written as text in that
// system: criteria operands, text cells a criteria meets, array elements
// and arguments. G2:G4 hold 31 Dec 2019, 15 Jan 2020 and 1 Feb 2020 beside
// 1, 2, 3 in H2:H4 and the same dates as text in I2:I4; J1:J2 is a
// criteria range. The expected values are those gnumeric and LibreOffice
// give for the same book written by openpyxl in the 1904 system.
TEST_F(FunctionFamilies, DatesWrittenAsTextReadInThe1904System)
{
    book->SetDate1904(true);
    const double dates[] = {42368, 42383, 42400};  // 1904 serials
    const char16_t* texts[] = {u"2019-12-31", u"2020-01-15", u"2020-02-01"};
    Set(0, 6, u"When");
    Set(0, 7, u"Amount");
    for (int32_t r = 0; r < 3; ++r) {
        Set(r + 1, 6, dates[r]);
        Set(r + 1, 7, r + 1.0);
        Set(r + 1, 8, texts[r]);
    }
    Set(0, 9, u"When");
    Set(1, 9, u">=2020-01-01");
    // A database criterion that is a date's number, met by dates written as text.
    Set(0, 8, u"Said");
    Set(0, 10, u"Said");
    Set(1, 10, dates[1]);
    const CFamilyCase cases[] = {
        {"=COUNTIF(G2:G4,\">=2020-01-01\")", "n:2"},
        {"=COUNTIF(G2:G4,\"2020-01-15\")", "n:1"},
        {"=COUNTIFS(G2:G4,\"<1/1/2020\")", "n:1"},
        {"=SUMIF(G2:G4,\">=2020-01-01\",H2:H4)", "n:5"},
        {"=AVERAGEIF(G2:G4,\"<=Jan 15, 2020\",H2:H4)", "n:1.5"},
        {"=COUNTIF(G2:G4,\"<\"&\"2020-02-01\")", "n:2"},
        {"=COUNTIF(I2:I4,DATE(2020,1,15))", "n:1"},
        {"=DAVERAGE(G1:H4,\"Amount\",J1:J2)", "n:2.5"},
        {"=DAVERAGE(G1:I4,\"Amount\",K1:K2)", "n:2"},
        {"=SUMPRODUCT({\"2020-01-15\"}+0)", "n:42383"},
        {"=SQRT(\"1904-01-05\")", "n:2"},
        {"=SUM(\"2020-01-15\")", "n:42383"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        data.GetCell(static_cast<int32_t>(i) + 100, 25, true)->SetFormula(Utils::DecodeUtf8(cases[i].formula));
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string actual = DescribeResult(data.GetCell(static_cast<int32_t>(i) + 100, 25, true)->Value());
        EXPECT_TRUE(SameResult(cases[i].expected, actual))
            << cases[i].formula << "\n  expected " << cases[i].expected << "\n  actual   " << actual;
    }
}

// The newer functions are called in files by prefixed names; the formula
// text people read and type never shows the prefix, typed or loaded.
TEST_F(FunctionFamilies, NewerFunctionsShowWithoutTheFilePrefix)
{
    const auto* impl = WbLib::CBookImpl::Of(book.Get());
    ASSERT_NE(impl, nullptr);
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"=CEILING.MATH(2.5)", u"=CEILING.MATH(2.5)"},
        {u"=_xlfn.CEILING.MATH(2.5)+VAR.P(1,2)", u"=CEILING.MATH(2.5)+VAR.P(1,2)"},
        {u"=_XLFN.xor(TRUE,FALSE)", u"=XOR(TRUE,FALSE)"},
        {u"=SUM(1)", u"=SUM(1)"},
    };
    for (const auto& [typed, shown] : cases) {
        Spreadsheet::Cell& cell = *data.GetCell(30, 30, true);
        cell.SetFormula(typed);
        EXPECT_EQ(cell.FormulaText(), shown);
    }
    // The text for a file carries the prefixes again.
    Spreadsheet::Cell& cell = *data.GetCell(30, 30, true);
    cell.SetFormula(u"=CEILING.MATH(2.5)+VAR.P(1,2)");
    EXPECT_EQ(impl->CellFormulaTextOf(cell, true), u"=_xlfn.CEILING.MATH(2.5)+_xlfn.VAR.P(1,2)");
}

} // namespace WorkbookTest
