#pragma once
// Readers and writers of the parts that carry the book's formatting and
// texts: the theme, the style sheet, the shared strings and the rich text
// of runs. The driver steps (PartSteps.h) call them; the pieces are public
// so each rule can be checked on its own.

#include "storage/xlsx/PartXml.h"

#include "foundation/Collection.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"
#include "model/Font.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
class Border;
class BorderElement;
class Fill;
class IncrementalStyle;
class Style;
template <class T>
class DynamicArray;
namespace RichText {
class Block;
class Item;
class Style;
class Text;
} // namespace RichText
} // namespace Spreadsheet

namespace WbLib {
class CLoadBudget;
}

namespace Xlsm::Load {

// ---- Theme.
// The colour scheme and font scheme of a theme document; `where` names the
// part in the message of a text that does not parse.
void ThemeDocument(Spreadsheet::Book& book, const std::string& text, std::u16string_view where);
// The Latin face of the scheme's major or minor font; null without one.
Spreadsheet::SharedPtr<Spreadsheet::Font> ThemeFont(const Xml::CElement& fontScheme, std::string_view kind);
// The theme of a small package held in memory (an .xls theme record):
// bytes that are no ZIP archive, or an archive without the theme part,
// change nothing.
void ThemePackage(Spreadsheet::Book& book, const std::vector<uint8_t>& bytes);

// ---- Rich text.
namespace Text {
// ns is the vocabulary of the run elements: DrawingNs or MainNs.
// The items go into a block, or into a paragraph's own items. Each item
// (run, paragraph, field) spends the load's budget before it is made,
// whatever part the text comes from: a text of millions of runs is refused
// as one of millions of cells is.
using Items = Spreadsheet::Collection<Spreadsheet::SharedPtr<Spreadsheet::RichText::Item>>;
void Runs(const Xml::CElement& element, Items& items, std::string_view ns, WbLib::CLoadBudget& budget);
void Run(const Xml::CElement& run, Spreadsheet::RichText::Item& item, std::string_view ns);
void Paragraph(const Xml::CElement& paragraph, Spreadsheet::RichText::Item& item, std::string_view ns,
               WbLib::CLoadBudget& budget);
void ParagraphProperties(const Xml::CElement& properties, Spreadsheet::RichText::Item& item, std::string_view ns);
void DefaultRunProperties(const Xml::CElement& properties, Spreadsheet::RichText::Style& style);
// A DrawingML text body (a:bodyPr, a:p) into one new block.
void Body(const Xml::CElement& body, Spreadsheet::RichText::Text& text, WbLib::CLoadBudget& budget);
void Rich(const Xml::CElement& element, Spreadsheet::RichText::Text& text, WbLib::CLoadBudget& budget);
// A chart's text element: rich text, a cell reference with its cached
// text, or a literal.
void ChartText(const Xml::CElement& element, Spreadsheet::RichText::Text& text, Spreadsheet::Book& book,
               WbLib::CLoadBudget& budget);
void Comment(const Xml::CElement& comment, Spreadsheet::RichText::Text& text, WbLib::CLoadBudget& budget);
// True for a text that is an error literal ("#N/A", "#REF!" ...).
bool IsErrorLiteral(std::u16string_view text);
} // namespace Text

// ---- Style sheet.
// The line kinds of a border edge, by their .xls line-style code (0 to 13).
inline constexpr std::string_view kBorderStyleNames[] = {
    "none",   "thin",         "medium",        "dashed",           "dotted",          "thick",
    "double", "hair",         "mediumDashed",  "dashDot",          "mediumDashDot",   "dashDotDot",
    "mediumDashDotDot",       "slantDashDot"};
// The pattern kinds of a cell fill, by their code in the model (0 to 18).
inline constexpr std::string_view kFillPatternNames[] = {
    "none",     "solid",      "mediumGray",     "darkGray",      "lightGray",  "darkHorizontal", "darkVertical",
    "darkDown", "darkUp",     "darkGrid",       "darkTrellis",   "lightHorizontal", "lightVertical", "lightDown",
    "lightUp",  "lightGrid",  "lightTrellis",   "gray125",       "gray0625"};
void StylesDocument(Spreadsheet::Book& book, const Xml::CPart& part);
uint16_t NumFmt(const Xml::CElement& numFmt, Spreadsheet::Book& book);
Spreadsheet::SharedPtr<Spreadsheet::Font> Font(const Xml::CElement& font);
// A fill element without children is a fill of pattern none; a pattern
// without a type is none in the fills table and solid in a differential
// format.
Spreadsheet::SharedPtr<Spreadsheet::Fill> Fill(const Xml::CElement& fill, bool differential = false);
Spreadsheet::SharedPtr<Spreadsheet::Border> Border(const Xml::CElement& border);
Spreadsheet::SharedPtr<Spreadsheet::BorderElement> Edge(const Xml::CElement& border, std::string_view name);
// A cell format (styleXfs: the cell style formats, whose entries a format
// that does not apply its own takes) or a cell style format (null).
void Xf(const Xml::CElement& xf, Spreadsheet::DynamicArray<Spreadsheet::Style>& table, Spreadsheet::Book& book,
        const std::vector<Xml::CElement>* styleXfs = nullptr);
void CellStyle(const Xml::CElement& cellStyle, Spreadsheet::Book& book);
void Dxf(const Xml::CElement& dxf, Spreadsheet::Book& book);
// A dxf (or x14:dxf) element's font, fill, border and number format.
Spreadsheet::IncrementalStyle DifferentialFormat(const Xml::CElement& dxf, Spreadsheet::Book& book);
void TableStyle(const Xml::CElement& tableStyle, Spreadsheet::Book& book);
uint32_t HorizontalAlignment(std::string_view text, Spreadsheet::Book& book);
uint32_t VerticalAlignment(std::string_view text, Spreadsheet::Book& book);

} // namespace Xlsm::Load

namespace SpreadsheetExtractors {
class CSharedStrings;
}

namespace Xlsm {
class CRoot;
class CDataFile;
namespace Save {
// Rewrites the style sheet's format collections from the book's tables, in
// table order; dxfs, tableStyles, colors and the rest stay as they are.
void StylesDocument(CDataFile& part, Spreadsheet::Book& book);
// Rewrites xl/sharedStrings.xml from the collected strings, in their order.
void SharedStringTable(CRoot& root, const SpreadsheetExtractors::CSharedStrings& strings);
// Appends one SpreadsheetML colour element (color, fgColor, bgColor).
void Color(const Spreadsheet::Color& color, const XmlLib::Parser::NodePtr& parent, const std::string& name);
} // namespace Save
} // namespace Xlsm
