/*
 * Builds .xlsx test books as strings of XML and opens them. A builder takes a size n and fills a
 * CPackageParts with fragments; MakePackage wraps these in the fixed parts of a package and zips
 * them; WriteTemp puts the bytes in a file, and Load opens that file as a book. The fragments
 * refer to each other by relationship id, part name and style index, so builder and MakePackage
 * must agree on how these are numbered. Text is joined as it stands, with no escaping, so each
 * fragment must already be well-formed XML.
 */
#pragma once
// Books that repeat one element n times, made as .xlsx packages in memory,
// and their load through the xlsx storage's load driver and the rest of the
// program's open. Shared by the load, save and calculation benchmarks.

#include "bench/XlsxApplication.h"
#include "storage/xlsx/Loader.h"

#include "model/Application.h"
#include "model/Book.h"
#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "workbook/BookImpl.h"
#include "workbook/Factory.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace BenchRepeatedBooks {

using BenchXlsx::App;

// The common start of the relationship types: a short name such as "worksheet" is appended
// directly, which is why the final slash must stay.
inline const std::string Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Takes whole Relationship elements and wraps them in the root element of a .rels part.
inline std::string Rels(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

// One sheet: the worksheet's children, what follows the sheets in the
// workbook, and parts the sheet's relationships name (rId2, rId3, ...).
struct CPackageParts {
    // Row elements alone; MakePackage adds the enclosing sheetData element, also when this is
    // empty.
    std::string sheetData;
    // Comes directly after the rows and ahead of the drawing and table references that MakePackage
    // makes, so the fragments here must be ones the schema puts before those.
    std::string afterSheetData;
    std::string workbookExtra;
    // The position in this list fixes both the id and the file name: element 0 becomes rId2 and,
    // for the type "drawing", xl/parts/drawing1.xml. Putting a part in front of others renames
    // those behind it.
    std::vector<std::pair<std::string, std::string>> sheetParts;  // relationship type, part text
    // Gives rules a format to name as dxfId 0. It has no effect on the content when styleSheet is
    // filled, since that text is then used in its place.
    bool ruleFormat = false; // a style sheet with one partial format for rules
    std::string styleSheet;  // the style sheet's children, when given
    std::string beforeSheetData;  // the worksheet's children before sheetData
    int moreSheets = 0;  // empty sheets after the first, Sheet2, Sheet3, ...
    // The ids in here must keep clear of the rId2, rId3, ... handed to sheetParts; the builders
    // below use rIdX and rIdV for that reason.
    std::string sheetRelations;  // more of the sheet's relationships, as they stand
    // Names are full paths inside the package, and nothing refers to these entries unless a
    // relationship elsewhere does.
    std::vector<std::pair<std::string, std::string>> entries;  // more entries of the package: name, text
};

// Collects the content types, the sheet list and the workbook's relationships in three strings
// while it adds parts, and writes each string out once nothing more can join it. The order of the
// steps below follows from that.
inline std::vector<uint8_t> MakePackage(const CPackageParts& parts)
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    Platform::ZipWriter zip;
    const std::string worksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    std::string types = "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + worksheetType + "\"/>";
    std::string sheets = "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>";
    std::string bookRels = "<Relationship Id=\"rId1\" Type=\"" + Rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // The first sheet holds rId1, so sheet k takes rId(k+1): with moreSheets = 2 the loop makes
    // Sheet2 as rId3 and Sheet3 as rId4. What matters is that the sheet element and the
    // relationship carry the same id.
    for (int k = 2; k <= parts.moreSheets + 1; ++k) {
        const std::string number = std::to_string(k), id = "rId" + std::to_string(k + 1);
        sheets += "<sheet name=\"Sheet" + number + "\" sheetId=\"" + number + "\" r:id=\"" + id + "\"/>";
        bookRels += "<Relationship Id=\"" + id + "\" Type=\"" + Rel + "worksheet\" Target=\"worksheets/sheet" + number +
                    ".xml\"/>";
        types += "<Override PartName=\"/xl/worksheets/sheet" + number + ".xml\" ContentType=\"" + worksheetType + "\"/>";
        // An extra sheet holds its own number in A1, so no two of them have the same content.
        zip.Add("xl/worksheets/sheet" + number + ".xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>" +
                    number + "</v></c></row></sheetData></worksheet>");
    }
    // Written after the loop, because the types string must hold the override of each extra sheet
    // by then. Parts without an override fall under the defaults by file extension, and their kind
    // is told by the type of the relationship that leads to them.
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/><Default "
            "Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/><Override "
            "PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>" +
                types + "</Types>");
    zip.Add("_rels/.rels", Rels("<Relationship Id=\"rId1\" Type=\"" + Rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"));
    // workbookExtra follows the sheets, which is where the schema has the defined names.
    zip.Add("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns +
                                   "><bookViews><workbookView/></bookViews><sheets>" + sheets + "</sheets>" + parts.workbookExtra +
                                   "</workbook>");
    // The id rIdStyles cannot meet one of the numbered sheet ids. A given style sheet wins over
    // ruleFormat; with ruleFormat alone the part holds a single bold format, at index 0.
    if (parts.ruleFormat || !parts.styleSheet.empty()) {
        bookRels += "<Relationship Id=\"rIdStyles\" Type=\"" + Rel + "styles\" Target=\"styles.xml\"/>";
        zip.Add("xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
                                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                                     (parts.styleSheet.empty() ? "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs>"
                                                               : parts.styleSheet) +
                                     "</styleSheet>");
    }
    // Must come after the style sheet's branch, which may still add a relationship to bookRels.
    zip.Add("xl/_rels/workbook.xml.rels", Rels(bookRels));
    std::string sheetRels;
    std::string references;
    std::string tables;
    // Numbers run over the whole list and not per type: a drawing followed by a table gives
    // drawing1.xml as rId2 and table2.xml as rId3. Targets are relative to xl/worksheets, so
    // ../parts leads to xl/parts.
    for (size_t k = 0; k < parts.sheetParts.size(); ++k) {
        const auto& [type, text] = parts.sheetParts[k];
        const std::string id = "rId" + std::to_string(k + 2);
        const std::string target = type + std::to_string(k + 1) + ".xml";
        sheetRels += "<Relationship Id=\"" + id + "\" Type=\"" + Rel + type + "\" Target=\"../parts/" + target + "\"/>";
        zip.Add("xl/parts/" + target, text);
        // Drawings and tables need an element in the worksheet that names their id. Other types,
        // such as comments, are tied to the sheet by the relationship alone.
        if (type == "drawing")
            references += "<drawing r:id=\"" + id + "\"/>";
        else if (type == "table")
            tables += "<tablePart r:id=\"" + id + "\"/>";
    }
    // The table references share one tableParts element, placed behind the drawing as the schema
    // orders them. With no tables the element is left out.
    if (!tables.empty())
        references += "<tableParts>" + tables + "</tableParts>";
    sheetRels += parts.sheetRelations;
    // A sheet that refers to nothing gets no relationships part at all.
    if (!sheetRels.empty())
        zip.Add("xl/worksheets/_rels/sheet1.xml.rels", Rels(sheetRels));
    for (const auto& [name, text] : parts.entries)
        zip.Add(name, text);
    // Joins the worksheet's children in the order of the schema: what precedes the rows, the rows,
    // what follows them, then the references gathered above.
    zip.Add("xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + ">" + parts.beforeSheetData + "<sheetData>" +
                                            parts.sheetData + "</sheetData>" + parts.afterSheetData + references +
                                            "</worksheet>");
    return zip.Finish();
}

// Writes no style or type attribute; builders that need a style index write their c element out
// themselves. The inner text is markup, for example "<v>5</v>".
inline std::string Cell(const std::string& at, const std::string& inner) { return "<c r=\"" + at + "\">" + inner + "</c>"; }

// Takes an index from 0, so 0 gives A, 25 gives Z and 26 gives AA.
inline std::string ColumnName(int index)
{
    std::string name;
    // Letters are digits from 1 to 26 with no zero, hence the step down by one before each
    // division. For index 27 the loop starts at 28: 27 % 26 = 1 puts B, 27 / 26 = 1 remains, which
    // puts A in front, giving "AB".
    for (++index; index > 0; index = (index - 1) / 26)
        name.insert(name.begin(), char('A' + (index - 1) % 26));
    return name;
}

// A1:An numbers, Bn = An*2 filled down as one shared formula.
inline CPackageParts FillDown(int n)
{
    CPackageParts parts;
    // Row 1 carries the formula's text and its whole range, and the rows below name the group by
    // si="0" and hold no text. With n = 3 the range is B1:B3 and the stored results are 2, 4 and
    // 6.
    for (int row = 1; row <= n; ++row) {
        const std::string r = std::to_string(row);
        parts.sheetData += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>" + r + "</v>") +
                           Cell("B" + r, row == 1 ? "<f t=\"shared\" ref=\"B1:B" + std::to_string(n) +
                                                        "\" si=\"0\">A1*2</f><v>2</v>"
                                                  : "<f t=\"shared\" si=\"0\"/><v>" + std::to_string(row * 2) + "</v>") +
                           "</row>";
    }
    return parts;
}

inline CPackageParts Names(int n)
{
    CPackageParts parts;
    parts.sheetData = "<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>";
    parts.workbookExtra = "<definedNames>";
    // The targets go round the first 1,000 rows: Item0 and Item1000 both stand for $A$1, Item999
    // for $A$1000. Just A1 holds a value, so the growth with n is in the names and not in the
    // cells.
    for (int k = 0; k < n; ++k)
        parts.workbookExtra += "<definedName name=\"Item" + std::to_string(k) + "\">Sheet1!$A$" +
                               std::to_string(k % 1000 + 1) + "</definedName>";
    parts.workbookExtra += "</definedNames>";
    return parts;
}

inline CPackageParts Comments(int n)
{
    CPackageParts parts;
    std::string comments = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><comments "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>a</author>"
                           "</authors><commentList>";
    // One comment to a row of column A, starting at row 1, all by the one author at index 0. The
    // cells themselves are not in the sheet data, which stays empty.
    for (int row = 1; row <= n; ++row)
        comments += "<comment ref=\"A" + std::to_string(row) + "\" authorId=\"0\"><text><t>note " +
                    std::to_string(row) + "</t></text></comment>";
    comments += "</commentList></comments>";
    // The type name doubles as the start of the file name, so this becomes comments1.xml in the
    // package.
    parts.sheetParts.emplace_back("comments", comments);
    return parts;
}

// An anchor's edge in column B at the row.
inline std::string AnchorEdge(const char* edge, int row)
{
    // Columns and rows of an anchor count from 0, so col 1 is B and row 0 is the sheet's first
    // row. The edge is the element's name in both tags and has to be "from" or "to".
    return std::string("<xdr:") + edge + "><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
           std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + edge + ">";
}

inline CPackageParts Shapes(int n)
{
    CPackageParts parts;
    std::string drawing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr "
                          "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";
    // Shape k runs from the top of row k to the top of the next, so the shapes follow one another
    // down the sheet without sharing a row. Ids start at 2 and names at 1: k = 0 gives id 2 and
    // "Shape 1".
    for (int k = 0; k < n; ++k)
        drawing += "<xdr:twoCellAnchor>" + AnchorEdge("from", k) + AnchorEdge("to", k + 1) +
                   "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(k + 2) +
                   "\" name=\"Shape " + std::to_string(k + 1) +
                   "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" "
                   "cy=\"100\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp>"
                   "<xdr:clientData/></xdr:twoCellAnchor>";
    drawing += "</xdr:wsDr>";
    parts.sheetParts.emplace_back("drawing", drawing);
    return parts;
}

inline CPackageParts RowMerges(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<mergeCells count=\"" + std::to_string(n) + "\">";
    // Each merge covers A and B of its own row, so no two overlap, and the rows hold no cells.
    for (int row = 1; row <= n; ++row)
        parts.afterSheetData += "<mergeCell ref=\"A" + std::to_string(row) + ":B" + std::to_string(row) + "\"/>";
    parts.afterSheetData += "</mergeCells>";
    return parts;
}

// A1:A2, n one-row merges below, then A1:A2 again n times.
inline CPackageParts MergeMadeAgain(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<mergeCells><mergeCell ref=\"A1:A2\"/>";
    // These lie in B:C from row 3 on, clear of A1:A2 in both directions. For n = 2 they are B3:C3
    // and B4:C4.
    for (int row = 3; row < n + 3; ++row)
        parts.afterSheetData += "<mergeCell ref=\"B" + std::to_string(row) + ":C" + std::to_string(row) + "\"/>";
    // The repeats stand last, so that each one arrives when the sheet already has the other n
    // merges to be compared with.
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<mergeCell ref=\"A1:A2\"/>";
    parts.afterSheetData += "</mergeCells>";
    return parts;
}

// n whole-column merges of two columns each beside a column of 100,000
// filled rows.
inline CPackageParts ColumnMerges(int n)
{
    CPackageParts parts;
    // The number of rows is fixed and does not go up with n, so a change in time between sizes
    // comes from the merges.
    for (int row = 1; row <= 100000; ++row) {
        const std::string r = std::to_string(row);
        parts.sheetData += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>1</v>") + "</row>";
    }
    parts.afterSheetData = "<mergeCells>";
    // Starts at index 1 to leave the filled column A out: k = 0 gives B:C and k = 1 gives D:E. The
    // last index used is 2n, so n may go up to 8191 before the names pass XFD, the sheet's last
    // column.
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<mergeCell ref=\"" + ColumnName(2 * k + 1) + ":" + ColumnName(2 * k + 2) + "\"/>";
    parts.afterSheetData += "</mergeCells>";
    return parts;
}

// Rows 1..rows of numbers in columns 0..columns-1.
inline std::string NumberRows(int rows, int columns)
{
    std::string data;
    for (int row = 1; row <= rows; ++row) {
        const std::string r = std::to_string(row);
        data += "<row r=\"" + r + "\">";
        // The value depends on the row alone, so a row repeats one number across its columns. As 7
        // and 1000 share no factor, any 1,000 successive rows hold each number from 0 to 999 once;
        // row 1 has 7 and row 143 has 1. Builders below pick their rule bounds with this range in
        // mind.
        for (int column = 0; column < columns; ++column)
            data += Cell(ColumnName(column) + r, "<v>" + std::to_string(row * 7 % 1000) + "</v>");
        data += "</row>";
    }
    return data;
}

inline std::string Argb(unsigned rgb)
{
    // Eight hex digits and the closing null fill the array exactly. The mask drops what lies above
    // 24 bits, without which a larger value would print more digits and be cut. 0x1100 gives
    // "FF001100".
    char text[9];
    std::snprintf(text, sizeof text, "FF%06X", rgb & 0xFFFFFFu);
    return text;
}

// n two-colour scales, each over its own column of 1,000 numbers, each with
// colours of its own: about 256 distinct computed colours per scale.
inline CPackageParts ColourScales(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(1000, n);
    for (int k = 0; k < n; ++k) {
        const std::string column = ColumnName(k);
        // The scale's number goes into the green byte, and both end colours share it, so a scale
        // moves through red alone. For k = 1 the ends are FF000100 and FFFF0100. From k = 256 on
        // the shift reaches the red byte, where the upper colour is already full, so upper colours
        // start to repeat.
        const unsigned tint = unsigned(k) << 8;
        parts.afterSheetData += "<conditionalFormatting sqref=\"" + column + "1:" + column +
                                "1000\"><cfRule type=\"colorScale\" priority=\"" + std::to_string(k + 1) +
                                "\"><colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"" +
                                Argb(tint) + "\"/><color rgb=\"" + Argb(0xFF0000u | tint) +
                                "\"/></colorScale></cfRule></conditionalFormatting>";
    }
    return parts;
}

// n rules of the 2009 extensions, each with its own inline format, over
// a column of 1,000 numbers.
inline CPackageParts ExtensionRules(int n)
{
    CPackageParts parts;
    // The column has each of 0 to 999 once, so a rule that compares for equality with k % 1000
    // matches a single cell.
    parts.sheetData = NumberRows(1000, 1);
    parts.afterSheetData = "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
                           "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                           "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:conditionalFormattings>";
    // The format stands inside the rule, so no dxfId and no style sheet is needed. The factor 4099
    // is odd, which keeps the colours of the first 4096 rules distinct after Argb's mask; k = 1
    // gives FF001003. Later rules use the same colours again.
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<x14:conditionalFormatting><x14:cfRule type=\"cellIs\" priority=\"" +
                                std::to_string(k + 1) + "\" operator=\"equal\"><xm:f>" + std::to_string(k % 1000) +
                                "</xm:f><x14:dxf><fill><patternFill><bgColor rgb=\"" + Argb(unsigned(k % 4096) * 4099u) +
                                "\"/></patternFill></fill></x14:dxf></x14:cfRule><xm:sqref>A1:A1000</xm:sqref>"
                                "</x14:conditionalFormatting>";
    parts.afterSheetData += "</x14:conditionalFormattings></ext></extLst>";
    return parts;
}

// n cellIs rules over the whole sheet, 10,000 numbers in it.
inline CPackageParts SheetRules(int n)
{
    CPackageParts parts;
    // The rules name dxfId 0, which exists because this flag makes MakePackage write a style
    // sheet.
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(1000, 10);
    // Rule k holds for numbers above k. The first matches all cells but the ten that hold 0, which
    // is 9,990 of 10,000; from k = 999 on a rule matches no filled cell but still covers the whole
    // sheet.
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A1:XFD1048576\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                                "priority=\"" + std::to_string(k + 1) + "\" operator=\"greaterThan\"><formula>" +
                                std::to_string(k) + "</formula></cfRule></conditionalFormatting>";
    return parts;
}

// One rule whose range list names n single cells of a column.
inline CPackageParts RuleRanges(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    // Twice n rows, since the list below takes every other row.
    parts.sheetData = NumberRows(2 * n, 1);
    std::string sqref;
    // For n = 3 this makes "A1 A3 A5". The gaps keep neighbouring cells from forming one block, so
    // the list really has n separate ranges.
    for (int k = 0; k < n; ++k)
        sqref += (k ? " A" : "A") + std::to_string(2 * k + 1);
    parts.afterSheetData = "<conditionalFormatting sqref=\"" + sqref +
                           "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"greaterThan\">"
                           "<formula>500</formula></cfRule></conditionalFormatting>";
    return parts;
}

// n links to places in the book, one per cell of a column.
inline CPackageParts Hyperlinks(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<hyperlinks>";
    // A location inside the book needs no relationship, so the sheet's .rels part is not written
    // for these links.
    for (int row = 1; row <= n; ++row)
        parts.afterSheetData += "<hyperlink ref=\"A" + std::to_string(row) + "\" location=\"Sheet1!B" +
                                std::to_string(row) + "\" display=\"to B\"/>";
    parts.afterSheetData += "</hyperlinks>";
    return parts;
}

// n links to web addresses whose r:id differ in letter case from their
// relationships' Ids, or (naming) that name no relationship at all: each is
// looked up in the sheet's n relationships without its case.
inline CPackageParts HyperlinkIdsOf(int n, bool naming)
{
    CPackageParts parts;
    parts.afterSheetData = "<hyperlinks>";
    // For row 5 the link asks for RIDX5 while the relationship is rIdX5, a match once case is
    // ignored; with naming set it asks for RIDL5, which matches nothing. The relationships are
    // made in both cases, so the list searched has the same length.
    for (int row = 1; row <= n; ++row) {
        const std::string r = std::to_string(row);
        parts.afterSheetData += "<hyperlink ref=\"A" + r + "\" r:id=\"" + (naming ? "RIDL" : "RIDX") + r + "\"/>";
        parts.sheetRelations += "<Relationship Id=\"rIdX" + r + "\" Type=\"" + Rel +
                                "hyperlink\" Target=\"https://example.com/" + r + "\" TargetMode=\"External\"/>";
    }
    parts.afterSheetData += "</hyperlinks>";
    return parts;
}
// Gives the choice a name and the one-number form that the other builders have.
inline CPackageParts HyperlinkIdsInOtherCase(int n) { return HyperlinkIdsOf(n, false); }
// The case in which a search finds no entry among the n relationships.
inline CPackageParts HyperlinkIdsNamingNothing(int n) { return HyperlinkIdsOf(n, true); }

// The same links before the rows, out of the schema's order: read as the
// part is searched for its rows.
inline CPackageParts HyperlinksBeforeRows(int n)
{
    CPackageParts parts = Hyperlinks(n);
    parts.beforeSheetData = std::move(parts.afterSheetData);
    // A string that was moved from may hold anything, so it is cleared; links left in it would
    // appear a second time behind the rows.
    parts.afterSheetData.clear();
    return parts;
}

// n single-column tables side by side over 200 rows.
inline CPackageParts Tables(int n)
{
    CPackageParts parts;
    std::string data = "<row r=\"1\">";
    // Header texts run from H0 and must be the same as the column names in the table parts further
    // down.
    for (int k = 0; k < n; ++k)
        data += Cell(ColumnName(k) + "1", "<is><t>H" + std::to_string(k) + "</t></is>");
    data += "</row>";
    for (int row = 2; row <= 200; ++row) {
        const std::string r = std::to_string(row);
        data += "<row r=\"" + r + "\">";
        for (int k = 0; k < n; ++k)
            data += Cell(ColumnName(k) + r, "<v>" + r + "</v>");
        data += "</row>";
    }
    parts.sheetData = data;
    // Table k takes column k and the rows 1 to 200, so tables touch but do not overlap. Ids and
    // names count from 1 and must be unique in the book: k = 0 gives id 1, "T1" and A1:A200.
    for (int k = 0; k < n; ++k) {
        const std::string column = ColumnName(k);
        parts.sheetParts.emplace_back(
            "table", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><table "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"" +
                         std::to_string(k + 1) + "\" name=\"T" + std::to_string(k + 1) + "\" displayName=\"T" +
                         std::to_string(k + 1) + "\" ref=\"" + column + "1:" + column +
                         "200\"><autoFilter ref=\"" + column + "1:" + column +
                         "200\"/><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"H" + std::to_string(k) +
                         "\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
    }
    return parts;
}

// n one-column tables over rows 1..100,000, beside a column of 100,000
// numbers: each table holds its header and little else.
inline CPackageParts LongTables(int n)
{
    CPackageParts parts;
    for (int row = 1; row <= 100000; ++row) {
        const std::string r = std::to_string(row);
        std::string line = Cell("A" + r, "<v>" + r + "</v>");
        // The headers go into row 1 beside the number in A1. The rows below have nothing in the
        // tables' columns, though the tables reach down to row 100,000.
        if (row == 1)
            for (int k = 1; k <= n; ++k)
                line += Cell(ColumnName(k) + "1", "<is><t>H" + std::to_string(k) + "</t></is>");
        parts.sheetData += "<row r=\"" + r + "\">" + line + "</row>";
    }
    // Counts from 1 because column A belongs to the numbers: table 1 is B1:B100000. The header H1
    // in B1 and the table's column name come from the same k.
    for (int k = 1; k <= n; ++k) {
        const std::string column = ColumnName(k), ref = column + "1:" + column + "100000";
        parts.sheetParts.emplace_back(
            "table", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><table "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"" +
                         std::to_string(k) + "\" name=\"L" + std::to_string(k) + "\" displayName=\"L" +
                         std::to_string(k) + "\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref +
                         "\"/><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"H" + std::to_string(k) +
                         "\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
    }
    return parts;
}

// A style sheet of the given children: one font, fill and border unless
// given, and the cell formats and styles given.
inline std::string StyleSheet(const std::string& numFmts, const std::string& fonts, const std::string& cellStyleXfs,
                              const std::string& cellXfs, const std::string& cellStyles)
{
    // The children come in the schema's order, which is why callers add partial formats behind the
    // result. The arguments differ in form: numFmts is a whole element or empty, while fonts,
    // cellStyleXfs, cellXfs and cellStyles are the children alone. cellXfs has no default, so a
    // caller must give at least one format.
    return numFmts + (fonts.empty() ? "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                                    : "<fonts>" + fonts + "</fonts>") +
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/></borders><cellStyleXfs>" +
           (cellStyleXfs.empty() ? "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>" : cellStyleXfs) +
           "</cellStyleXfs><cellXfs>" + cellXfs + "</cellXfs><cellStyles>" +
           (cellStyles.empty() ? "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>" : cellStyles) + "</cellStyles>";
}

// Rows 1..n, each with a height and a style of its own (a number format).
inline CPackageParts RowFormats(int n)
{
    CPackageParts parts;
    // Two cell formats: index 0 is the plain one and index 1, which the rows name with s="1", has
    // a number format.
    parts.styleSheet = StyleSheet("", "", "", "<xf numFmtId=\"0\" xfId=\"0\"/><xf numFmtId=\"2\" xfId=\"0\" "
                                          "applyNumberFormat=\"1\"/>", "");
    for (int row = 1; row <= n; ++row) {
        const std::string r = std::to_string(row);
        // Heights go from 12 to 31 and neighbouring rows always differ, so a run of rows cannot be
        // taken as one with a common height. The style counts for the row because customFormat is
        // set.
        parts.sheetData += "<row r=\"" + r + "\" ht=\"" + std::to_string(12 + row % 20) +
                           "\" customHeight=\"1\" s=\"1\" customFormat=\"1\">" + Cell("A" + r, "<v>" + r + "</v>") +
                           "</row>";
    }
    return parts;
}

// n sheets of one number each.
inline CPackageParts Sheets(int n)
{
    CPackageParts parts;
    parts.sheetData = "<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>";
    // The first sheet is made in any case, so one less is asked for here; n = 1 adds none.
    parts.moreSheets = n - 1;
    return parts;
}

// A1:An numbers, Bk = {Ak*2} each an array formula of its own cell.
inline CPackageParts ArrayFormulas(int n)
{
    CPackageParts parts;
    for (int row = 1; row <= n; ++row) {
        const std::string r = std::to_string(row);
        // Each array covers its own cell and is a formula in its own right, unlike the one shared
        // formula of FillDown. Row 3 has ref B3, the text A3*2 and the stored result 6.
        parts.sheetData += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>" + r + "</v>") +
                           Cell("B" + r, "<f t=\"array\" ref=\"B" + r + "\">A" + r + "*2</f><v>" +
                                             std::to_string(row * 2) + "</v>") +
                           "</row>";
    }
    return parts;
}

// A chain down column A: A1 = 1, Ak = Ak-1 + 1.
inline CPackageParts Chain(int n)
{
    CPackageParts parts;
    parts.sheetData = "<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>";
    // Each formula needs the result above it, so the cells have just one valid order of
    // calculation and the chain is as deep as the column is long. The stored value equals the row
    // number: A2 is A1+1 = 2.
    for (int row = 2; row <= n; ++row) {
        const std::string r = std::to_string(row);
        parts.sheetData += "<row r=\"" + r + "\">" +
                           Cell("A" + r, "<f>A" + std::to_string(row - 1) + "+1</f><v>" + r + "</v>") + "</row>";
    }
    return parts;
}

// n names, each over one number of column A, and Bk = Itemk*2.
inline CPackageParts NamesUsed(int n)
{
    CPackageParts parts;
    parts.workbookExtra = "<definedNames>";
    // Counts from 1, so that name, row and formula share a number: Item3 stands for Sheet1!$A$3,
    // and B3 holds Item3*2 with the stored result 6. Here each name has a filled cell of its own
    // and one formula that uses it.
    for (int k = 1; k <= n; ++k) {
        const std::string r = std::to_string(k);
        parts.workbookExtra += "<definedName name=\"Item" + r + "\">Sheet1!$A$" + r + "</definedName>";
        parts.sheetData += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>" + r + "</v>") +
                           Cell("B" + r, "<f>Item" + r + "*2</f><v>" + std::to_string(2 * k) + "</v>") + "</row>";
    }
    parts.workbookExtra += "</definedNames>";
    return parts;
}

// One table of n rows whose second column is calculated from its first.
inline CPackageParts TableFormulas(int n)
{
    CPackageParts parts;
    // The header texts have to match the names of the table's columns, since the formulas find
    // their cells through [X].
    parts.sheetData = "<row r=\"1\">" + Cell("A1", "<is><t>X</t></is>") + Cell("B1", "<is><t>Y</t></is>") + "</row>";
    // Data starts below the header, so n rows end at row n + 1. Row 2 holds 2 and the stored
    // result 4.
    for (int row = 2; row <= n + 1; ++row) {
        const std::string r = std::to_string(row);
        parts.sheetData += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>" + r + "</v>") +
                           Cell("B" + r, "<f>T[[#This Row],[X]]*2</f><v>" + std::to_string(2 * row) + "</v>") + "</row>";
    }
    // The range takes in the header: n = 3 gives A1:B4.
    const std::string ref = "A1:B" + std::to_string(n + 1);
    // The column's formula has the same text as the formula in each cell of column B; the two must
    // be changed together or the cells become exceptions to their column.
    parts.sheetParts.emplace_back(
        "table", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><table "
                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" name=\"T\" "
                 "displayName=\"T\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref +
                     "\"/><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"X\"/><tableColumn id=\"2\" name=\"Y\">"
                     "<calculatedColumnFormula>T[[#This Row],[X]]*2</calculatedColumnFormula></tableColumn>"
                     "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
    return parts;
}

// Allows whole numbers from 0 to 1000 and blanks. The numbers of NumberRows lie between 0 and 999,
// so the filled cells meet the rule.
inline std::string WholeNumberRule(const std::string& sqref)
{
    return "<dataValidation type=\"whole\" operator=\"between\" allowBlank=\"1\" sqref=\"" + sqref +
           "\"><formula1>0</formula1><formula2>1000</formula2></dataValidation>";
}

// n validations over a cell each.
inline CPackageParts Validations(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(n, 1);
    parts.afterSheetData = "<dataValidations count=\"" + std::to_string(n) + "\">";
    // The same rule is written n times, once per cell, so the validations differ in their range
    // alone.
    for (int row = 1; row <= n; ++row)
        parts.afterSheetData += WholeNumberRule("A" + std::to_string(row));
    parts.afterSheetData += "</dataValidations>";
    return parts;
}

// One validation over n single cells of a column.
inline CPackageParts ValidationRanges(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(2 * n, 1);
    std::string sqref;
    // Takes the odd rows, as in "A1 A3 A5" for n = 3, so that the ranges cannot be joined into
    // one. The whole list goes into a single validation, where Validations has one range in each
    // of n.
    for (int k = 0; k < n; ++k)
        sqref += (k ? " A" : "A") + std::to_string(2 * k + 1);
    parts.afterSheetData = "<dataValidations count=\"1\">" + WholeNumberRule(sqref) + "</dataValidations>";
    return parts;
}

// n whole-column validations beside a column of 100,000 numbers.
inline CPackageParts ColumnValidations(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(100000, 1);
    parts.afterSheetData = "<dataValidations count=\"" + std::to_string(n) + "\">";
    // Starts at index 1, which is B, so the filled column A has no validation of its own. The
    // rules cover whole columns that hold no cells.
    for (int k = 1; k <= n; ++k)
        parts.afterSheetData += WholeNumberRule(ColumnName(k) + ":" + ColumnName(k));
    parts.afterSheetData += "</dataValidations>";
    return parts;
}

// The tables of Tables(n) in a book whose style sheet holds n partial
// formats of its own (as rules of conditional formats use them).
inline CPackageParts TablesBesideFormats(int n)
{
    CPackageParts parts = Tables(n);
    std::string formats;
    // The factor is odd, so the product, wrapped as unsigned and cut to 24 bits by Argb, gives a
    // different colour for each k below 2^24. Thus no two of these formats are equal at the sizes
    // of a benchmark.
    for (int k = 0; k < n; ++k)
        formats += "<dxf><fill><patternFill><bgColor rgb=\"" + Argb(unsigned(k) * 2654435761u) +
                   "\"/></patternFill></fill></dxf>";
    // The partial formats go behind StyleSheet's text, since in the schema dxfs follows
    // cellStyles. The tables do not refer to them; they are just there beside the tables.
    parts.styleSheet = StyleSheet("", "", "", "<xf numFmtId=\"0\" xfId=\"0\"/>", "") + "<dxfs count=\"" +
                       std::to_string(n) + "\">" + formats + "</dxfs>";
    return parts;
}

// n cell formats (number format and rotation), one cell each.
inline CPackageParts CellFormats(int n)
{
    CPackageParts parts;
    // The plain format takes index 0, so the format made for k has index k, and the cell in row k
    // can use its row number as its style.
    std::string xfs = "<xf numFmtId=\"0\" xfId=\"0\"/>";
    for (int k = 1; k <= n; ++k) {
        // The pair of remainder and quotient is different for each k up to 40 * 181 = 7240, then
        // repeats. k = 1 gives format 1 with rotation 0, and k = 41 gives format 1 with rotation
        // 1. Rotations stay in 0 to 180.
        xfs += "<xf numFmtId=\"" + std::to_string(k % 40) + "\" xfId=\"0\" applyNumberFormat=\"1\" "
               "applyAlignment=\"1\"><alignment textRotation=\"" + std::to_string(k / 40 % 181) + "\"/></xf>";
        const std::string r = std::to_string(k);
        parts.sheetData += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + r + "\"><v>" + r + "</v></c></row>";
    }
    parts.styleSheet = StyleSheet("", "", "", xfs, "");
    return parts;
}

// n fonts, each the font of its own cell format and cell.
inline CPackageParts Fonts(int n)
{
    CPackageParts parts;
    // The default font is at index 0, which lines up the rest: font k, cell format k and row k
    // belong together.
    std::string fonts = "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>";
    std::string xfs = "<xf numFmtId=\"0\" xfId=\"0\"/>";
    for (int k = 1; k <= n; ++k) {
        const std::string r = std::to_string(k);
        // Sizes go round from 8 to 47, but the face name holds k, so no two fonts are equal
        // whatever n is.
        fonts += "<font><sz val=\"" + std::to_string(8 + k % 40) + "\"/><name val=\"Face" + r + "\"/></font>";
        xfs += "<xf numFmtId=\"0\" fontId=\"" + r + "\" xfId=\"0\" applyFont=\"1\"/>";
        parts.sheetData += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + r + "\"><v>" + r + "</v></c></row>";
    }
    parts.styleSheet = StyleSheet("", fonts, "", xfs, "");
    return parts;
}

// n number formats of their own, each the format of its own cell format
// and cell.
inline CPackageParts NumberFormats(int n)
{
    CPackageParts parts;
    std::string formats = "<numFmts count=\"" + std::to_string(n) + "\">";
    std::string xfs = "<xf numFmtId=\"0\" xfId=\"0\"/>";
    for (int k = 1; k <= n; ++k) {
        // Ids begin at 164, above the range that the format keeps for built-in number formats.
        const std::string r = std::to_string(k), id = std::to_string(163 + k);
        // The quotes of the literal text are written as entities because the code stands in an
        // attribute. For k = 3 the id is 166 and the code reads 0.00" u3".
        formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"0.00&quot; u" + r + "&quot;\"/>";
        xfs += "<xf numFmtId=\"" + id + "\" xfId=\"0\" applyNumberFormat=\"1\"/>";
        parts.sheetData += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + r + "\"><v>" + r + "</v></c></row>";
    }
    // The numFmts element is closed here, as StyleSheet takes that argument whole.
    parts.styleSheet = StyleSheet(formats + "</numFmts>", "", "", xfs, "");
    return parts;
}

// n named cell styles, each the style of its own cell format and cell.
inline CPackageParts CellStyles(int n)
{
    CPackageParts parts;
    // Three lists start with a default entry, so index k means the same k in each: cell k names
    // cell format k, whose xfId names style format k, which the style "Style k" also names.
    // Dropping one of the defaults would shift a list against the others.
    std::string styleXfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
    std::string styles = "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>";
    std::string xfs = "<xf numFmtId=\"0\" xfId=\"0\"/>";
    for (int k = 1; k <= n; ++k) {
        const std::string r = std::to_string(k);
        styleXfs += "<xf numFmtId=\"" + std::to_string(k % 40) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
        styles += "<cellStyle name=\"Style " + r + "\" xfId=\"" + r + "\"/>";
        // Repeats the number format of the style it belongs to, so the cell format agrees with its
        // style and sets nothing of its own.
        xfs += "<xf numFmtId=\"" + std::to_string(k % 40) + "\" xfId=\"" + r + "\"/>";
        parts.sheetData += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + r + "\"><v>" + r + "</v></c></row>";
    }
    parts.styleSheet = StyleSheet("", "", styleXfs, xfs, styles);
    return parts;
}

// n column infos, each a width and a style of its own column.
inline CPackageParts ColumnInfos(int n)
{
    CPackageParts parts;
    parts.styleSheet = StyleSheet("", "", "", "<xf numFmtId=\"0\" xfId=\"0\"/><xf numFmtId=\"2\" xfId=\"0\" "
                                          "applyNumberFormat=\"1\"/>", "");
    // The column elements must precede the rows in a worksheet, hence this field.
    parts.beforeSheetData = "<cols>";
    // Both width and style change from one column to the next, so neighbours cannot be folded into
    // one entry. k = 1 has width 9 and style 1, k = 2 has width 10 and style 0.
    for (int k = 1; k <= n; ++k)
        parts.beforeSheetData += "<col min=\"" + std::to_string(k) + "\" max=\"" + std::to_string(k) + "\" width=\"" +
                                 std::to_string(8 + k % 10) + "\" style=\"" + std::to_string(k % 2) +
                                 "\" customWidth=\"1\"/>";
    parts.beforeSheetData += "</cols>";
    // A few numbers in column A are enough, since the columns are what goes up with n.
    parts.sheetData = NumberRows(10, 1);
    return parts;
}

// n ActiveX command buttons, each with its placeholder in the sheet's
// legacy drawing, in reverse order.
inline CPackageParts Controls(int n)
{
    CPackageParts parts;
    parts.sheetData = "<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>";
    std::string controls, placeholders;
    for (int k = 1; k <= n; ++k) {
        // Shape numbers start at 1025, and a control and its placeholder are matched by this
        // number.
        const std::string number = std::to_string(k), shape = std::to_string(1024 + k);
        controls += "<control shapeId=\"" + shape + "\" r:id=\"rIdX" + number + "\" name=\"Button" + number + "\"/>";
        // The target is relative to xl/worksheets and must lead to the entry of the same number
        // added below.
        parts.sheetRelations += "<Relationship Id=\"rIdX" + number + "\" Type=\"" + Rel +
                                "control\" Target=\"../activeX/activeX" + number + ".xml\"/>";
        parts.entries.emplace_back("xl/activeX/activeX" + number + ".xml",
                                   "<ax:ocx xmlns:ax=\"http://schemas.microsoft.com/office/2006/activeX\" "
                                   "ax:classid=\"{D7053240-CE69-11CD-A777-00DD01143C57}\" "
                                   "ax:persistence=\"persistStreamInit\"/>");
        // Counts down while the controls count up. With n = 3 and k = 1 the control is 1025 but
        // the placeholder written is 1027, in row 2; the last one written is 1025, in row 0. So
        // shape 1024 + j always sits in row j - 1, and a search from the front for the first
        // control passes all the others.
        const std::string placed = std::to_string(1024 + n + 1 - k), row = std::to_string(n - k);
        placeholders += "<v:shape id=\"CommandButton" + placed + "\" o:spid=\"_x0000_s" + placed +
                        "\" style=\"position:absolute\"><x:ClientData ObjectType=\"Pict\"><x:Anchor>0, 0, " + row +
                        ", 0, 1, 0, " + row + ", 10</x:Anchor><x:MapOCX/><x:CF>Pict</x:CF><x:AutoPict/>"
                        "</x:ClientData></v:shape>";
    }
    // The worksheet names the legacy drawing ahead of the controls, as the schema orders them.
    // Both are written here because sheetParts makes references for drawings and tables alone.
    parts.afterSheetData = "<legacyDrawing r:id=\"rIdV\"/><controls>" + controls + "</controls>";
    parts.sheetRelations += "<Relationship Id=\"rIdV\" Type=\"" + Rel + "vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>";
    // The path must agree with the rIdV relationship, seen from xl/worksheets. Its content type
    // comes from the vml default in MakePackage.
    parts.entries.emplace_back("xl/drawings/vmlDrawing1.vml",
                               "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:"
                               "office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
                                   placeholders + "</xml>");
    return parts;
}

// n pictures of one image, each in its own cell.
inline CPackageParts Pictures(int n)
{
    CPackageParts parts;
    std::string drawing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr "
                          "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // Each picture has an id and an anchor of its own, but all embed rIdI, so the package holds
    // the image once however large n is.
    for (int k = 0; k < n; ++k)
        drawing += "<xdr:twoCellAnchor editAs=\"oneCell\">" + AnchorEdge("from", k) + AnchorEdge("to", k + 1) +
                   "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(k + 2) + "\" name=\"Picture " +
                   std::to_string(k + 1) + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rIdI\"/>"
                   "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                   "<a:ext cx=\"100\" cy=\"100\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
                   "</xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>";
    drawing += "</xdr:wsDr>";
    parts.sheetParts.emplace_back("drawing", drawing);
    // MakePackage calls the first sheet part drawing1.xml and puts it in xl/parts, and a part's
    // relationships belong in the _rels folder beside it. If another part came before the drawing,
    // this name would have to follow the new number.
    parts.entries.emplace_back("xl/parts/_rels/drawing1.xml.rels",
                               Rels("<Relationship Id=\"rIdI\" Type=\"" + Rel +
                                    "image\" Target=\"../media/image1.png\"/>"));
    // A 1x1 PNG.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
        0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is given because the data has zero bytes in it; without it the string would end
    // at the first one.
    parts.entries.emplace_back("xl/media/image1.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    return parts;
}

inline std::string WriteTemp(const std::vector<uint8_t>& bytes, const std::string& tag)
{
    // The process number keeps benchmarks that run side by side apart, and the tag keeps the books
    // of one process apart. The same tag in the same process means the same file, which is then
    // replaced. The folder's text is joined without a separator, so it has to end in one.
    const std::string file = Platform::TempFolder() + "bench-repeated-" + tag + "-" + std::to_string(::getpid()) + ".xlsx";
    // Stops the program when the write fails, since a load of a file that is absent or old would
    // give a meaningless figure.
    if (Platform::ReplaceFile(file, bytes.data(), bytes.size()) != 0)
        std::abort();
    return file;
}

// Loads under the given bounds (the defaults unless a benchmark lowers them).
inline Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path, const WbLib::CLoadLimits& limits = {})
{
    // App makes the application on its first use and registers the .xlsx storages, so callers need
    // no preparation of their own.
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    // Set before the loader runs, so that the bounds are in force while the file is read.
    WbLib::SetLoadLimits(*book, limits);
    // The path is widened one char at a time, which is right for ASCII paths such as WriteTemp
    // makes from an ASCII folder and tag.
    book->SetFullPath(std::u16string(path.begin(), path.end()));
    CXlsmStgLoader loader(*book);
    loader.Load(std::u16string(path.begin(), path.end()));
    // The rest of the program's open: tables rebuilt, the engine's order
    // made and every conditional format applied.
    WbLib::CBookImpl::Of(book.Get())->CompleteLoad();
    return book;
}

} // namespace BenchRepeatedBooks
