/*
 * Rebuilds the book's shared format tables from a stylesheet element. ReadStylesheet empties the
 * tables and gives the parser a CStylesheetReader, which picks a table by the name of each child
 * list and runs ReadList over it. For each matching entry a handler makes a record and lets a
 * small reader fill it from the entry's attributes and children. The readers live on the stack for
 * one element and hold plain references to their targets, so a target must outlive the ReadElement
 * call. ReadIncrementalStyle uses the same border, fill and font readers for one partial format
 * outside the tables.
 */
#include "storage/xml/load/StylesheetReader.h"

#include "storage/xml/load/ColorReader.h"
#include "storage/xml/lib/PointSize.h"

#include "foundation/SerializationError.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/TableStyle.h"

namespace XmlStorage::Load {

namespace stylesheet_reader_detail {

// One edge of a border; edges are shared and never change, so the edge is
// made once the element is read.
class CEdgeReader : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("s"))
            style = value.ToInt();
        else if (name.EqualsNoCase("k"))
            fileStyle = value.ToInt();
    }
    // ReadColor is given the parser itself, so the colour is taken from the child whose name was
    // just matched.
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("clr"))
            color = Impl::ReadColor(m_parser);
    }

    // A new edge: no line, and the automatic colour with the light grey a
    // new edge draws in.
    std::int32_t style = Spreadsheet::BorderElement().Style();
    Spreadsheet::Color color = Spreadsheet::BorderElement().GetColor();
    // Zero is also what KeptFileStyle answers when no file kind is to be kept.
    std::int32_t fileStyle = 0;

    // The file's line kind is kept only where it is a kind of the edge's own
    // line: a stray or foreign code is not written back in place of it.
    std::int32_t KeptFileStyle() const
    {
        // FileStyleOf filters the raw code first, with 0 meaning that there is nothing to keep.
        // What remains must map back through FromXlsLineStyle to the very style read from "s". The
        // test waits until the element is read, because "s" and "k" may stand in either order.
        const std::int32_t kept = Spreadsheet::BorderElement::FileStyleOf(fileStyle);
        return kept != 0 && Spreadsheet::BorderElement::FromXlsLineStyle(kept) == style ? kept : 0;
    }
};

// Fills a border edge by edge. An edge without a child element is not touched, so it stays as the
// border passed in had it.
class CBorderReader : public CObject {
public:
    CBorderReader(Parser& parser, Spreadsheet::Border& border) : CObject(parser), m_border(border) {}
    void OnChild(Utils::CStringRef name) override
    {
        // The name only selects a setter, so the reading and building of an edge is written once
        // for all six. An unknown name returns before the parser is asked to read the child as an
        // edge.
        void (Spreadsheet::Border::*set)(Spreadsheet::Border::Edge) = nullptr;
        if (name.EqualsNoCase("Bottom"))
            set = &Spreadsheet::Border::SetBottom;
        else if (name.EqualsNoCase("Left"))
            set = &Spreadsheet::Border::SetLeft;
        else if (name.EqualsNoCase("Right"))
            set = &Spreadsheet::Border::SetRight;
        else if (name.EqualsNoCase("Top"))
            set = &Spreadsheet::Border::SetTop;
        else if (name.EqualsNoCase("DiagonalUp"))
            set = &Spreadsheet::Border::SetDiagonalUp;
        else if (name.EqualsNoCase("DiagonalDown"))
            set = &Spreadsheet::Border::SetDiagonalDown;
        else
            return;
        // A reader is made for each child, so every edge starts from the defaults again and
        // nothing read for Left can carry over into Right.
        CEdgeReader edge(m_parser);
        // The element is read to its end before the BorderElement is built, because its
        // constructor takes the style, colour and file style together and there is no later step
        // that could change them.
        m_parser.ReadElement(edge);
        (m_border.*set)(
            Spreadsheet::MakeShared<Spreadsheet::BorderElement>(edge.style, edge.color, edge.KeptFileStyle()));
    }

private:
    Spreadsheet::Border& m_border;
};

// The writer leaves out colours equal to the automatic colour, so a colour
// child that is absent is read as the automatic colour, not as a new fill's
// white; otherwise a fill without colours would turn white on every load.
class CFillReader : public CObject {
public:
    CFillReader(Parser& parser, Spreadsheet::Fill& fill) : CObject(parser), m_fill(fill)
    {
        // Both colours are set in the constructor, before the parser delivers anything, so a "bg"
        // or "fg" child read later replaces them.
        m_fill.SetBackground(Spreadsheet::Color());
        m_fill.SetForeground(Spreadsheet::Color());
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("s"))
            m_fill.SetPattern(value.ToInt());
        else if (name.EqualsNoCase("d"))
            m_fill.SetGradientDegree(value.ToInt());
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("bg"))
            m_fill.SetBackground(Impl::ReadColor(m_parser));
        else if (name.EqualsNoCase("fg"))
            m_fill.SetForeground(Impl::ReadColor(m_parser));
    }

private:
    Spreadsheet::Fill& m_fill;
};

// Fills a font in place. An attribute that is absent leaves its field as the caller's record had
// it, which for a new font is the default.
class CFontReader : public CObject {
public:
    CFontReader(Parser& parser, Spreadsheet::Font& font) : CObject(parser), m_font(font) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("name"))
            m_font.SetName(value.ToWide());
        else if (name.EqualsNoCase("height")) {
            // The attributes may come in either order, so the whole-point height yields once an
            // exact size is known. With height 11 and size 10.5, height first is overwritten by
            // 10.5, and height second is ignored.
            if (!m_exactSize)
                m_font.size = value.ToInt();
        } else if (name.EqualsNoCase("size")) {
            // The exact size of a font with a fractional one; "height"
            // beside it holds the nearest whole points for older readers.
            if (const auto size = XmlLib::ExactPoints(value.View())) {
                // Reached only when ExactPoints gives a result. Text it does not accept leaves
                // both the size and the flag alone, so "height" still counts whether it comes
                // before or after.
                m_font.size = *size;
                m_exactSize = true;
            }
        }
        else if (name.EqualsNoCase("b"))
            m_font.b = value.ToBool();
        else if (name.EqualsNoCase("i"))
            m_font.i = value.ToBool();
        else if (name.EqualsNoCase("u"))
            m_font.u = value.ToBool();
        else if (name.EqualsNoCase("s"))
            m_font.s = value.ToBool();
        else if (name.EqualsNoCase("sc"))
            m_font.sc = value.ToUShort();
        else if (name.EqualsNoCase("us"))
            m_font.us = value.ToUChar();
        else if (name.EqualsNoCase("fam"))
            m_font.fam = value.ToUChar();
        else if (name.EqualsNoCase("cs"))
            m_font.cs = value.ToUChar();
        else if (name.EqualsNoCase("sch"))
            m_font.sch = value.ToUChar();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("clr"))
            m_font.clr = Impl::ReadColor(m_parser);
    }

private:
    Spreadsheet::Font& m_font;
    // Belongs to one font element, as each font gets its own reader; it must not be shared between
    // fonts, or the first exact size would block the heights of those after it.
    bool m_exactSize = false;
};

// A cell format. The set-mask is rebuilt from the attributes present alone:
// the writer leaves out hidden and locked exactly when their mask bits are
// clear, so starting from a new record's "locked" would add a bit that was
// never set, and a built-in style's format, rebuilt after every load, would
// no longer find its saved twin and be appended again on each save.
class CFormatReader : public CObject {
public:
    // Only the mask is cleared here. The fields keep the values of the record passed in, so a
    // format without "locked" still has the record's locked value but no bit that claims it was
    // set.
    CFormatReader(Parser& parser, Spreadsheet::Style& style) : CObject(parser), m_style(style) { m_style.mask = 0; }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        using Spreadsheet::Style;
        if (name.EqualsNoCase("border")) {
            m_style.SetBorder(value.ToUShort());
        } else if (name.EqualsNoCase("fill")) {
            m_style.SetFill(value.ToUShort());
        } else if (name.EqualsNoCase("font")) {
            m_style.SetFont(value.ToUShort());
        } else if (name.EqualsNoCase("numFmt")) {
            m_style.SetNumberFormat(value.ToUShort());
        } else if (name.EqualsNoCase("align")) {
            // The text is read as a signed number and the cast keeps its bits, so -1 becomes
            // 0xFFFFFFFF.
            m_style.align = static_cast<std::uint32_t>(value.ToInt());
            // The field is written directly, so its mask bit has to be set beside it; without the
            // bit the alignment would be stored but not marked as present.
            m_style.mask |= Style::MaskAlign;
        } else if (name.EqualsNoCase("rot")) {
            m_style.SetRotation(value.ToInt());
        } else if (name.EqualsNoCase("wrap")) {
            m_style.wrap = value.ToBool();
            // As with the alignment, the bit records that the attribute was there, even when its
            // value is false. An explicit "no wrap" therefore differs from a format that says
            // nothing about wrapping.
            m_style.mask |= Style::MaskWrap;
        } else if (name.EqualsNoCase("indent")) {
            // Only the indent level bits and the shrink-to-fit bit pass. Other bits in the number
            // are removed before it is narrowed to eight bits.
            m_style.indent = static_cast<std::uint8_t>(value.ToInt() &
                                                       (Style::IndentLevelMask | Style::ShrinkToFitBit));
        } else if (name.EqualsNoCase("hidden")) {
            m_style.SetHidden(value.ToBool());
        } else if (name.EqualsNoCase("locked")) {
            m_style.SetLocked(value.ToBool());
        }
    }

private:
    Spreadsheet::Style& m_style;
};

// Fills a named style from attributes alone. The "defined" flag is not among them;
// CStylesheetReader sets it before this reader runs.
class CCellStyleReader : public CObject {
public:
    CCellStyleReader(Parser& parser, Spreadsheet::CellStyle& style) : CObject(parser), m_style(style) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("name"))
            m_style.name = value.ToWide();
        else if (name.EqualsNoCase("xf"))
            m_style.xf = value.ToUShort();
        else if (name.EqualsNoCase("bid"))
            m_style.bid = value.ToInt();
        else if (name.EqualsNoCase("cust"))
            m_style.cust = value.ToBool();
    }

private:
    Spreadsheet::CellStyle& m_style;
};

// Reads the parts of a partial format. A part without a child element is not touched, and that
// absence is what says the format leaves the part alone.
class CIncrementalStyleReader : public CObject {
public:
    CIncrementalStyleReader(Parser& parser, Spreadsheet::IncrementalStyle& style) : CObject(parser), m_style(style) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("border")) {
            // The part is read into a record of its own and attached only when complete. If
            // reading throws, the style keeps its earlier border, and other holders of that border
            // never see a change.
            auto border = Spreadsheet::MakeShared<Spreadsheet::Border>();
            CBorderReader reader(m_parser, *border);
            m_parser.ReadElement(reader);
            m_style.border = border;
        } else if (name.EqualsNoCase("fill")) {
            // CFillReader sets both colours to automatic first, so the rule for absent colours
            // holds in partial formats as it does in the Fills table.
            auto fill = Spreadsheet::MakeShared<Spreadsheet::Fill>();
            CFillReader reader(m_parser, *fill);
            m_parser.ReadElement(reader);
            m_style.fill = fill;
        } else if (name.EqualsNoCase("font")) {
            // Attributes the element leaves out take the defaults of a new font, not the values of
            // the font being replaced.
            auto font = Spreadsheet::MakeShared<Spreadsheet::Font>();
            CFontReader reader(m_parser, *font);
            m_parser.ReadElement(reader);
            m_style.font = font;
        }
    }

private:
    Spreadsheet::IncrementalStyle& m_style;
};

// Keeps the id and text in its own fields instead of writing to the book, because the two can come
// in either order and Insert needs both at once.
class CNumberFormatReader : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("id"))
            id = value.ToUShort();
        else if (name.EqualsNoCase("text"))
            text = value.ToWide();
    }

    // An entry without an "id" attribute reaches Insert with this value.
    std::uint16_t id = Spreadsheet::NumberFormats::None;
    std::u16string text;
};

// The element map of a table-style descriptor.
class CDescriptorItemsReader : public CObject {
public:
    CDescriptorItemsReader(Parser& parser, Spreadsheet::Tables::StyleDescriptor& descriptor)
        : CObject(parser), m_descriptor(descriptor)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Item"))
            return;
        // Gathers the two halves of one map entry. A new item is made for each element, so a
        // missing attribute cannot pick up the value of the item before it.
        struct CItem : CObject {
            using CObject::CObject;
            void OnAttribute(Utils::CStringRef attribute, Utils::CStringRef value) override
            {
                if (attribute.EqualsNoCase("type"))
                    type = value.ToInt();
                else if (attribute.EqualsNoCase("xf"))
                    xf = value.ToUShort();
            }
            // This value and the 0xFFFF below mean "not read", which is how the check after
            // reading finds an incomplete item.
            std::int32_t type = -1;
            std::uint16_t xf = 0xFFFF;
        } item(m_parser);
        m_parser.ReadElement(item);
        // An item that lacks either half adds nothing. A repeated type replaces the earlier one:
        // type 3 with xf 5 and then type 3 with xf 7 leaves 7.
        if (item.type != -1 && item.xf != 0xFFFF)
            m_descriptor.elements[item.type] = item.xf;
    }

private:
    Spreadsheet::Tables::StyleDescriptor& m_descriptor;
};

class CDescriptorReader : public CObject {
public:
    CDescriptorReader(Parser& parser, Spreadsheet::Tables::StyleDescriptor& descriptor)
        : CObject(parser), m_descriptor(descriptor)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("id"))
            m_descriptor.id = value.ToInt();
        else if (name.EqualsNoCase("name"))
            m_descriptor.name = value.ToWide();
        else if (name.EqualsNoCase("pivot"))
            m_descriptor.pivot = value.ToBool() ? 1 : 0;
        else if (name.EqualsNoCase("table"))
            m_descriptor.table = value.ToBool() ? 1 : 0;
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Items"))
            return;
        // The items go into the same descriptor that the attributes fill, so one descriptor holds
        // the whole element when ReadElement returns.
        CDescriptorItemsReader reader(m_parser, m_descriptor);
        m_parser.ReadElement(reader);
    }

private:
    Spreadsheet::Tables::StyleDescriptor& m_descriptor;
};

// A list element whose entries are each read into a record the handler
// appends: Borders, Fills, XFs and the others.
template <class Handle>
class CListReader : public CObject {
public:
    CListReader(Parser& parser, const char* entry, Handle handle) : CObject(parser), m_entry(entry), m_handle(handle) {}
    void OnChild(Utils::CStringRef name) override
    {
        // A child with another name never reaches the handler, so it adds no record and does not
        // shift the index of the entries after it.
        if (name.EqualsNoCase(m_entry))
            m_handle(m_parser);
    }

private:
    // Only the pointer is kept, so the text must outlive the reader. The callers pass string
    // literals, which last as long as the program.
    const char* m_entry;
    Handle m_handle;
};

// Exists so that the compiler can deduce the handler's type from a lambda. The handlers capture by
// reference, which holds because the whole list is read before this returns.
template <class Handle>
void ReadList(Parser& parser, const char* entry, Handle handle)
{
    CListReader<Handle> reader(parser, entry, handle);
    parser.ReadElement(reader);
}

// A new entry of a format table; a list longer than the 16-bit indexes
// reach refuses the book with a message, not an internal one.
template <class T>
T& NewTableEntry(Spreadsheet::DynamicArray<T>& table)
{
    // Tested before Add, so a full table is left as it was. A table that already holds MaxCount
    // entries refuses the next one.
    if (table.Count() >= Spreadsheet::DynamicArray<T>::MaxCount)
        throw Serialization::CException(
            u"The book lists more than 65,535 entries in one of its format tables; it was not loaded.");
    return *table.Item(table.Add());
}

// Appends a default record to the table and reads the entry into it.
template <class Reader, class T>
void AppendRead(Parser& parser, Spreadsheet::DynamicArray<T>& table)
{
    // The record joins the table before its content is read, so even an entry with no attributes
    // takes up its index and later entries keep theirs. The reader writes through this reference,
    // so it must not add to the same table while it runs.
    T& record = NewTableEntry(table);
    Reader reader(parser, record);
    parser.ReadElement(reader);
}

// XFs and CellXFs both use "xf" entries of the same record type; only the target table differs.
void ReadFormats(Parser& parser, Spreadsheet::DynamicArray<Spreadsheet::Style>& table)
{
    ReadList(parser, "xf", [&table](Parser& p) { AppendRead<CFormatReader>(p, table); });
}

// Sends each list of the stylesheet to its table. A child with an unknown name is not read into
// anything.
class CStylesheetReader : public CObject {
public:
    CStylesheetReader(Parser& parser, Spreadsheet::Book& book) : CObject(parser), m_book(book) {}
    void OnChild(Utils::CStringRef name) override
    {
        Spreadsheet::Book& book = m_book;
        if (name.EqualsNoCase("Borders")) {
            // Cleared here as well as at the start, so a second Borders list replaces the first
            // instead of continuing its numbering. The same holds for Fills and Fonts.
            book.Borders().Clear();
            ReadList(m_parser, "Border", [&book](Parser& p) { AppendRead<CBorderReader>(p, book.Borders()); });
        } else if (name.EqualsNoCase("Fills")) {
            book.Fills().Clear();
            ReadList(m_parser, "Fill", [&book](Parser& p) { AppendRead<CFillReader>(p, book.Fills()); });
        } else if (name.EqualsNoCase("Fonts")) {
            book.Fonts().Clear();
            ReadList(m_parser, "Font", [&book](Parser& p) { AppendRead<CFontReader>(p, book.Fonts()); });
        } else if (name.EqualsNoCase("XFs")) {
            // Not cleared at this point, so entries are added after whatever the table holds, and
            // ReadStylesheet has to empty it beforehand.
            ReadFormats(m_parser, book.Styles());
        } else if (name.EqualsNoCase("CellXFs")) {
            ReadFormats(m_parser, book.CellStyleFormats());
        } else if (name.EqualsNoCase("CellStyles")) {
            ReadList(m_parser, "Style", [&book](Parser& p) {
                Spreadsheet::CellStyle& style = NewTableEntry(book.CellStyles());
                // No attribute carries this flag. The presence of a Style entry is what marks the
                // record as defined, and this is why AppendRead is not used here.
                style.defined = true;
                CCellStyleReader reader(p, style);
                p.ReadElement(reader);
            });
        } else if (name.EqualsNoCase("DXFs")) {
            ReadList(m_parser, "DXF", [&book](Parser& p) {
                AppendRead<CIncrementalStyleReader>(p, book.IncrementalStyles());
            });
        } else if (name.EqualsNoCase("NumFmts")) {
            ReadList(m_parser, "Format", [&book](Parser& p) {
                CNumberFormatReader reader(p);
                p.ReadElement(reader);
                // Number formats are stored under the id they state, not by position, so the entry
                // is read in full before it is inserted.
                book.GetNumberFormats().Insert(reader.id, reader.text);
            });
        } else if (name.EqualsNoCase("TableSDs")) {
            ReadList(m_parser, "TSD", [&book](Parser& p) {
                auto descriptor = Spreadsheet::MakeShared<Spreadsheet::Tables::StyleDescriptor>();
                CDescriptorReader reader(p, *descriptor);
                p.ReadElement(reader);
                // Inserted after reading, so the collection receives a descriptor that already has
                // its id, name and elements.
                book.TableStyleDescriptors().Insert(descriptor);
            });
        }
    }

private:
    Spreadsheet::Book& m_book;
};

} // namespace stylesheet_reader_detail

void ReadStylesheet(Parser& parser, Spreadsheet::Book& book)
{
    // The tables are emptied before the first list is read, not only when their list turns up. A
    // stylesheet that lacks a list therefore does not leave the former entries behind for the new
    // indexes to point at.
    book.Borders().Clear();
    book.CellStyles().Clear();
    book.Fills().Clear();
    book.Fonts().Clear();
    book.CellStyleFormats().Clear();
    book.IncrementalStyles().Clear();
    book.GetNumberFormats().Clear();
    book.Styles().Clear();
    stylesheet_reader_detail::CStylesheetReader reader(parser, book);
    parser.ReadElement(reader);
}

void ReadIncrementalStyle(Parser& parser, Spreadsheet::IncrementalStyle& style)
{
    // Parts that the element does not mention stay as they are in the style passed in, so a caller
    // who wants only the element's content must pass a new one.
    stylesheet_reader_detail::CIncrementalStyleReader reader(parser, style);
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
