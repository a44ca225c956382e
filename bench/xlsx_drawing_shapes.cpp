// A sheet whose legacy drawing holds 2,000 comment notes and whose drawing
// holds 20,000 styled text shapes, loaded through the xlsx storage's load
// driver: the drawing readers, and the sort that puts the notes after the
// shapes the drawing lists.

#include "bench/XlsxApplication.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace xlsx_drawing_shapes_bench {

// Composes an .xlsx package in memory, writes it once to a temporary file and times loads of that
// file by path. MakePackage builds the XML parts and zips them; PackagePath writes the result on
// its first call and from then on returns the same name. The benchmark loads the file into a fresh
// book per iteration and compares the shape count with the two constants below, so they set both
// the input and the expected result. The file outlives the benchmark and is deleted at the end of
// main.
constexpr int Notes = 2'000;
constexpr int Shapes = 20'000;

using BenchXlsx::App;

std::vector<uint8_t> MakePackage()
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // Shared prefix of the relationship types; each use appends the last word, such as "worksheet"
    // or "vmlDrawing".
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    auto rels = [](const std::string& body) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
               "</Relationships>";
    };
    std::string vml = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">";
    // Note i belongs to the cell in zero-based row i and column 1, so the first is on B1. Its box
    // runs from row i to row i + 4, and its shape id counts up from 1025.
    for (int i = 0; i < Notes; ++i)
        vml += "<v:shape id=\"_x0000_s" + std::to_string(1025 + i) +
               "\" style=\"position:absolute;visibility:hidden\" fillcolor=\"#ffffe1\"><v:shadow on=\"t\"/>"
               "<v:textbox><div style=\"text-align:left\"></div></v:textbox><x:ClientData ObjectType=\"Note\">"
               "<x:Anchor>1, 15, " + std::to_string(i) + ", 10, 3, 15, " + std::to_string(i + 4) +
               ", 4</x:Anchor><x:Row>" + std::to_string(i) + "</x:Row><x:Column>1</x:Column></x:ClientData></v:shape>";
    vml += "</xml>";
    std::string drawing = "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";
    // A shape takes roughly 1 KB of XML, so 20,000 of them fit in these 32 MiB without the string
    // being regrown and copied.
    drawing.reserve(32u << 20);
    for (int i = 0; i < Shapes; ++i) {
        // Keeps the row below 100,000, inside the grid, however large Shapes is made; at 20,000
        // shapes each still has its own row.
        const std::string row = std::to_string(i % 100000);
        drawing += "<xdr:twoCellAnchor><xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + row +
                   "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>6</xdr:col><xdr:colOff>9525"
                   "</xdr:colOff><xdr:row>" + row + "</xdr:row><xdr:rowOff>190500</xdr:rowOff></xdr:to><xdr:sp>"
                   "<xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(5000 + i) + "\" name=\"Shape " + std::to_string(i) +
                   "\"/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm>"
                   "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 16667\"/></a:avLst>"
                   "</a:prstGeom><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill><a:ln w=\"12700\">"
                   "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></a:ln></xdr:spPr><xdr:style>"
                   "<a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"1\"><a:schemeClr "
                   "val=\"accent1\"/></a:fillRef><a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\"><a:schemeClr "
                   "val=\"lt1\"/></a:fontRef></xdr:style><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>Shape</a:t></a:r>"
                   "</a:p></xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>";
    }
    drawing += "</xdr:wsDr>";
    Platform::ZipWriter zip;
    zip.Add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/></Types>");
    zip.Add("_rels/.rels", rels("<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"));
    zip.Add("xl/workbook.xml", "<workbook " + ns + "><bookViews><workbookView/></bookViews><sheets><sheet name=\"Shapes\" "
                               "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.Add("xl/_rels/workbook.xml.rels",
            rels("<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"));
    // The sheet has no cells, and its two drawing elements are tied to their parts only by id:
    // rId2 and rId1 here must match the relationships added next.
    zip.Add("xl/worksheets/sheet1.xml",
            "<worksheet " + ns + "><sheetData/><drawing r:id=\"rId2\"/><legacyDrawing r:id=\"rId1\"/></worksheet>");
    // Targets are relative to xl/worksheets, so "../drawings/drawing1.xml" leads to
    // xl/drawings/drawing1.xml, the name the part is added under below.
    zip.Add("xl/worksheets/_rels/sheet1.xml.rels",
            rels("<Relationship Id=\"rId1\" Type=\"" + rel + "vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
                 "<Relationship Id=\"rId2\" Type=\"" + rel + "drawing\" Target=\"../drawings/drawing1.xml\"/>"));
    zip.Add("xl/drawings/vmlDrawing1.vml", vml);
    zip.Add("xl/drawings/drawing1.xml", drawing);
    return zip.Finish();
}

const std::string& PackagePath()
{
    // The static's initializer runs once, so later calls cost nothing and main removes the very
    // file that was loaded. The process id in the name keeps concurrent runs apart.
    static const std::string path = [] {
        const std::string file = Platform::TempFolder() + "bench-xlsx-drawing-" + std::to_string(::getpid()) + ".xlsx";
        const std::vector<uint8_t> bytes = MakePackage();
        // A nonzero result ends the process, as there would be no file to measure.
        if (Platform::ReplaceFile(file, bytes.data(), bytes.size()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

void BM_LoadDrawingShapes(benchmark::State& state)
{
    // Fetched ahead of the loop so that building and writing the package is not timed.
    const std::string& path = PackagePath();
    // Widens byte by byte, which relies on the path being ASCII.
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        // Book and loader are locals of the loop body, so their cleanup is part of the measured
        // time.
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
        book->SetFullPath(wide);
        CXlsmStgLoader loader(*book);
        loader.Load(wide);
        // Expects 2,000 + 20,000 = 22,000 shapes, notes included; any other count marks the run as
        // failed instead of reporting the speed of a partial load.
        if (book->GetSheets().Item(uint32_t{0})->GetShapes().Count() != Notes + Shapes)
            state.SkipWithError("the shapes did not all load");
        benchmark::DoNotOptimize(book.Get());
    }
    // The total over all iterations, 22,000 * 3 = 66,000 shapes, which kIsRate divides by the
    // measured time.
    state.counters["shapes/s"] =
        benchmark::Counter(double(Notes + Shapes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadDrawingShapes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace xlsx_drawing_shapes_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Must come after the benchmarks, which read the file. If none of them ran, this call itself
    // creates the file before removing it.
    std::remove(xlsx_drawing_shapes_bench::PackagePath().c_str());
    return 0;
}
