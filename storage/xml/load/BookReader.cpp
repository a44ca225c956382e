/*
 * Reads the Book element of an XML book into the model. Control starts in ReadDocument, whose CTop
 * accepts Book, and passes to CBookReader, which takes the attributes itself and picks a reader
 * for each child by its element name. The readers share one CContext, which carries the target
 * book, the data file flag and the code names collected for the sheets. Children are handled in
 * the order they arrive. Code names are applied after Sheets and, if some had to be given up,
 * again once the whole Book has been read.
 */
#include "storage/xml/load/BookReader.h"

#include "storage/xml/load/NamesReader.h"
#include "storage/xml/load/ProjectReader.h"
#include "storage/xml/load/SheetsReader.h"
#include "storage/xml/load/WindowsReader.h"
#include "storage/xml/load/StylesheetReader.h"
#include "storage/xml/load/ThemeReader.h"

#include "storage/xml/lib/Scramble.h"

#include "foundation/SerializationError.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "workbook/CodeNames.h"

#include <unordered_set>

namespace XmlStorage::Load {

namespace book_reader_detail {

// Reads the attributes of an element with one handler function.
template <class Handle>
class CAttributes : public CObject {
public:
    CAttributes(Parser& parser, Handle handle) : CObject(parser), m_handle(handle) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override { m_handle(name, value); }

private:
    // Whatever the handler captures by reference has to live until ReadAttributes returns, as the
    // locals in CBookReader::OnChild do.
    Handle m_handle;
};

template <class Handle>
void ReadAttributes(Parser& parser, Handle handle)
{
    // The reader lives only for this one element; results leave it through what the handler
    // captured.
    CAttributes<Handle> reader(parser, handle);
    parser.ReadElement(reader);
}

// The Contents element holds one Sheets list.
class CContentsSheets : public CObject {
public:
    CContentsSheets(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnChild(Utils::CStringRef name) override
    {
        const bool datasheet = name.EqualsNoCase("Datasheet");
        const bool chartsheet = !datasheet && name.EqualsNoCase("Chartsheet");
        // The id and name are attributes of the entry, so the element is read before anything can
        // be decided about it, even when its name is neither of the two known ones.
        CContentsEntryReader entry(m_parser);
        m_parser.ReadElement(entry);
        Spreadsheet::Sheets& sheets = m_context.book.GetSheets();
        // An entry is passed over without an error when its kind is unknown, its id is NoSheet,
        // its name is empty, or the book already has a sheet for that id. A sheet that is already
        // there is not replaced or renamed.
        if (!(datasheet || chartsheet) || entry.id == Spreadsheet::Book::NoSheet || entry.name.empty() ||
            sheets.Item(entry.id))
            return;
        Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
        Spreadsheet::SharedPtr<Spreadsheet::Sheet> sheet;
        if (datasheet)
            sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateDatasheet(&m_context.book, entry.id));
        else
            sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateChartsheet(&m_context.book, entry.id));
        // The sheet gets its name before it joins the list, so the list is never handed an unnamed
        // one.
        sheet->SetName(entry.name);
        sheets.Add(sheet.Get());
    }

private:
    CContext& m_context;
};

} // namespace book_reader_detail

void ReadDocument(Parser& parser, CContext& context)
{
    // Each sheet the document makes brings its document module, and each
    // code name renames one: the project's modules are put in order once,
    // when the document is read, rather than moved into place one by one.
    class COrderHold {
    public:
        explicit COrderHold(Spreadsheet::Vba::Modules& modules) : m_modules(modules) { m_modules.HoldOrder(); }
        // Releasing in the destructor ends the hold even when reading throws, for instance on a
        // document id that does not match.
        ~COrderHold() { m_modules.ReleaseOrder(); }
        // A copy would release the same hold a second time.
        COrderHold(const COrderHold&) = delete;
        COrderHold& operator=(const COrderHold&) = delete;

    private:
        Spreadsheet::Vba::Modules& m_modules;
    } hold(context.book.GetProject().Modules());
    struct CTop {
        Parser& parser;
        CContext& context;
        void OnChild(Utils::CStringRef name)
        {
            if (name.EqualsNoCase("Book")) {
                CBookReader reader(parser, context);
                parser.ReadElement(reader);
                // A code name the sheets gave up while the workbook's module
                // still had it is free once the project named that module.
                if (context.codeNamesGivenUp) {
                    // The code names are kept with plain sheet pointers, and a sheet may have left
                    // the book since they were collected. Only the addresses are compared with the
                    // sheets now present, so a pointer to a sheet that is gone is dropped without
                    // being followed.
                    const Spreadsheet::Sheets& sheets = context.book.GetSheets();
                    std::unordered_set<const Spreadsheet::Sheet*> present;
                    for (uint32_t i = 0; i < sheets.Count(); ++i)
                        present.insert(sheets.Item(i));
                    std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>> kept;
                    for (auto& entry : context.codeNames)
                        if (present.count(entry.first))
                            kept.push_back(std::move(entry));
                    // All the code names of the remaining sheets are applied again, not just those
                    // given up the first time.
                    WbLib::ApplyCodeNames(kept);
                }
                // The names were needed up to here for the second pass; clearing them also leaves
                // no sheet pointers behind in the context.
                context.codeNames.clear();
            }
        }
    } top{parser, context};
    XmlLib::Stream::Read::ReadDocument(parser, top);
}

void CBookReader::OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
{
    Spreadsheet::Book& book = m_context.book;
    if (name.EqualsNoCase("docID")) {
        // For a data file the id is compared instead of stored: the file has to belong to the
        // document already loaded in the book, or the load ends with an exception.
        if (!m_context.dataFile)
            book.SetDocumentId(value.ToWide());
        else if (value.ToWide() != book.DocumentId())
            throw Serialization::CException(ForeignDocument);
        return;
    }
    // The rest describes the book itself, which a data file does not change.
    if (m_context.dataFile)
        return;
    if (name.EqualsNoCase("serial"))
        book.SetSerial(XmlLib::HexToBytes(value));
    else if (name.EqualsNoCase("title"))
        book.SetTitle(value.ToWide());
    else if (name.EqualsNoCase("calculationMode"))
        book.GetCalculationProperties().SetCalculation(value.ToInt());
    else if (name.EqualsNoCase("date1904"))
        book.SetDate1904(value.ToInt() != 0 || value.EqualsNoCase("true"));
}

void CBookReader::OnChild(Utils::CStringRef name)
{
    // The elements are told apart without regard to case, and a name that matches none of the
    // branches changes nothing in the book. Unlike OnAttribute, this method does not test dataFile
    // itself; most readers receive the context and with it the flag.
    Spreadsheet::Book& book = m_context.book;
    if (name.EqualsNoCase("Contents")) {
        CContentsReader reader(m_parser, m_context);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Sheets")) {
        CSheetsReader reader(m_parser, m_context);
        m_parser.ReadElement(reader);
        // Applied again once the project is read where one is given up.
        if (!WbLib::ApplyCodeNames(m_context.codeNames).empty())
            m_context.codeNamesGivenUp = true;
    } else if (name.EqualsNoCase("Project")) {
        CProjectReader reader(m_parser, m_context, book.GetProject());
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Windows")) {
        CWindowsReader reader(m_parser, m_context);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Names")) {
        CNamesReader reader(m_parser, m_context, book.GetNames());
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Stylesheet")) {
        ReadStylesheet(m_parser, book);
    } else if (name.EqualsNoCase("Theme")) {
        // A book without a theme object has nothing to fill, so ReadTheme is not called for it.
        if (Spreadsheet::Theme::Theme* theme = book.GetTheme())
            ReadTheme(m_parser, *theme);
    } else if (name.EqualsNoCase("ExternalFunctions")) {
        CFunctionsReader reader(m_parser, m_context);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Options")) {
        // These options belong to the application instance and not to the book, so a value read
        // here also applies outside this book.
        Spreadsheet::ApplicationOptions& options = Spreadsheet::Application::Instance().GetOptions();
        book_reader_detail::ReadAttributes(m_parser, [&options](Utils::CStringRef attribute, Utils::CStringRef value) {
            if (attribute.EqualsNoCase("vbaErrorURL"))
                options.vbaErrorUrl = value.ToWide();
        });
    } else if (name.EqualsNoCase("Product")) {
        // The attributes are gathered in a fresh object and handed over in one call after the
        // element is read. An attribute missing from the file thus leaves its field as ProductInfo
        // starts it, rather than keeping the book's earlier value.
        Spreadsheet::ProductInfo product;
        book_reader_detail::ReadAttributes(m_parser, [&product](Utils::CStringRef attribute, Utils::CStringRef value) {
            if (attribute.EqualsNoCase("company"))
                product.company = value.ToWide();
            else if (attribute.EqualsNoCase("copyright"))
                product.copyright = value.ToWide();
            else if (attribute.EqualsNoCase("name"))
                product.product = value.ToWide();
            else if (attribute.EqualsNoCase("version"))
                product.version = value.ToWide();
        });
        book.SetProduct(product);
    }
}

void CContentsReader::OnChild(Utils::CStringRef name)
{
    // Contents only wraps the list: the entries that create sheets are one level further down, in
    // CContentsSheets.
    if (name.EqualsNoCase("Sheets")) {
        book_reader_detail::CContentsSheets reader(m_parser, m_context);
        m_parser.ReadElement(reader);
    }
}

// The parameter is called attribute because name is a member that this method fills.
// CContentsSheets looks at both members once the element has been read.
void CContentsEntryReader::OnAttribute(Utils::CStringRef attribute, Utils::CStringRef value)
{
    if (attribute.EqualsNoCase("id"))
        id = value.ToUShort();
    else if (attribute.EqualsNoCase("name"))
        name = value.ToWide();
}

void CFunctionsReader::OnChild(Utils::CStringRef name)
{
    if (!name.EqualsNoCase("Func"))
        return;
    Spreadsheet::Book& book = m_context.book;
    // The name is registered as soon as its attribute arrives, so a Func element without a name
    // registers nothing.
    book_reader_detail::ReadAttributes(m_parser, [&book](Utils::CStringRef attribute, Utils::CStringRef value) {
        if (attribute.EqualsNoCase("name"))
            book.RegisterFunctionName(value.ToWide());
    });
}

} // namespace XmlStorage::Load
