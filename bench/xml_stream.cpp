// Throughput of the XML book format's stream writer and reader on a sheet-like
// document of cells with attributes and value texts, and of the document
// model indexing and editing a package part.

#include "storage/xml/lib/Document.h"
#include "storage/xml/lib/StreamReader.h"
#include "storage/xml/lib/StreamWriter.h"

#include "foundation/Stream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Writer = XmlLib::Stream::Write::CParser<XmlLib::Stream::Write::CFile>;
using Reader = XmlLib::Stream::Read::CParser<XmlLib::Stream::CWrapper>;

// Writes the document into a memory file and returns its text. The inner scope ends the writer and
// the sink before the file they write to is closed.
std::string WriteCells(int cells)
{
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);
    {
        XmlLib::Stream::Write::CFile sink(file);
        Writer writer(sink);
        writer.WriteDeclaration();
        writer.WriteElement("Book", [] {}, [&] {
            for (int i = 0; i < cells; ++i)
                writer.WriteElement("c", [&] {
                    writer.WriteAttribute("r", i);
                    writer.WriteAttribute("v", i * 0.37);
                    writer.WriteAttribute("s", u"text & more");
                });
        });
        writer.Finish();
    }
    // With open_memstream, data and size are settled by the close (or a flush), so it must come
    // before the copy below. The buffer then belongs to the caller, hence the free.
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}

// Keeps a reference to the bytes, not a copy, so the string must outlive the stream.
class BenchMemoryStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    explicit BenchMemoryStream(const std::string& bytes) : Spreadsheet::Stream(u"bench"), m_bytes(bytes) {}
    const void* Cast(unsigned id) const override
    {
        // With two base classes, the address of the ReadableStream part may differ from that of
        // the object. The cast to that base has to happen before the pointer becomes void.
        return id == ReadableStream::TypeId() ? static_cast<const ReadableStream*>(this) : Stream::Cast(id);
    }
    void* Cast(unsigned id) override
    {
        return id == ReadableStream::TypeId() ? static_cast<ReadableStream*>(this) : Stream::Cast(id);
    }
    size_t Read(size_t size, void* buffer) override
    {
        // Gives a short count near the end and 0 once all is read: with 10 bytes, position 8 and a
        // request for 4, it copies 2.
        const size_t n = std::min(size, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }

private:
    const std::string& m_bytes;
    size_t m_position = 0;
};

struct CellHandler {
    Reader& reader;
    int64_t sum = 0;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (name.EqualsNoCase("r"))
            sum += value.ToInt();
    }
    // Passes itself on for the child element, so one handler adds up the attributes at every
    // depth.
    void OnChild(Utils::CStringRef) { reader.ReadElement(*this); }
};

void BM_XmlWriteCells(benchmark::State& state)
{
    size_t bytes = 0;
    // The time of a pass includes growing the memory file and copying it into the string.
    for (auto _ : state)
        bytes += WriteCells(static_cast<int>(state.range(0))).size();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_XmlWriteCells)->Arg(100000);

void BM_XmlReadCells(benchmark::State& state)
{
    // Built once, ahead of the timed loop, so that only reading is measured.
    const std::string document = WriteCells(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The position only moves forward, so each pass needs a new stream, and a new reader on
        // top of it.
        BenchMemoryStream stream(document);
        XmlLib::Stream::CWrapper source(&stream);
        Reader reader(source);
        CellHandler handler{reader};
        XmlLib::Stream::Read::ReadDocument(reader, handler);
        benchmark::DoNotOptimize(handler.sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_XmlReadCells)->Arg(100000);

void BM_XmlDocumentIndexAndEdit(benchmark::State& state)
{
    std::string part = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    for (int i = 0; i < state.range(0); ++i)
        part += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A1\"><v>" + std::to_string(i) + "</v></c></row>";
    part += "</sheetData></worksheet>";
    for (auto _ : state) {
        XmlLib::Parser::DocumentPtr document = XmlLib::Parser::Parse(part);
        XmlLib::Parser::NodePtr data = document->Root()->FindPath("worksheet\\sheetData");
        // Each pass edits a freshly parsed document, so the appended rows do not pile up from pass
        // to pass.
        for (int i = 0; i < 100; ++i)
            data->AppendChild("row")->SetIntAttribute("r", i, 0);
        data.Reset();
        benchmark::DoNotOptimize(document->Text().size());
    }
    // Counts the bytes of the parsed part only; the 100 rows added by each pass are left out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * part.size()));
}
BENCHMARK(BM_XmlDocumentIndexAndEdit)->Arg(100000);

} // namespace
