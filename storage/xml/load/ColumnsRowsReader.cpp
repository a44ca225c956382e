/*
 * Turns a worksheet's Columns and Rows elements into calls on the model's setters. Widths,
 * heights, hidden flags and column formats share one pair of templates: CRunsReader meets each i
 * child, CRunReader collects its bounds and value, and a lambda applies them at once, in document
 * order. Row objects take a separate path that ends in CRowReader, which formats one row of the
 * sheet. Bounds are not checked here.
 */
#include "storage/xml/load/ColumnsRowsReader.h"

#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Rows.h"

namespace XmlStorage::Load {

namespace columns_rows_reader_detail {

// One i element: b and e start at -1, v at the container's default.
template <class T>
class CRunReader : public CObject {
public:
    // Seeding the value lets a run leave out v: under Width, an i with b="2" and e="4" alone gives
    // SetWidth(2, 4, 667).
    CRunReader(Parser& parser, T value) : CObject(parser), value(value) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef text) override
    {
        if (name.EqualsNoCase("b"))
            first = text.ToInt();
        else if (name.EqualsNoCase("e"))
            last = text.ToInt();
        else if (name.EqualsNoCase("v"))
            value = Convert(text);
    }

    std::int32_t first = -1;
    std::int32_t last = -1;
    T value;

private:
    // The type T picks the conversion at compile time. Types other than bool and std::uint16_t go
    // through ToInt, so a new value type may need its own branch.
    static T Convert(Utils::CStringRef text)
    {
        if constexpr (std::is_same_v<T, bool>)
            return text.ToBool();
        else if constexpr (std::is_same_v<T, std::uint16_t>)
            return text.ToUShort();
        else
            return text.ToInt();
    }
};

// A run container: each i child is applied through the setter at once.
template <class T, class Apply>
class CRunsReader : public CObject {
public:
    CRunsReader(Parser& parser, T fallback, Apply apply) : CObject(parser), m_fallback(fallback), m_apply(apply) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("i"))
            return;
        CRunReader<T> run(m_parser, m_fallback);
        m_parser.ReadElement(run);
        // A bound missing from the element reaches the setter as -1.
        m_apply(run.first, run.last, run.value);
    }

private:
    T m_fallback;
    Apply m_apply;
};

// Exists so that the compiler can deduce Apply, as a lambda's type cannot be written out. T is
// deduced from the fallback.
template <class T, class Apply>
void ReadRuns(Parser& parser, T fallback, Apply apply)
{
    CRunsReader<T, Apply> reader(parser, fallback, apply);
    parser.ReadElement(reader);
}

class CColumnsReader : public CObject {
public:
    CColumnsReader(Parser& parser, Spreadsheet::Columns& columns) : CObject(parser), m_columns(columns) {}
    void OnChild(Utils::CStringRef name) override
    {
        // A local name for the lambdas to capture. They run only inside ReadRuns, so capturing by
        // reference is enough.
        Spreadsheet::Columns& columns = m_columns;
        // The fallbacks carry their type on purpose: a bare 0xFFFF would be an int, and the format
        // indexes would then be converted as int and not as std::uint16_t.
        if (name.EqualsNoCase("Width"))
            ReadRuns(m_parser, std::int32_t{667},
                     [&columns](std::int32_t b, std::int32_t e, std::int32_t v) { columns.SetWidth(b, e, v); });
        else if (name.EqualsNoCase("Hidden"))
            ReadRuns(m_parser, false, [&columns](std::int32_t b, std::int32_t e, bool v) { columns.SetHidden(b, e, v); });
        else if (name.EqualsNoCase("XFI"))
            ReadRuns(m_parser, std::uint16_t{0xFFFF},
                     [&columns](std::int32_t b, std::int32_t e, std::uint16_t v) { columns.SetStyleIndex(b, e, v); });
    }

private:
    Spreadsheet::Columns& m_columns;
};

// One R: i (exactly that letter) makes the row current; xf and dxf before
// it are ignored. The formats take their usage in the book's tables, so
// that a later change of the row's format releases one it holds.
class CRowReader : public CObject {
public:
    CRowReader(Parser& parser, Spreadsheet::Datasheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // With i="5" before xf="3", row 5 gets format 3; with xf first, m_row is still null and
        // the format is dropped.
        if (name.View() == "i")
            m_row = m_sheet.GetRow(value.ToInt(), true);
        else if (!m_row)
            return;
        else if (name.EqualsNoCase("xf"))
            m_row->SetStyle(value.ToUShort());
        else if (name.EqualsNoCase("dxf"))
            m_row->SetIncrementalStyle(value.ToUShort());
    }

private:
    Spreadsheet::Datasheet& m_sheet;
    // Not owned. It stays null until i is read, and the formats are skipped while it is.
    Spreadsheet::Row* m_row = nullptr;
};

class CRowItemsReader : public CObject {
public:
    CRowItemsReader(Parser& parser, Spreadsheet::Datasheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnChild(Utils::CStringRef name) override
    {
        // Matched exactly, so a lower-case r is skipped.
        if (name.View() != "R")
            return;
        // A new reader for each R keeps one without i from formatting the row before it.
        CRowReader reader(m_parser, m_sheet);
        m_parser.ReadElement(reader);
    }

private:
    Spreadsheet::Datasheet& m_sheet;
};

class CRowsReader : public CObject {
public:
    CRowsReader(Parser& parser, Spreadsheet::Datasheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnChild(Utils::CStringRef name) override
    {
        Spreadsheet::Rows& rows = m_sheet.GetRows();
        if (name.EqualsNoCase("Height")) {
            ReadRuns(m_parser, std::int32_t{177},
                     [&rows](std::int32_t b, std::int32_t e, std::int32_t v) { rows.SetHeight(b, e, v); });
        } else if (name.EqualsNoCase("Hidden")) {
            ReadRuns(m_parser, false, [&rows](std::int32_t b, std::int32_t e, bool v) { rows.SetHidden(b, e, v); });
        } else if (name.EqualsNoCase("Items")) {
            // Items needs the sheet and not just its rows, because the row objects are obtained
            // through the sheet's GetRow.
            CRowItemsReader reader(m_parser, m_sheet);
            m_parser.ReadElement(reader);
        }
    }

private:
    Spreadsheet::Datasheet& m_sheet;
};

} // namespace columns_rows_reader_detail

void ReadColumns(Parser& parser, Spreadsheet::Datasheet& sheet)
{
    columns_rows_reader_detail::CColumnsReader reader(parser, sheet.GetColumns());
    parser.ReadElement(reader);
}

void ReadRows(Parser& parser, Spreadsheet::Datasheet& sheet)
{
    columns_rows_reader_detail::CRowsReader reader(parser, sheet);
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
