/*
 * Writes a book as one XML document, either whole or, for a data file, cut down to its id, the
 * added sheets in the contents list, the sheets and the windows. WriteDocument runs the root
 * writer CBook between the declaration and the finish of the output. Each element is a class over
 * CElement that gives its name and overrides the writing of attributes or children, and parents
 * start their children with Write. The dataFile flag of the shared context makes the choice
 * between the two forms.
 */
#include "storage/xml/save/BookWriter.h"
#include "storage/xml/save/ProjectWriter.h"
#include "storage/xml/save/WindowsWriter.h"
#include "storage/xml/save/StylesheetWriter.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheets.h"

namespace XmlStorage::Save {

namespace book_writer_detail {

// The element name of each sheet kind; null for any other kind.
class CKindName : public Spreadsheet::Visitors::Sheet {
public:
    // Accept leads to the overload for the sheet's real type, which saves the caller a chain of
    // casts. The names are string literals, so the pointer stays valid after the visitor is gone.
    void Visit(Spreadsheet::Datasheet&) override { name = "Datasheet"; }
    void Visit(Spreadsheet::Chartsheet&) override { name = "Chartsheet"; }
    const char* name = nullptr;
};

class CContentsSheets : public CElement {
public:
    using CElement::CElement;
    const char* ElementName() const override { return "Sheets"; }
    void WriteChildren() override
    {
        const Spreadsheet::Sheets& sheets = m_context.book.GetSheets();
        for (uint32_t position = 0; position < sheets.Count(); ++position) {
            Spreadsheet::Sheet* sheet = sheets.Item(position);
            // A data file lists only sheets that the loaded book does not have.
            if (m_context.dataFile && !Impl::IsAddedSheet(*sheet))
                continue;
            CKindName kind;
            sheet->Accept(kind);
            // A sheet of another kind has no element name and is left out of the list.
            if (!kind.name)
                continue;
            m_parser.WriteElement(kind.name, [this, sheet] {
                // The id comes from the sheet and not from the loop, so sheets skipped above do
                // not renumber the later ones.
                m_parser.WriteAttribute("id", sheet->SheetIndex());
                m_parser.WriteAttribute("name", sheet->Name());
            });
        }
    }
};

class CContents : public CElement {
public:
    using CElement::CElement;
    const char* ElementName() const override { return "Contents"; }
    void WriteChildren() override { CContentsSheets(m_parser, m_context).Write(); }
};

class COptions : public CElement {
public:
    using CElement::CElement;
    const char* ElementName() const override { return "Options"; }
    void WriteAttributes() override
    {
        // Taken from the running application and not from the book, unlike the other values here.
        m_parser.WriteAttribute("vbaErrorURL", Spreadsheet::Application::Instance().GetOptions().vbaErrorUrl);
    }
};

class CFunctions : public CElement {
public:
    using CElement::CElement;
    const char* ElementName() const override { return "ExternalFunctions"; }
    void WriteChildren() override
    {
        for (const std::u16string& name : m_context.book.FunctionNames())
            m_parser.WriteElement("Func", [this, &name] { m_parser.WriteAttribute("name", name); });
    }
};

class CProduct : public CElement {
public:
    using CElement::CElement;
    const char* ElementName() const override { return "Product"; }
    void WriteAttributes() override
    {
        const Spreadsheet::ProductInfo& product = m_context.book.Product();
        WriteIfAny("company", product.company);
        WriteIfAny("copyright", product.copyright);
        WriteIfAny("name", product.product);
        WriteIfAny("version", product.version);
    }
    // Lets CBook leave out the whole Product element when every one of the texts is empty.
    static bool HasAny(const Spreadsheet::ProductInfo& product)
    {
        return !(product.company.empty() && product.copyright.empty() && product.further.empty() &&
                 product.product.empty() && product.version.empty());
    }

private:
    void WriteIfAny(const char* name, const std::u16string& text)
    {
        // An empty text gives no attribute, so a missing attribute stands for an empty text.
        if (!text.empty())
            m_parser.WriteAttribute(name, text);
    }
};

} // namespace book_writer_detail

void WriteDocument(Writer& writer, CContext& context)
{
    // An XML declaration may stand only at the very start, so it goes out before the root element.
    writer.WriteDeclaration();
    Impl::CBook(writer, context).Write();
    writer.Finish();
}

namespace Impl {

void CBook::WriteAttributes()
{
    Spreadsheet::Book& book = m_context.book;
    // The id is the one attribute that a data file carries too; the rest describe a whole book.
    m_parser.WriteAttribute("docID", book.DocumentId());
    if (m_context.dataFile)
        return;
    m_parser.WriteAttribute("serial", book.Serial());
    m_parser.WriteAttribute("title", book.Name());
    m_parser.WriteAttribute("calculationMode", book.GetCalculationProperties().Calculation());
    // The date system the book's serial numbers count in; the 1900 system
    // is the default and is not written.
    if (book.UsesDate1904())
        m_parser.WriteAttribute("date1904", true);
}

void CBook::WriteChildren()
{
    using namespace book_writer_detail;
    Spreadsheet::Book& book = m_context.book;
    // The order matters to whoever reads the document in one pass: the contents list comes before
    // the sheets themselves, and the stylesheet before the cells, which name their formats by
    // index.
    CContents(m_parser, m_context).Write();
    if (!m_context.dataFile) {
        COptions(m_parser, m_context).Write();
        // The element is left out when there are no functions; names and product follow the same
        // rule.
        if (!book.FunctionNames().empty())
            CFunctions(m_parser, m_context).Write();
        if (book.GetNames().Count() != 0)
            CNames(m_parser, m_context, book.GetNames()).Write();
        if (CProduct::HasAny(book.Product()))
            CProduct(m_parser, m_context).Write();
        WriteTheme(m_parser, m_context);
        WriteStylesheet(m_parser, m_context);
    }
    CSheets(m_parser, m_context).Write();
    // Windows name sheets by position and their reader looks these up at once, so they must not
    // come before the sheets.
    WriteWindows(m_parser, m_context);
    if (!m_context.dataFile)
        WriteProject(m_parser, m_context);
}

// Rests on the model's own flag alone, so that flag must still be set while the data file is
// written.
bool IsAddedSheet(const Spreadsheet::Sheet& sheet) { return sheet.IsNewObject(); }

} // namespace Impl
} // namespace XmlStorage::Save
