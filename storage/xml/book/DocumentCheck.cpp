#include "storage/xml/book/DocumentCheck.h"

#include "storage/xml/load/BookReader.h"

#include "foundation/SerializationError.h"
#include "model/Book.h"

#include <iterator>

namespace XmlStorage {

namespace document_check_detail {

// What the data-file writer never writes: names, function tables, styles,
// theme, options, product, the VBA project and forms at the top; names,
// print settings and protection in a sheet.
constexpr const char* BookOnlyChildren[] = {"Names", "ExternalFunctions", "Options", "Product",
                                            "Theme", "Stylesheet",        "Project"};
constexpr const char* BookOnlySheetChildren[] = {"BgPicture",    "Names",    "PageSettings",
                                                 "PageSetup",    "HeaderFooter", "Protection"};

template <std::size_t N>
bool IsOneOf(Utils::CStringRef name, const char* const (&names)[N])
{
    for (const char* candidate : names)
        if (name.EqualsNoCase(candidate))
            return true;
    return false;
}

[[noreturn]] void Refuse(Utils::CStringRef name)
{
    throw Serialization::CException(u"This data file holds '" + name.ToWide() + u"', which data files do not carry.");
}

enum class Level { Document, Book, Sheets, Sheet, Other };

// Walks one element and everything inside it.
class CWalker {
public:
    CWalker(Load::Parser& parser, const Spreadsheet::Book& book, bool dataFile, Level level)
        : m_parser(parser), m_book(book), m_dataFile(dataFile), m_level(level)
    {
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (m_level == Level::Book && m_dataFile && name.EqualsNoCase("docID") && value.ToWide() != m_book.DocumentId())
            throw Serialization::CException(Load::ForeignDocument);
    }

    void OnChild(Utils::CStringRef name)
    {
        Level next = Level::Other;
        switch (m_level) {
        case Level::Document:
            if (!name.EqualsNoCase("Book"))
                return;  // skipped whole, and so checked too
            next = Level::Book;
            break;
        case Level::Book:
            if (m_dataFile && IsOneOf(name, BookOnlyChildren))
                Refuse(name);
            if (name.EqualsNoCase("Sheets"))
                next = Level::Sheets;
            break;
        case Level::Sheets:
            if (name.EqualsNoCase("Datasheet") || name.EqualsNoCase("Chartsheet"))
                next = Level::Sheet;
            break;
        case Level::Sheet:
            if (m_dataFile && IsOneOf(name, BookOnlySheetChildren))
                Refuse(name);
            break;
        case Level::Other:
            return;
        }
        CWalker child(m_parser, m_book, m_dataFile, next);
        m_parser.ReadElement(child);
    }

private:
    Load::Parser& m_parser;
    const Spreadsheet::Book& m_book;
    bool m_dataFile;
    Level m_level;
};

} // namespace document_check_detail

void CheckDocument(Load::Parser& parser, const Spreadsheet::Book& book, bool dataFile)
{
    document_check_detail::CWalker top(parser, book, dataFile, document_check_detail::Level::Document);
    XmlLib::Stream::Read::ReadDocument(parser, top);
}

} // namespace XmlStorage
