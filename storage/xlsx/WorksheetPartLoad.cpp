// The worksheet part into its datasheet. Every step looks its element up by
// name, so the order of the calls, not of the file, decides which wins.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/SheetDataStream.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/StylesPart.h"
#include "storage/xlsx/WorksheetPart.h"

#include "formula/SerialDate.h"
#include "foundation/Assert.h"
#include "foundation/Cast.h"
#include "foundation/ErrorCode.h"
#include "foundation/NumberText.h"
#include "foundation/SerializationError.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/RichText.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/PrintHeaders.h"
#include "model/PrintSettings.h"
#include "model/ProtectionOptions.h"
#include "model/Row.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/SheetViews.h"
#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Styles.h"
#include "workbook/LoadNotes.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>

namespace Xlsm {

using Xml::CElement;
using Xml::CPart;
using Xml::MainNs;
using Xml::NoNs;

namespace {

constexpr int32_t kSheetRows = 1048576;
constexpr int32_t kSheetColumns = 16384;
// The formula buffer of the format's producers: longer texts are skipped.
constexpr size_t kFormulaLimit = 16384;

std::optional<double> SheetNumber(const CElement& element, std::string_view name)
{
    const auto text = element.Attribute(NoNs, name);
    return text ? Xml::ToDouble(*text) : std::nullopt;
}

std::optional<int64_t> SheetInteger(const CElement& element, std::string_view name)
{
    const auto text = element.Attribute(NoNs, name);
    return text ? Xml::ToInteger(*text) : std::nullopt;
}

// A height in points as thousandths of an inch, truncated toward zero.
int32_t PointsToHeight(double points)
{
    const double value = points * 1000.0 / 72.0;
    return std::isfinite(value) && std::fabs(value) < 2e9 ? static_cast<int32_t>(value) : 0;
}

// The column letters at the start of a cell reference ("$" skipped, any
// case); -1 when there are none or they pass the last column.
int32_t ColumnOfReference(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    int32_t column = 0;
    size_t letters = 0;
    for (; i < text.size(); ++i, ++letters) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + (c - 'A' + 1);
        if (column > kSheetColumns)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// ISO 8601 date and time to the book's serial; a date before the first day
// of the book's date system has none.
std::optional<double> IsoDateSerial(std::string_view text, bool date1904)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    if (std::sscanf(std::string(text).c_str(), "%d-%d-%dT%d:%d:%lf", &year, &month, &day, &hour, &minute, &second) < 3) {
        hour = minute = 0;
        second = 0;
        if (std::sscanf(std::string(text).c_str(), "%d:%d:%lf", &hour, &minute, &second) < 2)
            return std::nullopt;
        return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999)
        return std::nullopt;
    // Days from 1899-12-30 by the civil calendar; serials from 1900-03-01 on
    // count the producers' phantom 29 February 1900.
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;  // days since 1970-01-01
    double serial = static_cast<double>(days + 25569);
    if (serial < 61)
        serial -= 1;
    if (serial < 1)
        return std::nullopt;
    serial -= ::Utils::DateSystemOffset(date1904);
    if (serial < 0)
        return std::nullopt;
    return serial + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// A file's value is kept as the file has it: a text under a number format
// stays a text (only typed input turns numeric text into a number).
void KeepFileValue(Spreadsheet::Cell& cell, const _st_variant& value) { cell.Load(cell.StyleIndex(), value); }

class XlsxWorksheetReader {
public:
    XlsxWorksheetReader(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet, const Load::SheetDataSplit* split,
                        std::u16string partName, uint64_t linksSpent)
        : m_loader(loader), m_sheet(sheet), m_book(loader.book), m_impl(WbLib::CBookImpl::Of(&loader.book)),
          m_split(split), m_partName(std::move(partName)), m_linksSpent(linksSpent)
    {
    }

    void Read(const CElement& root)
    {
        Load::ReadPageSetup(root, m_sheet);
        m_loader.sheetCodeName = Load::SheetCodeName(root);
        Columns(root.Child(MainNs, "cols"));
        SheetFormat(root.Child(MainNs, "sheetFormatPr"));
        // Other readers show a second sheetData (or list of columns, merges,
        // links, rules, protection) where this one would read the first:
        // one part showing two contents is refused.
        if (const std::string_view twin =
                Xml::TwinChild(root, {"sheetData", "sheetPr", "sheetFormatPr", "cols", "sheetProtection", "mergeCells",
                                      "dataValidations", "hyperlinks"});
            !twin.empty())
            throw Spreadsheet::Exception(u"Sheet '" + m_sheet.Name() + u"' holds two " + Xml::Wide(twin) +
                                         u" elements; other programs could show the other one, so it is not opened.");
        Load::TableParts(m_loader, root, m_sheet);
        if (const CElement data = root.Child(MainNs, "sheetData")) {
            SheetData(data);
            JoinSharedFormulas();
        }
        if (m_leftOut != 0) {
            m_book.GetConsole().WriteLine(u"Sheet '" + m_sheet.Name() + u"': " +
                                          Xml::Wide(std::to_string(m_leftOut)) +
                                          u" cells past the last row or column of the grid were left out.");
            WbLib::NoteLoadLoss(m_book, u"Cells past the last row or column of the grid, left out", m_sheet.Name(),
                                m_leftOut);
        }
        View(root.Child(MainNs, "sheetViews"));
        Merges(root.Child(MainNs, "mergeCells"));
        Load::ReadHeaderFooter(root, m_sheet, m_loader.budget);
        Load::SheetDrawings(m_loader, root, m_sheet);
        Load::ControlsAndObjects(m_loader, root, m_sheet);
        if (const CElement links = root.Child(MainNs, "hyperlinks")) {
            // The whole list is spent before any link is made: a list past
            // the budget is refused at its count, not after making cells
            // and links up to it. Links counted as the part was read are
            // spent already.
            const std::vector<CElement> list = links.Children(MainNs, "hyperlink");
            if (m_impl && list.size() > m_linksSpent)
                m_loader.budget.SpendObjects(list.size() - m_linksSpent, WbLib::LoadKind::Hyperlinks);
            for (const CElement& link : list)
                Hyperlink(link);
        }
        Load::DataValidations(m_loader, root, m_sheet);
        Load::ConditionalFormats(m_loader, root, m_sheet);
        Load::SheetExtensions(m_loader, root, m_sheet);
        Load::ReadSheetProtection(root, m_sheet);
        Load::BackgroundPicture(m_loader, root, m_sheet);
    }

private:
    void Columns(const CElement& cols)
    {
        if (!cols)
            return;
        Spreadsheet::Columns& columns = m_sheet.GetColumns();
        for (const CElement& col : cols.Children(MainNs, "col")) {
            const int64_t first = SheetInteger(col, "min").value_or(0) - 1;
            const int64_t last = SheetInteger(col, "max").value_or(0) - 1;
            if (first < 0 || last < first || first >= kSheetColumns)
                continue;
            const auto from = static_cast<int32_t>(first);
            const auto to = static_cast<int32_t>(std::min<int64_t>(last, kSheetColumns - 1));
            const double width = SheetNumber(col, "width").value_or(0.0);
            const int32_t converted = std::isfinite(width) && width > 0 && width < 65536
                                          ? ::Utils::ColumnWidthToHiEnglish(width) : 0;
            if (converted != 0)
                columns.SetWidth(from, to, converted);
            if (const auto style = SheetInteger(col, "style"); style && *style >= 0 && *style <= 0xFFFF)
                columns.SetStyleIndex(from, to, static_cast<uint16_t>(*style));
            if (col.BoolAttribute("hidden", false))
                columns.SetHidden(from, to, true);
        }
    }

    void SheetFormat(const CElement& format)
    {
        if (!format)
            return;
        const double width = SheetNumber(format, "defaultColWidth").value_or(0.0);
        if (std::isfinite(width) && width > 0 && width < 65536)
            m_sheet.SetStandardWidth(::Utils::ColumnWidthToHiEnglish(width));
        const double height = SheetNumber(format, "defaultRowHeight").value_or(0.0);
        if (const int32_t converted = PointsToHeight(height); converted > 0)
            m_sheet.SetStandardHeight(converted);
        // Rows are hidden unless the part lists them shown, as other readers
        // show such a sheet.
        m_rowsHiddenByDefault = format.BoolAttribute("zeroHeight", false);
        if (m_rowsHiddenByDefault)
            m_sheet.GetRows().SetHidden(0, Spreadsheet::Rows::LastRow, true);
    }

    // The local name of an entry's element (after any prefix).
    static std::string_view LocalOf(std::string_view qualified)
    {
        // Names are short (a row's are one or two letters): a plain loop,
        // not a library search per name.
        for (size_t colon = 0; colon < qualified.size(); ++colon)
            if (qualified[colon] == ':')
                return qualified.substr(colon + 1);
        return qualified;
    }

    // sheetData's rows come one child element at a time: from a second
    // pass over the part when the loader split it around them, else from
    // the parsed part's own text. Rows and cells are the bulk of a part and
    // their attributes need no decoding.
    void SheetData(const CElement& data)
    {
        m_data = data;
        m_inlineScope.clear();
        const std::string defaultNs = data.Resolve("");
        m_defaultNsIsMain = defaultNs.empty() || Xml::SameNamespace(defaultNs, MainNs);
        const auto onChild = [this](const Load::SheetDataChild& child) { Row(child); };
        if (m_split && data.Part() == m_split->outside.get() && data.Entry() == m_split->dataEntry) {
            auto pieces = m_loader.OpenPart(m_partName);
            if (!pieces)
                throw Serialization::CException(u"'" + m_partName + u"' data was not loaded.");
            Load::CSheetDataScanner scanner(*pieces, m_split->contentStart, m_loader.partPieceSize);
            // The first pass read the same bytes; a difference is damage.
            if (!scanner.Run(onChild) || scanner.ContentEnd() != m_split->contentEnd)
                throw Serialization::CException(u"'" + m_partName + u"' data was not loaded.");
            return;
        }
        const XmlLib::Parser::CDocument& document = *data.Part()->Document();
        const std::string_view text = document.RawText();
        const XmlLib::Parser::StartTag tag = XmlLib::Parser::ScanStartTag(text, document.EntryOffset(data.Entry()));
        if (!tag.empty)
            Load::CSheetDataScanner(text, tag.end).Run(onChild);
    }

    // A tag of a piece by its index in tags, or the child's own start tag.
    static constexpr size_t kHead = SIZE_MAX;

    static std::string_view TagName(const Load::SheetDataChild& child, size_t tag)
    {
        if (tag == kHead)
            return child.head.substr(1, child.headTag.nameEnd - 1);
        const Load::SheetDataChild::Tag& at = child.tags[tag];
        return child.text.substr(at.offset, at.scanned.nameEnd - at.offset);
    }

    // A start tag of a piece by its index in tags, or the child's own, from
    // its "<".
    static std::string_view StartTagText(const Load::SheetDataChild& child, size_t tag)
    {
        if (tag == kHead)
            return child.head.substr(0, child.headTag.end);
        const Load::SheetDataChild::Tag& at = child.tags[tag];
        return child.text.substr(at.offset - 1, at.scanned.end - (at.offset - 1));
    }

    // Each attribute of the tag with its value decoded, as the document
    // model gives it ("&#65;1" is "A1"); a decoded value lives until the next
    // piece of the row.
    template <class Visit>
    void ForEachTagAttribute(const Load::SheetDataChild& child, size_t tag, Visit&& visit) const
    {
        const auto decoded = [&](std::string_view name, std::string_view value) {
            // Values are a few bytes: a plain loop, not a library search.
            if (std::find(value.begin(), value.end(), '&') == value.end())
                return visit(name, value);
            m_decodedValues.push_back(XmlLib::Parser::DecodeText(value));
            visit(name, std::string_view(m_decodedValues.back()));
        };
        if (tag == kHead)
            XmlLib::Parser::ForEachAttribute(child.head, child.headTag, decoded);
        else
            XmlLib::Parser::ForEachAttribute(child.text, child.tags[tag].scanned, decoded);
    }

    // The decoded character data of an element, as the document model
    // gives it.
    static std::string TagContent(const Load::SheetDataChild& child, size_t tag)
    {
        const XmlLib::Parser::StartTag& start = child.tags[tag].scanned;
        return start.empty ? std::string() : XmlLib::Parser::ElementContent(child.text, start.end);
    }

    // A row comes in pieces: its start tag with the first, its cells in
    // order across them, so a row of any length is read a piece at a time.
    void Row(const Load::SheetDataChild& child)
    {
        m_decodedValues.clear();
        if (child.first)
            RowStart(child);
        if (!m_inRow)
            return;
        for (size_t tag = 0; tag < child.tags.size(); ++tag) {
            if (child.tags[tag].depth != 1 || LocalOf(TagName(child, tag)) != "c")
                continue;
            // A row with no place on the grid is skipped with its cells,
            // which the load then counts in a note.
            if (m_rowIndex < 0) {
                ++m_leftOut;
                continue;
            }
            std::string_view reference, type, cellStyle;
            bool hasReference = false, hasStyle = false;
            ForEachTagAttribute(child, tag, [&](std::string_view name, std::string_view value) {
                if (name == "r") {
                    reference = value;
                    hasReference = true;
                } else if (name == "t") {
                    type = value;
                } else if (name == "s") {
                    cellStyle = value;
                    hasStyle = true;
                }
            });
            m_column = hasReference ? ColumnOfReference(reference) : m_column + 1;  // no r: the next column
            if (m_column < 0 || m_column >= kSheetColumns) {
                m_column = kSheetColumns;
                ++m_leftOut;
                continue;
            }
            m_loader.budget.SpendItems(1);
            Cell(child, tag, m_rowIndex, m_column, std::string(type),
                 hasStyle ? std::optional<std::string_view>(cellStyle) : std::nullopt);
        }
    }

    // The row's own attributes, from its start tag.
    void RowStart(const Load::SheetDataChild& child)
    {
        m_inRow = LocalOf(TagName(child, kHead)) == "row";
        m_rowIndex = -1;
        m_column = -1;
        if (!m_inRow)
            return;
        std::optional<std::string_view> r, ht, hidden, outline, style;
        ForEachTagAttribute(child, kHead, [&](std::string_view name, std::string_view value) {
            if (name == "r")
                r = value;
            else if (name == "ht")
                ht = value;
            else if (name == "hidden")
                hidden = value;
            else if (name == "outlineLevel")
                outline = value;
            else if (name == "s")
                style = value;
        });
        int64_t number = int64_t{m_nextRow} + 2;  // no r: the next row
        if (r)
            number = Load::LooseInteger(*r);
        if (number < 1 || number > kSheetRows)
            return;
        const auto index = static_cast<int32_t>(number - 1);
        m_rowIndex = m_nextRow = index;
        if (const auto height = ht ? Xml::ToDouble(*ht) : std::nullopt)
            m_sheet.GetRows().SetHeight(index, index, PointsToHeight(*height));
        if (const bool hides = hidden && Xml::ToBool(*hidden, false); hides != m_rowsHiddenByDefault)
            m_sheet.GetRows().SetHidden(index, index, hides);
        if (const auto level = outline ? Xml::ToInteger(*outline) : std::nullopt; level && *level >= 0 && *level <= 7)
            m_sheet.GetRow(index, true)->SetOutlineLevel(static_cast<uint32_t>(*level));
        if (const auto index16 = style ? Xml::ToInteger(*style) : std::nullopt; index16 && *index16 >= 0 && *index16 <= 0xFFFF)
            m_sheet.GetRow(index, true)->SetStyle(static_cast<uint16_t>(*index16));
    }

    void Cell(const Load::SheetDataChild& child, size_t cellTag, int32_t row, int32_t column, const std::string& type,
              std::optional<std::string_view> style)
    {
        Spreadsheet::Cell* cell = nullptr;
        const auto make = [&] {
            if (!cell)
                cell = m_sheet.GetCell(row, column, true);
            return cell;
        };
        // The cell's format where it shows nothing (a cell without s has the
        // first): such a cell is made only where the position would show
        // another, its row's or its column's.
        std::optional<uint16_t> plain;
        if (!style) {
            plain = 0;
        } else if (const auto value = Xml::ToInteger(*style); value && *value >= 0 && *value <= 0xFFFF) {
            const auto index = static_cast<uint16_t>(*value);
            if (index < m_book.Styles().Count() && !IsDefault(index))
                make()->SetStyle(index, false);
            else
                plain = index;
        }
        std::u16string unread;
        for (size_t tag = cellTag + 1; tag < child.tags.size() && child.tags[tag].depth > 1; ++tag) {
            if (child.tags[tag].depth != 2)
                continue;
            const std::string_view name = LocalOf(TagName(child, tag));
            if (name == "f")
                unread = Formula(child, tag, cellTag, *make(), row, column);
            else if (name == "v")
                Value(TagContent(child, tag), type, cell, make);
            else if (name == "is" && Xml::EqualsNoCase(type, "inlineStr"))
                InlineString(child, tag, cellTag, *make());
        }
        // A cell inside a what-if data table keeps the table's text, as the
        // first cell, which carries it, does.
        if (unread.empty() && !m_dataTables.empty())
            unread = DataTableAt(row, column);
        if (!unread.empty() && !cell)
            make();
        if (!cell && plain && *plain < m_book.Styles().Count() && IsDefault(*plain) &&
            !SpreadsheetExtractors::ShowsDefaultWithoutCell(m_sheet, row, column))
            make()->SetStyle(*plain, false);
        // Kept once the cached value is in: the value's setters drop it.
        if (!unread.empty() && cell && (!cell->HasFormula() || (cell->GetFlags() & Spreadsheet::Cell::ArrayMember)))
            cell->SetUnreadFormula(std::move(unread));
    }

    // The namespace of a prefix at a tag of the row, its cell or the
    // formula, then in sheetData's scope in the part.
    std::string ResolveInRow(const Load::SheetDataChild& child, std::initializer_list<size_t> scope,
                             std::string_view prefix) const
    {
        if (prefix == "xml")
            return m_data.Resolve(prefix);
        const std::string declaration = "xmlns:" + std::string(prefix);
        for (const size_t tag : scope) {
            std::optional<std::string> bound;
            ForEachTagAttribute(child, tag, [&](std::string_view name, std::string_view value) {
                if (!bound && name == declaration)
                    bound = XmlLib::Parser::DecodeText(value);
            });
            if (bound)
                return *bound;
        }
        return m_data.Resolve(prefix);
    }

    // An attribute without a namespace, matched as parts match them: its
    // local name in any case, unprefixed or with a prefix bound to nothing.
    std::optional<std::string> PlainAttribute(const Load::SheetDataChild& child, size_t tag,
                                              std::initializer_list<size_t> scope, std::string_view local) const
    {
        std::optional<std::string> found;
        ForEachTagAttribute(child, tag, [&](std::string_view name, std::string_view value) {
            if (found)
                return;
            const size_t colon = name.find(':');
            const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
            const std::string_view localName = colon == std::string_view::npos ? name : name.substr(colon + 1);
            if (prefix == "xmlns" || (prefix.empty() && localName == "xmlns") || !Xml::EqualsNoCase(localName, local))
                return;
            if (prefix.empty() || ResolveInRow(child, scope, prefix).empty())
                found = XmlLib::Parser::DecodeText(value);
        });
        return found;
    }

    // The text of an inline string of one plain t and nothing else
    // ("<is><t>text</t></is>", as streaming writers make every text cell),
    // read where it stands: the parse below would find the same t by the
    // same rule, so this is only the shape it is sure of. nullopt for any
    // other (runs, a prefix, a namespace declared inside the row).
    std::optional<std::string> PlainInlineText(const Load::SheetDataChild& child, size_t tag, size_t cellTag) const
    {
        const auto& tags = child.tags;
        const size_t t = tag + 1;
        const uint32_t depth = tags[tag].depth;
        if (!m_defaultNsIsMain || tags[tag].scanned.empty || t >= tags.size() || tags[t].depth != depth + 1 ||
            (t + 1 < tags.size() && tags[t + 1].depth > depth) || !Xml::EqualsNoCase(TagName(child, t), "t"))
            return std::nullopt;
        for (const size_t at : {kHead, cellTag, tag, t})
            if (StartTagText(child, at).find("xmlns") != std::string_view::npos)
                return std::nullopt;
        return TagContent(child, t);
    }

    // A text of an inline string as a cell value: a text repeated down the
    // rows (a category, a status) is held once and shared by its cells, as
    // a shared string is. A slot keeps the last text of its hash, so the
    // texts kept are bounded however many differ.
    const _st_variant& InlineTextValue(std::u16string text)
    {
        constexpr size_t kSlots = 4096;
        if (m_inlineTexts.empty())
            m_inlineTexts.resize(kSlots);
        _st_variant& slot = m_inlineTexts[std::hash<std::u16string>{}(text) % kSlots];
        if (!slot.IsString() || slot.GetString() != text)
            slot = _st_variant(std::move(text));
        return slot;
    }

    // Any other inline string is parsed on its own, inside elements that
    // declare the namespaces in scope where it stands.
    void InlineString(const Load::SheetDataChild& child, size_t tag, size_t cellTag, Spreadsheet::Cell& cell)
    {
        const size_t from = child.tags[tag].offset - 1;
        const size_t to =
            XmlLib::Parser::ScanElementTags(child.text, from, 0, [](size_t, uint32_t, const XmlLib::Parser::StartTag&) {});
        // The text the element holds is at most as long as the element: it
        // is spent from the budget for texts before any of it is copied.
        m_loader.budget.SpendText((to - from) * sizeof(char16_t));
        if (const std::optional<std::string> plain = PlainInlineText(child, tag, cellTag)) {
            KeepFileValue(cell, InlineTextValue(Xml::CellText(*plain)));
            return;
        }
        if (m_inlineScope.empty()) {
            m_inlineScope = "<scope";
            std::vector<std::string> declared;
            for (CElement at = m_data; at; at = at.Parent())
                for (const auto& [name, value] : at.Attributes()) {
                    if ((name != "xmlns" && !name.starts_with("xmlns:")) ||
                        std::find(declared.begin(), declared.end(), name) != declared.end())
                        continue;
                    declared.push_back(name);
                    m_inlineScope += " " + name + "=\"";
                    for (const char c : value)
                        m_inlineScope += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;")
                                       : c == '"' ? std::string("&quot;") : std::string(1, c);
                    m_inlineScope += "\"";
                }
            m_inlineScope += ">";
        }
        std::string text = m_inlineScope;
        text.append(child.head).append(StartTagText(child, cellTag)).append(child.text.substr(from, to - from));
        text += "</c></row></scope>";
        try {
            const CPart part(XmlLib::Parser::ParseOwned(std::move(text)));
            InlineString(CElement(&part, 3), cell);
        } catch (const XmlLib::CExceptionInvalidFormat&) {
            // Pieces of a part that parsed parse again; nothing to read else.
        }
    }

    // Whether the style sets nothing beyond the defaults, asked once per
    // index.
    bool IsDefault(uint16_t index)
    {
        if (index >= m_defaultStyles.size())
            m_defaultStyles.resize(static_cast<size_t>(index) + 1, 0);
        if (m_defaultStyles[index] == 0)
            m_defaultStyles[index] = SpreadsheetExtractors::IsDefaultStyle(&m_book, index) ? 1 : 2;
        return m_defaultStyles[index] == 1;
    }

    template <class Make>
    void Value(const std::string& text, const std::string& type, Spreadsheet::Cell*& cell, Make& make)
    {
        if (text.empty())
            return;
        if (type == "s") {
            const auto index = Xml::ToInteger(text);
            if (!index || *index < 0 || static_cast<uint64_t>(*index) >= m_loader.strings.size())
                return;
            const auto at = static_cast<size_t>(*index);
            KeepFileValue(*make(), m_loader.strings[at]);
            if (at < m_loader.richStrings.size() && m_loader.richStrings[at])
                cell->Extra().richText = m_loader.richStrings[at];
        } else if (type == "b") {
            // XML Schema's two spellings of true, with their case: the word
            // TRUE is not one.
            const std::string_view flag = Xml::SchemaTrimmed(text);
            make()->SetValue(_st_variant(flag == "1" || flag == "true"));
        } else if (Xml::EqualsNoCase(type, "str") || Xml::EqualsNoCase(type, "inlineStr")) {
            // A cell's own text spends from the same budget as the shared
            // strings' texts, before it is made.
            m_loader.budget.SpendText(text.size() * sizeof(char16_t));
            // Most texts hold no escape and are decoded straight into the
            // value's own block, not through a string copied again.
            KeepFileValue(*make(), text.find("_x") == std::string_view::npos ? _st_variant::FromUtf8(text)
                                                                              : _st_variant(Xml::CellText(text)));
        } else if (type == "e") {
            make()->SetValue(_st_variant::Error(Spreadsheet::ParseErrorLiteral(text)));
        } else if (type == "d") {
            if (const auto serial = IsoDateSerial(Xml::SchemaTrimmed(text), m_book.UsesDate1904()))
                make()->SetValue(_st_variant(*serial));
        } else {
            make()->SetValue(_st_variant(::Utils::StringToDouble(Xml::SchemaTrimmed(text))));
        }
    }

    // An inline string keeps its text and its runs.
    void InlineString(const CElement& element, Spreadsheet::Cell& cell)
    {
        std::u16string text;
        if (const CElement t = element.Child(MainNs, "t"))
            text = Xml::CellText(t.Text());
        for (const CElement& run : element.Children(MainNs, "r"))
            text += Xml::CellText(run.Child(MainNs, "t").Text());
        KeepFileValue(cell, _st_variant(text));
        if (!element.Child(MainNs, "r"))
            return;
        auto rich = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
        auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
        rich->Insert(block);
        Load::Text::Runs(element, *block, MainNs, m_loader.budget);
        cell.Extra().richText = rich;
    }

    // The text of the data table whose range holds the cell, else empty;
    // tables the rows have passed are let go (rows come in order, so the
    // tables looked at are those of the rows at hand).
    std::u16string DataTableAt(int32_t row, int32_t column)
    {
        std::erase_if(m_dataTables, [row](const auto& table) { return table.first.last.row < row; });
        for (const auto& [range, text] : m_dataTables)
            if (range.Contains(_st_point(row, column)))
                return text;
        return {};
    }

    // A what-if data table: its first cell carries the table's input
    // cells, and every cell of its range keeps the file's value and the
    // text the formula bar shows, TABLE(row input, column input), from
    // which a save writes the table back.
    std::u16string DataTable(const Load::SheetDataChild& child, size_t tag, size_t cellTag, int32_t row, int32_t column)
    {
        const auto attribute = [&](std::string_view name) {
            return PlainAttribute(child, tag, {tag, cellTag, kHead}, name).value_or(std::string());
        };
        const std::string r1 = attribute("r1"), r2 = attribute("r2");
        const bool twoInputs = Xml::ToBool(attribute("dt2D"), false);
        const bool rowInput = Xml::ToBool(attribute("dtr"), false);
        const std::string text =
            "TABLE(" + (twoInputs ? r1 + "," + r2 : rowInput ? r1 + "," : "," + r1) + ")";
        _st_range range = _st_range::FromText(attribute("ref"));
        if (!range.IsValid() || !range.Contains(_st_point(row, column)))
            range = _st_range({row, column}, {row, column});
        WbLib::NoteLoadLoss(m_book, u"What-if data tables, not calculated: their cells keep the file's values",
                            WbLib::LoadNotePlace(m_sheet.Name(), row, column));
        m_dataTables.emplace_back(range, Xml::Wide(text));
        return Xml::Wide(text);
    }

    void NoteRefusedFormula(int32_t row, int32_t column)
    {
        WbLib::NoteLoadLoss(m_book, WbLib::RefusedFormulaNote, WbLib::LoadNotePlace(m_sheet.Name(), row, column));
    }

    // The text of a cell formula the book could not compile (the compiler
    // said why on the console), to be kept with the cell; else empty.
    std::u16string Formula(const Load::SheetDataChild& child, size_t tag, size_t cellTag, Spreadsheet::Cell& cell,
                           int32_t row, int32_t column)
    {
        std::string text = TagContent(child, tag);
        if (text.size() >= kFormulaLimit) {
            NoteRefusedFormula(row, column);
            return {};
        }
        if (!text.empty() && text[0] == '=')
            text.erase(0, 1);
        // A formula's text is spent where it is read; the copies of a shared
        // formula share its compiled items and spend nothing more.
        m_loader.budget.SpendChars(WbLib::LoadKind::Formulas, text.size());
        const std::u16string formula = Xml::Wide(text);
        const std::string kind = PlainAttribute(child, tag, {tag, cellTag, kHead}, "t").value_or(std::string());
        if (Xml::EqualsNoCase(kind, "dataTable"))
            return DataTable(child, tag, cellTag, row, column);
        const auto reference = PlainAttribute(child, tag, {tag, cellTag, kHead}, "ref");
        // The book would narrow a reference across sheets to one sheet, and
        // holds no names of another book's sheets: the cell keeps the
        // file's value and text, as a formula it cannot compile.
        const bool acrossSheets = Load::KeepsFileFormula(formula);
        const bool shared = Xml::EqualsNoCase(kind, "shared");
        if (acrossSheets && !shared && !Xml::EqualsNoCase(kind, "array")) {
            WbLib::NoteLoadLoss(m_book, WbLib::UncompiledFormulaNote, WbLib::LoadNotePlace(m_sheet.Name(), row, column));
            return formula;
        }
        // A table of a later sheet is read with that sheet: the formula is
        // compiled once every sheet's tables are in.
        const bool array = Xml::EqualsNoCase(kind, "array");
        const bool waits = (kind.empty() || Xml::EqualsNoCase(kind, "normal") || array || shared) && !acrossSheets &&
                           Load::NamesTableNotHeld(m_book, formula, m_loader.laterTables);
        if (waits && !array && !shared) {
            m_loader.deferredCells.push_back({&m_sheet, row, column});
            return formula;
        }
        try {
            if (array) {
                if (!reference)
                    return {};
                const _st_range range = _st_range::FromText(*reference);
                if (!range.IsValid() || formula.empty())
                    return {};
                m_loader.budget.SpendRange(range);
                auto created = Spreadsheet::SharedPtr<Spreadsheet::ArrayFormula>::Adopt(
                    Spreadsheet::Factory::Current().CreateArrayFormula(_st_ref(m_sheet.SheetIndex(), range)));
                m_sheet.GetArrayFormulas().Add(created);
                if (acrossSheets)
                    WbLib::NoteLoadLoss(m_book, WbLib::UncompiledFormulaNote,
                                        WbLib::LoadNotePlace(m_sheet.Name(), row, column));
                else if (waits)
                    m_loader.deferredCells.push_back({&m_sheet, row, column, created});
                else
                    created->SetFormula(formula);
                // Refused, it stays an array of the file's values over
                // its range, its text kept with its first cell.
                return created->FormulaIndex() == Spreadsheet::ArrayFormula::NoFormula ? formula : std::u16string();
            } else if (shared) {
                bool copyWaits = false;
                const std::u16string copied = SharedFormula(child, tag, cellTag, cell, formula, reference,
                                                            _st_point{row, column}, acrossSheets, waits, copyWaits);
                if (!copied.empty()) {
                    // The copy keeps a text of its own.
                    m_loader.budget.SpendChars(WbLib::LoadKind::Formulas, copied.size());
                    if (copyWaits)
                        m_loader.deferredCells.push_back({&m_sheet, row, column});
                    else
                        WbLib::NoteLoadLoss(m_book, WbLib::UncompiledFormulaNote,
                                            WbLib::LoadNotePlace(m_sheet.Name(), row, column));
                    return copied;
                }
                if (waits) {
                    m_loader.deferredCells.push_back({&m_sheet, row, column});
                    return formula;
                }
            } else if (!formula.empty()) {
                cell.SetFormula(formula);
            }
        } catch (const Spreadsheet::Exception& refused) {
            // "Can't change part of the array": the cell keeps its value.
            m_book.GetConsole().WriteLine(refused.Message());
            NoteRefusedFormula(row, column);
            return {};
        }
        if (cell.HasFormula())
            return {};
        if (!formula.empty())
            WbLib::NoteLoadLoss(m_book, WbLib::UncompiledFormulaNote, WbLib::LoadNotePlace(m_sheet.Name(), row, column));
        return formula;
    }

    // A shared formula's text is written relative to the cell that carries
    // it; the cells that name its si (and no others) are its copies. Each
    // copy shares the carrier's compiled items, which are relative to the
    // cell that reads them.
    //
    // A carrier the book does not compile (or one across several sheets,
    // not compiled) keeps its text as a plain formula does; each copy then
    // keeps the text moved to its own cell, which is answered (else empty),
    // so that every copy keeps its formula as the file has it. A carrier
    // that waits for a later sheet's table is not compiled yet either: it
    // and its copies (copyWaits) wait with their texts.
    std::u16string SharedFormula(const Load::SheetDataChild& child, size_t tag, size_t cellTag, Spreadsheet::Cell& cell,
                                 const std::u16string& formula, const std::optional<std::string>& reference,
                                 _st_point at, bool acrossSheets, bool waits, bool& copyWaits)
    {
        const auto si = Xml::ToInteger(PlainAttribute(child, tag, {tag, cellTag, kHead}, "si").value_or(std::string()));
        auto* compiled = WbLib::CCell::Of(&cell);
        if (!formula.empty()) {
            if (!acrossSheets && !waits)
                cell.SetFormula(formula);
            if (si && (acrossSheets || waits || !compiled || !compiled->HasFormula()) &&
                (reference || (!m_shared.contains(*si) && !m_refusedShared.contains(*si))))
                m_refusedShared[*si] = {formula, at, waits};
            // A copy that repeats the text is its own carrier, not the si's.
            if (!si || !compiled || !compiled->HasFormula() || (!reference && m_shared.contains(*si)))
                return {};
            m_refusedShared.erase(*si);
            CSharedText& shared = m_shared[*si];
            shared = {compiled->OwnFormulaIndex(), compiled->CompilerFlags(), compiled->FormulaGeneration(), at, {}, formula, 0};
            if (reference)
                shared.range = _st_range::FromText(*reference);
            shared.members = shared.range.IsValid() && shared.range.Contains(at) ? 1 : 0;
            return {};
        }
        if (const auto refused = si ? m_refusedShared.find(*si) : m_refusedShared.end();
            refused != m_refusedShared.end()) {
            copyWaits = refused->second.waits;
            return Load::ShiftedFormula(refused->second.text, at.row - refused->second.at.row,
                                        at.column - refused->second.at.column);
        }
        const auto found = si ? m_shared.find(*si) : m_shared.end();
        if (found == m_shared.end() || !compiled)
            return {};
        CSharedText& shared = found->second;
        if (!compiled->SetCompiledFormula(shared.identifier, shared.flags, shared.generation))
            return {};
        if (shared.range.IsValid() && shared.range.Contains(at))
            ++shared.members;
        return {};
    }

    // Where the copies fill the whole rectangle the file gives and the text
    // stands at its first cell, they become one shared formula of the sheet,
    // as the file wrote them.
    void JoinSharedFormulas()
    {
        for (const auto& [si, shared] : m_shared) {
            const _st_range& range = shared.range;
            if (!range.IsValid() || range.IsSingleCell() || shared.at != range.first ||
                shared.members != static_cast<uint64_t>(range.last.row - range.first.row + 1) *
                                      static_cast<uint64_t>(range.last.column - range.first.column + 1))
                continue;
            bool whole = true;
            for (int32_t r = range.first.row; whole && r <= range.last.row; ++r)
                for (int32_t c = range.first.column; whole && c <= range.last.column; ++c) {
                    const WbLib::CCell* member = WbLib::CCell::Of(m_sheet.FindCell(r, c));
                    whole = member && member->OwnFormulaIndex() == shared.identifier;
                }
            if (!whole)
                continue;
            try {
                WbLib::SetSharedFormula(m_sheet, range, shared.text);
            } catch (const Spreadsheet::Exception& refused) {
                m_book.GetConsole().WriteLine(refused.Message());
                NoteRefusedFormula(range.first.row, range.first.column);
            }
        }
        m_shared.clear();
        m_refusedShared.clear();
    }

    void View(const CElement& views)
    {
        if (!views)
            return;
        const CElement first = views.Child(MainNs, "sheetView");
        Spreadsheet::Windows& windows = m_book.GetWindows();
        if (!first || windows.Count() == 0)
            return;
        Spreadsheet::View* view = windows.Item(0)->View(&m_sheet);
        auto* data = Spreadsheet::Cast::To<Spreadsheet::DataView>(view);
        if (!data)
            return;
        if (first.Attribute(NoNs, "showGridLines"))
            data->SetDisplayGridlines(first.BoolAttribute("showGridLines", false));
        if (first.Attribute(NoNs, "showRowColHeaders"))
            data->SetDisplayHeadings(first.BoolAttribute("showRowColHeaders", false));
        if (first.Attribute(NoNs, "showZeros"))
            data->zeros = first.BoolAttribute("showZeros", false);
        if (const auto zoom = SheetNumber(first, "zoomScale"); zoom && *zoom > 0 && *zoom <= 400)
            data->SetZoom(*zoom / 100.0);
        using Spreadsheet::Vba::Controls::DatasheetLayout;
        auto* layout = Spreadsheet::Cast::To<DatasheetLayout>(view->ActivePane().Get());
        for (const CElement& child : first.Children()) {
            if (child.Is(MainNs, "pane")) {
                const double columns = SheetNumber(child, "xSplit").value_or(0.0);
                const double rows = SheetNumber(child, "ySplit").value_or(0.0);
                if (columns >= 0 && columns < kSheetColumns)
                    data->SetFrozenColumns(static_cast<int32_t>(columns));
                if (rows >= 0 && rows < kSheetRows)
                    data->SetFrozenRows(static_cast<int32_t>(rows));
                const _st_range topLeft = _st_range::FromText(child.AttributeOr(NoNs, "topLeftCell"));
                if (layout && topLeft.IsValid()) {
                    if (topLeft.first.row > layout->TopRow())
                        layout->SetTopRow(topLeft.first.row);
                    if (topLeft.first.column > layout->LeftColumn())
                        layout->SetLeftColumn(topLeft.first.column);
                }
            } else if (child.Is(MainNs, "selection") && layout) {
                const _st_range active = _st_range::FromText(child.AttributeOr(NoNs, "activeCell"));
                if (active.IsValid())
                    layout->activeCell = layout->focusCell = active;
                const _st_range selected = _st_range::FromText(child.AttributeOr(NoNs, "sqref"));
                if (selected.IsValid()) {
                    Spreadsheet::Vba::Controls::RangeList list;
                    list.ranges.push_back(selected);
                    layout->SetSelection(list);
                }
            }
        }
    }

    void Merges(const CElement& merges)
    {
        if (!merges || !m_impl)
            return;
        for (const CElement& merge : merges.Children(MainNs, "mergeCell")) {
            const std::string text = merge.AttributeOr(NoNs, "ref");
            if (text.empty())
                continue;
            const _st_ref reference = m_impl->ParseReference(Xml::Wide(text), static_cast<uint16_t>(m_sheet.SheetIndex()));
            if (reference.IsArea() && reference.range.IsValid())
                m_sheet.Merge(reference.range);
        }
    }

    void Hyperlink(const CElement& link)
    {
        if (!m_impl)
            return;
        const _st_ref reference = m_impl->ParseReference(Xml::Wide(link.AttributeOr(NoNs, "ref")),
                                                         static_cast<uint16_t>(m_sheet.SheetIndex()));
        if (!reference.IsArea() || !reference.range.IsValid())
            return;
        const std::string display = link.AttributeOr(NoNs, "display");
        const std::string location = link.AttributeOr(NoNs, "location");
        const XlsmRelation* relation =
            location.empty() ? m_loader.FindRelation(Xml::Wide(link.AttributeOr(Xml::RelNs, "id"))) : nullptr;
        m_loader.budget.SpendChars(WbLib::LoadKind::LinkTexts,
                                   display.size() + location.size() + (relation ? relation->target.size() : 0));
        Spreadsheet::Cell* cell = m_sheet.GetCell(reference.range.first.row, reference.range.first.column, true);
        ::Utils::Assert(cell != nullptr, u"Cell for hyperlink was not allocated");
        auto created =
            Spreadsheet::SharedPtr<Spreadsheet::Hyperlink>::Adopt(Spreadsheet::Factory::Current().CreateHyperlink(cell));
        created->text = Xml::Wide(display);
        if (!location.empty()) {
            created->kind = Spreadsheet::HyperlinkData::KindPlace;
            created->address = Xml::Wide(location);
        } else if (relation && Xml::EqualsNoCase(Xml::Narrow(relation->typeName), "hyperlink")) {
            if (!relation->target.empty() && relation->target[0] == u'#') {
                created->kind = Spreadsheet::HyperlinkData::KindPlace;
                created->address = relation->target.substr(1);
            } else {
                created->kind = Spreadsheet::HyperlinkData::KindAddress;
                created->address = relation->target;
            }
        }
        m_sheet.GetHyperlinks().Add(created);
    }

    CXlsmStgLoader& m_loader;
    Spreadsheet::Datasheet& m_sheet;
    Spreadsheet::Book& m_book;
    WbLib::CBookImpl* m_impl;
    const Load::SheetDataSplit* m_split;
    std::u16string m_partName;
    uint64_t m_linksSpent;
    CElement m_data;            // the sheetData being read
    std::string m_inlineScope;  // the namespace declarations around it, as a start tag
    bool m_defaultNsIsMain = true;  // its default namespace is the cells' own (or none)
    std::vector<_st_variant> m_inlineTexts;  // see InlineTextValue
    // The shared formulas of the sheet by si: the carrier's compiled items,
    // its cell, the rectangle the file gives and how many copies lie in it.
    struct CSharedText {
        uint32_t identifier = 0;
        uint16_t flags = 0;
        uint32_t generation = 0;
        _st_point at;
        _st_range range;
        std::u16string text;
        uint64_t members = 0;
    };
    std::map<int64_t, CSharedText> m_shared;
    mutable std::deque<std::string> m_decodedValues;
    // The carriers the book did not compile, by si: their text and cell.
    struct CRefusedShared {
        std::u16string text;
        _st_point at;
        bool waits = false;  // for a later sheet's table
    };
    std::map<int64_t, CRefusedShared> m_refusedShared;
    int32_t m_nextRow = -1;
    // The row being read: whether the child is a row, its index (-1 when it
    // has no place on the grid) and the column of its last cell.
    bool m_inRow = false;
    // The sheet's format hides the rows its part does not list.
    bool m_rowsHiddenByDefault = false;
    int32_t m_rowIndex = -1;
    int32_t m_column = -1;
    uint64_t m_leftOut = 0;  // cells with no place on the grid
    std::vector<uint8_t> m_defaultStyles;  // 0 not asked, 1 default, 2 not
    // The what-if data tables met, with the text their cells keep.
    std::vector<std::pair<_st_range, std::u16string>> m_dataTables;
};

} // namespace

void Load::WorksheetDocument(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet, const Xml::CPart& part,
                             const SheetDataSplit* split, const std::u16string& partName, uint64_t linksSpent)
{
    if (const CElement root = part.Root(MainNs, "worksheet"))
        XlsxWorksheetReader(loader, sheet, split, partName, linksSpent).Read(root);
    SheetComments(loader, sheet);
}

void Load::Worksheet(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet, const std::u16string& part)
{
    std::optional<SheetDataSplit> split;
    // The rows are found in a first pass and read in a second, or the part
    // is read whole after the first: either way it is unpacked twice.
    loader.RefusePassesPastTheLimit(part, 2);
    // Hyperlinks are spent from the budget as the text around the rows is
    // read: ten million of them are refused at the piece that passes the
    // budget, not after the whole list was read and parsed.
    const bool budgeted = WbLib::CBookImpl::Of(&loader.book) != nullptr;
    CStartTagCounter links("hyperlink", [&loader](uint64_t found) { loader.budget.SpendObjects(found, WbLib::LoadKind::Hyperlinks); });
    {
        auto pieces = loader.OpenPart(part);
        if (!pieces)
            return;
        split = SplitAroundSheetData(*pieces, loader.partPieceSize, false, budgeted ? &links : nullptr);
    }
    if (split) {
        WorksheetDocument(loader, sheet, *split->outside, &*split, part, links.HandedOn());
        return;
    }
    // Read whole as before: a part that does not parse reports where.
    links.Restart();
    auto text = loader.ReadPart(part, budgeted ? &links : nullptr);
    if (!text)
        return;
    const auto parsed = CXlsmStgLoader::ParsePart(part, std::move(*text));
    WorksheetDocument(loader, sheet, *parsed, nullptr, part, links.HandedOn());
}

void Load::Chartsheet(CXlsmStgLoader& loader, Spreadsheet::Sheet& sheet, const std::u16string& part, const std::string& text)
{
    if (text.empty())
        return;
    const auto parsed = CXlsmStgLoader::ParsePart(part, text);
    if (const CElement root = parsed->Root(MainNs, "chartsheet")) {
        ReadPageSetup(root, sheet);
        loader.sheetCodeName = SheetCodeName(root);
        SheetDrawings(loader, root, sheet);
    }
}

} // namespace Xlsm
