#include "storage/xml/book/DocumentCheck.h"

#include "storage/xml/load/BookReader.h"

#include "storage/xml/lib/ReaderExceptions.h"
#include "storage/xml/lib/ScrambleFormula.h"
#include "storage/xml/lib/ValueText.h"

#include "foundation/CellRange.h"
#include "foundation/SerializationError.h"
#include "foundation/CharCase.h"
#include "foundation/NumberText.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "workbook/BookImpl.h"
#include "workbook/LoadBudget.h"
#include "workbook/PackedFormulaTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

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

enum class Level {
    Document, Book, Contents, ContentsSheets, ContentsEntry, Sheets, Sheet,
    Cells, Cell, MergedCells, Area, ArrayFormulas, ArrayFormula, SharedFormulas, SharedFormula,
    Windows, Window, Views, View, Pane, DataLayout, Selection, ViewRange,
    ShapeTree,
    Columns, Rows, ColumnRuns, RowRuns, ColumnRun, RowRun,
    ConditionalFormats, ConditionalFormat,
    Hyperlinks, Comments, ValidationRules,
    // Inside a link, a comment or a validation rule: its texts.
    LinkTexts, CommentTexts, PromptTexts,
    Other
};

// An array area creates every cell it covers; a file may not ask for more
// than this many at once.
constexpr std::int64_t MaxAreaCells = 4'000'000;

// A chart series' data points take slots up to this many; a file may not
// ask for more.
constexpr std::int32_t MaxDataPointSlots = 1 << 16;

// The error codes a cell value may carry.
constexpr std::int32_t CellErrorCodes[] = {0, 7, 15, 23, 29, 36, 42, 43};

bool InGrid(std::int32_t row, std::int32_t column)
{
    return row >= 0 && row <= _st_range::LastRow && column >= 0 && column <= _st_range::LastColumn;
}

// The coordinates of one cell, merged area or range formula, checked where
// the element's attributes end.
struct CArea {
    std::int32_t first[2] = {-1, -1};  // row, column
    std::int32_t last[2] = {-1, -1};
};

// What the whole document asks for so far: the sheet names its contents
// create, so that a second sheet of a name (compared as the book compares
// names) is refused before any of the document reaches the book, and the
// cells, points and slots it makes, against the creation budget.
struct CSheetNames {
    // The name of each sheet the document creates or renames so far, and
    // the ids under each upper-cased name: every check is a look-up, however
    // many sheets the document names.
    std::unordered_map<std::int32_t, std::u16string> nameOf;
    std::unordered_multimap<std::u16string, std::int32_t> idsNamed;

    bool Has(std::int32_t id) const { return nameOf.contains(id); }
    // Whether a sheet the document named, other than `except` (ids are never
    // negative), has the name, ignoring letter case as the book does.
    bool Named(std::u16string_view name, std::int32_t except = -1) const
    {
        const auto [first, last] = idsNamed.equal_range(Utils::ToUpper(name));
        return std::any_of(first, last, [&](const auto& entry) { return entry.second != except; });
    }
    void Set(std::int32_t id, const std::u16string& name)
    {
        if (const auto old = nameOf.find(id); old != nameOf.end()) {
            const auto [first, last] = idsNamed.equal_range(Utils::ToUpper(old->second));
            for (auto it = first; it != last; ++it)
                if (it->second == id) {
                    idsNamed.erase(it);
                    break;
                }
        }
        nameOf[id] = name;
        idsNamed.emplace(Utils::ToUpper(name), id);
    }
    // The bounds of the book the document fills.
    WbLib::CLoadLimits limits;
    std::uint64_t spent = 0;
    std::uint64_t bytes = 0; // what the items weigh, against the budget in bytes
    // Of a data file: the compiled formulas it carries that the book's
    // formula table does not hold yet, and the formula texts of rules and
    // conditions it compiles on load (each may add one entry).
    std::unordered_set<std::string> newFormulas;
    std::uint64_t formulaTexts = 0;
};

// The formula table is full only part way through an import, after the
// sheets and cells before the formula that did not fit have been changed;
// so the entries a data file may add are weighed against the room first.
void CheckFormulaRoom(const Spreadsheet::Book& book, const CSheetNames& names)
{
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book);
    if (!impl)
        return;
    const WbLib::CPackedFormulaTable& table = impl->FormulaTable();
    const std::uint32_t limit = table.Limit();
    const std::uint64_t room = limit - std::min(table.Count(), limit);
    const std::uint64_t needed = names.newFormulas.size() + names.formulaTexts;
    if (needed > room)
        throw Serialization::CException(u"This data file adds " + Utils::DecodeUtf8(std::to_string(needed)) +
                                        u" different formulas, and the book has room for " +
                                        Utils::DecodeUtf8(std::to_string(room)) +
                                        u" more: the limit is " + Utils::DecodeUtf8(std::to_string(limit)) +
                                        u" different formulas.");
}

// Walks one element and everything inside it.
class CWalker {
public:
    CWalker(Load::Parser& parser, const Spreadsheet::Book& book, bool dataFile, Level level, CSheetNames& names)
        : m_parser(parser), m_book(book), m_dataFile(dataFile), m_level(level), m_names(names)
    {
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        // A colour's tint lightens or darkens by at most the whole way.
        if (name.EqualsNoCase("Tint"))
            CheckReal("tint", value, -1, 1);
        if (m_dataFile)
            CountFormula(name, value);
        switch (m_level) {
        case Level::Book:
            if (m_dataFile && name.EqualsNoCase("docID")) {
                if (value.ToWide() != m_book.DocumentId())
                    throw Serialization::CException(Load::ForeignDocument);
                m_docIdSeen = true;
            }
            break;
        case Level::Cell:
            OnCellAttribute(name, value);
            break;
        case Level::ContentsEntry:
            if (name.EqualsNoCase("id"))
                m_sheetId = value.ToInt();
            else if (name.EqualsNoCase("name"))
                m_sheetName = value.ToWide();
            break;
        case Level::Sheet:
            OnSheetAttribute(name, value);
            break;
        case Level::LinkTexts:
        case Level::CommentTexts:
        case Level::PromptTexts:
            // A rule's formulas are weighed as formulas where they compile.
            if (m_level != Level::PromptTexts || !name.View().starts_with("formula"))
                WeighText(value);
            break;
        case Level::Area:
            if (name.EqualsNoCase("ref")) {
                const _st_range range = _st_range::FromText(value.View());
                if (range.IsValid()) {
                    CheckArea(range.first.row, range.first.column, range.last.row, range.last.column, false);
                    // A merge makes no cells of its own, whatever it covers:
                    // at most its top-left one.
                    Spend(1);
                }
            }
            break;
        case Level::ArrayFormula:
            if (name.EqualsNoCase("c0"))
                m_area.first[1] = value.ToInt();
            else if (name.EqualsNoCase("c1"))
                m_area.last[1] = value.ToInt();
            else if (name.EqualsNoCase("r0"))
                m_area.first[0] = value.ToInt();
            else if (name.EqualsNoCase("r1"))
                CheckArea(m_area.first[0], m_area.first[1], value.ToInt(), m_area.last[1], true);
            break;
        case Level::ColumnRun:
        case Level::RowRun:
            if (name.EqualsNoCase("b"))
                m_area.first[0] = value.ToInt();
            else if (name.EqualsNoCase("e"))
                m_area.last[0] = value.ToInt();
            break;
        case Level::SharedFormula:
            if (name.View() == "l")
                m_area.first[1] = value.ToInt();
            else if (name.View() == "t")
                m_area.first[0] = value.ToInt();
            else if (name.View() == "r")
                m_area.last[1] = value.ToInt();
            else if (name.View() == "b")
                CheckArea(m_area.first[0], m_area.first[1], value.ToInt(), m_area.last[1], false);
            break;
        case Level::View:
            if (name.EqualsNoCase("frozenColumns"))
                CheckPosition("frozen column count", value.ToInt(), _st_range::LastColumn, false);
            else if (name.EqualsNoCase("frozenRows"))
                CheckPosition("frozen row count", value.ToInt(), _st_range::LastRow, false);
            else if (name.EqualsNoCase("zoom"))
                CheckReal("zoom", value, 0.1, 4);  // 10 % to 400 %
            else if (name.EqualsNoCase("rowHeight"))
                if (CheckFinite("row height", value) < 0)  // 0 is the view's default
                    Fail("row height " + std::string(value.View()) + " is negative");
            break;
        case Level::DataLayout:
            if (name.View() == "l")
                CheckPosition("first visible column", value.ToInt(), _st_range::LastColumn, false);
            else if (name.View() == "t")
                CheckPosition("first visible row", value.ToInt(), _st_range::LastRow, false);
            break;
        case Level::ShapeTree:
            // An axis's scale is any number, but a number.
            if (name.EqualsNoCase("max") || name.EqualsNoCase("min") || name.EqualsNoCase("majorUnit") ||
                name.EqualsNoCase("minorUnit") || name.EqualsNoCase("baseUnit"))
                CheckFinite(std::string(name.View()), value);
            if (m_dataPoint && name.EqualsNoCase("index")) {
                const std::int32_t index = value.ToInt();
                if (index < -1 || index >= MaxDataPointSlots)
                    Fail("data point index " + std::to_string(index) + " outside 0 to " +
                         std::to_string(MaxDataPointSlots - 1));
                // A point's index opens every slot before it in its list.
                if (m_slots && index + 1 > *m_slots) {
                    Spend(static_cast<std::uint64_t>(index + 1 - *m_slots));
                    *m_slots = index + 1;
                }
            }
            break;
        case Level::ViewRange:
            if (name.View() == "b" || name.View() == "t")
                CheckPosition("range row", value.ToInt(), _st_range::LastRow, true);
            else if (name.View() == "l" || name.View() == "r")
                CheckPosition("range column", value.ToInt(), _st_range::LastColumn, true);
            break;
        default:
            break;
        }
    }

    void OnChild(Utils::CStringRef name)
    {
        Level next = Level::Other;
        switch (m_level) {
        case Level::Document:
            // Another program's XML (a spreadsheet of its own, a drawing) is
            // refused, not read as a book or data file with nothing in it.
            if (!name.EqualsNoCase("Book"))
                throw Serialization::CException(Load::ForeignDocument);
            next = Level::Book;
            break;
        case Level::Book:
            if (m_dataFile && IsOneOf(name, BookOnlyChildren))
                Refuse(name);
            if (name.EqualsNoCase("Sheets"))
                next = Level::Sheets;
            else if (name.EqualsNoCase("Contents"))
                next = Level::Contents;
            else if (name.EqualsNoCase("Windows"))
                next = Level::Windows;
            m_dataPartSeen = m_dataPartSeen || next != Level::Other;
            break;
        case Level::Contents:
            if (name.EqualsNoCase("Sheets"))
                next = Level::ContentsSheets;
            break;
        case Level::ContentsSheets:
            if (name.EqualsNoCase("Datasheet") || name.EqualsNoCase("Chartsheet"))
                next = Level::ContentsEntry;
            break;
        case Level::Windows:
            if (name.EqualsNoCase("Window"))
                next = Level::Window;
            break;
        case Level::Window:
            if (name.EqualsNoCase("Views"))
                next = Level::Views;
            break;
        case Level::Views:
            if (name.EqualsNoCase("WorksheetView"))
                next = Level::View;
            break;
        case Level::View:
            if (name.EqualsNoCase("LB") || name.EqualsNoCase("LT") || name.EqualsNoCase("RB") || name.EqualsNoCase("RT"))
                next = Level::Pane;
            break;
        case Level::Pane:
            if (name.EqualsNoCase("DataLayout"))
                next = Level::DataLayout;
            break;
        case Level::DataLayout:
            if (name.EqualsNoCase("Selection"))
                next = Level::Selection;
            else if (name.EqualsNoCase("ActiveCell") || name.EqualsNoCase("FocusCell"))
                next = Level::ViewRange;
            break;
        case Level::Selection:
            if (name.View() == "a")
                next = Level::ViewRange;
            break;
        case Level::Sheets:
            if (name.EqualsNoCase("Datasheet") || name.EqualsNoCase("Chartsheet"))
                next = Level::Sheet;
            break;
        case Level::Sheet:
            if (m_dataFile && IsOneOf(name, BookOnlySheetChildren))
                Refuse(name);
            if (name.EqualsNoCase("Cells"))
                next = Level::Cells;
            else if (name.EqualsNoCase("MergedCells"))
                next = Level::MergedCells;
            else if (name.EqualsNoCase("ArrayFormulas"))
                next = Level::ArrayFormulas;
            else if (name.EqualsNoCase("SharedFormulas"))
                next = Level::SharedFormulas;
            else if (name.EqualsNoCase("Shapes"))
                next = Level::ShapeTree;
            else if (name.EqualsNoCase("Columns"))
                next = Level::Columns;
            else if (name.EqualsNoCase("Rows"))
                next = Level::Rows;
            else if (name.EqualsNoCase("ConditionalFormatting"))
                next = Level::ConditionalFormats;
            else if (name.EqualsNoCase("Hyperlinks"))
                next = Level::Hyperlinks;
            else if (name.EqualsNoCase("Comments"))
                next = Level::Comments;
            else if (name.EqualsNoCase("Rules"))
                next = Level::ValidationRules;
            break;
        // Links, comments and validation rules weigh what they make, and
        // their texts by their bytes.
        case Level::Hyperlinks:
            Weigh(WbLib::LoadKind::Hyperlinks, 1);
            next = Level::LinkTexts;
            break;
        case Level::Comments:
            Weigh(WbLib::LoadKind::Comments, 1);
            next = Level::CommentTexts;
            break;
        case Level::ValidationRules:
            Weigh(WbLib::LoadKind::Validations, 1);
            next = Level::PromptTexts;
            break;
        case Level::LinkTexts:
        case Level::CommentTexts:
        case Level::PromptTexts:
            next = m_level;
            break;
        // Each conditional format and each of its rules is an item the
        // load makes, as a cell is.
        case Level::ConditionalFormats:
            if (name.EqualsNoCase("Item")) {
                next = Level::ConditionalFormat;
                Spend(1, WbLib::LoadKind::ConditionalFormats);
            }
            break;
        case Level::ConditionalFormat:
            Spend(1, WbLib::LoadKind::ConditionalFormats);
            break;
        case Level::Columns:
            if (name.EqualsNoCase("Width") || name.EqualsNoCase("Hidden") || name.EqualsNoCase("XFI"))
                next = Level::ColumnRuns;
            break;
        case Level::Rows:
            if (name.EqualsNoCase("Height") || name.EqualsNoCase("Hidden"))
                next = Level::RowRuns;
            break;
        case Level::ColumnRuns:
        case Level::RowRuns:
            if (name.EqualsNoCase("i"))
                next = m_level == Level::ColumnRuns ? Level::ColumnRun : Level::RowRun;
            break;
        case Level::ShapeTree: {
            // Everything inside the shapes is walked; a Pt of a DataPoints
            // is a chart series' data point.
            CWalker child(m_parser, m_book, m_dataFile, Level::ShapeTree, m_names);
            child.m_dataPoint = m_dataPoints && name.EqualsNoCase("Pt");
            child.m_dataPoints = name.EqualsNoCase("DataPoints");
            if (child.m_dataPoint)
                child.m_slots = &m_slotsOpened;
            // Every point, of a data-point list or of literal values.
            if (name.EqualsNoCase("Pt"))
                Spend(1);
            m_parser.ReadElement(child);
            return;
        }
        case Level::Cells:
            if (name.View() == "c") {
                next = Level::Cell;
                Spend(1);
            }
            break;
        case Level::MergedCells:
            if (name.EqualsNoCase("Area"))
                next = Level::Area;
            break;
        case Level::ArrayFormulas:
            if (name.EqualsNoCase("Formula"))
                next = Level::ArrayFormula;
            break;
        case Level::SharedFormulas:
            if (name.EqualsNoCase("Formula"))
                next = Level::SharedFormula;
            break;
        case Level::Other:
            // Walked too, for the attributes checked wherever they are.
            break;
        default:
            return;
        }
        CWalker child(m_parser, m_book, m_dataFile, next, m_names);
        m_parser.ReadElement(child);
        if (next == Level::ColumnRun || next == Level::RowRun)
            child.CheckRun();
        else if (next == Level::ContentsEntry)
            child.CheckCreatedSheet();
        // A data file says which book it belongs to; one that does not
        // could be anyone's, and goes only into a book without an id.
        else if (next == Level::Book && m_dataFile && !child.m_docIdSeen && !m_book.DocumentId().empty())
            throw Serialization::CException(Load::ForeignDocument);
        // Another program's document whose top element happens to be a
        // book, naming no book and holding none of a data file's parts,
        // would apply nothing and then be written over as this book's data.
        else if (next == Level::Book && m_dataFile && !child.m_docIdSeen && !child.m_dataPartSeen)
            throw Serialization::CException(Load::ForeignDocument);
        else if (next == Level::Sheet && m_dataFile)
            child.CheckKnownSheet();
    }

    // A data file's sheet element for a sheet the book does not have, nor
    // the file's contents make, would apply nothing: the import is refused
    // rather than reported done.
    void CheckKnownSheet() const
    {
        if (m_sheet || m_names.Has(m_sheetId))
            return;
        throw Serialization::CException(u"This data file holds data for sheet " +
                                        Utils::DecodeUtf8(std::to_string(m_sheetId)) +
                                        u", which this book does not have.");
    }

    // A contents entry the loader makes a sheet of (a named one whose id the
    // book does not hold yet) may not take a name another sheet has.
    void CheckCreatedSheet()
    {
        if (m_sheetName.empty() || m_sheetId < 0 || m_sheetId >= Spreadsheet::Book::NoSheet ||
            m_book.GetSheets().Item(static_cast<std::uint16_t>(m_sheetId)))
            return;
        if (m_book.GetSheets().Item(std::u16string_view(m_sheetName)) != nullptr || m_names.Named(m_sheetName))
            Fail("another sheet is already named " + Utils::ToUtf8(m_sheetName));
        CheckNameStart(m_sheetName);
        // The loader makes a sheet of an id's first entry only.
        if (!m_names.Has(m_sheetId))
            m_names.Set(m_sheetId, m_sheetName);
    }

    // A run of widths, heights, hidden flags or formats: its first and last
    // number (missing ones count as -1) must lie in the grid, in order.
    void CheckRun()
    {
        const bool column = m_level == Level::ColumnRun;
        const std::int32_t first = m_area.first[0], last = m_area.last[0];
        const std::int32_t limit = column ? _st_range::LastColumn : _st_range::LastRow;
        if (first < 0 || last < first || last > limit)
            Fail(std::string(column ? "column" : "row") + " run " + std::to_string(first) + " to " +
                 std::to_string(last) + " outside the sheet");
    }

private:
    // The compiled formula of a cell or range formula, and the formula
    // texts of validation and conditional-format rules.
    void CountFormula(Utils::CStringRef name, Utils::CStringRef value)
    {
        const bool packed = (m_level == Level::Cell && name.View() == "f") ||
                            ((m_level == Level::ArrayFormula || m_level == Level::SharedFormula) &&
                             name.EqualsNoCase("f"));
        if (packed && !value.IsEmpty()) {
            const Utils::CStringRef bytes = XmlLib::UnscrambleFormula(m_book, value);
            const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&m_book);
            if (bytes.IsEmpty() ||
                (impl && impl->FormulaTable().Contains(reinterpret_cast<const std::uint8_t*>(bytes.Data()),
                                                       static_cast<std::uint32_t>(bytes.Length()))))
                return;
            m_names.newFormulas.emplace(bytes.View());
        } else if (!packed && !value.IsEmpty() &&
                   (name.EqualsNoCase("formula") || name.EqualsNoCase("formula1") || name.EqualsNoCase("formula2"))) {
            ++m_names.formulaTexts;
        }
    }

    // Cells, points and slots weigh as cells do.
    void Spend(std::uint64_t units, WbLib::LoadKind kind = WbLib::LoadKind::Cells)
    {
        m_names.spent += units;
        if (m_names.spent > m_names.limits.items)
            Fail("the document makes more than " + std::to_string(m_names.limits.items) +
                 " cells, chart points and point slots, conditional formats and their rules");
        Weigh(kind, units);
    }

    // The text inside a link, a comment or a rule, as the book will hold
    // it: at most two bytes a byte of its UTF-8.
    void OnText(Utils::CStringRef text)
    {
        if (m_level == Level::LinkTexts || m_level == Level::CommentTexts || m_level == Level::PromptTexts)
            WeighText(text);
    }
    void WeighText(Utils::CStringRef text)
    {
        const WbLib::LoadKind kind = m_level == Level::LinkTexts      ? WbLib::LoadKind::LinkTexts
                                     : m_level == Level::CommentTexts ? WbLib::LoadKind::CommentTexts
                                                                      : WbLib::LoadKind::PromptTexts;
        Weigh(kind, std::uint64_t(text.View().size()) * 2);
    }

    // Everything the document makes, by what it weighs, against one budget
    // in bytes; the refusal names the kind that passed it.
    void Weigh(WbLib::LoadKind kind, std::uint64_t units)
    {
        const std::uint64_t weight = WbLib::LoadWeight(kind);
        const std::uint64_t budget = m_names.limits.bytes;
        if (units > (budget - std::min(m_names.bytes, budget)) / weight)
            Fail("the document needs more than " + std::to_string(budget) + " bytes of memory: its " +
                 Utils::ToUtf8(std::u16string(WbLib::LoadKindName(kind))) + " take too much");
        m_names.bytes += units * weight;
    }

    [[noreturn]] void Fail(const std::string& description)
    {
        throw XmlLib::Stream::Exceptions::CReaderException(m_parser.Line(), m_parser.Column(), description);
    }

    // A data file changes what a user can change in the book's own sheets,
    // never their names, code names (a VBA module's name) or visibility.
    void OnSheetAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (name.EqualsNoCase("id")) {
            const std::int32_t id = value.ToInt();
            m_sheetId = id;
            const Spreadsheet::Sheet* sheet =
                id >= 0 && id < Spreadsheet::Book::NoSheet ? m_book.GetSheets().Item(static_cast<std::uint16_t>(id))
                                                           : nullptr;
            m_bookSheet = sheet && !sheet->IsNewObject();
            m_sheet = sheet;
        } else if (m_dataFile && m_bookSheet &&
                   (name.EqualsNoCase("codeName") || name.EqualsNoCase("name") || name.EqualsNoCase("visibility"))) {
            Refuse(name);
        } else if (m_dataFile && name.EqualsNoCase("codeName")) {
            CheckCodeName(value.ToWide());
        } else if (m_dataFile && name.EqualsNoCase("name")) {
            CheckRename(value.ToWide());
        }
    }

    // The sheet's tab name as the model would refuse it: a leading "[" reads
    // as another book's number in formulas.
    void CheckNameStart(const std::u16string& name)
    {
        if (!name.empty() && name.front() == u'[')
            Fail("a sheet name cannot begin with '[': " + Utils::ToUtf8(name));
    }

    // A run-time sheet renamed by its element: the name may not be another
    // sheet's, as the book has them or as this file has named them so far,
    // or the rename would be refused half way through the import.
    void CheckRename(const std::u16string& name)
    {
        const Spreadsheet::Sheets& sheets = m_book.GetSheets();
        const bool known = (m_sheetId >= 0 && m_sheetId < Spreadsheet::Book::NoSheet &&
                            sheets.Item(static_cast<std::uint16_t>(m_sheetId))) ||
                           m_names.Has(m_sheetId);
        if (name.empty() || !known)
            return;  // the loader renames nothing
        CheckNameStart(name);
        // Taken by a sheet the document named, or by a book's sheet under the
        // name it has while the document has not renamed it.
        const Spreadsheet::Sheet* holder = sheets.Item(std::u16string_view(name));
        const bool taken = m_names.Named(name, m_sheetId) ||
                           (holder && holder->SheetIndex() != m_sheetId && !m_names.Has(holder->SheetIndex()));
        if (taken)
            Fail("another sheet is already named " + Utils::ToUtf8(name));
        m_names.Set(m_sheetId, name);
    }

    // A sheet's code name names its document module: one another module of
    // the project has would be refused half way through the import.
    void CheckCodeName(const std::u16string& codeName)
    {
        if (codeName.empty())
            return;
        const Spreadsheet::Vba::ObjectModule* own = m_sheet ? m_sheet->Module() : nullptr;
        // The book is only read here; the project has no read-only accessor.
        const Spreadsheet::Vba::Project& project = const_cast<Spreadsheet::Book&>(m_book).GetProject();
        if (project.Modules().Named(codeName, own))
            Fail("another module is already named " + Utils::ToUtf8(codeName));
    }

    void OnCellAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (name.View() == "c" || name.View() == "r") {
            const std::int32_t number = value.ToInt();
            const bool column = name.View() == "c";
            if (number < 0 || number > (column ? _st_range::LastColumn : _st_range::LastRow))
                Fail(std::string("cell ") + (column ? "column " : "row ") + std::to_string(number) +
                     " outside the sheet");
        } else if (name.View() == "e") {
            const std::int32_t code = value.ToInt();
            for (const std::int32_t known : CellErrorCodes)
                if (code == known)
                    return;
            Fail("unknown error code " + std::to_string(code));
        }
    }

    // A real attribute that must be a finite number from low to high.
    void CheckReal(const std::string& what, Utils::CStringRef value, double low, double high)
    {
        const double number = CheckFinite(what, value);
        if (number < low || number > high)
            Fail(what + " " + std::string(value.View()) + " outside " + XmlLib::DoubleText(low) + " to " +
                 XmlLib::DoubleText(high));
    }

    double CheckFinite(const std::string& what, Utils::CStringRef value)
    {
        const double number = Utils::StringToDouble(value.View());
        if (!std::isfinite(number))
            Fail(what + " " + std::string(value.View()) + " is not a finite number");
        return number;
    }

    // A view position the grid could not show; a range corner may be none
    // (-1), as a range read without that corner is.
    void CheckPosition(const char* what, std::int32_t value, std::int32_t last, bool noneAllowed)
    {
        if ((value < 0 || value > last) && !(noneAllowed && value == -1))
            Fail(std::string(what) + " " + std::to_string(value) + " outside the sheet");
    }

    void CheckArea(std::int32_t firstRow, std::int32_t firstColumn, std::int32_t lastRow, std::int32_t lastColumn,
                   bool createsCells)
    {
        if (!InGrid(firstRow, firstColumn) || !InGrid(lastRow, lastColumn) || lastRow < firstRow ||
            lastColumn < firstColumn)
            Fail("area outside the sheet");
        const std::int64_t cells = std::int64_t{lastRow - firstRow + 1} * (lastColumn - firstColumn + 1);
        if (createsCells && cells > MaxAreaCells)
            Fail("area of " + std::to_string(cells) + " cells, more than " + std::to_string(MaxAreaCells));
        if (createsCells)
            Spend(static_cast<std::uint64_t>(cells));
    }

    Load::Parser& m_parser;
    const Spreadsheet::Book& m_book;
    bool m_dataFile;
    Level m_level;
    CArea m_area;
    CSheetNames& m_names;
    bool m_dataPoints = false;
    bool m_dataPoint = false;
    std::int32_t m_slotsOpened = 0;      // of a data-point list: slots its indexes opened
    std::int32_t* m_slots = nullptr;     // of a data point: its list's count
    bool m_bookSheet = false;
    bool m_docIdSeen = false;
    bool m_dataPartSeen = false; // a Contents, Sheets or Windows child of the book
    const Spreadsheet::Sheet* m_sheet = nullptr;
    std::int32_t m_sheetId = -1;
    std::u16string m_sheetName;
};

} // namespace document_check_detail

CDocumentSpent CheckDocument(Load::Parser& parser, const Spreadsheet::Book& book, bool dataFile)
{
    document_check_detail::CSheetNames names;
    names.limits = WbLib::LoadLimitsOf(book);
    document_check_detail::CWalker top(parser, book, dataFile, document_check_detail::Level::Document, names);
    XmlLib::Stream::Read::ReadDocument(parser, top);
    if (dataFile)
        document_check_detail::CheckFormulaRoom(book, names);
    return {names.bytes, names.spent};
}

} // namespace XmlStorage
