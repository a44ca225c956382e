// The datasheet's columns, used range and cells written back into its
// worksheet part; every other element stays as the source had it. The cell
// data is made as one text and spliced in, so a large sheet costs one pass.

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartPaths.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/WorksheetPart.h"

#include "foundation/Assert.h"
#include "foundation/CellRange.h"
#include "foundation/ErrorCode.h"
#include "foundation/Units.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/PrintSettings.h"
#include "model/ProtectionOptions.h"
#include "model/Exception.h"
#include "model/Row.h"
#include "model/Sheet.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/Rows.h"
#include "model/SharedFormulas.h"
#include "workbook/BookImpl.h"
#include "workbook/extractors/SharedStrings.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <cmath>
#include <algorithm>
#include <map>
#include <vector>

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;
using XmlLib::Parser::NodePtr;

namespace {

constexpr int32_t kLastColumn = 16383;
constexpr std::string_view kSheetDataMark = "brindleSheetDataMark";
// The rows are deflated in pieces of about this size.
constexpr size_t kRowsPiece = size_t{64} << 10;

int32_t XlsxHeightOfPoints(double points)
{
    const double value = points * 1000.0 / 72.0;
    return std::isfinite(value) && std::fabs(value) < 2e9 ? static_cast<int32_t>(value) : 0;
}

using Xml::AppendEscaped;

// Whether the sheet's format says its rows are hidden unless listed: where
// the rest of the sheet is hidden and that rest is no shorter than the rows
// before it (else those hidden rows are listed, each hidden, which is
// shorter).
bool XlsxRowsHiddenByDefault(Spreadsheet::Rows& rows)
{
    if (!rows.IsHidden(Spreadsheet::Rows::LastRow))
        return false;
    int32_t restFirst = 0;
    for (const auto& [interval, hidden] : rows.Hidden().GetRuns())
        restFirst = interval.first;
    return Spreadsheet::Rows::LastRow + 1 - restFirst >= restFirst;
}

std::string XlsxA1(const _st_range& range) { return Xml::Narrow(range.ToString()); }

class XlsxSheetDataWriter {
public:
    // The rows are appended to out; flush is called whenever out holds a
    // piece worth handing on (it takes out's text and empties it). The
    // elements take the prefix ("x:", or none) the part binds to the main
    // namespace on its sheet data: without it a reader that minds
    // namespaces would find no cells in a part that prefixes its elements.
    XlsxSheetDataWriter(const SpreadsheetExtractors::CSharedStrings& strings, Spreadsheet::Datasheet& sheet,
                        std::string& out, std::function<void()> flush, const std::string& prefix)
        : m_strings(strings), m_sheet(sheet), m_impl(WbLib::CBookImpl::Of(sheet.GetBook())), m_out(out),
          m_flush(std::move(flush)), m_row("<" + prefix + "row"), m_rowEnd("</" + prefix + "row>"),
          m_cell("<" + prefix + "c"), m_cellEnd("</" + prefix + "c>"), m_value("<" + prefix + "v>"),
          m_valueEnd("</" + prefix + "v>"), m_formula("<" + prefix + "f"), m_formulaEnd("</" + prefix + "f>"),
          m_emptyText("<" + prefix + "is><" + prefix + "t></" + prefix + "t></" + prefix + "is>")
    {
    }

    void Write()
    {
        const _st_ref& used = m_sheet.UsedRange();
        m_firstColumn = used.IsArea() && used.range.IsValid() ? used.range.first.column : 0;
        Spreadsheet::Rows& rows = m_sheet.GetRows();
        // Row objects, and rows that only carry a height or a hidden flag;
        // runs reaching the sheet's last row are the rest of the sheet.
        std::vector<int32_t> numbers;
        unsigned number = 0;
        for (unsigned cursor = 0; rows.FindNext(cursor, number);) {
            numbers.push_back(static_cast<int32_t>(number));
            if (number == Spreadsheet::Rows::LastIndex)
                break;
            cursor = number + 1;
        }
        const size_t objects = numbers.size();
        for (const auto& [interval, height] : rows.Heights().GetRuns())
            if (height != m_sheet.StandardHeight() && interval.last < rows.Heights().Last())
                for (int32_t row = interval.first; row <= interval.last; ++row)
                    numbers.push_back(row);
        // Where the sheet's format hides the rows the part does not list, a
        // row is shown only where it is listed; where the rest of the sheet
        // is hidden otherwise, its rows are listed hidden.
        m_hiddenByDefault = XlsxRowsHiddenByDefault(rows);
        for (const auto& [interval, hidden] : rows.Hidden().GetRuns()) {
            const bool rest = interval.last >= rows.Hidden().Last();
            if ((!rest && (hidden || m_hiddenByDefault)) || (rest && hidden && !m_hiddenByDefault))
                for (int32_t row = interval.first; row <= std::min(interval.last, Spreadsheet::Rows::LastRow); ++row)
                    numbers.push_back(row);
        }
        if (numbers.size() != objects) {
            std::sort(numbers.begin(), numbers.end());
            numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        }
        for (const int32_t row : numbers) {
            Row(row, rows.Item(static_cast<unsigned>(row)));
            if (m_flush && m_out.size() >= kRowsPiece)
                m_flush();
        }
    }

private:
    void Row(int32_t index, const Spreadsheet::Row* object)
    {
        const int32_t height = m_sheet.GetRows().Height(index);
        const bool customHeight = height != m_sheet.StandardHeight();
        const bool hidden = m_sheet.GetRows().IsHidden(index);
        const uint16_t style = object ? object->StyleIndex() : Spreadsheet::Cell::NoIndex;
        const int32_t nonEmpty = object ? object->NonEmptyCells() : 0;
        const uint32_t level = object ? object->OutlineLevel() : 0;
        const int32_t lastUsed = object ? object->LastUsedColumn() : -1;
        const bool styled = style != Spreadsheet::Cell::NoIndex;
        // Rows that carry only a height, hidden flag, style or outline level
        // are written too: dropping them would lose those settings. A row
        // without values may still hold formulas not calculated yet.
        const bool settings = customHeight || hidden || m_hiddenByDefault || styled || level != 0;
        if (nonEmpty == 0 && lastUsed < 0 && !settings)
            return;
        const size_t start = m_out.size();
        m_out += m_row;
        m_out += " r=\"";
        m_out += std::to_string(index + 1);
        m_out += '"';
        std::string cells;
        int32_t firstColumn = -1;
        for (int32_t column = m_firstColumn; column <= lastUsed; ++column) {
            const Spreadsheet::Cell* cell = m_sheet.FindCell(object, column);
            if (!cell)
                continue;
            if (Cell(*cell, cells) && firstColumn < 0)
                firstColumn = column;
        }
        if (firstColumn >= 0) {
            m_out += " spans=\"" + std::to_string(firstColumn + 1) + ":" + std::to_string(lastUsed + 1) + "\"";
        }
        if (hidden)
            m_out += " hidden=\"1\"";
        if (styled)
            m_out += " s=\"" + std::to_string(style) + "\" customFormat=\"1\"";
        if (customHeight) {
            m_out += " customHeight=\"1\"";
            if (height != 0)
                m_out += " ht=\"" + Save::RowHeightText(height) + "\"";
        }
        if (level != 0)
            m_out += " outlineLevel=\"" + std::to_string(level) + "\"";
        if (cells.empty()) {
            if (!settings) {
                m_out.resize(start);
                return;
            }
            m_out += "/>";
            return;
        }
        m_out += '>';
        m_out += cells;
        m_out += m_rowEnd;
    }

    // Whether anything was written.
    bool Cell(const Spreadsheet::Cell& cell, std::string& out)
    {
        const _st_variant& value = cell.Value();
        const bool styled = cell.StyleIndex() != Spreadsheet::Cell::NoIndex;
        const bool formula = cell.HasFormula() || !cell.UnreadFormula().empty();
        if (!styled && value.IsEmpty() && !formula && !(cell.GetFlags() & Spreadsheet::Cell::ArrayMember))
            return false;
        std::string f = Formula(cell);
        std::string type;
        std::string v;
        if (!value.IsEmpty()) {
            if (value.IsString()) {
                // Converted only when written here: a long text shared by
                // many cells is in the table once, and each cell only
                // names its index.
                if (formula || !f.empty()) {
                    type = "str";
                    AppendEscaped(v, Xml::Narrow(Xml::EscapedCellText(value.GetString())));
                } else {
                    const uint32_t index = m_strings.Index(&cell);
                    if (index == SpreadsheetExtractors::CSharedStrings::NoIndex) {
                        type = "str";
                        AppendEscaped(v, Xml::Narrow(Xml::EscapedCellText(value.GetString())));
                    } else {
                        type = "s";
                        v = std::to_string(index);
                    }
                }
            } else if (value.IsError()) {
                type = "e";
                v = Xml::Narrow(Spreadsheet::ErrorText(value.GetError()));
                if (v.empty())
                    v = "#VALUE!";
            } else if (value.Type() == VariantType::Boolean) {
                type = "b";
                v = value.ToBool() ? "1" : "0";
            } else if (value.IsNumber()) {
                const double number = value.ToDouble();
                // No reader takes an infinity or NaN as a number.
                if (!std::isfinite(number)) {
                    type = "e";
                    v = std::isnan(number) ? "#VALUE!" : "#NUM!";
                } else {
                    v = Save::NumberText(number);
                }
            }
        }
        // The empty text is a value of its own: written in the cell, where
        // a <v> without characters would read as no value.
        const bool emptyText = type == "str" && v.empty() && f.empty();
        if (emptyText)
            type = "inlineStr";
        if (!styled && f.empty() && v.empty() && !emptyText)
            return false;
        out += m_cell;
        out += " r=\"";
        Spreadsheet::Cell* mutableCell = const_cast<Spreadsheet::Cell*>(&cell);
        out += ColumnLetters(mutableCell->ColumnIndex());
        out += std::to_string(mutableCell->RowIndex() + 1);
        out += '"';
        if (styled)
            out += " s=\"" + std::to_string(cell.StyleIndex()) + "\"";
        if (!type.empty()) {
            out += " t=\"";
            out += type;
            out += '"';
        }
        if (f.empty() && v.empty() && !emptyText) {
            out += "/>";
            return true;
        }
        out += '>';
        out += f;
        if (emptyText)
            out += m_emptyText;
        else if (!v.empty()) {
            out += m_value;
            out += v;
            out += m_valueEnd;
        }
        out += m_cellEnd;
        return true;
    }

    // A column's letters, made once per column of the sheet.
    const std::string& ColumnLetters(int32_t column)
    {
        if (column < 0 || column > kLastColumn) {
            m_otherLetters = Xml::Narrow(_st_range::ColumnName(column));
            return m_otherLetters;
        }
        if (static_cast<size_t>(column) >= m_columnLetters.size())
            m_columnLetters.resize(static_cast<size_t>(column) + 1);
        std::string& letters = m_columnLetters[static_cast<size_t>(column)];
        if (letters.empty())
            letters = Xml::Narrow(_st_range::ColumnName(column));
        return letters;
    }

    std::string FormulaElement(const std::string& attributes, const std::string& text) const
    {
        return m_formula + attributes + ">" + text + m_formulaEnd;
    }

    static std::string Body(std::u16string_view text)
    {
        if (!text.empty() && text[0] == u'=')
            text.remove_prefix(1);
        std::string out;
        AppendEscaped(out, Xml::Narrow(text));
        return out;
    }

    std::string Formula(const Spreadsheet::Cell& cell)
    {
        if (!m_impl)
            return {};
        const int32_t row = cell.RowIndex();
        const int32_t column = cell.ColumnIndex();
        if (cell.GetFlags() & Spreadsheet::Cell::ArrayMember) {
            const Spreadsheet::ArrayFormula* array = m_sheet.GetArrayFormulas().OfCell(cell);
            if (!array || array->Range().first.row != row || array->Range().first.column != column)
                return {};
            // An array formula the book could not read keeps the file's text.
            std::string text = Body(m_impl->ArrayFormulaTextOf(*array, true));
            if (text.empty())
                text = Body(cell.UnreadFormula());
            if (text.empty())
                return {};
            return FormulaElement(" t=\"array\" ref=\"" + XlsxA1(array->Range()) + "\"", text);
        }
        const uint16_t shared = cell.SharedFormulaIndex();
        if (shared != Spreadsheet::Cell::NoIndex) {
            const Spreadsheet::SharedFormula* formula = m_sheet.GetSharedFormulas().Item(shared);
            if (!formula)
                return {};
            const _st_range& range = formula->Range();
            if (range.first.row == row && range.first.column == column) {
                const std::string text = Body(m_impl->CellFormulaTextOf(cell, true));
                return FormulaElement(" t=\"shared\" ref=\"" + XlsxA1(range) + "\" si=\"" + std::to_string(shared) + "\"",
                                      text);
            }
            // Members refer to the first cell's text; where that cell was
            // given a value or another formula, each member writes its own.
            if (AnchorHolds(shared, range))
                return m_formula + " t=\"shared\" si=\"" + std::to_string(shared) + "\"/>";
            const std::string text = Body(m_impl->CellFormulaTextOf(cell, true));
            return text.empty() ? std::string() : FormulaElement({}, text);
        }
        // A formula the book could not read goes back as the file had it.
        if (!cell.HasFormula()) {
            if (cell.UnreadFormula().starts_with(u"TABLE("))
                return DataTable(cell);
            return cell.UnreadFormula().empty() ? std::string() : FormulaElement({}, Body(cell.UnreadFormula()));
        }
        const std::string text = Body(m_impl->CellFormulaTextOf(cell, true));
        return text.empty() ? std::string() : FormulaElement({}, text);
    }

    // A what-if data table kept from a file: its cells keep the text
    // TABLE(row input, column input); the first cell of the block of them
    // writes the table over the block, the others their values alone.
    std::string DataTable(const Spreadsheet::Cell& cell) const
    {
        const std::u16string_view text = cell.UnreadFormula();
        const auto same = [&](int32_t row, int32_t column) {
            const Spreadsheet::Cell* other = row >= 0 && column >= 0 ? m_sheet.FindCell(row, column) : nullptr;
            return other && !other->HasFormula() && other->UnreadFormula() == text;
        };
        const int32_t row = cell.RowIndex(), column = cell.ColumnIndex();
        if (same(row - 1, column) || same(row, column - 1))
            return {};
        int32_t lastRow = row, lastColumn = column;
        while (lastRow < Spreadsheet::Datasheet::LastRow && same(lastRow + 1, column))
            ++lastRow;
        while (lastColumn < Spreadsheet::Datasheet::LastColumn && same(row, lastColumn + 1))
            ++lastColumn;
        const size_t comma = text.find(u',');
        const size_t close = text.rfind(u')');
        if (comma == std::u16string_view::npos || close == std::u16string_view::npos || close < comma)
            return {};
        // The input cells as cell references of this writer's own making:
        // a text that names no cell (a hostile file's) writes no table.
        const auto input = [](std::u16string_view part, std::string& written) {
            if (part.empty())
                return true;
            const _st_range cell = _st_range::FromText(Xml::Narrow(part));
            if (!cell.IsValid() || cell.first != cell.last)
                return false;
            written = XlsxA1(cell);
            return true;
        };
        std::string rowInput, columnInput;
        if (!input(text.substr(6, comma - 6), rowInput) || !input(text.substr(comma + 1, close - comma - 1), columnInput) ||
            (rowInput.empty() && columnInput.empty()))
            return {};
        std::string attributes = " t=\"dataTable\" ref=\"" + XlsxA1(_st_range({row, column}, {lastRow, lastColumn})) + "\"";
        if (!rowInput.empty() && !columnInput.empty())
            attributes += " dt2D=\"1\" dtr=\"1\" r1=\"" + rowInput + "\" r2=\"" + columnInput + "\"";
        else if (!rowInput.empty())
            attributes += " dt2D=\"0\" dtr=\"1\" r1=\"" + rowInput + "\"";
        else
            attributes += " dt2D=\"0\" dtr=\"0\" r1=\"" + columnInput + "\"";
        return m_formula + attributes + "/>";
    }

    // Whether the first cell of the shared formula's range still uses it,
    // asked once per formula.
    bool AnchorHolds(uint16_t shared, const _st_range& range)
    {
        if (shared >= m_anchors.size())
            m_anchors.resize(static_cast<size_t>(shared) + 1, 0);
        if (m_anchors[shared] == 0) {
            const Spreadsheet::Cell* anchor = m_sheet.FindCell(range.first.row, range.first.column);
            m_anchors[shared] = anchor && anchor->SharedFormulaIndex() == shared ? 1 : 2;
        }
        return m_anchors[shared] == 1;
    }

    std::vector<uint8_t> m_anchors;
    const SpreadsheetExtractors::CSharedStrings& m_strings;
    Spreadsheet::Datasheet& m_sheet;
    WbLib::CBookImpl* m_impl;
    int32_t m_firstColumn = 0;
    bool m_hiddenByDefault = false;
    std::string& m_out;
    std::function<void()> m_flush;
    const std::string m_row, m_rowEnd, m_cell, m_cellEnd, m_value, m_valueEnd, m_formula, m_formulaEnd, m_emptyText;
    std::vector<std::string> m_columnLetters;
    std::string m_otherLetters;
};

std::string XlsxChildName(const CElement& parent, std::string_view local)
{
    const std::string prefix(parent.Prefix());
    return prefix.empty() ? std::string(local) : prefix + ":" + std::string(local);
}

void XlsxWriteColumns(const CElement& worksheet, NodePtr worksheetNode, Spreadsheet::Datasheet& sheet)
{
    Spreadsheet::Columns& columns = sheet.GetColumns();
    struct Run {
        int32_t first, last, width;
        bool hidden;
        uint16_t style;
    };
    std::vector<Run> runs;
    const int32_t standard = sheet.StandardWidth();
    // Walk the columns in runs of equal width, hidden flag and style.
    for (int32_t column = 0; column <= kLastColumn;) {
        const int32_t width = columns.Width(column);
        const bool hidden = columns.IsHidden(column);
        const uint16_t style = columns.StyleIndex(column);
        // Grow the run from one constant span of the three maps to the next,
        // not column by column.
        int32_t last = column;
        for (;;) {
            last = std::min({columns.Widths().RunLast(last), columns.Hidden().RunLast(last),
                             columns.Formats().RunLast(last), kLastColumn});
            if (last >= kLastColumn || columns.Width(last + 1) != width || columns.IsHidden(last + 1) != hidden ||
                columns.StyleIndex(last + 1) != style)
                break;
            ++last;
        }
        const bool plain = width == standard && !hidden && style == Spreadsheet::Cell::NoIndex;
        // A run to the last column of the sheet at the standard width (the
        // rest of the sheet) says nothing a reader needs.
        if (!plain && !(last == kLastColumn && width == standard && !hidden && style == Spreadsheet::Cell::NoIndex))
            runs.push_back({column, last, width, hidden, style});
        column = last + 1;
    }
    const CElement source = worksheet.Child(MainNs, "cols");
    NodePtr cols = Xml::NodeOf(source);
    if (runs.empty()) {
        if (cols)
            worksheetNode->RemoveChild(cols);
        return;
    }
    if (!cols) {
        const CElement data = worksheet.Child(MainNs, "sheetData");
        cols = data ? worksheetNode->InsertChild(XlsxChildName(worksheet, "cols"), Xml::NodeOf(data))
                    : worksheetNode->AppendChild(XlsxChildName(worksheet, "cols"));
    }
    cols->RemoveChildren();
    const std::string colName = XlsxChildName(worksheet, "col");
    for (const Run& run : runs) {
        NodePtr col = cols->AppendChild(colName);
        col->SetAttributeText("min", Xml::Wide(std::to_string(run.first + 1)));
        col->SetAttributeText("max", Xml::Wide(std::to_string(run.last + 1)));
        if (run.hidden)
            col->SetAttributeText("hidden", u"1");
        col->SetAttributeText("width", Xml::Wide(Save::ColumnWidthText(run.hidden && run.width == 0 ? standard : run.width)));
        if (run.style != Spreadsheet::Cell::NoIndex)
            col->SetAttributeText("style", Xml::Wide(std::to_string(run.style)));
        if (run.width != standard)
            col->SetAttributeText("customWidth", u"1");
        col->Commit();
    }
}

// The sheet's format says whether its rows are hidden unless the part lists
// them shown; a format that said so says otherwise where they are not.
void XlsxWriteRowsHiddenByDefault(const CElement& worksheet, NodePtr worksheetNode, Spreadsheet::Datasheet& sheet)
{
    const bool restHidden = XlsxRowsHiddenByDefault(sheet.GetRows());
    NodePtr format = Xml::NodeOf(worksheet.Child(MainNs, "sheetFormatPr"));
    if (!format) {
        if (!restHidden)
            return;
        const CElement cols = worksheet.Child(MainNs, "cols");
        const CElement before = cols ? cols : worksheet.Child(MainNs, "sheetData");
        format = worksheetNode->InsertChild(XlsxChildName(worksheet, "sheetFormatPr"), Xml::NodeOf(before));
        format->SetAttributeText("defaultRowHeight", Xml::Wide(Save::RowHeightText(sheet.StandardHeight())));
    } else if (!restHidden && format->AttributeText("zeroHeight").empty()) {
        return;
    }
    format->SetAttributeText("zeroHeight", restHidden ? u"1" : u"0");
    format->Commit();
}

// The print scale is the book's, within the 10..400 a file holds.
int32_t XlsxPrintScale(const Spreadsheet::Sheet& sheet)
{
    return std::clamp(sheet.GetPageSetup().Scale(), int32_t{10}, int32_t{400});
}

// What a sheet element's schema holds of the page setup: the elements that
// follow pageSetup, and whether it has a scale and a fit flag (a
// chartsheet's has neither: its chart fills the page).
struct XlsxSheetSchema {
    std::initializer_list<std::string_view> afterPageSetup;
    bool scaleAndFit = true;
};

// After the margins, before the header and footer and every element that
// follows them.
const XlsxSheetSchema kWorksheetSchema{
    {"headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
     "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
     "webPublishItems", "tableParts", "extLst"},
    true};
const XlsxSheetSchema kChartsheetSchema{
    {"headerFooter", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "webPublishItems",
     "extLst"},
    false};

// The members of the page setup a user or a macro can change whose book
// value differs from what the source's elements read back as (a scale a
// macro set, say); an equal one leaves the element as the source wrote it.
struct XlsxPageSetupChanges {
    bool scale = false;
    bool orientation = false;
    bool paper = false;
    bool fitToPage = false;

    bool InPageSetup() const { return scale || orientation || paper; }
};

XlsxPageSetupChanges XlsxChangedPageSetup(const CElement& root, const Spreadsheet::Sheet& sheet,
                                          const XlsxSheetSchema& schema)
{
    const CElement setup = root.Child(MainNs, "pageSetup");
    const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
    XlsxPageSetupChanges changes;
    changes.orientation = Load::PrintOrientation(setup) != (settings.orientation == 1 ? 1 : 0);
    // A code a file cannot hold stays as the source had it.
    changes.paper = settings.format >= 0 && settings.format <= 0xFFFF && Load::PaperCode(setup) != settings.format;
    if (schema.scaleAndFit) {
        changes.scale = Load::PrintScale(setup) != XlsxPrintScale(sheet);
        changes.fitToPage = Load::FitsToPage(root) != sheet.GetPageSetup().FitToPage();
    }
    return changes;
}

void XlsxWritePageSetup(const CElement& root, NodePtr rootNode, const Spreadsheet::Sheet& sheet,
                        const XlsxPageSetupChanges& changes, const XlsxSheetSchema& schema)
{
    NodePtr setup = Xml::NodeOf(root.Child(MainNs, "pageSetup"));
    if (!setup) {
        CElement before;
        for (const CElement& child : root.Children())
            if (!before && child.Namespace() == MainNs &&
                std::find(schema.afterPageSetup.begin(), schema.afterPageSetup.end(), child.LocalName()) !=
                    schema.afterPageSetup.end())
                before = child;
        const std::string name = XlsxChildName(root, "pageSetup");
        setup = before ? rootNode->InsertChild(name, Xml::NodeOf(before)) : rootNode->AppendChild(name);
    }
    const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
    if (changes.paper) {
        setup->SetAttributeText("paperSize", Xml::Wide(std::to_string(settings.format)));
        // A custom size would stand in the code's place for the readers
        // that take it (ours does not): the chosen paper is the sheet's.
        setup->RemoveAttribute("paperWidth");
        setup->RemoveAttribute("paperHeight");
    }
    if (changes.scale)
        setup->SetAttributeText("scale", Xml::Wide(std::to_string(XlsxPrintScale(sheet))));
    if (changes.orientation)
        setup->SetAttributeText("orientation", settings.orientation == 1 ? u"landscape" : u"portrait");
    setup->Commit();
}

// The fit flag lives in sheetPr, the worksheet's first element, as its
// pageSetUpPr, the last of sheetPr's elements.
void XlsxWriteFitToPage(const CElement& worksheet, NodePtr worksheetNode, Spreadsheet::Datasheet& sheet)
{
    const CElement properties = worksheet.Child(MainNs, "sheetPr");
    NodePtr propertiesNode = Xml::NodeOf(properties);
    if (!propertiesNode) {
        const std::vector<CElement> children = worksheet.Children();
        const std::string name = XlsxChildName(worksheet, "sheetPr");
        propertiesNode = children.empty() ? worksheetNode->AppendChild(name)
                                          : worksheetNode->InsertChild(name, Xml::NodeOf(children.front()));
    }
    const CElement fit = properties ? properties.Child(MainNs, "pageSetUpPr") : CElement();
    NodePtr fitNode = fit ? Xml::NodeOf(fit) : propertiesNode->AppendChild(XlsxChildName(worksheet, "pageSetUpPr"));
    fitNode->SetAttributeText("fitToPage", sheet.GetPageSetup().FitToPage() ? u"1" : u"0");
    fitNode->Commit();
    propertiesNode->Commit();
}

// The attributes of the newer password scheme: a hash the program cannot
// check must not stay beside a password it replaced.
constexpr std::string_view kSheetHashAttributes[] = {"algorithmName", "hashValue", "saltValue", "spinCount"};

bool XlsxSamePassword(const Spreadsheet::Protection::Options& book, const Spreadsheet::Protection::Options& source)
{
    return book.PasswordHash() == source.PasswordHash() && book.AlgorithmName() == source.AlgorithmName() &&
           book.hashValue == source.hashValue && book.saltValue == source.saltValue;
}

// Whether the sheet's protection differs from what the source's
// sheetProtection reads as (a sheet without one reads as fresh options):
// the permission bits a file holds and the password.
bool XlsxChangedProtection(const CElement& worksheet, const Spreadsheet::Sheet& sheet)
{
    auto source = Load::SheetProtectionOf(worksheet.Child(MainNs, "sheetProtection"));
    if (!source)
        source = Spreadsheet::MakeShared<Spreadsheet::Protection::OptionsDatasheet>();
    const Spreadsheet::Protection::Options& book = sheet.GetProtection();
    uint32_t mask = 0;
    for (const Load::SheetProtectionBit& entry : Load::SheetProtectionBits())
        mask |= entry.bit;
    return (book.Flags() & mask) != (source->Flags() & mask) || !XlsxSamePassword(book, *source);
}

// Rewrites (or adds, in its place after sheetData and sheetCalcPr) the
// sheetProtection element from the sheet's options; attributes the load
// does not read stay as the source had them.
void XlsxWriteSheetProtection(const CElement& worksheet, NodePtr worksheetNode, const Spreadsheet::Sheet& sheet)
{
    static constexpr std::string_view kAfter[] = {
        "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews",
        "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
        "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches",
        "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture",
        "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
    const CElement element = worksheet.Child(MainNs, "sheetProtection");
    auto source = Load::SheetProtectionOf(element);
    NodePtr node = Xml::NodeOf(element);
    if (!node) {
        CElement before;
        for (const CElement& child : worksheet.Children())
            if (!before && child.Namespace() == MainNs &&
                std::find(std::begin(kAfter), std::end(kAfter), child.LocalName()) != std::end(kAfter))
                before = child;
        const std::string name = XlsxChildName(worksheet, "sheetProtection");
        node = before ? worksheetNode->InsertChild(name, Xml::NodeOf(before)) : worksheetNode->AppendChild(name);
    }
    const Spreadsheet::Protection::Options& book = sheet.GetProtection();
    const bool on = book.HasFlag(Spreadsheet::Protection::On);
    // An unprotected sheet holds no password; a changed one replaces all
    // of the source's.
    if (!on || !source || !XlsxSamePassword(book, *source)) {
        node->RemoveAttribute("password");
        for (const std::string_view name : kSheetHashAttributes)
            node->RemoveAttribute(std::string(name));
    }
    if (on && book.PasswordHash() != 0 && (!source || !XlsxSamePassword(book, *source))) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(book.PasswordHash()));
        node->SetAttributeText("password", Xml::Wide(hex));
    }
    for (const Load::SheetProtectionBit& entry : Load::SheetProtectionBits()) {
        const std::string name(entry.attribute);
        if (entry.bit == Spreadsheet::Protection::On && !on)
            node->RemoveAttribute(name);
        else
            node->SetAttributeText(name, book.HasFlag(entry.bit) != entry.locks ? u"1" : u"0");
    }
    node->Commit();
}

// Writes into the first sheetView the gridlines, headings and zoom of the
// sheet's view where they differ from what the element reads as (a part
// without one gets sheetViews in its place); the rest of the element, and
// an element nothing changed, stay as the source had them.
void XlsxWriteSheetView(const CElement& worksheet, NodePtr worksheetNode, Spreadsheet::Datasheet& sheet)
{
    Spreadsheet::Book* book = sheet.GetBook();
    const auto* view =
        book ? dynamic_cast<const Spreadsheet::DataView*>(book->GetWindows().FirstWindowView(sheet)) : nullptr;
    if (!view)
        return;
    const CElement views = worksheet.Child(MainNs, "sheetViews");
    const CElement first = views ? views.Child(MainNs, "sheetView") : CElement();
    const auto flagRead = [&first](std::string_view name) {
        return !first || !first.Attribute(NoNs, name) || first.BoolAttribute(name, false);
    };
    const auto zoomText = first ? first.Attribute(NoNs, "zoomScale") : std::nullopt;
    const std::optional<double> zoom = zoomText ? Xml::ToDouble(*zoomText) : std::nullopt;
    const long zoomRead = zoom && *zoom > 0 && *zoom <= 400 ? std::lround(*zoom) : 100;
    const long percent = std::lround(view->Zoom() * 100);
    const bool gridChanged = flagRead("showGridLines") != view->DisplayGridlines();
    const bool headingsChanged = flagRead("showRowColHeaders") != view->DisplayHeadings();
    const bool zoomChanged = zoomRead != percent && percent > 0 && percent <= 400;
    if (!gridChanged && !headingsChanged && !zoomChanged)
        return;
    NodePtr node = Xml::NodeOf(first);
    if (!node) {
        NodePtr list = Xml::NodeOf(views);
        if (!list) {
            CElement before;
            for (const std::string_view name : {"sheetFormatPr", "cols", "sheetData"})
                if (!before)
                    before = worksheet.Child(MainNs, name);
            const std::string name = XlsxChildName(worksheet, "sheetViews");
            list = before ? worksheetNode->InsertChild(name, Xml::NodeOf(before)) : worksheetNode->AppendChild(name);
        }
        node = list->AppendChild(XlsxChildName(worksheet, "sheetView"));
        node->SetAttributeText("workbookViewId", u"0");
    }
    if (gridChanged)
        node->SetAttributeText("showGridLines", view->DisplayGridlines() ? u"1" : u"0");
    if (headingsChanged)
        node->SetAttributeText("showRowColHeaders", view->DisplayHeadings() ? u"1" : u"0");
    if (zoomChanged)
        node->SetAttributeText("zoomScale", Xml::Wide(std::to_string(percent)));
    node->Commit();
}

} // namespace

std::string Save::NumberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    return text == "-0" ? "0" : text;
}

std::string Save::ColumnWidthText(int32_t width)
{
    // The smallest multiple of 1/256 character that loads as this width.
    int32_t low = 0, high = 255 * 256;
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (::Utils::ColumnWidthToHiEnglish(middle / 256.0) >= width)
            high = middle;
        else
            low = middle + 1;
    }
    if (::Utils::ColumnWidthToHiEnglish(low / 256.0) == width)
        return NumberText(low / 256.0);
    // No character count gives it: the nearest the pixel rule allows.
    const int pixels = ::Utils::HiEnglishToPixelsX(width);
    return NumberText(std::max(0.0, (pixels * 256.0 - 128.0) / 7.0 / 256.0));
}

std::string Save::RowHeightText(int32_t height)
{
    const double points = height * 72.0 / 1000.0;
    std::string text = NumberText(points);
    if (XlsxHeightOfPoints(points) == height)
        return text;
    // The plain product reads back one lower: the shortest decimal above it
    // that reads as the height.
    for (int digits = 0; digits <= 15; ++digits) {
        const double scale = std::pow(10.0, digits);
        const double up = std::ceil(points * scale);
        for (const double step : {up, up + 1}) {
            const double candidate = step / scale;
            if (XlsxHeightOfPoints(candidate) == height)
                return NumberText(candidate);
        }
    }
    return text;
}

std::vector<std::u16string> Save::SourceStrings(CRoot& root)
{
    std::vector<std::u16string> texts;
    CDataFile* part = AsDataFile(Utils::FindItem(root, BookPartPath(root, u"sharedStrings", u"xl/sharedStrings.xml")));
    if (!part || !part->Document())
        return texts;
    const Xml::CPart parsed(part->Document());
    for (const CElement& entry : parsed.Root(MainNs, "sst").Children(MainNs, "si")) {
        std::u16string text;
        for (const CElement& child : entry.Children()) {
            if (child.Is(MainNs, "t"))
                text += Xml::Wide(child.Text());
            else if (child.Is(MainNs, "r"))
                text += Xml::Wide(child.Child(MainNs, "t").Text());
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

void Save::LeftWorksheet(CDataFile& part, const std::vector<std::u16string>& sourceStrings)
{
    if (!part.Document())
        return;
    bool changed = false;
    {
        const Xml::CPart parsed(part.Document());
        CElement sheet = parsed.Root(MainNs, "worksheet");
        if (!sheet)
            sheet = parsed.Root(Xml::XmNs, "macrosheet");
        const CElement data = sheet.Child(MainNs, "sheetData");
        std::vector<std::pair<NodePtr, std::u16string>> cells;
        for (const CElement& row : data.Children(MainNs, "row"))
            for (const CElement& cell : row.Children(MainNs, "c")) {
                if (cell.AttributeOr(Xml::NoNs, "t") != "s")
                    continue;
                const auto index = Xml::ToInteger(cell.Child(MainNs, "v").Text());
                if (index && *index >= 0 && static_cast<uint64_t>(*index) < sourceStrings.size())
                    cells.emplace_back(Xml::NodeOf(cell), sourceStrings[static_cast<size_t>(*index)]);
            }
        const std::string prefix(data ? data.Prefix() : std::string_view());
        const auto qualified = [&prefix](const char* local) { return prefix.empty() ? std::string(local) : prefix + ":" + local; };
        for (auto& [node, text] : cells) {
            node->RemoveChildren();
            node->SetAttributeText("t", u"inlineStr");
            node->AppendChild(qualified("is"))->AppendChild(qualified("t"))->SetValue(_st_variant(text));
            node->Commit();
            changed = true;
        }
    }
    if (changed)
        part.Document()->Text();
}

void Save::Chartsheet(CDataFile& part, const Spreadsheet::Sheet& sheet)
{
    if (!part.Document())
        return;
    {
        const Xml::CPart parsed(part.Document());
        const CElement root = parsed.Root(MainNs, "chartsheet");
        if (!root)
            return;
        const XlsxPageSetupChanges changes = XlsxChangedPageSetup(root, sheet, kChartsheetSchema);
        if (!changes.InPageSetup())
            return;
        XlsxWritePageSetup(root, Xml::NodeOf(root), sheet, changes, kChartsheetSchema);
    }
    part.Document()->Text();
}

void Save::Worksheet(CDataFile& part, const SpreadsheetExtractors::CSharedStrings& strings, Spreadsheet::Datasheet& sheet,
                     const std::set<std::u16string>& droppedTables)
{
    // The source's rows are replaced: they are never read again.
    part.DropHeldRows();
    if (!part.Document())
        return;
    {
        Xml::CPart parsed(part.Document());
        const CElement source = parsed.Root(MainNs, "worksheet");
        ::Utils::Assert(static_cast<bool>(source), u"Save::Worksheet: Worksheet node was not created.");
        if (!source.Child(MainNs, "sheetData"))
            Xml::NodeOf(source)->AppendChild(XlsxChildName(source, "sheetData"));
    }
    part.Document()->Text();
    {
        // The old rows go first, so that the edits below work on a small
        // text and no copy of the rows is ever made.
        Xml::CPart reparsed(part.Document());
        NodePtr data = Xml::NodeOf(reparsed.Root(MainNs, "worksheet").Child(MainNs, "sheetData"));
        ::Utils::Assert(static_cast<bool>(data), u"Save::Worksheet: SheetData node was not created.");
        data->RemoveChildren();
    }
    part.Document()->Text();
    MoveSourceRules(part, sheet, droppedTables);
    Xml::CPart trimmed(part.Document());
    CElement worksheet = trimmed.Root(MainNs, "worksheet");
    NodePtr worksheetNode = Xml::NodeOf(worksheet);
    if (const CElement dimension = worksheet.Child(MainNs, "dimension")) {
        const _st_ref& used = sheet.UsedRange();
        const std::string ref = used.IsArea() && used.range.IsValid() ? XlsxA1(used.range) : "A1";
        NodePtr node = Xml::NodeOf(dimension);
        node->SetAttributeText("ref", Xml::Wide(ref));
        node->Commit();
    }
    // A mark no text of the part holds already finds the element again.
    int markNumber = 1;
    {
        const std::string& before = part.Document()->Text();
        while (before.find(" " + std::string(kSheetDataMark) + "=\"" + std::to_string(markNumber) + "\"") !=
               std::string::npos)
            ++markNumber;
    }
    NodePtr data = Xml::NodeOf(Xml::CPart(part.Document()).Root(MainNs, "worksheet").Child(MainNs, "sheetData"));
    data->SetAttributeText(kSheetDataMark, Xml::Wide(std::to_string(markNumber)));
    data->Commit();
    part.Document()->Text();
    // Entries moved: the columns are found afresh.
    Xml::CPart emptied(part.Document());
    worksheet = emptied.Root(MainNs, "worksheet");
    XlsxWriteColumns(worksheet, Xml::NodeOf(worksheet), sheet);
    XlsxPageSetupChanges pageChanges;
    bool protectionChanged = false;
    {
        // The columns moved entries: the format is found afresh.
        Xml::CPart columned(part.Document());
        const CElement fresh = columned.Root(MainNs, "worksheet");
        pageChanges = XlsxChangedPageSetup(fresh, sheet, kWorksheetSchema);
        protectionChanged = XlsxChangedProtection(fresh, sheet);
        XlsxWriteRowsHiddenByDefault(fresh, Xml::NodeOf(fresh), sheet);
    }
    {
        Xml::CPart viewed(part.Document());
        const CElement fresh = viewed.Root(MainNs, "worksheet");
        XlsxWriteSheetView(fresh, Xml::NodeOf(fresh), sheet);
    }
    if (protectionChanged) {
        Xml::CPart guarded(part.Document());
        const CElement fresh = guarded.Root(MainNs, "worksheet");
        XlsxWriteSheetProtection(fresh, Xml::NodeOf(fresh), sheet);
    }
    if (pageChanges.InPageSetup()) {
        // So may the format have: the page setup is found afresh.
        Xml::CPart formatted(part.Document());
        const CElement fresh = formatted.Root(MainNs, "worksheet");
        XlsxWritePageSetup(fresh, Xml::NodeOf(fresh), sheet, pageChanges, kWorksheetSchema);
    }
    if (pageChanges.fitToPage) {
        Xml::CPart paged(part.Document());
        const CElement fresh = paged.Root(MainNs, "worksheet");
        XlsxWriteFitToPage(fresh, Xml::NodeOf(fresh), sheet);
    }
    const std::string& text = part.Document()->Text();

    // Splice the rows in where the marked, emptied element stands.
    const std::string mark = " " + std::string(kSheetDataMark) + "=\"" + std::to_string(markNumber) + "\"";
    const size_t at = text.find(mark);
    ::Utils::Assert(at != std::string::npos, u"Save::Worksheet: SheetData node was not created.");
    const size_t start = text.rfind('<', at);
    const std::string opening = text.substr(start, at - start);  // the start tag with its own attributes
    const std::string name = opening.substr(1, opening.find_first_of(" \t\r\n") - 1);
    const size_t close = text.find('>', at);
    ::Utils::Assert(close != std::string::npos, u"Save::Worksheet: SheetData node was not created.");
    const bool empty = text[close - 1] == '/';
    size_t end = close + 1;
    if (!empty) {
        const std::string endTag = "</" + name + ">";
        end = text.find(endTag, close);
        ::Utils::Assert(end != std::string::npos, u"Save::Worksheet: SheetData node was not created.");
        end += endTag.size();
    }
    // The rows are made while the package is written, a piece at a time,
    // so a large sheet's new text is never held whole.
    const size_t colon = name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
    auto rows = [&strings, &sheet, name, prefix](const CXmlFile::PieceSink& sink) {
        std::string out;
        bool opened = false;
        const auto flush = [&] {
            if (!opened)
                sink(">");
            opened = true;
            sink(out);
            out.clear();
        };
        XlsxSheetDataWriter(strings, sheet, out, flush, prefix).Write();
        if (!opened && out.empty()) {
            sink("/>");
            return;
        }
        flush();
        sink("</" + name + ">");
    };
    part.SetFinalPieces(text.substr(0, start) + opening, std::move(rows), text.substr(end));
}

} // namespace Xlsm
