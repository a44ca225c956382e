/*
 * Turns the sources of a print job into numbered pages and sends them to a PDF file or, by way of
 * a temporary PDF, to a printer. CPrinter collects sources, which expand into areas; the first
 * question about pages builds the page list, kept until a source is added or the job is cleared.
 * Print then walks that list with filter, copies and collation and drives a target: StartDoc, then
 * StartPage, PageContext and EndPage for each page, and finally EndDoc, or AbortDoc when a page is
 * refused. Failures come back as text, and an empty text means that there is none to report.
 */
#include "print/Printer.h"

#include "drawing/DeviceContext.h"
#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/PrintSources.h"
#include "model/Sheets.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Printers.h"
#include "platform/Surfaces.h"
#include "print/PageFilter.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace PrintLib {

namespace printer_detail {

constexpr std::size_t kNone = ::Utils::Invalid<std::size_t>;

std::string ToPath(const std::u16string& text) { return Platform::EncodeCodePage(text, Platform::kUtf8CodePage); }

// Print-to-file is appended last, so the list is never empty and the job's initial choice, index
// 0, is a server printer whenever there is one.
std::vector<CPrinterInfo> ServerPrinters()
{
    std::vector<CPrinterInfo> printers;
    for (const Platform::PrinterEntry& entry : Platform::ListPrinters())
        printers.push_back({entry.name});
    printers.push_back({kPrintToFile});
    return printers;
}

// Empty when no printer is marked as default; Print then ends without printing and without a
// message.
std::u16string DefaultPrinter()
{
    for (const Platform::PrinterEntry& entry : Platform::ListPrinters())
        if (entry.isDefault)
            return entry.name;
    return {};
}

// A fresh file name in the temporary folder for a job on its way to the
// server.
std::string TemporaryPdf()
{
    // The 4 is the length of ".pdf": mkstemps replaces the six X directly before a suffix of that
    // length, so the two must change together.
    std::string pattern = Platform::TempFolder() + "/brindle-print-XXXXXX.pdf";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    // Only the descriptor is closed. The empty file stays and reserves the name until the PDF is
    // written to the same path.
    close(fd);
    return pattern;
}

// The application's save dialog, offering the active book's name.
std::u16string AskPdfName()
{
    Spreadsheet::Application& app = Spreadsheet::Application::Instance();
    std::u16string name = app.ActiveBook() ? app.ActiveBook()->Name() : std::u16string();
    // Drops the last extension only: "a.b.xlsx" becomes "a.b". A dot in first place is kept, since
    // cutting there would leave no name.
    if (const auto dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    const _st_variant chosen = app.GetSaveAsFilename(name.empty() ? u"Print.pdf" : name + u".pdf",
                                                     u"PDF Document (*.pdf)|*.pdf||", 1, {}, {});
    // A cancelled dialog gives no string; the empty result tells Print to stop quietly.
    return chosen.IsString() ? std::u16string(chosen.GetString()) : std::u16string();
}

} // namespace printer_detail

namespace pd = printer_detail;

// ---- Sources.

void CPrintSourceSheet::GetAreas(std::vector<CstSharedPtr<CArea>>& areas) const
{
    if (!m_sheet)
        return;
    if (m_sheet->SheetKind() == Spreadsheet::Datasheet::DatasheetKind) {
        // Each range of a print area of several prints on pages of its own.
        auto& sheet = static_cast<Spreadsheet::Datasheet&>(*m_sheet);
        const std::vector<_st_range> ranges = PrintAreaRanges(sheet);
        // With no range or just one, the area is built from the sheet alone; three ranges give
        // three areas, in the order of the print area.
        if (ranges.size() <= 1)
            areas.emplace_back(new CAreaDatasheet(sheet));
        else
            for (const _st_range& range : ranges)
                areas.emplace_back(new CAreaDatasheet(sheet, range));
    } else if (m_sheet->SheetKind() == Spreadsheet::Chartsheet::ChartsheetKind)
        areas.emplace_back(new CAreaChartsheet(static_cast<Spreadsheet::Chartsheet&>(*m_sheet)));
}

// Adds the areas of the visible sheets in book order. Visibility is checked only here, so a hidden
// sheet given as a source of its own still prints.
void CPrintSourceBook::GetAreas(std::vector<CstSharedPtr<CArea>>& areas) const
{
    if (!m_book)
        return;
    const Spreadsheet::Sheets& sheets = m_book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (Spreadsheet::Sheet* sheet = sheets.Item(i); sheet && sheet->IsVisible())
            CPrintSourceSheet(sheet).GetAreas(areas);
}

namespace Utils {

// Uses a visitor to turn the model's description of what to print into job sources. A list of
// sheets becomes one source per sheet in list order, and a null entry yields no areas later.
void AddSource(CPrinter& job, const Spreadsheet::Print::Source::Item* source)
{
    if (!source)
        return;
    class CAdder : public Spreadsheet::Visitors::Print::Source {
    public:
        explicit CAdder(CPrinter& job) : m_job(job) {}
        void Visit(const Spreadsheet::Print::Source::Book& book) override
        {
            m_job.AddSource(CstSharedPtr<CPrintSource>(new CPrintSourceBook(book.book)));
        }
        void Visit(const Spreadsheet::Print::Source::Sheet& sheet) override
        {
            m_job.AddSource(CstSharedPtr<CPrintSource>(new CPrintSourceSheet(sheet.sheet)));
        }
        void Visit(const Spreadsheet::Print::Source::Sheets& sheets) override
        {
            for (Spreadsheet::Sheet* sheet : sheets.sheets)
                m_job.AddSource(CstSharedPtr<CPrintSource>(new CPrintSourceSheet(sheet)));
        }

    private:
        CPrinter& m_job;
    } adder(job);
    source->Accept(adder);
}

} // namespace Utils

// ---- Targets.

struct CPdfTarget::Impl {
    // The context draws on this document's page, so it must go first. Declaring the document
    // before the context gives that order on destruction too, and the resets below keep to it.
    std::unique_ptr<Platform::PdfDocument> document;
    std::unique_ptr<DrawingLib::CDeviceContext> dc;
    bool pageStarted = false;
};

CPdfTarget::CPdfTarget(std::string path) : m_impl(std::make_unique<Impl>()), m_path(std::move(path)) {}

CPdfTarget::~CPdfTarget()
{
    m_impl->dc.reset();
    m_impl->document.reset();
}

bool CPdfTarget::StartDoc(const std::u16string& title)
{
    m_title = title;
    try {
        // Each page gets its own size when it starts.
        m_impl->document = std::make_unique<Platform::PdfDocument>(m_path, 8.5, 11.0);
    } catch (const Platform::Error&) {
        // The caller gets the reason through Failure(); the exception does not leave this method.
        m_failure = u"cannot write the file " + Platform::DecodeCodePage(m_path, Platform::kUtf8CodePage);
        return false;
    }
    m_impl->pageStarted = false;
    return true;
}

// A negative result means that no page was started, and Print then aborts the whole job. This
// happens without an open document or with a paper side of zero or less.
int CPdfTarget::StartPage(CSize paper)
{
    if (!m_impl->document || paper.cx <= 0 || paper.cy <= 0)
        return -1;
    // A new document already has its first page, so NextPage is needed only from the second on;
    // otherwise the file would begin with a blank page.
    if (m_impl->pageStarted)
        m_impl->document->NextPage();
    m_impl->pageStarted = true;
    // Paper sizes come in thousandths of the document's unit: 8500 by 11000 becomes 8.5 by 11.0.
    m_impl->document->SetPageSize(paper.cx / 1000.0, paper.cy / 1000.0);
    // Made with the first page and then reused for the rest of the document.
    if (!m_impl->dc)
        m_impl->dc = std::make_unique<DrawingLib::CDeviceContext>(&m_impl->document->Page(), 1.0);
    return 1;
}

// Valid only after StartPage has succeeded, because the context does not exist before.
DrawingLib::IDeviceContext& CPdfTarget::PageContext() { return *m_impl->dc; }

void CPdfTarget::AbortDoc()
{
    m_impl->dc.reset();
    m_impl->document.reset();
    // The document is closed by now, and the incomplete file must not remain as if it were a
    // result.
    std::remove(m_path.c_str());
}

bool CPdfTarget::EndDoc()
{
    m_impl->dc.reset();
    if (m_impl->document)
        m_impl->document->Finish();
    m_impl->document.reset();
    return true;
}

// The temporary file is created before the document starts. If that fails the path is empty, which
// the caller must check before printing.
CServerTarget::CServerTarget(std::u16string printer) : CPdfTarget(pd::TemporaryPdf()), m_printer(std::move(printer))
{
}

// The temporary file lives as long as the target, so it goes away after success, refusal and
// failure alike.
CServerTarget::~CServerTarget()
{
    if (!Path().empty())
        std::remove(Path().c_str());
}

bool CServerTarget::EndDoc()
{
    // The PDF must be finished before it is submitted. SubmitPdf answers with the reason for a
    // failure, and empty text counts as success.
    CPdfTarget::EndDoc();
    m_failure = Platform::SubmitPdf(m_printer, Path(), m_title);
    return m_failure.empty();
}

// ---- The job.

CPrinter::CPrinter() : CPrinter(pd::ServerPrinters()) {}

// The choice is made from m_printers, as the parameter has been moved from by then; this needs
// m_printers to be declared before m_selected. An empty list leaves nothing selected.
CPrinter::CPrinter(std::vector<CPrinterInfo> printers)
    : m_printers(std::move(printers)), m_selected(m_printers.empty() ? pd::kNone : 0)
{
}

void CPrinter::SelectPrinter(std::size_t index)
{
    // An index outside the list keeps the present choice.
    if (index < m_printers.size())
        m_selected = index;
}

void CPrinter::AddSource(CstSharedPtr<CPrintSource> source)
{
    m_sources.push_back(std::move(source));
    m_built = false;
}

void CPrinter::Clear()
{
    m_sources.clear();
    m_areas.clear();
    m_pages.clear();
    m_built = false;
}

// Works in passes over all areas, because page counts need compiled areas and page headers need
// the total over every area.
void CPrinter::Build()
{
    // Set at the start, so a call of PageCount during the build does not begin another one.
    m_built = true;
    m_areas.clear();
    m_pages.clear();
    for (const auto& source : m_sources) {
        ::Utils::Assert(static_cast<bool>(source), u"Invalid Print Source");
        source->GetAreas(m_areas);
    }
    for (const auto& area : m_areas)
        area->Compile();
    // Each entry pairs an area with a page inside it: areas of 2 and 3 pages give (0,0), (0,1),
    // (1,0), (1,1), (1,2). An area without pages adds nothing.
    for (std::size_t a = 0; a < m_areas.size(); ++a)
        for (std::size_t p = 0; p < m_areas[a]->PageCount(); ++p)
            m_pages.emplace_back(a, p);
    // Page numbers and the page count exist only now.
    std::size_t first = 0;
    for (const auto& area : m_areas) {
        // In that example the areas receive first pages 0 and 2, counted from zero, and the total
        // 5.
        area->CompilePageHeaders(first, m_pages.size());
        first += area->PageCount();
    }
}

std::size_t CPrinter::PageCount()
{
    if (!m_built)
        Build();
    return m_pages.size();
}

const std::vector<CstSharedPtr<CArea>>& CPrinter::Areas()
{
    PageCount();
    return m_areas;
}

const std::vector<std::pair<std::size_t, std::size_t>>& CPrinter::PageList()
{
    PageCount();
    return m_pages;
}

CSize CPrinter::PaperSize(std::size_t page)
{
    // The check also builds the list if necessary, so it has to come before m_pages is read.
    if (page >= PageCount())
        return {0, 0};
    return m_areas[m_pages[page].first]->PaperSize();
}

Spreadsheet::Print::Margins CPrinter::PageMargins(std::size_t page)
{
    if (page >= PageCount())
        return {};
    return m_areas[m_pages[page].first]->PageMargins();
}

void CPrinter::DrawPage(DrawingLib::IDeviceContext& dc, std::size_t page)
{
    if (page >= PageCount())
        return;
    CArea& area = *m_areas[m_pages[page].first];
    const Spreadsheet::Print::Margins& margins = area.PageMargins();
    const CPoint origin = dc.GetWindowOrg();
    // Shifts the origin so that the area can draw from its own zero point inside the margins. With
    // the origin at (0, 0), left 700 and top 750 it becomes (-700, 750); the opposite signs fit a
    // y axis that points upwards.
    dc.SetWindowOrg({origin.x - margins.left, origin.y + margins.top});
    area.PlayPage(dc, m_pages[page].second);
    // The target hands out the same context for every page, so without this the margins would add
    // up from page to page.
    dc.SetWindowOrg(origin);
}

// An empty name stands for the default printer. An empty answer means success, but also a
// cancelled file name or no default printer.
std::u16string CPrinter::Print(const std::u16string& printerName)
{
    const std::u16string name = printerName.empty() ? pd::DefaultPrinter() : printerName;
    if (PageCount() == 0)
        return u"there is nothing to print";
    if (name.empty())
        return {};
    if (name == kPrintToFile) {
        // A file name in the options wins over asking; askFileName, when set, replaces the
        // application's dialog.
        std::u16string file = m_options ? m_options->fileName : std::u16string();
        if (file.empty())
            file = askFileName ? askFileName() : pd::AskPdfName();
        if (file.empty())
            return {};
        CPdfTarget target(pd::ToPath(file));
        return Print(target);
    }
    CServerTarget target(name);
    if (target.Path().empty())
        return u"no temporary file for the job";
    return Print(target);
}

std::u16string CPrinter::Print(CPrintTarget& target)
{
    // Also builds the list, which the loops below read directly from m_pages.
    if (PageCount() == 0)
        return u"there is nothing to print";
    const Spreadsheet::Book* active = Spreadsheet::Application::Existing()
                                          ? Spreadsheet::Application::Existing()->ActiveBook()
                                          : nullptr;
    if (!target.StartDoc(active ? active->Name() : std::u16string()))
        return target.Failure();
    const CPageFilter filter(m_options ? m_options->pages : std::u16string());
    const bool collate = m_options ? m_options->collate : true;
    // Counts below one print once: 0 and -3 both give a single copy.
    const std::int32_t copies = m_options ? std::max(1, m_options->copies) : 1;
    auto printPage = [&](std::size_t page) {
        if (target.StartPage(PaperSize(page)) < 0)
            return false;
        DrawingLib::IDeviceContext& dc = target.PageContext();
        // Keeps text from painting a background box over what is already drawn beneath it.
        dc.SetBkMode(Platform::kTransparentBackground);
        DrawPage(dc, page);
        target.EndPage();
        return true;
    };
    const std::size_t count = m_pages.size();
    // Two copies of three pages come out as 1 2 3 1 2 3 when collated and as 1 1 2 2 3 3
    // otherwise. The filter is asked with page indexes counted from zero.
    if (collate) {
        for (std::int32_t copy = 0; copy < copies; ++copy)
            for (std::size_t page = 0; page < count; ++page)
                if (filter.Accepts(page) && !printPage(page)) {
                    target.AbortDoc();
                    return u"the printer refused a page";
                }
    } else {
        for (std::size_t page = 0; page < count; ++page)
            if (filter.Accepts(page))
                for (std::int32_t copy = 0; copy < copies; ++copy)
                    if (!printPage(page)) {
                        target.AbortDoc();
                        return u"the printer refused a page";
                    }
    }
    // For a printer the job is submitted only here, so a refusal by the server shows up after all
    // pages are drawn.
    if (!target.EndDoc())
        return target.Failure();
    return {};
}

} // namespace PrintLib
