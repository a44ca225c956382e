// Edits repeated n times after a book is loaded, at n, 2n and 4n: VBA loops
// run through the program's VBA engine on a book opened from the program's
// own XML format (names added and deleted from the front, formulas written
// cell by cell in either direction and over a range, sheets added, rows
// inserted above many merges and names), the model calls the object model
// makes where VBA has no member for the element (merges, comments, shapes,
// array formulas, validation rules, conditional formats),
// and the recalculation after one edit: of a cell nothing reads in a book
// of n formulas (flat in n) and of the head of a chain of n (linear).

#include "bench/Growth.h"

#include "vba/objects/ObjectFactory.h"
#include "vba/objects/ObjectHost.h"

#include "storage/xml/book/Storage.h"

#include "foundation/Stream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/ValidationRule.h"
#include "model/ValidationRules.h"
#include "model/vba/VbaError.h"
#include "workbook/extractors/Lookups.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace edits_repeated_bench_detail {

class CEditTextStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    explicit CEditTextStream(std::string text) : Spreadsheet::Stream(u"memory"), m_text(std::move(text)) {}
    const void* Cast(unsigned typeId) const override
    {
        return typeId == Spreadsheet::ReadableStream::TypeId() ? static_cast<const Spreadsheet::ReadableStream*>(this)
                                                              : Spreadsheet::Stream::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == Spreadsheet::ReadableStream::TypeId() ? static_cast<Spreadsheet::ReadableStream*>(this)
                                                              : Spreadsheet::Stream::Cast(typeId);
    }
    std::size_t Read(std::size_t size, void* buffer) override
    {
        const std::size_t count = std::min(size, m_text.size() - m_position);
        std::memcpy(buffer, m_text.data() + m_position, count);
        m_position += count;
        return count;
    }

private:
    std::string m_text;
    std::size_t m_position = 0;
};

// Each procedure takes the count n and returns a number the run checks.
const char* const Programs =
    "Function AddNames(n)\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n        ActiveWorkbook.Names.Add \"Item\" & i, \"=Sheet1!$A$\" & i\n    Next\n"
    "    AddNames = 1\n"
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
    "End Function\n";

class CEditBook {
public:
    CEditBook()
    {
        auto* application = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(application);
        application->Release();
        application->SetFactory(Spreadsheet::MakeShared<VBE::CFactory>());
        XmlStorage::Register(*application);
        VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
        VBE::InstallObjectModel(VBE::CEngine::Instance());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(application->GetFactory().CreateBook());
        application->GetBooks().Insert(book);
        std::string code = Programs;
        for (std::size_t at = 0; (at = code.find('\n', at)) != std::string::npos; at += 2)
            code.replace(at, 1, "\r\n");
        CEditTextStream stream(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench\" serial=\"5A\" title=\"Bench\">"
            "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
            "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>"
            "</Cells></Datasheet></Sheets>"
            "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
            code + "</Code></CodeModule></Modules></Project></Book>");
        loaded = book->LoadFromStream(stream, u".xml", u"Bench");
        book->Open();
        sheet = dynamic_cast<Spreadsheet::Datasheet*>(SpreadsheetExtractors::SheetByValue(book.Get(), _st_variant(u"Sheet1")));
    }
    CEditBook(const CEditBook&) = delete;
    CEditBook& operator=(const CEditBook&) = delete;
    ~CEditBook()
    {
        VBE::ResetProject(book->GetProject());
        book = nullptr;
        VBE::CEngine::SetInstance(nullptr);
        Spreadsheet::Application::SetInstance(nullptr);
    }
    double Call(const char16_t* name, long n)
    {
        VBE::Nodes::CFunction* procedure = VBE::CEngine::Instance().FindProcedure(book.Get(), name);
        _st_variant result;
        if (!procedure)
            return -1;
        try {
            VBE::CEngine::Instance().CallProcedureWithValues(*procedure, book.Get(), {_st_variant(double(n))}, result);
        } catch (const Spreadsheet::Vba::Error& error) {
            std::fprintf(stderr, "%s: %s\n", Utils::EncodeUtf8(name).c_str(), Utils::EncodeUtf8(error.message).c_str());
            return -1;
        }
        return result.ToDouble();
    }
    bool Ready() const { return loaded && sheet; }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::Datasheet* sheet = nullptr;
    bool loaded = false;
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

// n array formulas over C:D, each read by a SUM beside it, removed one by one
// from the first (no VBA member removes a whole array formula); the member
// cells keep the last values.
void BM_ArraysRemovedFromFirst(benchmark::State& state)
{
    RunEditFamily(
        state, "arrays",
        [](CEditBook& b, long n) {
            FillColumnA(b, n);
            Spreadsheet::ArrayFormulas& arrays = b.sheet->GetArrayFormulas();
            for (long i = 0; i < n; ++i) {
                const std::u16string row = Utils::DecodeUtf8(std::to_string(i + 1));
                arrays.Item(arrays.Add(_st_range({int32_t(i), 2}, {int32_t(i), 3})))->SetFormula(u"=A" + row + u"*{1,2}");
                b.sheet->GetCell(int32_t(i), 4, true)->SetFormula(u"=SUM(C" + row + u":D" + row + u")");
            }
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

} // namespace edits_repeated_bench_detail

using namespace edits_repeated_bench_detail;

BENCH_GROWTH(BM_NamesAdd, 4000);
BENCH_GROWTH(BM_NamesDeleteFromFront, 4000);
BENCH_GROWTH(BM_FormulasDown, 10000);
BENCH_GROWTH(BM_FormulasUp, 10000);
BENCH_GROWTH(BM_RangeFormulaTwice, 20000);
BENCH_GROWTH(BM_ArraysRemovedFromFirst, 2000);
BENCH_GROWTH(BM_SheetsAdd, 50);
BENCH_GROWTH(BM_InsertRowsAboveMergesAndNames, 2000);
BENCH_GROWTH(BM_MergeThenUnmergeFromFront, 10000);
BENCH_GROWTH(BM_CommentsAttachThenDetachFromFront, 10000);
BENCH_GROWTH(BM_ShapesAddThenDeleteFromFront, 10000);
BENCH_GROWTH(BM_ValidationAddThenRemoveFromFront, 10000);
BENCH_GROWTH(BM_ConditionalFormatsAddThenRemoveFromFront, 5000);
BENCH_GROWTH(BM_EditUnreadCell, 10000);
BENCH_GROWTH(BM_EditChainHead, 10000);
