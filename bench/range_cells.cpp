// VBA reaching cells through Range objects, on a book loaded through the XML
// storage with manual calculation: a 1,000 x 100 block written cell by cell
// through Cells(i, j).Value and read back, the same block through one 2-D
// array both ways, and one calculation of a SUM over the block at the end.
// Anchored in the same run by the same writes through the cell API from C++.

#include "vba/objects/ObjectFactory.h"
#include "vba/objects/ObjectHost.h"

#include "storage/xml/book/Storage.h"

#include "foundation/Stream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/extractors/Lookups.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace range_cells_bench_detail {

constexpr int Rows = 1000;
constexpr int Columns = 100;

class CTextStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    explicit CTextStream(std::string text) : Spreadsheet::Stream(u"memory"), m_text(std::move(text)) {}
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

const char* const Programs =
    "Function WriteCells()\n"
    "    Dim i As Long, j As Long\n"
    "    For i = 1 To 1000\n        For j = 1 To 100\n            Cells(i, j).Value = i + j\n        Next\n    Next\n"
    "    WriteCells = 1\n"
    "End Function\n"
    "Function ReadCells()\n"
    "    Dim i As Long, j As Long, s As Double\n"
    "    For i = 1 To 1000\n        For j = 1 To 100\n            s = s + Cells(i, j).Value\n        Next\n    Next\n"
    "    ReadCells = s\n"
    "End Function\n"
    "Function WriteArray()\n"
    "    Dim v(1 To 1000, 1 To 100), i As Long, j As Long\n"
    "    For i = 1 To 1000\n        For j = 1 To 100\n            v(i, j) = i + j\n        Next\n    Next\n"
    "    Range(\"A1:CV1000\").Value = v\n"
    "    WriteArray = 1\n"
    "End Function\n"
    "Function ReadArray()\n"
    "    Dim v\n"
    "    v = Range(\"A1:CV1000\").Value\n"
    "    ReadArray = v(1000, 100)\n"
    "End Function\n";

// The sum of i + j over the block.
constexpr double BlockSum = 100.0 * (1000.0 * 1001.0 / 2) + 1000.0 * (100.0 * 101.0 / 2);

class CBenchBook {
public:
    CBenchBook()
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
        CTextStream stream(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench\" serial=\"5A\" title=\"Bench\">"
            "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
            "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>"
            "</Cells></Datasheet></Sheets>"
            "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
            code + "</Code></CodeModule></Modules></Project></Book>");
        loaded = book->LoadFromStream(stream, u".xml", u"Bench");
        book->Open();
        book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
        sheet = dynamic_cast<Spreadsheet::Datasheet*>(SpreadsheetExtractors::SheetByValue(book.Get(), _st_variant(u"Sheet1")));
    }
    ~CBenchBook()
    {
        VBE::ResetProject(book->GetProject());
        book = nullptr;
        VBE::CEngine::SetInstance(nullptr);
        Spreadsheet::Application::SetInstance(nullptr);
    }
    double Call(const char16_t* name)
    {
        VBE::Nodes::CFunction* procedure = VBE::CEngine::Instance().FindProcedure(book.Get(), name);
        _st_variant result;
        if (procedure)
            VBE::CEngine::Instance().CallProcedureWithValues(*procedure, book.Get(), {}, result);
        return result.ToDouble();
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::Datasheet* sheet = nullptr;
    bool loaded = false;
};

void Check(benchmark::State& state, bool ok)
{
    if (!ok)
        state.SkipWithError("wrong result");
}

void BM_CellsWriteRead(benchmark::State& state)
{
    CBenchBook bench;
    for (auto _ : state) {
        Check(state, bench.loaded && bench.Call(u"WriteCells") == 1);
        Check(state, bench.Call(u"ReadCells") == BlockSum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * Rows * Columns);
}

void BM_ArrayWriteRead(benchmark::State& state)
{
    CBenchBook bench;
    for (auto _ : state) {
        Check(state, bench.loaded && bench.Call(u"WriteArray") == 1);
        Check(state, bench.Call(u"ReadArray") == 1100);
    }
    state.SetItemsProcessed(state.iterations() * 2 * Rows * Columns);
}

// The writes through the array, then one calculation of a SUM over them.
void BM_ArrayWriteThenCalculate(benchmark::State& state)
{
    CBenchBook bench;
    Spreadsheet::Cell* total = bench.sheet ? bench.sheet->GetCell(Rows + 1, 0, true) : nullptr;
    if (!total) {
        state.SkipWithError("no sheet");
        return;
    }
    total->SetFormula(u"=SUM(A1:CV1000)");
    for (auto _ : state) {
        Check(state, bench.Call(u"WriteArray") == 1);
        bench.book->Calculate(false, Spreadsheet::Book::NoSheet);
        Check(state, total->Value().ToDouble() == BlockSum);
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

// The anchor: the same writes and reads through the cell API.
void BM_CellApiWriteRead(benchmark::State& state)
{
    CBenchBook bench;
    for (auto _ : state) {
        for (int i = 1; i <= Rows; ++i)
            for (int j = 1; j <= Columns; ++j)
                bench.sheet->GetCell(i - 1, j - 1, true)->SetValue(_st_variant(static_cast<double>(i + j)));
        double sum = 0;
        for (int i = 0; i < Rows; ++i)
            for (int j = 0; j < Columns; ++j)
                sum += bench.sheet->FindCell(i, j)->Value().ToDouble();
        Check(state, sum == BlockSum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * Rows * Columns);
}

} // namespace range_cells_bench_detail

using namespace range_cells_bench_detail;

BENCHMARK(BM_CellsWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayWriteThenCalculate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellApiWriteRead)->Unit(benchmark::kMillisecond);
