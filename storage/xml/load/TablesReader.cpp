/*
 * Reads a worksheet's tables directly into model objects. CTables creates each table, ties it to
 * the sheet and lets CTable fill it; CTable then hands its columns, style and style set to nested
 * readers. Most readers write in place through a reference to the part that their parent owns, so
 * the owner must stay alive until ReadElement returns. Columns and filter values are gathered
 * first and handed over when complete. The partial formats of a table style go through
 * ReadIncrementalStyle, so they follow the same rules as those of the stylesheet.
 */
#include "storage/xml/load/TablesReader.h"

#include "storage/xml/load/StylesheetReader.h"
#include "storage/xml/lib/ValueText.h"

#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/IncrementalStyle.h"
#include "model/Table.h"

#include <string>
#include <vector>

namespace XmlStorage::Load {

namespace tables_reader_detail {

namespace T = Spreadsheet::Tables;

// Reads three 16-bit indexes; one whose attribute is absent keeps the value that the set already
// had.
class CStyleSet : public CObject {
public:
    CStyleSet(Parser& parser, T::StyleSet& set) : CObject(parser), m_set(set) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("data"))
            m_set.data = value.ToUShort();
        else if (name.EqualsNoCase("header"))
            m_set.header = value.ToUShort();
        else if (name.EqualsNoCase("totalRow"))
            m_set.totalRow = value.ToUShort();
    }

private:
    T::StyleSet& m_set;
};

// Shared by CTable and CColumn, since a table and each of its columns have a style set of the same
// type.
void ReadStyleSet(Parser& parser, T::StyleSet& set)
{
    CStyleSet reader(parser, set);
    parser.ReadElement(reader);
}

// One V: its text, of the kind its t attribute names, when not empty.
class CValue : public CObject {
public:
    CValue(Parser& parser, std::vector<_st_variant>& values) : CObject(parser), m_values(values) {}
    // Leading spaces are part of a value: " a" and "a" are two different texts to filter by.
    static constexpr bool KeepsLeadingSpaces = true;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // The kind is only stored here. It is used when the text arrives, which is later because
        // XML attributes stand in the start tag, ahead of the content.
        if (name.EqualsNoCase(XmlLib::KindAttribute))
            m_kind.assign(value.View());
    }
    void OnText(Utils::CStringRef text)
    {
        // An empty text adds no entry, so the list can be shorter than the number of V elements.
        if (!text.IsEmpty())
            m_values.push_back(XmlLib::TextToVariant(text, Utils::CStringRef(m_kind)));
    }

private:
    std::vector<_st_variant>& m_values;
    // A copy of its own, so the kind does not depend on the attribute's text still being there
    // when the content is read.
    std::string m_kind;
};

class CValues : public CObject {
public:
    CValues(Parser& parser, std::vector<_st_variant>& values) : CObject(parser), m_values(values) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("V"))
            return;
        // Each V gets a new reader, so a kind named on one value does not apply to the next one.
        CValue reader(m_parser, m_values);
        m_parser.ReadElement(reader);
    }

private:
    std::vector<_st_variant>& m_values;
};

class CFilter : public CObject {
public:
    CFilter(Parser& parser, T::Filter& filter) : CObject(parser), m_filter(filter) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("buttonVisible"))
            m_filter.buttonVisible = value.ToBool() ? 1 : 0;
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Values"))
            return;
        // Collected outside the filter, so the filter never holds a half-read list.
        std::vector<_st_variant> values;
        CValues reader(m_parser, values);
        m_parser.ReadElement(reader);
        // The whole list is set at once. An element without usable values sets an empty list,
        // while a filter without a Values child never gets here and keeps what it had.
        m_filter.SetValues(std::move(values));
    }

private:
    T::Filter& m_filter;
};

class CColumn : public CObject {
public:
    CColumn(Parser& parser, T::Column& column) : CObject(parser), m_column(column) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("id"))
            m_column.id = value.ToInt();
        else if (name.EqualsNoCase("name"))
            m_column.SetName(value.ToWide());
        else if (name.EqualsNoCase("cellStyle"))
            m_column.cellStyle = value.ToWide();
        else if (name.EqualsNoCase("columnFormula"))
            m_column.SetColumnFormula(value.ToWide());
        else if (name.EqualsNoCase("totalRowFunction"))
            m_column.SetTotalsRowFunction(value.ToWide());
        else if (name.EqualsNoCase("totalRowLabel"))
            m_column.SetTotalsRowLabel(value.ToWide());
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Filter")) {
            // GetFilter gives access to the column's own filter, so there is nothing to store back
            // after reading.
            CFilter reader(m_parser, m_column.GetFilter());
            m_parser.ReadElement(reader);
        } else if (name.EqualsNoCase("StyleSet")) {
            ReadStyleSet(m_parser, m_column.GetStyleSet());
        }
    }

private:
    T::Column& m_column;
};

class CColumns : public CObject {
public:
    CColumns(Parser& parser, T::Columns& columns) : CObject(parser), m_columns(columns) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Column"))
            return;
        auto column = Spreadsheet::MakeShared<T::Column>();
        CColumn reader(m_parser, *column);
        m_parser.ReadElement(reader);
        // The column joins the collection only once its element is read, so an exception part way
        // through adds no incomplete column.
        m_columns.Add(column);
    }

private:
    T::Columns& m_columns;
};

// One Item of a style: every child, whatever its name, is the element's
// partial format.
class CStyleItem : public CObject {
public:
    CStyleItem(Parser& parser, CContext&, T::Style& style) : CObject(parser), m_style(style) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("type"))
            m_kind = value.ToInt();
    }
    void OnChild(Utils::CStringRef /*name*/) override
    {
        // The style may already have a format for this kind, and then the child is read on top of
        // it. Two children of one Item, the first with a font and the second with a fill, thus end
        // up in a single format.
        Spreadsheet::SharedPtr<Spreadsheet::Object> element = m_style.Element(m_kind);
        // The pointer is null both when there is no element and when Cast does not give an
        // IncrementalStyle; either way a new format is made below.
        auto* format = element ? static_cast<Spreadsheet::IncrementalStyle*>(
                                     element->Cast(Spreadsheet::IncrementalStyle::TypeId()))
                               : nullptr;
        if (!format) {
            auto created = Spreadsheet::MakeShared<Spreadsheet::IncrementalStyle>();
            format = created.Get();
            // The local owner ends with this block while the plain pointer is used after it, so
            // the style has to hold the new format before it is read.
            m_style.SetElement(m_kind, created);
        }
        ReadIncrementalStyle(m_parser, *format);
    }

private:
    T::Style& m_style;
    // An Item without a "type" attribute reads its children into kind 0.
    std::int32_t m_kind = 0;
};

class CStyleItems : public CObject {
public:
    CStyleItems(Parser& parser, CContext& context, T::Style& style)
        : CObject(parser), m_context(context), m_style(style)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Item"))
            return;
        // A new reader for each Item sets the kind back to 0, so an item without a type does not
        // inherit that of the one before.
        CStyleItem reader(m_parser, m_context, m_style);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    T::Style& m_style;
};

// Fills the table's own style: the name and the four show flags, stored as 1 or 0, from
// attributes, and the formats of its elements from the Items child.
class CStyle : public CObject {
public:
    CStyle(Parser& parser, CContext& context, T::Style& style) : CObject(parser), m_context(context), m_style(style) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("name"))
            m_style.SetName(value.ToWide());
        else if (name.EqualsNoCase("showFirstColumn"))
            m_style.showFirstColumn = value.ToBool() ? 1 : 0;
        else if (name.EqualsNoCase("showLastColumn"))
            m_style.showLastColumn = value.ToBool() ? 1 : 0;
        else if (name.EqualsNoCase("showRowStripes"))
            m_style.showRowStripes = value.ToBool() ? 1 : 0;
        else if (name.EqualsNoCase("showColumnStripes"))
            m_style.showColumnStripes = value.ToBool() ? 1 : 0;
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Items"))
            return;
        CStyleItems reader(m_parser, m_context, m_style);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    T::Style& m_style;
};

class CTable : public CObject {
public:
    CTable(Parser& parser, CContext& context, T::Table& table) : CObject(parser), m_context(context), m_table(table) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("displayName"))
            m_table.displayName = value.ToWide();
        else if (name.EqualsNoCase("id"))
            m_table.id = value.ToUShort();
        else if (name.EqualsNoCase("headerRowCount"))
            m_table.headerRowCount = value.ToInt();
        else if (name.EqualsNoCase("name"))
            m_table.SetName(value.ToWide());
        else if (name.EqualsNoCase("range"))
            m_table.SetRange(value.ToWide());
        else if (name.EqualsNoCase("totalsRowCount"))
            m_table.totalsRowCount = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Columns")) {
            // The columns, style and style set are parts that the table already has. They are
            // filled in place, and a part without a child element is left as the new table had it.
            CColumns reader(m_parser, m_table.GetColumns());
            m_parser.ReadElement(reader);
        } else if (name.EqualsNoCase("Style")) {
            CStyle reader(m_parser, m_context, m_table.GetStyle());
            m_parser.ReadElement(reader);
        } else if (name.EqualsNoCase("StyleSet")) {
            ReadStyleSet(m_parser, m_table.GetStyleSet());
        }
    }

private:
    CContext& m_context;
    T::Table& m_table;
};

class CTables : public CObject {
public:
    CTables(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Table"))
            return;
        // The factory returns a plain pointer; Adopt takes over its ownership, so the table is
        // released even if a later step throws.
        auto table = Spreadsheet::SharedPtr<T::Table>::Adopt(Spreadsheet::Factory::Current().CreateTable());
        // The owner is set before the table is inserted or read, so setters such as SetRange run
        // on a table that already knows its sheet.
        table->SetOwner(&m_sheet);
        m_sheet.GetTables().Insert(table);
        CTable reader(m_parser, m_context, *table);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
};

} // namespace tables_reader_detail

// Nothing is cleared first: the tables read here are added to those the sheet already has.
void ReadTables(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
{
    tables_reader_detail::CTables reader(parser, context, sheet);
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
