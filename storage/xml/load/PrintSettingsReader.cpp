/*
 * Loads a sheet's page settings, page setup, and headers and footers, each through an entry
 * function that starts a reader for its element. That reader makes a further one on the stack for
 * each child it knows; some write through a reference into their parent's object, others collect
 * values that the parent takes over afterwards. Page settings are gathered in a local object and
 * set on the sheet in one go, while page setup attributes and header flags reach the sheet as they
 * are read. Names are matched without regard to case, and unknown ones change nothing.
 */
#include "storage/xml/load/PrintSettingsReader.h"

#include "storage/xml/load/ColorReader.h"
#include "storage/xml/lib/Scramble.h"

#include "model/PrintHeaders.h"
#include "model/PrintSettings.h"
#include "model/Sheet.h"

#include <vector>

namespace XmlStorage::Load {

namespace print_settings_reader_detail {

namespace Header = Spreadsheet::Print::Header;

// Fills the margins it is given; a margin the element doesn't name keeps the value it had.
class CMarginsReader : public CObject {
public:
    CMarginsReader(Parser& parser, Spreadsheet::Print::Margins& margins) : CObject(parser), m_margins(margins) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // A pointer to member picks the target first, so the number is converted and stored in one
        // place. For a top of 720, field points at Margins::top and 720 goes there; an unknown
        // name leaves field null and no margin changes.
        std::int32_t Spreadsheet::Print::Margins::*field = nullptr;
        if (name.EqualsNoCase("left"))
            field = &Spreadsheet::Print::Margins::left;
        else if (name.EqualsNoCase("right"))
            field = &Spreadsheet::Print::Margins::right;
        else if (name.EqualsNoCase("top"))
            field = &Spreadsheet::Print::Margins::top;
        else if (name.EqualsNoCase("bottom"))
            field = &Spreadsheet::Print::Margins::bottom;
        else if (name.EqualsNoCase("header"))
            field = &Spreadsheet::Print::Margins::header;
        else if (name.EqualsNoCase("footer"))
            field = &Spreadsheet::Print::Margins::footer;
        if (field)
            m_margins.*field = value.ToInt();
    }

private:
    Spreadsheet::Print::Margins& m_margins;
};

// Paper: read into a fresh paper, then assigned whole.
class CPaperReader : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("format"))
            paper.format = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("PaperSize"))
            return;
        // Both sizes start at 0 in a new CSize, so a PaperSize that gives only a width sets the
        // height to 0, and a second PaperSize replaces both values of the first.
        struct CSize : CObject {
            using CObject::CObject;
            void OnAttribute(Utils::CStringRef attribute, Utils::CStringRef value) override
            {
                if (attribute.EqualsNoCase("width"))
                    width = value.ToInt();
                else if (attribute.EqualsNoCase("height"))
                    height = value.ToInt();
            }
            std::int32_t width = 0;
            std::int32_t height = 0;
        } size(m_parser);
        m_parser.ReadElement(size);
        paper.customWidth = size.width;
        paper.customHeight = size.height;
    }

    // A whole PageSettings serves as the carrier, though only format, customWidth and customHeight
    // are filled in here.
    Spreadsheet::Print::PageSettings paper;
};

class CPageSettingsReader : public CObject {
public:
    CPageSettingsReader(Parser& parser, Spreadsheet::Print::PageSettings& settings)
        : CObject(parser), m_settings(settings)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("orientation"))
            m_settings.orientation = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Margins")) {
            CMarginsReader reader(m_parser, m_settings.margins);
            m_parser.ReadElement(reader);
        } else if (name.EqualsNoCase("Paper")) {
            CPaperReader reader(m_parser);
            m_parser.ReadElement(reader);
            Spreadsheet::Print::Paper::Assign(m_settings, reader.paper);
        }
    }

private:
    Spreadsheet::Print::PageSettings& m_settings;
};

// One item element of a section; an unknown name makes no item.
class CItemReader : public CObject {
public:
    // The element's name fixes the kind of item at construction, before any attribute arrives.
    // Kinds with parts of their own also keep a typed pointer to the same object, so at most one
    // of the typed pointers is set; kinds such as CurrentPage or Date set item alone.
    CItemReader(Parser& parser, Utils::CStringRef name) : CObject(parser)
    {
        if (name.EqualsNoCase("Text"))
            item = m_text = Spreadsheet::MakeShared<Header::Text>();
        else if (name.EqualsNoCase("Color"))
            item = m_color = Spreadsheet::MakeShared<Header::Color>();
        else if (name.EqualsNoCase("FontName"))
            item = m_fontName = Spreadsheet::MakeShared<Header::FontName>();
        else if (name.EqualsNoCase("FontSize"))
            item = m_fontSize = Spreadsheet::MakeShared<Header::FontSize>();
        else if (name.EqualsNoCase("Picture"))
            item = m_picture = Spreadsheet::MakeShared<Header::Picture>();
        else if (name.EqualsNoCase("CurrentPage"))
            item = Spreadsheet::MakeShared<Header::CurrentPage>();
        else if (name.EqualsNoCase("TotalPages"))
            item = Spreadsheet::MakeShared<Header::TotalPages>();
        else if (name.EqualsNoCase("Date"))
            item = Spreadsheet::MakeShared<Header::Date>();
        else if (name.EqualsNoCase("Time"))
            item = Spreadsheet::MakeShared<Header::Time>();
        else if (name.EqualsNoCase("FileName"))
            item = Spreadsheet::MakeShared<Header::FileName>();
        else if (name.EqualsNoCase("FilePath"))
            item = Spreadsheet::MakeShared<Header::FilePath>();
        else if (name.EqualsNoCase("SheetName"))
            item = Spreadsheet::MakeShared<Header::SheetName>();
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // The typed pointers tell which kind is being read, which matters because attribute names
        // overlap: a Val of 12 is the number 12 in a FontSize element but the characters 12 in a
        // Text element. Color and the kinds without a typed pointer take nothing from attributes.
        if (m_text && name.EqualsNoCase("Val")) {
            m_text->text = value.ToWide();
        } else if (m_fontName && name.EqualsNoCase("Name")) {
            m_fontName->face = value.ToWide();
        } else if (m_fontName && name.EqualsNoCase("Type")) {
            m_fontName->style = value.ToWide();
        } else if (m_fontSize && name.EqualsNoCase("Val")) {
            m_fontSize->size = value.ToInt();
        } else if (m_picture) {
            // Empty data isn't decoded, so the picture keeps the image it was made with.
            if (name.EqualsNoCase("data") && !value.IsEmpty())
                m_picture->image = XmlLib::HexToBytes(value);
            else if (name.EqualsNoCase("height"))
                m_picture->height = value.ToInt();
            else if (name.EqualsNoCase("width"))
                m_picture->width = value.ToInt();
        }
    }

    void OnChild(Utils::CStringRef name) override
    {
        if (m_color && name.EqualsNoCase("Val"))
            m_color->color = Impl::ReadColor(m_parser);
    }

    Spreadsheet::SharedPtr<Header::Item> item;

private:
    Spreadsheet::SharedPtr<Header::Text> m_text;
    Spreadsheet::SharedPtr<Header::Color> m_color;
    Spreadsheet::SharedPtr<Header::FontName> m_fontName;
    Spreadsheet::SharedPtr<Header::FontSize> m_fontSize;
    Spreadsheet::SharedPtr<Header::Picture> m_picture;
};

class CSectionReader : public CObject {
public:
    CSectionReader(Parser& parser, Header::Area& area) : CObject(parser), m_area(area) {}
    void OnChild(Utils::CStringRef name) override
    {
        // The reader is made before the element is read because its constructor decides which
        // names make an item; with no item, the child is not read here.
        CItemReader reader(m_parser, name);
        if (!reader.item)
            return;
        m_parser.ReadElement(reader);
        // Inserted only after its attributes and children are read, so the area is handed finished
        // items, in the order of the file.
        m_area.Insert(reader.item);
    }

private:
    Header::Area& m_area;
};

class CHeaderReader : public CObject {
public:
    CHeaderReader(Parser& parser, Header::Header& header) : CObject(parser), m_header(header) {}
    void OnChild(Utils::CStringRef name) override
    {
        Header::Area* area = nullptr;
        if (name.EqualsNoCase("Center"))
            area = &m_header.Centre();
        else if (name.EqualsNoCase("Left"))
            area = &m_header.Left();
        else if (name.EqualsNoCase("Right"))
            area = &m_header.Right();
        else
            return;
        // A side given twice is read into the same area, so its items are added to those of the
        // first.
        CSectionReader reader(m_parser, *area);
        m_parser.ReadElement(reader);
    }

private:
    Header::Header& m_header;
};

class CHeaderFooterReader : public CObject {
public:
    CHeaderFooterReader(Parser& parser, Spreadsheet::SheetHeaders& headers) : CObject(parser), m_headers(headers) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("alignWithMargins"))
            m_headers.alignWithMargins = value.ToBool();
        else if (name.EqualsNoCase("differentFirst"))
            m_headers.differentFirst = value.ToBool();
    }
    void OnChild(Utils::CStringRef name) override
    {
        Spreadsheet::SheetHeaders::HeaderPtr* slot = Slot(name);
        if (!slot)
            return;
        // A new header is filled and then put in the slot, so nothing of the old one is mixed in.
        // A child with no sections still leaves an empty header there, and of two children with
        // the same name the later one wins.
        auto header = Spreadsheet::MakeShared<Header::Header>();
        CHeaderReader reader(m_parser, *header);
        m_parser.ReadElement(reader);
        *slot = header;
    }

private:
    // Returns the place of the header pointer, not the header, so that the caller can replace it;
    // null means the name is none of the six slots.
    Spreadsheet::SheetHeaders::HeaderPtr* Slot(Utils::CStringRef name)
    {
        if (name.EqualsNoCase("evenFooter"))
            return &m_headers.evenFooter;
        if (name.EqualsNoCase("evenHeader"))
            return &m_headers.evenHeader;
        if (name.EqualsNoCase("firstFooter"))
            return &m_headers.firstFooter;
        if (name.EqualsNoCase("firstHeader"))
            return &m_headers.firstHeader;
        if (name.EqualsNoCase("oddFooter"))
            return &m_headers.oddFooter;
        if (name.EqualsNoCase("oddHeader"))
            return &m_headers.oddHeader;
        return nullptr;
    }

    Spreadsheet::SheetHeaders& m_headers;
};

} // namespace print_settings_reader_detail

void ReadPageSettings(Parser& parser, Spreadsheet::Sheet& sheet)
{
    // Starts from a default object, not from the sheet's present settings, so no old value can
    // carry over.
    Spreadsheet::Print::PageSettings settings;
    print_settings_reader_detail::CPageSettingsReader reader(parser, settings);
    parser.ReadElement(reader);
    sheet.SetPageSettings(settings);
}

void ReadPageSetup(Parser& parser, Spreadsheet::Sheet& sheet)
{
    // A reference to the sheet's own setup: the setters below act while the element is being read,
    // and whatever its attributes don't name stays as it was.
    Spreadsheet::PageSetup& setup = sheet.GetPageSetup();
    struct CSetupReader : CObject {
        CSetupReader(Parser& p, Spreadsheet::PageSetup& s) : CObject(p), setup(s) {}
        void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
        {
            // The order is narrowed to two values: any number other than OverThenDown is taken as
            // DownThenOver, so the setup is never given a third.
            if (name.EqualsNoCase("fitToHeight"))
                setup.SetFitToPagesTall(value.ToInt());
            else if (name.EqualsNoCase("fitToPage"))
                setup.SetFitToPage(value.ToBool());
            else if (name.EqualsNoCase("fitToWidth"))
                setup.SetFitToPagesWide(value.ToInt());
            else if (name.EqualsNoCase("scale"))
                setup.SetScale(value.ToInt());
            else if (name.EqualsNoCase("order"))
                setup.SetOrder(value.ToInt() == Spreadsheet::PageSetup::OverThenDown
                                   ? Spreadsheet::PageSetup::OverThenDown
                                   : Spreadsheet::PageSetup::DownThenOver);
        }
        // RowBreak and ColumnBreak: the first row (column) of a new page.
        void OnChild(Utils::CStringRef name) override
        {
            // The name picks the list, and one kind of break reader serves both, as they differ
            // only in where the number goes.
            std::vector<std::int32_t>* into = name.EqualsNoCase("RowBreak")      ? &rows
                                              : name.EqualsNoCase("ColumnBreak") ? &columns
                                                                                 : nullptr;
            if (!into)
                return;
            struct CBreak : CObject {
                using CObject::CObject;
                void OnAttribute(Utils::CStringRef attribute, Utils::CStringRef value) override
                {
                    if (attribute.EqualsNoCase("at"))
                        at = value.ToInt();
                }
                // Stays 0 when the at attribute is missing, and the break is still added to its
                // list.
                std::int32_t at = 0;
            } brk(m_parser);
            m_parser.ReadElement(brk);
            into->push_back(brk.at);
        }
        Spreadsheet::PageSetup& setup;
        // Collected here because the setup takes each kind as a whole list: row breaks at 10 and
        // at 25 give rows {10, 25}, passed on in one call after the element is read.
        std::vector<std::int32_t> rows;
        std::vector<std::int32_t> columns;
    } reader(parser, setup);
    parser.ReadElement(reader);
    // Breaks the element leaves out are none: the element holds them all.
    setup.SetRowBreaks(std::move(reader.rows));
    setup.SetColumnBreaks(std::move(reader.columns));
}

void ReadHeaderFooter(Parser& parser, Spreadsheet::Sheet& sheet)
{
    // The reader works on the sheet's own headers, so flags the element leaves out keep their
    // values.
    print_settings_reader_detail::CHeaderFooterReader reader(parser, sheet.GetHeaders());
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
