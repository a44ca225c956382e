// Edits repeated n times after a book is loaded, at n, 2n and 4n: VBA loops
// run through the program's VBA engine on a book opened from the program's
// own XML format (names added and deleted from the front, formulas written
// cell by cell in either direction and over a range, sheets added, rows
// inserted above many merges and names, rows inserted and deleted above many
// validation rules and conditional formats), the model calls the object model
// makes where VBA has no member for the element (merges, comments, shapes,
// array formulas, validation rules, conditional formats),
// the recalculation after one edit: of a cell nothing reads in a book of n
// formulas (flat in n) and of the head of a chain of n (linear), and the
// edits of a column of n formulas: each cleared or replaced in turn, rows
// inserted and deleted above it or one by one below it, its rows sorted,
// and a cell beside it read by a cycle edited a hundred times; a hundred
// array formulas among them removed, replaced or cleared by a macro.

#include "bench/Growth.h"
#include "bench/VbaBook.h"

#include "workbook/ConditionalFormatEval.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/ValidationRule.h"
#include "model/ValidationRules.h"

#include <benchmark/benchmark.h>

#include <string>

namespace edits_repeated_bench_detail {

// Each procedure takes the count n and returns a number the run checks.
const char* const Programs =
    "Function ReadShapesByIndex(n)\n"
    "    Dim i As Long, total As Long\n"
    "    For i = 1 To n\n        If Not Worksheets(1).Shapes(i) Is Nothing Then total = total + 1\n    Next\n"
    "    ReadShapesByIndex = total\n"
    "End Function\n"
    "Function AddNames(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        ActiveWorkbook.Names.Add \"Item\" & i, \"=Sheet1!$A$\" & i\n    Next\n"
    "    AddNames = 1\n"
    "End Function\n"
    "Function WriteNameReaders(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Cells(i, 2).Formula = \"=Item\" & i & \"*2\"\n    Next\n"
    "    WriteNameReaders = 1\n"
    "End Function\n"
    "Function DeleteNamesFromFront(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        ActiveWorkbook.Names(1).Delete\n    Next\n"
    "    DeleteNamesFromFront = 1\n"
    "End Function\n"
    "Function WriteFormulasDown(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Cells(i, 2).Formula = \"=A\" & i & \"*2\"\n    Next\n"
    "    WriteFormulasDown = Cells(n, 2).Value\n"
    "End Function\n"
    "Function WriteFormulasUp(n)\n"
    "    Dim i As Long\n"
    "    For i = n To 1 Step -1\n        Cells(i, 2).Formula = \"=A\" & i & \"*2\"\n    Next\n"
    "    WriteFormulasUp = Cells(n, 2).Value\n"
    "End Function\n"
    "Function RangeFormulaTwice(n)\n"
    "    Range(\"B1:B\" & n).Formula = \"=A1*2\"\n"
    "    Range(\"B1:B\" & n).Formula = \"=A1*3\"\n"
    "    RangeFormulaTwice = Cells(n, 2).Value\n"
    "End Function\n"
    "Function AddSheets(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Sheets.Add\n    Next\n"
    "    AddSheets = Sheets.Count\n"
    "End Function\n"
    "Function InsertRows(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Rows(1).EntireRow.Insert\n    Next\n"
    "    InsertRows = 1\n"
    "End Function\n"
    "Function DeleteRows(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Rows(1).EntireRow.Delete\n    Next\n"
    "    DeleteRows = 1\n"
    "End Function\n"
    "Function InsertRowsBelow(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Rows(n + 1).EntireRow.Insert\n    Next\n"
    "    InsertRowsBelow = Cells(n, 2).Value\n"
    "End Function\n"
    "Function DeleteRowsBelow(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Rows(n + 1).EntireRow.Delete\n    Next\n"
    "    DeleteRowsBelow = Cells(n, 2).Value\n"
    "End Function\n"
    "Function ClearFormulas(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Cells(i, 2).ClearContents\n    Next\n"
    "    ClearFormulas = 1\n"
    "End Function\n"
    "Function ReplaceFormulas(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Cells(i, 2).Formula = \"=A\" & i & \"*3\"\n    Next\n"
    "    ReplaceFormulas = Cells(n, 2).Value\n"
    "End Function\n"
    "Function ClearArrays(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        Range(\"C\" & i & \":D\" & i).ClearContents\n    Next\n"
    "    ClearArrays = Cells(n, 5).Value\n"
    "End Function\n"
    "Function SortDescending(n)\n"
    "    Sheet1.Sort.SortFields.Clear\n"
    "    Sheet1.Sort.SortFields.Add Key:=Range(\"A1\"), Order:=2\n"
    "    Sheet1.Sort.SetRange Range(\"A1:B\" & n)\n"
    "    Sheet1.Sort.Header = 2\n"
    "    Sheet1.Sort.Apply\n"
    "    SortDescending = Cells(1, 2).Value\n"
    "End Function\n";

// The book with the procedures above; each takes the count n.
class CEditBook : public BenchBooks::CVbaBook {
public:
    CEditBook() : CVbaBook(Programs) {}
    double Call(const char16_t* name, long n) { return CVbaBook::Call(name, {_st_variant(double(n))}); }
};

void ExpectEdit(benchmark::State& state, bool ok)
{
    if (!ok)
        state.SkipWithError("wrong result");
}

// Times only the body: the book and whatever the family sets up come before
// it, and the book goes after it (each family runs once per size).
template <class Setup, class Body>
void RunEditFamily(benchmark::State& state, const char* family, Setup&& setup, Body&& body)
{
    const long n = static_cast<long>(state.range(0));
    CEditBook bench;
    if (!bench.Ready()) {
        state.SkipWithError("book not loaded");
        return;
    }
    setup(bench, n);
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        ExpectEdit(state, body(bench, n));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, family, seconds, n);
}

const auto NoSetup = [](CEditBook&, long) {};

void BM_NamesAdd(benchmark::State& state)
{
    RunEditFamily(state, "names add", NoSetup, [](CEditBook& b, long n) { return b.Call(u"AddNames", n) == 1 && b.book->GetNames().Count() == std::size_t(n); });
}

// Each name is defined after a formula that reads it: the formula reads
// #NAME? until then and the name's value after.
void BM_NamesAddForEarlierReaders(benchmark::State& state)
{
    RunEditFamily(
        state, "names add for earlier readers", [](CEditBook& b, long n) { b.Call(u"WriteNameReaders", n); },
        [](CEditBook& b, long n) {
            if (b.Call(u"AddNames", n) != 1)
                return false;
            const Spreadsheet::Cell* last = b.sheet->GetCell(int32_t(n - 1), 1, false);
            return last && last->Value().IsNumber();
        });
}

// Each name deleted is read by a formula, which reads #NAME? after.
void BM_NamesDeleteFromFrontWithReaders(benchmark::State& state)
{
    RunEditFamily(
        state, "names delete with readers",
        [](CEditBook& b, long n) {
            b.Call(u"AddNames", n);
            b.Call(u"WriteNameReaders", n);
        },
        [](CEditBook& b, long n) {
            if (b.Call(u"DeleteNamesFromFront", n) != 1)
                return false;
            const Spreadsheet::Cell* last = b.sheet->GetCell(int32_t(n - 1), 1, false);
            return last && last->Value() == _st_variant(Spreadsheet::ErrorName);
        });
}

void BM_NamesDeleteFromFront(benchmark::State& state)
{
    RunEditFamily(
        state, "names delete", [](CEditBook& b, long n) { b.Call(u"AddNames", n); },
        [](CEditBook& b, long n) { return b.Call(u"DeleteNamesFromFront", n) == 1 && b.book->GetNames().Count() == 0; });
}

void FillColumnA(CEditBook& b, long n)
{
    for (long i = 0; i < n; ++i)
        b.sheet->GetCell(int32_t(i), 0, true)->SetValue(_st_variant(double(i + 1)));
}

void BM_FormulasDown(benchmark::State& state)
{
    RunEditFamily(state, "formulas down", FillColumnA,
                  [](CEditBook& b, long n) { return b.Call(u"WriteFormulasDown", n) == 2.0 * double(n); });
}

void BM_FormulasUp(benchmark::State& state)
{
    RunEditFamily(state, "formulas up", FillColumnA,
                  [](CEditBook& b, long n) { return b.Call(u"WriteFormulasUp", n) == 2.0 * double(n); });
}

void BM_RangeFormulaTwice(benchmark::State& state)
{
    RunEditFamily(state, "range formula", FillColumnA,
                  [](CEditBook& b, long n) { return b.Call(u"RangeFormulaTwice", n) == 3.0 * double(n); });
}

// Arrays over C:D of the first count rows, each doubling A and read by a
// SUM in E.
void AddArraysReadBeside(CEditBook& b, long count)
{
    Spreadsheet::ArrayFormulas& arrays = b.sheet->GetArrayFormulas();
    for (long i = 0; i < count; ++i) {
        const std::u16string row = Utils::DecodeUtf8(std::to_string(i + 1));
        arrays.Item(arrays.Add(_st_range({int32_t(i), 2}, {int32_t(i), 3})))->SetFormula(u"=A" + row + u"*{1,2}");
        b.sheet->GetCell(int32_t(i), 4, true)->SetFormula(u"=SUM(C" + row + u":D" + row + u")");
    }
}

// n array formulas over C:D, each read by a SUM beside it, removed one by one
// from the first (no VBA member removes a whole array formula); the member
// cells keep the last values.
void BM_ArraysRemovedFromFirst(benchmark::State& state)
{
    RunEditFamily(
        state, "arrays",
        [](CEditBook& b, long n) {
            FillColumnA(b, n);
            AddArraysReadBeside(b, n);
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long n) {
            Spreadsheet::ArrayFormulas& arrays = b.sheet->GetArrayFormulas();
            for (long i = 0; i < n; ++i)
                arrays.Remove(arrays.Item(0));
            const bool cleared = arrays.Count() == 0;
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
            return cleared && b.sheet->FindCell(int32_t(n - 1), 4)->Value().ToDouble() == 3.0 * double(n);
        });
}

void BM_SheetsAdd(benchmark::State& state)
{
    RunEditFamily(state, "sheets add", NoSetup, [](CEditBook& b, long n) { return b.Call(u"AddSheets", n) == double(n + 1); });
}

// Fifty rows inserted at the top above n merges and n names.
void BM_InsertRowsAboveMergesAndNames(benchmark::State& state)
{
    RunEditFamily(
        state, "insert rows",
        [](CEditBook& b, long n) {
            for (long i = 0; i < n; ++i)
                b.sheet->Merge(_st_range({int32_t(2 * i + 1), 0}, {int32_t(2 * i + 1), 1}));
            b.Call(u"AddNames", n);
        },
        [](CEditBook& b, long n) {
            b.Call(u"InsertRows", 50);
            const _st_range* last = b.sheet->MergedRangeAt(int32_t(2 * (n - 1) + 1 + 50), 0);
            return last != nullptr;
        });
}

// n validation rules and n conditional formats down column A from the row
// given, one of each per row.
void AddRulesDownColumnA(CEditBook& b, long n, int32_t first)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
    for (long i = 0; i < n; ++i) {
        const _st_range cell({first + int32_t(i), 0}, {first + int32_t(i), 0});
        auto rule = Spreadsheet::SharedPtr<Spreadsheet::Validation::Rule>::Adopt(
            factory.CreateValidationRule(Spreadsheet::Validation::Rule::KindNumber));
        rule->SetSheetIndex(b.sheet->SheetIndex());
        rule->SetRanges({cell});
        b.sheet->GetValidationRules().Add(rule);
        auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
        item->Ranges() = {cell};
        b.sheet->GetConditionalFormats().Add(item);
        item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::CellIs>::Adopt(factory.CreateCellIs()));
    }
}

// Fifty rows inserted at the top above n validation rules and n conditional
// formats, one of each per row.
void BM_InsertRowsAboveRules(benchmark::State& state)
{
    RunEditFamily(
        state, "insert rows above rules", [](CEditBook& b, long n) { AddRulesDownColumnA(b, n, 0); },
        [](CEditBook& b, long n) {
            b.Call(u"InsertRows", 50);
            return b.sheet->GetValidationRules().Find({b.sheet->SheetIndex(), {int32_t(n - 1 + 50), 0}}) != nullptr;
        });
}

// Fifty rows deleted at the top above n validation rules and n conditional
// formats, one of each per row from row 51.
void BM_DeleteRowsAboveRules(benchmark::State& state)
{
    RunEditFamily(
        state, "delete rows above rules", [](CEditBook& b, long n) { AddRulesDownColumnA(b, n, 50); },
        [](CEditBook& b, long n) {
            b.Call(u"DeleteRows", 50);
            return b.sheet->GetValidationRules().Find({b.sheet->SheetIndex(), {int32_t(n - 1), 0}}) != nullptr &&
                   b.sheet->GetValidationRules().Find({b.sheet->SheetIndex(), {int32_t(n), 0}}) == nullptr;
        });
}

void BM_MergeThenUnmergeFromFront(benchmark::State& state)
{
    RunEditFamily(state, "merges", NoSetup, [](CEditBook& b, long n) {
        for (long i = 0; i < n; ++i)
            b.sheet->Merge(_st_range({int32_t(2 * i), 0}, {int32_t(2 * i), 1}));
        for (long i = 0; i < n; ++i)
            b.sheet->Unmerge(_st_range({int32_t(2 * i), 0}, {int32_t(2 * i), 1}));
        return b.sheet->MergedRanges().empty();
    });
}

void BM_CommentsAttachThenDetachFromFront(benchmark::State& state)
{
    RunEditFamily(state, "comments", NoSetup, [](CEditBook& b, long n) {
        for (long i = 0; i < n; ++i)
            b.sheet->AttachComment(*b.sheet->GetCell(int32_t(i), 0, true), Spreadsheet::MakeShared<Spreadsheet::Comment>());
        for (long i = 0; i < n; ++i)
            b.sheet->DetachComment(*b.sheet->GetCell(int32_t(i), 0, true));
        return b.sheet->Comments().empty();
    });
}

void BM_ShapesAddThenDeleteFromFront(benchmark::State& state)
{
    RunEditFamily(state, "shapes", NoSetup, [](CEditBook& b, long n) {
        Spreadsheet::ShapeList& shapes = b.sheet->GetShapes();
        for (long i = 0; i < n; ++i)
            shapes.Add(Spreadsheet::MakeShared<Spreadsheet::Shapes::Text>());
        for (long i = 0; i < n; ++i)
            shapes.RemoveAt(0);
        return shapes.Count() == 0;
    });
}

// n shapes added and dropped, then n more: the second round's shapes take
// the event channels the first round closed, in the reverse order, so the
// sheet's list subscribes to them newest channel first; the second round is
// dropped from the last shape.
void BM_ShapesAddAgainOnClosedChannels(benchmark::State& state)
{
    RunEditFamily(state, "shapes again", NoSetup, [](CEditBook& b, long n) {
        Spreadsheet::ShapeList& shapes = b.sheet->GetShapes();
        for (int round = 0; round < 2; ++round) {
            for (long i = 0; i < n; ++i)
                shapes.Add(Spreadsheet::MakeShared<Spreadsheet::Shapes::Text>());
            for (long i = 0; i < n; ++i)
                shapes.RemoveAt(round == 0 ? 0 : shapes.Count() - 1);
        }
        return shapes.Count() == 0;
    });
}

// n shapes on the sheet, each taken by its index from VBA.
void BM_ShapesReadByIndex(benchmark::State& state)
{
    RunEditFamily(
        state, "shapes by index",
        [](CEditBook& b, long n) {
            for (long i = 0; i < n; ++i) {
                auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(
                    Spreadsheet::Application::Instance().GetFactory().CreateShape(5));
                shape->SetName(u"S" + Utils::DecodeUtf8(std::to_string(i)));
                b.sheet->GetShapes().Add(shape);
            }
        },
        [](CEditBook& b, long n) {
            return b.Call(u"ReadShapesByIndex", n) == double(n);
        });
}

// n one-cell validation rules added, then removed from the first.
void BM_ValidationAddThenRemoveFromFront(benchmark::State& state)
{
    RunEditFamily(state, "validation", NoSetup, [](CEditBook& b, long n) {
        Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
        Spreadsheet::Validation::Rules& rules = b.sheet->GetValidationRules();
        for (long i = 0; i < n; ++i) {
            auto rule = Spreadsheet::SharedPtr<Spreadsheet::Validation::Rule>::Adopt(
                factory.CreateValidationRule(Spreadsheet::Validation::Rule::KindNumber));
            rule->SetSheetIndex(b.sheet->SheetIndex());
            rule->SetRanges({_st_range({int32_t(i), 0}, {int32_t(i), 0})});
            rules.Add(rule);
        }
        const bool found = rules.Find({b.sheet->SheetIndex(), {int32_t(n - 1), 0}}) != nullptr;
        for (long i = 0; i < n; ++i)
            rules.RemoveAt(0);
        return found && rules.Count() == 0;
    });
}

// n conditional formats of one cell-value rule each, one per row, added,
// then removed from the first.
void BM_ConditionalFormatsAddThenRemoveFromFront(benchmark::State& state)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    RunEditFamily(state, "conditional formats", NoSetup, [](CEditBook& b, long n) {
        Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
        CF::Items& items = b.sheet->GetConditionalFormats();
        for (long i = 0; i < n; ++i) {
            auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
            item->Ranges() = {_st_range({int32_t(i), 0}, {int32_t(i), 0})};
            items.Add(item);
            item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::CellIs>::Adopt(factory.CreateCellIs()));
        }
        for (long i = 0; i < n; ++i)
            items.RemoveAt(0);
        return items.Count() == 0;
    });
}

// n numbers under a hundred rules over the whole sheet, each its own item:
// twenty edits of one of them, each followed by a read of the looks of a
// screenful of cells (50 rows of 10 columns), as a view draws them. An edit
// costs the cells read after it, not the cells the rules cover.
void BM_EditUnderWholeSheetRules(benchmark::State& state)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    RunEditFamily(
        state, "edit under whole-sheet rules",
        [](CEditBook& b, long n) {
            for (long i = 0; i < n; ++i)
                b.sheet->GetCell(int32_t(i / 10), int32_t(i % 10), true)->SetValue(_st_variant(double(i % 1000)));
            Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
            for (int k = 0; k < 100; ++k) {
                auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
                item->Ranges() = {_st_range::EntireColumns(0, _st_range::LastColumn)};
                b.sheet->GetConditionalFormats().Add(item);
                auto rule = Spreadsheet::SharedPtr<CF::Rules::CellIs>::Adopt(factory.CreateCellIs());
                rule->op = CF::Rules::CellIs::LessThan;
                rule->dxf = 0;
                rule->priority = k + 1;
                const std::int32_t expression = b.book->GetExpressions().Add();
                Spreadsheet::Expression* bound = b.book->GetExpressions().Item(static_cast<unsigned>(expression)).Get();
                bound->SetFormula(u"=" + Utils::DecodeUtf8(std::to_string(100 + k)));
                rule->SetFormula1(bound);
                item->GetRules().Add(rule);
            }
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long) {
            std::size_t shown = 0;
            for (int k = 1; k <= 20; ++k) {
                b.sheet->GetCell(0, 0, true)->SetValue(_st_variant(double(k % 2 ? 50 : 500)));
                for (int32_t row = 0; row < 50; ++row)
                    for (int32_t column = 0; column < 10; ++column)
                        if (const Spreadsheet::Cell* cell = b.sheet->FindCell(row, column))
                            shown += cell->IncrementalStyleIndex() != Spreadsheet::Cell::NoIndex;
            }
            return shown > 0 && b.sheet->FindCell(0, 0)->IncrementalStyleIndex() == Spreadsheet::Cell::NoIndex;
        });
}

// n numbers in column A under a colour scale, an icon set and a data bar
// over the column: two hundred edits of a cell that holds neither extreme,
// each followed by a read of that cell's look. An edit costs its cell, not
// a scan of the column for the extremes. percentileMiddle: the scale has a
// middle point at the 50th percentile, whose value the numbers decide.
void EditUnderAColourScale(benchmark::State& state, const char* family, bool percentileMiddle)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    RunEditFamily(
        state, family,
        [percentileMiddle](CEditBook& b, long n) {
            for (long i = 0; i < n; ++i)
                b.sheet->GetCell(int32_t(i), 0, true)->SetValue(_st_variant(double(i % 1000)));
            Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
            auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
            item->Ranges() = {_st_range::EntireColumns(0)};
            b.sheet->GetConditionalFormats().Add(item);
            const auto point = [](CF::Rules::RuleVO& rule, std::uint16_t type, double value) {
                auto made = Spreadsheet::SharedPtr<CF::ValueObject>::Adopt(new CF::ValueObject);
                made->type = type;
                made->value = _st_variant(value);
                rule.Values().Insert(made);
            };
            auto scale = Spreadsheet::SharedPtr<CF::Rules::ColorScale>::Adopt(factory.CreateColorScale());
            point(*scale, CF::ValueObject::TypeMinimum, 0);
            if (percentileMiddle)
                point(*scale, CF::ValueObject::TypePercentile, 50);
            point(*scale, CF::ValueObject::TypeMaximum, 0);
            scale->AddColor(Spreadsheet::Color::FromRgb(0x0000FF));
            if (percentileMiddle)
                scale->AddColor(Spreadsheet::Color::FromRgb(0x00FFFF));
            scale->AddColor(Spreadsheet::Color::FromRgb(0x00FF00));
            item->GetRules().Add(scale);
            auto icons = Spreadsheet::SharedPtr<CF::Rules::IconSet>::Adopt(factory.CreateIconSet());
            for (double percent : {0.0, 33.0, 67.0})
                point(*icons, CF::ValueObject::TypePercent, percent);
            item->GetRules().Add(icons);
            item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::DataBar>::Adopt(factory.CreateDataBar()));
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long) {
            bool coloured = true;
            for (int k = 1; k <= 200; ++k) {
                Spreadsheet::Cell* cell = b.sheet->GetCell(2, 0, true);
                cell->SetValue(_st_variant(double(100 + k % 2)));
                coloured = coloured && cell->MadeLook() != nullptr;
            }
            return coloured;
        });
}

void BM_EditUnderAColourScale(benchmark::State& state)
{
    EditUnderAColourScale(state, "edit under a colour scale", false);
}

void BM_EditUnderAPercentileColourScale(benchmark::State& state)
{
    EditUnderAColourScale(state, "edit under a percentile colour scale", true);
}

// The looks of n empty positions (ten columns beside a filled one) read
// under twenty whole-sheet cell-value rules, each its own item, as a view
// draws them.
void BM_EmptyPositionsUnderWholeSheetRules(benchmark::State& state)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    RunEditFamily(
        state, "empty positions under whole-sheet rules",
        [](CEditBook& b, long n) {
            for (long i = 0; i < n / 10; ++i)
                b.sheet->GetCell(int32_t(i), 0, true)->SetValue(_st_variant(double(i)));
            Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
            for (int k = 0; k < 20; ++k) {
                auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
                item->Ranges() = {_st_range::EntireColumns(0, _st_range::LastColumn)};
                b.sheet->GetConditionalFormats().Add(item);
                auto rule = Spreadsheet::SharedPtr<CF::Rules::CellIs>::Adopt(factory.CreateCellIs());
                rule->op = CF::Rules::CellIs::LessThan;
                rule->dxf = static_cast<std::uint16_t>(k % 2);
                rule->priority = k + 1;
                const std::int32_t expression = b.book->GetExpressions().Add();
                Spreadsheet::Expression* bound = b.book->GetExpressions().Item(static_cast<unsigned>(expression)).Get();
                bound->SetFormula(u"=" + Utils::DecodeUtf8(std::to_string(k - 10)));
                rule->SetFormula1(bound);
                item->GetRules().Add(rule);
            }
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long n) {
            std::size_t shown = 0;
            for (long i = 0; i < n; ++i)
                shown += WbLib::ConditionalFormatting::EmptyPositionOverlay(
                             *b.sheet, {int32_t(i / 10), int32_t(1 + i % 10)}) != Spreadsheet::Cell::NoIndex;
            return shown == std::size_t(n);
        });
}

// n formulas reading column B; A1 is read by none: a thousand edits of A1.
void BM_EditUnreadCell(benchmark::State& state)
{
    RunEditFamily(
        state, "unread edit",
        [](CEditBook& b, long n) {
            for (long i = 0; i < n; ++i)
                b.sheet->GetCell(int32_t(i), 2, true)->SetFormula(u"=B" + Utils::DecodeUtf8(std::to_string(i + 1)) + u"*2");
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long) {
            for (int k = 1; k <= 1000; ++k)
                b.sheet->GetCell(0, 0, true)->SetValue(_st_variant(double(k)));
            return b.sheet->FindCell(0, 0)->Value().ToDouble() == 1000;
        });
}

// A chain B1 = A1 + 1, B2 = B1 + 1, ...: ten edits of A1.
void BM_EditChainHead(benchmark::State& state)
{
    RunEditFamily(
        state, "chain edit",
        [](CEditBook& b, long n) {
            b.sheet->GetCell(0, 1, true)->SetFormula(u"=A1+1");
            for (long i = 1; i < n; ++i)
                b.sheet->GetCell(int32_t(i), 1, true)->SetFormula(u"=B" + Utils::DecodeUtf8(std::to_string(i)) + u"+1");
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long n) {
            for (int k = 1; k <= 10; ++k)
                b.sheet->GetCell(0, 0, true)->SetValue(_st_variant(double(k)));
            return b.sheet->FindCell(int32_t(n - 1), 1)->Value().ToDouble() == double(10 + n);
        });
}

// n formulas reading one formula by text (INDIRECT): volatile, each is
// calculated again at every edit; ten edits of the cell the read formula
// reads.
void BM_EditReadByTextFromManyCells(benchmark::State& state)
{
    RunEditFamily(
        state, "edit read by text",
        [](CEditBook& b, long n) {
            b.sheet->GetCell(0, 1, true)->SetFormula(u"=A1*2");
            for (long i = 0; i < n; ++i)
                b.sheet->GetCell(int32_t(i), 2, true)->SetFormula(u"=INDIRECT(\"B1\")+1");
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long n) {
            for (int k = 1; k <= 10; ++k)
                b.sheet->GetCell(0, 0, true)->SetValue(_st_variant(double(k)));
            return b.sheet->FindCell(int32_t(n - 1), 2)->Value().ToDouble() == 21;
        });
}

// n SUMIF formulas over column A whose sum range is one cell of B, read in
// the shape of the whole column, written and calculated, then ten edits of
// a cell they all read: the dependency index holds each sum range as one
// range, as it holds the criteria column, not a cell per row.
void BM_SumIfOverColumnsFromOneCell(benchmark::State& state)
{
    RunEditFamily(
        state, "sumif whole column from one cell",
        [](CEditBook& b, long n) {
            for (long i = 0; i < 100; ++i) {
                b.sheet->GetCell(int32_t(i), 0, true)->SetValue(_st_variant(double(i % 10)));
                b.sheet->GetCell(int32_t(i), 1, true)->SetValue(_st_variant(1.0));
            }
        },
        [](CEditBook& b, long n) {
            for (long i = 0; i < n; ++i)
                b.sheet->GetCell(int32_t(i), 3, true)->SetFormula(u"=SUMIF(A:A," + Utils::DecodeUtf8(std::to_string(i % 10)) + u",B1)");
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
            for (int k = 1; k <= 10; ++k)
                b.sheet->GetCell(99, 1, true)->SetValue(_st_variant(double(k)));
            return b.sheet->FindCell(int32_t(n - 1), 3)->Value().ToDouble() == ((n - 1) % 10 == 9 ? 19 : 10);
        });
}

// 200 sums over the first 2000 rows of column A, written and calculated,
// then ten edits of a cell they all read, where column A holds n cells
// below them kept for a format alone: each sum costs its 2000 positions,
// not a walk over every cell the column holds.
void BM_SumWindowsOverAFormattedColumn(benchmark::State& state)
{
    RunEditFamily(
        state, "sum windows over a formatted column",
        [](CEditBook& b, long n) {
            for (long i = 0; i < n; ++i)
                b.sheet->GetCell(int32_t(3000 + i), 0, true)->SetStyle(0, false);
            b.sheet->GetCell(5, 0, true)->SetValue(_st_variant(1.0));
        },
        [](CEditBook& b, long) {
            for (long i = 0; i < 200; ++i)
                b.sheet->GetCell(int32_t(i), 2, true)->SetFormula(u"=SUM(A1:A2000)+" + Utils::DecodeUtf8(std::to_string(i)));
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
            for (int k = 1; k <= 10; ++k)
                b.sheet->GetCell(5, 0, true)->SetValue(_st_variant(double(k)));
            return b.sheet->FindCell(199, 2)->Value().ToDouble() == 209;
        });
}

// Column B of n formulas reading column A, calculated: the book the edits
// below work on.
void FillFormulasOverA(CEditBook& b, long n)
{
    FillColumnA(b, n);
    for (long i = 0; i < n; ++i)
        b.sheet->GetCell(int32_t(i), 1, true)->SetFormula(u"=A" + Utils::DecodeUtf8(std::to_string(i + 1)) + u"*2");
    b.book->Calculate(true, Spreadsheet::Book::NoSheet);
}

// A hundred array formulas over C:D, each read by a SUM beside it, in a book
// of n other formulas; each array is removed (or removed and entered again
// with another formula) and the book calculated after each edit, as a macro
// or a user does. The work is the arrays' and their readers': flat in n.
constexpr long kFewArrays = 100;

void FillFewArraysAmongFormulas(CEditBook& b, long n)
{
    FillFormulasOverA(b, n);
    AddArraysReadBeside(b, kFewArrays);
    b.book->Calculate(true, Spreadsheet::Book::NoSheet);
}

void BM_FewArraysRemovedAmongFormulas(benchmark::State& state)
{
    RunEditFamily(state, "few arrays removed", FillFewArraysAmongFormulas, [](CEditBook& b, long) {
        Spreadsheet::ArrayFormulas& arrays = b.sheet->GetArrayFormulas();
        for (long i = 0; i < kFewArrays; ++i) {
            arrays.Remove(arrays.Item(0));
            b.book->Calculate(false, Spreadsheet::Book::NoSheet);
        }
        return arrays.Count() == 0 && b.sheet->FindCell(int32_t(kFewArrays - 1), 4)->Value().ToDouble() == 3.0 * kFewArrays;
    });
}

// The same arrays cleared by a macro, each clear followed by the
// calculation automatic mode makes.
void BM_FewArraysClearedByAMacro(benchmark::State& state)
{
    RunEditFamily(state, "few arrays cleared by a macro", FillFewArraysAmongFormulas, [](CEditBook& b, long) {
        return b.Call(u"ClearArrays", kFewArrays) == 0.0 && b.sheet->GetArrayFormulas().Count() == 0;
    });
}

// The same macro in a book of n names: the readers of the arrays rejoin
// the engine without a look at every name.
void BM_FewArraysClearedAmongNames(benchmark::State& state)
{
    RunEditFamily(
        state, "few arrays cleared among names",
        [](CEditBook& b, long n) {
            FillFewArraysAmongFormulas(b, kFewArrays);
            b.Call(u"AddNames", n);
        },
        [](CEditBook& b, long) {
            return b.Call(u"ClearArrays", kFewArrays) == 0.0 && b.sheet->GetArrayFormulas().Count() == 0;
        });
}

void BM_FewArraysReplacedAmongFormulas(benchmark::State& state)
{
    RunEditFamily(state, "few arrays replaced", FillFewArraysAmongFormulas, [](CEditBook& b, long) {
        Spreadsheet::ArrayFormulas& arrays = b.sheet->GetArrayFormulas();
        for (long i = 0; i < kFewArrays; ++i) {
            const std::u16string row = Utils::DecodeUtf8(std::to_string(i + 1));
            arrays.Remove(arrays.Item(0));
            arrays.Item(arrays.Add(_st_range({int32_t(i), 2}, {int32_t(i), 3})))->SetFormula(u"=A" + row + u"*{2,3}");
            b.book->Calculate(false, Spreadsheet::Book::NoSheet);
        }
        return arrays.Count() == std::size_t(kFewArrays) &&
               b.sheet->FindCell(int32_t(kFewArrays - 1), 4)->Value().ToDouble() == 5.0 * kFewArrays;
    });
}

// Each formula of the column cleared in turn: the book loses one formula an
// edit.
void BM_FormulasCleared(benchmark::State& state)
{
    RunEditFamily(state, "formulas cleared", FillFormulasOverA, [](CEditBook& b, long n) {
        const Spreadsheet::Cell* last = b.sheet->FindCell(int32_t(n - 1), 1);
        return b.Call(u"ClearFormulas", n) == 1 && (!last || (!last->HasFormula() && last->Value().IsEmpty()));
    });
}

// Each formula of the column replaced by another.
void BM_FormulasReplaced(benchmark::State& state)
{
    RunEditFamily(state, "formulas replaced", FillFormulasOverA,
                  [](CEditBook& b, long n) { return b.Call(u"ReplaceFormulas", n) == 3.0 * double(n); });
}

// Twenty rows inserted, then twenty deleted, above the column: each moves
// every formula once.
void BM_RowsInsertedAboveFormulas(benchmark::State& state)
{
    RunEditFamily(state, "rows inserted above formulas", FillFormulasOverA, [](CEditBook& b, long n) {
        const bool done = b.Call(u"InsertRows", 20) == 1;
        const Spreadsheet::Cell* last = b.sheet->FindCell(int32_t(n + 19), 1);
        return done && last && last->Value().ToDouble() == 2.0 * double(n);
    });
}

void BM_RowsDeletedAboveFormulas(benchmark::State& state)
{
    RunEditFamily(state, "rows deleted above formulas", FillFormulasOverA, [](CEditBook& b, long n) {
        const bool done = b.Call(u"DeleteRows", 20) == 1;
        const Spreadsheet::Cell* last = b.sheet->FindCell(int32_t(n - 21), 1);
        return done && last && last->Value().ToDouble() == 2.0 * double(n);
    });
}

// n rows inserted one by one below the column, then deleted again: no
// formula moves or reads what moves, so each edit should cost its own work,
// not the book's.
void BM_RowsInsertedOneByOneBelowFormulas(benchmark::State& state)
{
    RunEditFamily(state, "rows inserted one by one below formulas", FillFormulasOverA, [](CEditBook& b, long n) {
        return b.Call(u"InsertRowsBelow", n) == 2.0 * double(n);
    });
}

void BM_RowsDeletedOneByOneBelowFormulas(benchmark::State& state)
{
    RunEditFamily(state, "rows deleted one by one below formulas", FillFormulasOverA, [](CEditBook& b, long n) {
        return b.Call(u"DeleteRowsBelow", n) == 2.0 * double(n);
    });
}

// The same below formulas reading their rows through OFFSET: the lines
// deleted hold no cell, so no read the formulas keep is walked for them.
void BM_RowsDeletedOneByOneBelowOffsetReaders(benchmark::State& state)
{
    RunEditFamily(
        state, "rows deleted one by one below OFFSET readers",
        [](CEditBook& b, long n) {
            FillColumnA(b, n);
            for (long i = 0; i < n; ++i)
                b.sheet->GetCell(int32_t(i), 1, true)
                    ->SetFormula(u"=OFFSET(A" + Utils::DecodeUtf8(std::to_string(i + 1)) + u",0,0)*2");
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long n) { return b.Call(u"DeleteRowsBelow", n) == 2.0 * double(n); });
}

// The rows of values and formulas sorted the other way round once.
void BM_FormulaRowsSorted(benchmark::State& state)
{
    RunEditFamily(state, "formula rows sorted", FillFormulasOverA,
                  [](CEditBook& b, long n) { return b.Call(u"SortDescending", n) == 2.0 * double(n); });
}

// A cycle of two formulas reads C1, beside n formulas that do not: a
// hundred edits of C1, each of which settles the cycle (its members take 0).
void BM_EditReadByCycle(benchmark::State& state)
{
    RunEditFamily(
        state, "edit read by a cycle",
        [](CEditBook& b, long n) {
            FillFormulasOverA(b, n);
            b.sheet->GetCell(0, 3, true)->SetFormula(u"=D2+C1");
            b.sheet->GetCell(1, 3, true)->SetFormula(u"=D1+1");
            b.sheet->GetCell(0, 4, true)->SetFormula(u"=C1*2");
            b.book->Calculate(true, Spreadsheet::Book::NoSheet);
        },
        [](CEditBook& b, long) {
            for (int k = 1; k <= 100; ++k)
                b.sheet->GetCell(0, 2, true)->SetValue(_st_variant(double(k)));
            return b.sheet->FindCell(0, 4)->Value().ToDouble() == 200 && b.sheet->FindCell(0, 3)->Value().ToDouble() == 0;
        });
}

} // namespace edits_repeated_bench_detail

using namespace edits_repeated_bench_detail;

BENCH_GROWTH(BM_NamesAdd, 4000);
BENCH_GROWTH(BM_NamesDeleteFromFront, 4000);
BENCH_GROWTH(BM_NamesAddForEarlierReaders, 4000);
BENCH_GROWTH(BM_NamesDeleteFromFrontWithReaders, 250);
BENCH_GROWTH(BM_FormulasDown, 10000);
BENCH_GROWTH(BM_FormulasUp, 10000);
BENCH_GROWTH(BM_RangeFormulaTwice, 20000);
BENCH_GROWTH(BM_ArraysRemovedFromFirst, 2000);
BENCH_GROWTH(BM_SheetsAdd, 50);
BENCH_GROWTH(BM_InsertRowsAboveMergesAndNames, 2000);
BENCH_GROWTH(BM_InsertRowsAboveRules, 2000);
BENCH_GROWTH(BM_DeleteRowsAboveRules, 2000);
BENCH_GROWTH(BM_MergeThenUnmergeFromFront, 10000);
BENCH_GROWTH(BM_CommentsAttachThenDetachFromFront, 10000);
BENCH_GROWTH(BM_ShapesAddThenDeleteFromFront, 10000);
BENCH_GROWTH(BM_ShapesAddAgainOnClosedChannels, 20000);
BENCH_GROWTH(BM_ShapesReadByIndex, 2000);
BENCH_GROWTH(BM_ValidationAddThenRemoveFromFront, 10000);
BENCH_GROWTH(BM_ConditionalFormatsAddThenRemoveFromFront, 5000);
BENCH_GROWTH(BM_EditUnderWholeSheetRules, 5000);
BENCH_GROWTH(BM_EditUnderAColourScale, 20000);
BENCH_GROWTH(BM_EditUnderAPercentileColourScale, 20000);
BENCH_GROWTH(BM_EmptyPositionsUnderWholeSheetRules, 5000);
BENCH_GROWTH(BM_EditUnreadCell, 10000);
BENCH_GROWTH(BM_EditReadByTextFromManyCells, 5000);
BENCH_GROWTH(BM_SumIfOverColumnsFromOneCell, 5000);
BENCH_GROWTH(BM_SumWindowsOverAFormattedColumn, 50000);
BENCH_GROWTH(BM_EditChainHead, 10000);
BENCH_GROWTH(BM_FormulasCleared, 10000);
BENCH_GROWTH(BM_FormulasReplaced, 10000);
BENCH_GROWTH(BM_FewArraysRemovedAmongFormulas, 10000);
BENCH_GROWTH(BM_FewArraysReplacedAmongFormulas, 10000);
BENCH_GROWTH(BM_FewArraysClearedByAMacro, 10000);
BENCH_GROWTH(BM_FewArraysClearedAmongNames, 10000);
BENCH_GROWTH(BM_RowsInsertedAboveFormulas, 10000);
BENCH_GROWTH(BM_RowsDeletedAboveFormulas, 10000);
BENCH_GROWTH(BM_RowsInsertedOneByOneBelowFormulas, 1000);
BENCH_GROWTH(BM_RowsDeletedOneByOneBelowFormulas, 1000);
BENCH_GROWTH(BM_RowsDeletedOneByOneBelowOffsetReaders, 1000);
BENCH_GROWTH(BM_FormulaRowsSorted, 10000);
BENCH_GROWTH(BM_EditReadByCycle, 10000);
