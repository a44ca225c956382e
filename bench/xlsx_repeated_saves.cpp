// Each element a book can repeat, through the rest of a book's life after
// its .xlsx open, at n, 2n and 4n: the .xlsx save of the loaded book (the
// load untimed), a full calculation of the books that hold formulas, and a
// calculation after one edit of a long fill-down, which must not grow with
// the fill-down. Also the loads of the elements the load benchmark leaves
// out: rows with heights and styles, sheets, array formulas, validations,
// cell formats, fonts, number formats, cell styles, column infos, ActiveX
// controls with their placeholders and pictures. Each
// run's "growth" counter is its processor time against the smallest run's;
// under 6 at 4n is n log n or better.

#include "bench/Growth.h"
#include "bench/XlsxRepeatedBooks.h"
#include "storage/xlsx/SaveDriver.h"

#include "foundation/Cast.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/LoadBudget.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace xlsx_repeated_saves_bench {

using namespace BenchRepeatedBooks;

using Maker = CPackageParts (*)(int);

struct CMadeFile {
    CMadeFile(Maker make, int n, const std::string& tag)
        : path(WriteTemp(MakePackage(make(n)), Tag(tag) + std::to_string(n)))
    {
    }
    // A family's name as a file name's part.
    static std::string Tag(std::string text)
    {
        for (char& c : text)
            if (c == ' ')
                c = '-';
        return text;
    }
    ~CMadeFile() { std::remove(path.c_str()); }
    std::string path;
};

// The book of the family at n loaded for each run; what step does with it
// is timed, and with timeLoad the load too.
template <class Step>
void TimeLoaded(benchmark::State& state, const std::string& family, Maker make, bool timeLoad, const Step& step)
{
    const int n = static_cast<int>(state.range(0));
    const CMadeFile file(make, n, family);
    double seconds = 0;
    for (auto _ : state) {
        double start = BenchGrowth::ProcessSeconds();
        auto book = Load(file.path);
        if (!timeLoad)
            start = BenchGrowth::ProcessSeconds();
        step(*book, file.path);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, family, seconds, n);
}

void SaveRepeated(benchmark::State& state, const std::string& family, Maker make)
{
    TimeLoaded(state, "save " + family, make, false, [](Spreadsheet::Book& book, const std::string& path) {
        const std::string target = path + ".saved.xlsx";
        Xlsm::Save::Book(std::u16string(target.begin(), target.end()), book);
        std::remove(target.c_str());
    });
}

void LoadOnly(benchmark::State& state, const std::string& family, Maker make)
{
    TimeLoaded(state, "load " + family, make, true, [](Spreadsheet::Book&, const std::string&) {});
}

void CalculateFull(benchmark::State& state, const std::string& family, Maker make)
{
    TimeLoaded(state, "calculate " + family, make, false, [](Spreadsheet::Book& book, const std::string&) {
        book.Calculate(true, Spreadsheet::Book::NoSheet);
    });
}

// Edits at the top of a fill-down of n rows in an opened book, in a cell
// the formulas read (A1) or in one nothing reads (C1): the first alone, or
// a hundred after it.
void EditTop(benchmark::State& state, const std::string& family, int column, bool first)
{
    const int n = static_cast<int>(state.range(0));
    const CMadeFile file(FillDown, n, "edit " + family);
    double seconds = 0;
    for (auto _ : state) {
        auto book = Load(file.path);
        book->Open();
        auto* sheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(book->GetSheets().Item(uint32_t{0}));
        // The first calculation after the open finds every formula's
        // dependents once, in linear time (the first-edit family); later
        // edits should cost the same whatever n.
        double start = BenchGrowth::ProcessSeconds();
        sheet->GetCell(0, column, true)->SetValue(_st_variant(-1.0));
        if (first)
            seconds += BenchGrowth::ProcessSeconds() - start;
        start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 100 && !first; ++k)
            sheet->GetCell(0, column, true)->SetValue(_st_variant(double(k)));
        if (!first)
            seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "edit " + family, seconds, n);
    state.counters["ms"] = seconds * 1000;
}

// n hyperlinks against a budget of a thousand items, after the rows or
// before them: the load is refused at the first piece of the part that
// passes it, so the refusal should cost the same whatever n.
void LinksPastTheBudget(benchmark::State& state, const std::string& family, Maker make)
{
    const int n = static_cast<int>(state.range(0));
    const CMadeFile file(make, n, family);
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        try {
            Load(file.path, {.items = 1000});
            state.SkipWithError("loaded past the budget");
        } catch (const Serialization::CException&) {
        }
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, family, seconds, n);
    state.counters["ms"] = seconds * 1000;
}
void BM_LinksPastTheBudget(benchmark::State& state) { LinksPastTheBudget(state, "links past the budget", Hyperlinks); }
BENCH_GROWTH(BM_LinksPastTheBudget, 250000);
void BM_LinksBeforeRowsPastTheBudget(benchmark::State& state)
{
    LinksPastTheBudget(state, "links before the rows past the budget", HyperlinksBeforeRows);
}
BENCH_GROWTH(BM_LinksBeforeRowsPastTheBudget, 250000);

#define REPEATED_SAVE(name, n)                                                         \
    void BM_Save##name(benchmark::State& state) { SaveRepeated(state, #name, name); } \
    BENCH_GROWTH(BM_Save##name, n)
#define REPEATED_LOAD_ONLY(name, n)                                                    \
    void BM_Load##name(benchmark::State& state) { LoadOnly(state, #name, name); }     \
    BENCH_GROWTH(BM_Load##name, n)
#define REPEATED_CALCULATION(name, n)                                                        \
    void BM_Calculate##name(benchmark::State& state) { CalculateFull(state, #name, name); } \
    BENCH_GROWTH(BM_Calculate##name, n)

// The families of the load benchmark, saved.
REPEATED_SAVE(FillDown, 20000);
REPEATED_SAVE(Names, 10000);
REPEATED_SAVE(Comments, 10000);
REPEATED_SAVE(Shapes, 5000);
REPEATED_SAVE(RowMerges, 20000);
REPEATED_SAVE(MergeMadeAgain, 20000);
REPEATED_SAVE(ColumnMerges, 1000);
REPEATED_SAVE(ColourScales, 75);
REPEATED_SAVE(ExtensionRules, 2500);
REPEATED_SAVE(SheetRules, 25);
REPEATED_SAVE(RuleRanges, 5000);
REPEATED_SAVE(Hyperlinks, 25000);
REPEATED_SAVE(Tables, 250);
REPEATED_SAVE(LongTables, 100);

// The elements the load benchmark leaves out, loaded and saved.
REPEATED_LOAD_ONLY(RowFormats, 20000);
REPEATED_SAVE(RowFormats, 20000);
REPEATED_LOAD_ONLY(Sheets, 250);
REPEATED_SAVE(Sheets, 250);
REPEATED_LOAD_ONLY(ArrayFormulas, 10000);
REPEATED_SAVE(ArrayFormulas, 10000);
REPEATED_LOAD_ONLY(Validations, 5000);
REPEATED_SAVE(Validations, 5000);
REPEATED_LOAD_ONLY(ValidationRanges, 5000);
REPEATED_SAVE(ValidationRanges, 5000);
REPEATED_LOAD_ONLY(ColumnValidations, 250);
REPEATED_SAVE(ColumnValidations, 250);
REPEATED_LOAD_ONLY(CellFormats, 2000);
REPEATED_SAVE(CellFormats, 16000);
REPEATED_LOAD_ONLY(Fonts, 2000);
REPEATED_SAVE(Fonts, 16000);
REPEATED_LOAD_ONLY(NumberFormats, 2000);
REPEATED_SAVE(NumberFormats, 2000);
REPEATED_LOAD_ONLY(CellStyles, 2000);
REPEATED_SAVE(CellStyles, 2000);
REPEATED_LOAD_ONLY(ColumnInfos, 2000);
REPEATED_SAVE(ColumnInfos, 2000);
REPEATED_LOAD_ONLY(TablesBesideFormats, 250);
REPEATED_SAVE(TablesBesideFormats, 250);
REPEATED_LOAD_ONLY(Controls, 1000);
REPEATED_SAVE(Controls, 1000);
REPEATED_LOAD_ONLY(Pictures, 2000);
REPEATED_SAVE(Pictures, 2000);

// Full calculations of the books that hold formulas.
REPEATED_CALCULATION(FillDown, 20000);
REPEATED_CALCULATION(ArrayFormulas, 10000);
REPEATED_CALCULATION(NamesUsed, 5000);
REPEATED_CALCULATION(Chain, 20000);
REPEATED_CALCULATION(TableFormulas, 10000);

// The first edit at the top of a fill-down, then a hundred more.
void BM_FirstEditReadCell(benchmark::State& state) { EditTop(state, "first read cell", 0, true); }
BENCH_GROWTH(BM_FirstEditReadCell, 20000);
void BM_EditReadCell(benchmark::State& state) { EditTop(state, "read cell", 0, false); }
BENCH_GROWTH(BM_EditReadCell, 20000);
void BM_EditUnreadCell(benchmark::State& state) { EditTop(state, "unread cell", 2, false); }
BENCH_GROWTH(BM_EditUnreadCell, 20000);

} // namespace xlsx_repeated_saves_bench
