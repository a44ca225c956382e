#pragma once
// The print job: the printers to choose from, the sources to print (a book,
// sheets), their areas, one job-wide list of pages, and the print run with
// copies, collation and a page-range filter. The run draws on a print
// target: a PDF file, or a PDF handed to the print server.

#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "model/PrintSettings.h"
#include "print/Area.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet {
class Book;
class Sheet;
namespace Print::Source {
class Item;
}
} // namespace Spreadsheet

namespace PrintLib {

// The entry that ends the printer list: the job's PDF written to a file.
inline constexpr char16_t kPrintToFile[] = u"Print to File (PDF)";

struct CPrinterInfo {
    std::u16string name;
};

class CPrintSource {
public:
    virtual ~CPrintSource() = default;
    virtual void GetAreas(std::vector<CstSharedPtr<CArea>>& areas) const = 0;
};

class CPrintSourceSheet : public CPrintSource {
public:
    explicit CPrintSourceSheet(Spreadsheet::Sheet* sheet) : m_sheet(sheet) {}
    // A worksheet or chart sheet gives its area; other kinds none.
    void GetAreas(std::vector<CstSharedPtr<CArea>>& areas) const override;

private:
    Spreadsheet::Sheet* m_sheet;
};

class CPrintSourceBook : public CPrintSource {
public:
    explicit CPrintSourceBook(Spreadsheet::Book* book) : m_book(book) {}
    // The areas of the sheets that are not hidden, in the book's order.
    void GetAreas(std::vector<CstSharedPtr<CArea>>& areas) const override;

private:
    Spreadsheet::Book* m_book;
};

// Where a print run's pages go. Lengths are thousandths of an inch.
class CPrintTarget {
public:
    virtual ~CPrintTarget() = default;
    // False when the document cannot be started; Failure() says why.
    virtual bool StartDoc(const std::u16string& title) = 0;
    // Negative when the page is refused.
    virtual int StartPage(CSize paper) = 0;
    // The page's device context: page coordinates, y up, (0, 0) at the
    // paper's top-left corner.
    virtual DrawingLib::IDeviceContext& PageContext() = 0;
    virtual void EndPage() = 0;
    // Drops what was printed.
    virtual void AbortDoc() = 0;
    // False when the finished document cannot be delivered.
    virtual bool EndDoc() = 0;
    virtual std::u16string Failure() const { return {}; }
};

// The job written as a PDF file.
class CPdfTarget : public CPrintTarget {
public:
    explicit CPdfTarget(std::string path);
    ~CPdfTarget() override;
    bool StartDoc(const std::u16string& title) override;
    int StartPage(CSize paper) override;
    DrawingLib::IDeviceContext& PageContext() override;
    void EndPage() override {}
    void AbortDoc() override;
    bool EndDoc() override;
    std::u16string Failure() const override { return m_failure; }
    const std::string& Path() const { return m_path; }

protected:
    std::u16string m_failure;
    std::u16string m_title;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
};

// The job handed to the print server as one PDF with one copy.
class CServerTarget : public CPdfTarget {
public:
    explicit CServerTarget(std::u16string printer);
    ~CServerTarget() override;
    bool EndDoc() override;

private:
    std::u16string m_printer;
};

class CPrinter {
public:
    // The print server's printers, then "Print to File (PDF)".
    CPrinter();
    explicit CPrinter(std::vector<CPrinterInfo> printers);

    const std::vector<CPrinterInfo>& Printers() const { return m_printers; }
    // Index into the printers; Utils::Invalid without any.
    std::size_t SelectedPrinter() const { return m_selected; }
    void SelectPrinter(std::size_t index);

    // Not owned; null prints one collated copy of every page.
    void SetOptions(Spreadsheet::Print::Options* options) { m_options = options; }
    Spreadsheet::Print::Options* Options() const { return m_options; }
    void AddSource(CstSharedPtr<CPrintSource> source);
    void Clear();
    // Builds the job first when needed.
    std::size_t PageCount();
    // {0, 0} past the list.
    CSize PaperSize(std::size_t page);
    // Default margins past the list.
    Spreadsheet::Print::Margins PageMargins(std::size_t page);
    // Page k with page coordinates (0, 0) on the printable area's top-left
    // corner; nothing past the list.
    void DrawPage(DrawingLib::IDeviceContext& dc, std::size_t page);
    const std::vector<CstSharedPtr<CArea>>& Areas();
    // (area index, page index within the area) of job page k.
    const std::vector<std::pair<std::size_t, std::size_t>>& PageList();

    // Prints on the named printer (the server's default one when empty);
    // answers why it failed, empty when it did not. Nothing is printed
    // without pages or without a printer.
    std::u16string Print(const std::u16string& printerName);
    // The run itself, onto any target.
    std::u16string Print(CPrintTarget& target);
    // Asked for the file of "Print to File (PDF)" when the options name
    // none (unset: the application's save dialog); an empty answer cancels.
    std::function<std::u16string()> askFileName;

private:
    void Build();

    std::vector<CPrinterInfo> m_printers;
    std::size_t m_selected;
    std::vector<CstSharedPtr<CPrintSource>> m_sources;
    std::vector<CstSharedPtr<CArea>> m_areas;
    bool m_built = false;
    std::vector<std::pair<std::size_t, std::size_t>> m_pages;
    Spreadsheet::Print::Options* m_options = nullptr;
};

namespace Utils {
// The sources of a model print source: a book, a sheet, or each listed
// sheet in turn.
void AddSource(CPrinter& job, const Spreadsheet::Print::Source::Item* source);
} // namespace Utils

} // namespace PrintLib
