// A sheet's drawings: DrawingML shapes with their anchors, geometry and
// style, pictures and groups; legacy VML notes and controls; header and
// footer pictures.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartXml.h"

#include "foundation/Console.h"
#include "foundation/Utf.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/ChartArea.h"
#include "model/ControlShapes.h"
#include "model/PrintHeaders.h"
#include "model/RichText.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "platform/DisplayInfo.h"
#include "platform/Picture.h"

#include <algorithm>
#include <functional>
#include <random>

namespace XlsxTest {

namespace {

namespace SS = Spreadsheet::Shapes;
namespace SStyle = Spreadsheet::Shapes::Style;
using Spreadsheet::Anchors::Absolute;
using Spreadsheet::Anchors::OneCell;
using Spreadsheet::Anchors::TwoCells;

// A screen of 120 dots per inch. Tests install it to show that lengths given in pixels, and lines
// without a width, depend on the display in force at load.
class XlsxDrawingDisplay120 : public Platform::IDisplayInfo {
public:
    Platform::ScreenDpi Dpi() const override { return {120, 120}; }
};

// The trailing slash lets DrawingRel append the short type name directly.
const std::string kDrawingRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Nothing is escaped, and one base serves every type, whether the relationship belongs to the
// sheet, a drawing or the workbook.
std::string DrawingRel(const std::string& id, const std::string& type, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kDrawingRelBase + type + "\" Target=\"" + target + "\"/>";
}

// The length is passed because the data contains zero bytes; without it the string would end at
// the first one. A change to the bytes has to change the 73 with it.
const std::string kPng2x2(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00\x00"
    "\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03"
    "\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);

// The prefixes used in the fragments below are declared here once. a14 must be among them, because
// a Choice with Requires="a14" refers to a namespace through its prefix.
std::string WsDr(const std::string& body)
{
    return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\""
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
           " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
           " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
           " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
           " xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\">" +
           body + "</xdr:wsDr>";
}

// The shapelayout and the shapetype precede the body as in a usual legacy drawing. Neither may
// become a shape: the tests count only what their own body adds.
std::string VmlXml(const std::string& body)
{
    return "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
           " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"/>"
           "<v:shapetype id=\"_x0000_t201\" coordsize=\"21600,21600\"/>" +
           body + "</xml>";
}

// The attributes are pasted right behind the element's name, so a non-empty value must begin with
// a space. The children go before the ClientData, which matters where a later value replaces an
// earlier one.
std::string VmlShape(const std::string& attributes, const std::string& type, const std::string& data,
                     const std::string& children = "")
{
    return "<v:shape" + attributes + ">" + children + "<x:ClientData ObjectType=\"" + type + "\">" + data +
           "</x:ClientData></v:shape>";
}

// A shape at column 1, row 1, one inch wide and half an inch high (914400 and 457200 EMU). The
// extra text goes behind spPr, where a style or a text body belongs. Shapes in one drawing need
// different ids, and the id also forms the name.
std::string OneCellSp(const std::string& spPr, const std::string& extra = "", int id = 2)
{
    return "<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
           "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"914400\" cy=\"457200\"/><xdr:sp macro=\"\" textlink=\"\">"
           "<xdr:nvSpPr><xdr:cNvPr id=\"" +
           std::to_string(id) + "\" name=\"Shape " + std::to_string(id) +
           "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + spPr + "</xdr:spPr>" + extra +
           "</xdr:sp><xdr:clientData/></xdr:oneCellAnchor>";
}

// The offsets are in EMU and may be negative or large; the column and row may lie outside the
// grid, which the anchor test uses.
std::string DrawingPosition(const std::string& name, int col, long long colOff, int row, long long rowOff)
{
    return "<xdr:" + name + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" + std::to_string(colOff) +
           "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>" + std::to_string(rowOff) +
           "</xdr:rowOff></xdr:" + name + ">";
}

// The four crop values and the four transform values all differ, so an edge or a measure read into
// the wrong place fails a check. The embed id has to be in the drawing's relationships for the
// picture to have data.
std::string DrawingPic(int id, const std::string& embed = "rIdImg")
{
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"Picture " + std::to_string(id) +
           "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + embed +
           "\"/><a:srcRect l=\"100\" t=\"200\" r=\"300\" b=\"400\"/></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"10\" "
           "y=\"20\"/><a:ext cx=\"30\" cy=\"40\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>"
           "</xdr:pic>";
}

} // namespace

// Load builds a package from the filled fields of a Parts, loads it and expects no failure; the
// static helpers read the shapes of the first sheet.
class XlsxDrawings : public CXlsxFixture {
protected:
    // An empty field leaves its element and its part out of the package, so a test sets only what
    // it is about.
    struct Parts {
        std::string drawing;         // the xdr:wsDr's children; none when empty
        // Written only together with a drawing; on its own it has no effect.
        std::string drawingRels;
        std::string vml;             // the legacy drawing's shapes
        // As with the drawing's relationships, this counts only when there are legacy shapes to go
        // with it.
        std::string vmlRels;
        std::string headerVml;       // the header and footer drawing's shapes
        std::string headerFooter;    // the worksheet's headerFooter element
        std::string sheetRels;       // further relationships of the sheet
        std::string theme;           // the theme part, none when empty
        // Added after every generated entry, with full package paths.
        Entries extra;
    };

    Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const Parts& parts)
    {
        // The pieces are appended in the order the worksheet schema gives them: headerFooter,
        // drawing, legacyDrawing, legacyDrawingHF. A new element has to be put in at its own
        // place.
        std::string worksheet = "<sheetData/>" + parts.headerFooter;
        std::string rels = parts.sheetRels;
        Entries extra = parts.extra;
        if (!parts.drawing.empty()) {
            worksheet += "<drawing r:id=\"rIdD\"/>";
            rels += DrawingRel("rIdD", "drawing", "../drawings/drawing1.xml");
            extra.push_back({"xl/drawings/drawing1.xml", WsDr(parts.drawing)});
            if (!parts.drawingRels.empty())
                extra.push_back({"xl/drawings/_rels/drawing1.xml.rels", RelsXml(parts.drawingRels)});
        }
        if (!parts.vml.empty()) {
            worksheet += "<legacyDrawing r:id=\"rIdV\"/>";
            rels += DrawingRel("rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml");
            extra.push_back({"xl/drawings/vmlDrawing1.vml", VmlXml(parts.vml)});
            if (!parts.vmlRels.empty())
                extra.push_back({"xl/drawings/_rels/vmlDrawing1.vml.rels", RelsXml(parts.vmlRels)});
        }
        if (!parts.headerVml.empty()) {
            worksheet += "<legacyDrawingHF r:id=\"rIdH\"/>";
            rels += DrawingRel("rIdH", "vmlDrawing", "../drawings/vmlDrawing2.vml");
            extra.push_back({"xl/drawings/vmlDrawing2.vml", VmlXml(parts.headerVml)});
            // The header drawing always gets one relationship, rId1, to the shared image. A test
            // can therefore use rId1 for a picture that is found and any other id for one that is
            // not.
            extra.push_back({"xl/drawings/_rels/vmlDrawing2.vml.rels",
                             RelsXml(DrawingRel("rId1", "image", "../media/image1.png"))});
        }
        // The theme's target has no "../" because it belongs to the workbook, one folder above the
        // sheet; for that reason it is not added to the sheet's relationships.
        Entries entries = OneSheetBook(worksheet, rels, "<sheetData/>", "",
                                       parts.theme.empty() ? "" : DrawingRel("rIdT", "theme", "theme/theme1.xml"));
        if (!parts.theme.empty())
            entries.push_back({"xl/theme/theme1.xml", parts.theme});
        // The picture is in every package, whether a drawing refers to it or not, so a test has to
        // supply only the relationship.
        entries.push_back({"xl/media/image1.png", kPng2x2});
        entries.insert(entries.end(), extra.begin(), extra.end());
        auto book = LoadEntries(entries);
        // The message is evaluated only on a failure. EXPECT lets the function return its book, so
        // callers check the pointer themselves.
        EXPECT_TRUE(Failures().empty()) << Xlsm::Xml::Narrow(messages->back());
        return book;
    }

    // A shorthand for the tests that need neither legacy shapes nor a header.
    static Parts DrawingOnly(const std::string& drawing, const std::string& rels = "")
    {
        Parts parts;
        parts.drawing = drawing;
        parts.drawingRels = rels;
        return parts;
    }

    static Spreadsheet::ShapeList& Shapes(Spreadsheet::Book& book)
    {
        return book.GetSheets().Item(uint32_t{0})->GetShapes();
    }
    // Callers assert the count first, since the index is not checked here.
    static SS::Shape& ShapeAt(Spreadsheet::Book& book, unsigned index) { return *Shapes(book).Item(index); }
};

// Every case puts one shape into a drawing of its own and hands the loaded shape to its check, so
// a new case needs only XML and expectations.
TEST_F(XlsxDrawings, GeometryFillLineEffectsAndPathsOfAShape)
{
    struct Case {
        const char* what;
        std::string spPr;
        std::string extra;
        // The console text is passed along because some cases expect a message and others expect
        // none.
        std::function<void(SS::Shape&, const std::u16string& console)> check;
    };
    // Colours in XML are written RRGGBB while FromRgb takes red in the lowest byte, so FF0000 is
    // compared with 0x0000FF here, and 000080 below with 0x800000.
    const std::string red = "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";
    const std::vector<Case> cases = {
        {"flowchart preset in the format's spelling", "<a:prstGeom prst=\"flowChartProcess\"/>", "",
         [](SS::Shape& s, const std::u16string& console) {
             // The format writes a capital C in the middle of the name; the empty console shows
             // that this spelling is recognised.
             EXPECT_EQ(s.GetStyle().Geometry(), 36);
             EXPECT_EQ(console, u"");
         }},
        {"unknown preset", "<a:prstGeom prst=\"star5\"/>", "",
         [](SS::Shape& s, const std::u16string& console) {
             // An unknown preset does not drop the shape. It gets the value 4096, and the console
             // names the preset.
             EXPECT_EQ(s.GetStyle().Geometry(), 4096);
             EXPECT_NE(console.find(u"Unsupported shape geometry: 'star5'"), std::u16string::npos);
         }},
        {"gradient of three stops", "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
         "<a:gs pos=\"5\"><a:srgbClr val=\"00FF00\"/></a:gs><a:gs pos=\"9\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst></a:gradFill>", "",
         [](SS::Shape& s, const std::u16string&) {
             // The model keeps two colours, so the first two stops are taken, red and green, and
             // the third stop, blue, is lost.
             auto* fill = dynamic_cast<SStyle::FillGradient*>(s.GetStyle().GetFill());
             ASSERT_NE(fill, nullptr);
             EXPECT_EQ(fill->color0, Spreadsheet::Color::FromRgb(0x0000FF));
             EXPECT_EQ(fill->color1, Spreadsheet::Color::FromRgb(0x00FF00));
         }},
        {"gradient of one stop", "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill>", "",
         [](SS::Shape& s, const std::u16string&) {
             // One stop is not enough for a gradient, so the fill becomes solid in that stop's
             // colour.
             auto* fill = dynamic_cast<SStyle::FillSolid*>(s.GetStyle().GetFill());
             ASSERT_NE(fill, nullptr);
             EXPECT_EQ(fill->color, Spreadsheet::Color::FromRgb(0x0000FF));
         }},
        {"pattern", "<a:pattFill prst=\"dkDnDiag\"><a:fgClr><a:srgbClr val=\"FF0000\"/></a:fgClr><a:bgClr>"
         "<a:srgbClr val=\"0000FF\"/></a:bgClr></a:pattFill>", "",
         [](SS::Shape& s, const std::u16string&) {
             auto* fill = dynamic_cast<SStyle::FillPattern*>(s.GetStyle().GetFill());
             ASSERT_NE(fill, nullptr);
             EXPECT_EQ(fill->pattern, 28u);
             EXPECT_EQ(fill->foreground, Spreadsheet::Color::FromRgb(0x0000FF));
             EXPECT_EQ(fill->background, Spreadsheet::Color::FromRgb(0xFF0000));
         }},
        {"line of 12700 EMU", "<a:ln w=\"12700\">" + red + "</a:ln>", "",
         [](SS::Shape& s, const std::u16string&) {
             // Widths become thousandths of an inch: 12700 / 914400 * 1000 is 13.9, rounded to 14.
             // With both colour and width given, no flag remains set.
             EXPECT_EQ(s.GetStyle().GetLine()->width, 14);
             EXPECT_EQ(s.GetStyle().GetLine()->GetColor(), Spreadsheet::Color::FromRgb(0x0000FF));
             EXPECT_EQ(s.GetStyle().GetLine()->GetFlags(), 0u);
         }},
        {"line with a colour and no width", "<a:ln>" + red + "</a:ln>", "",
         [](SS::Shape& s, const std::u16string&) {
             // A line that has a colour but no width takes the default for one pixel, which
             // depends on the screen; 11 belongs to 96 dots per inch, and a later test gets 9 at
             // 120.
             EXPECT_EQ(s.GetStyle().GetLine()->width, Spreadsheet::Defaults::LineWidth(1));
             EXPECT_EQ(s.GetStyle().GetLine()->width, 11);
         }},
        {"no line", "<a:ln><a:noFill/></a:ln>", "",
         [](SS::Shape& s, const std::u16string&) {
             // noFill is recorded as a flag of its own, distinct from NotGiven, which stands for a
             // line that the file leaves to the default.
             EXPECT_EQ(s.GetStyle().GetLine()->GetFlags(), uint32_t{SStyle::Line::NoLine});
             EXPECT_EQ(s.GetStyle().GetLine()->width, 0);
         }},
        {"pattern line", "<a:ln><a:pattFill prst=\"pct5\"><a:fgClr><a:srgbClr val=\"00FF00\"/></a:fgClr><a:bgClr>"
         "<a:srgbClr val=\"0000FF\"/></a:bgClr></a:pattFill></a:ln>", "",
         [](SS::Shape& s, const std::u16string&) {
             // A line holds a single colour, so a patterned line keeps the pattern's foreground
             // and drops its background.
             EXPECT_EQ(s.GetStyle().GetLine()->GetColor(), Spreadsheet::Color::FromRgb(0x00FF00));
         }},
        {"line ends", "<a:ln><a:headEnd type=\"stealth\" w=\"med\"/><a:tailEnd type=\"none\" w=\"lg\" len=\"sm\"/></a:ln>", "",
         [](SS::Shape& s, const std::u16string&) {
             // The words become numbers that rise with size, med being 1 and lg 2. The head gives
             // no len, which reads as 0.
             const SStyle::Line& line = *s.GetStyle().GetLine();
             EXPECT_EQ(line.head.type, 2);
             EXPECT_EQ(line.head.width, 1);
             EXPECT_EQ(line.head.length, 0);
             EXPECT_EQ(line.tail.type, 0);
             EXPECT_EQ(line.tail.width, 2);
         }},
        {"outer shadow and adjust values", "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/>"
         "</a:avLst></a:prstGeom><a:effectLst><a:glow rad=\"1\"/><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\">"
         "<a:srgbClr val=\"000080\"/></a:outerShdw></a:effectLst>", "",
         [](SS::Shape& s, const std::u16string&) {
             // The glow before the shadow adds no entry, so the count is 1 and the shadow stands
             // at index 0.
             ASSERT_EQ(s.GetEffects().Count(), 1u);
             auto* shadow = dynamic_cast<SS::Effects::OuterShadow*>(s.GetEffects().Item(0).Get());
             ASSERT_NE(shadow, nullptr);
             // The XML gives neither the alignment nor the rotation, so this value and the next
             // are the defaults of an outer shadow.
             EXPECT_EQ(shadow->alignment, 8);
             EXPECT_TRUE(shadow->rotateWithShape);
             EXPECT_EQ(shadow->blurRadius, 40000);
             EXPECT_EQ(shadow->direction, 5400000);
             EXPECT_EQ(shadow->color, Spreadsheet::Color::FromRgb(0x800000));
             // The formula is kept as text and not evaluated.
             ASSERT_EQ(s.AdjustValues().Count(), 1u);
             EXPECT_EQ(s.AdjustValues().Item(0).formula, u"val 25000");
             EXPECT_EQ(s.GetStyle().Geometry(), 14);
         }},
        {"custom path", "<a:custGeom><a:pathLst><a:path w=\"100\" h=\"50\"><a:moveTo><a:pt x=\"1\" y=\"2\"/></a:moveTo>"
         "<a:arcTo wR=\"1\" hR=\"1\" stAng=\"0\" swAng=\"1\"/><a:cubicBezTo><a:pt x=\"1\" y=\"1\"/><a:pt x=\"2\" y=\"2\"/>"
         "<a:pt x=\"3\" y=\"3\"/><a:pt x=\"4\" y=\"4\"/></a:cubicBezTo><a:lnTo><a:pt x=\"5\" y=\"5\"/><a:pt x=\"6\" y=\"7\"/>"
         "</a:lnTo><a:close/></a:path></a:pathLst></a:custGeom>", "",
         [](SS::Shape& s, const std::u16string&) {
             ASSERT_NE(s.GetCustomGeometry(), nullptr);
             ASSERT_EQ(s.GetCustomGeometry()->Paths().Count(), 1u);
             const auto& path = *s.GetCustomGeometry()->Paths().Item(0);
             EXPECT_EQ(path.width, 100);
             // The path has five elements and four are kept. The arc is left out, which moves the
             // curve to index 1 and the line to index 2.
             ASSERT_EQ(path.Count(), 4u);
             auto* curve = dynamic_cast<SS::Path::CubicBezier*>(path.Item(1).Get());
             ASSERT_NE(curve, nullptr);
             // A cubic curve has three points, and the third is the one at index 2. The fourth
             // point in the XML is surplus and must not shift the others.
             EXPECT_EQ(curve->GetPoint(2), (SS::Path::Point{3, 3}));
             auto* line = dynamic_cast<SS::Path::LineTo*>(path.Item(2).Get());
             ASSERT_NE(line, nullptr);
             // When an lnTo holds several points, the last one counts.
             EXPECT_EQ(line->point, (SS::Path::Point{6, 7}));
         }},
        {"line reference 0 keeps the default line", "",
         "<xdr:style><a:lnRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"0\"/>"
         "<a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\"/></xdr:style>",
         [](SS::Shape& s, const std::u16string&) {
             // Index 0 refers to no line of the theme, so its scheme colour is ignored and the
             // line stays as not given.
             EXPECT_EQ(s.GetStyle().GetLine()->GetFlags(), uint32_t{SStyle::Line::NotGiven});
             EXPECT_EQ(s.GetStyle().GetLine()->width, 0);
         }},
        {"line reference 2 with a scheme colour", "",
         "<xdr:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"1\">"
         "<a:schemeClr val=\"accent2\"/></a:fillRef><a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\">"
         "<a:schemeClr val=\"lt1\"/></a:fontRef></xdr:style><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>Hi</a:t></a:r>"
         "</a:p></xdr:txBody>",
         [](SS::Shape& s, const std::u16string&) {
             // The style and the text body are siblings behind spPr; this count shows that the
             // text is still read when a style comes before it.
             EXPECT_EQ(s.GetText().Count(), 1u);
             // The colour remains a reference to the theme and is not resolved to RGB, so it can
             // follow a later change of theme.
             EXPECT_EQ(s.GetStyle().GetLine()->GetColor().Type, Spreadsheet::Color::ThemeColor);
             // The reference's index does not choose a width: index 2 gives the same 11 as a line
             // with a colour alone.
             EXPECT_EQ(s.GetStyle().GetLine()->width, 11);
             EXPECT_NE(dynamic_cast<SStyle::FillSolid*>(s.GetStyle().GetFill()), nullptr);
             // The flag is set because the fontRef holds a colour.
             EXPECT_TRUE(s.GetStyle().GetFont().flags & SStyle::Font::ColorGiven);
         }},
        {"line reference under a line of the shape's own", "<a:ln>" + red + "</a:ln>",
         "<xdr:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"0\"/>"
         "<a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\"/></xdr:style>",
         [](SS::Shape& s, const std::u16string&) {
             // Both the shape and its style name a colour; the shape's own red must win over
             // accent1.
             EXPECT_EQ(s.GetStyle().GetLine()->GetColor(), Spreadsheet::Color::FromRgb(0x0000FF));
         }},
    };
    for (const Case& c : cases) {
        // Names the case in every failure below, which the line numbers in a shared loop cannot
        // do.
        SCOPED_TRACE(c.what);
        auto book = Load(DrawingOnly(OneCellSp(c.spPr, c.extra)));
        ASSERT_TRUE(book);
        ASSERT_EQ(Shapes(*book).Count(), 1u);
        // An ASSERT inside a check leaves only that lambda, so the remaining cases still run. The
        // count was asserted before because ShapeAt(0) needs a shape.
        c.check(ShapeAt(*book, 0), ConsoleOf(*book));
    }
}

TEST_F(XlsxDrawings, FontReferencesTakeTheThemesFaces)
{
    Parts parts;
    // The two faces differ, so a major reference answered with the minor font cannot pass.
    parts.theme = "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
                  "<a:fontScheme name=\"F\"><a:majorFont><a:latin typeface=\"Head Face\"/></a:majorFont><a:minorFont>"
                  "<a:latin typeface=\"Body Face\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
    auto style = [](const char* idx) {
        return std::string("<xdr:style><a:lnRef idx=\"0\"/><a:fillRef idx=\"0\"/><a:effectRef idx=\"0\"/><a:fontRef idx=\"") +
               idx + "\"/></xdr:style>";
    };
    // An empty idx picks neither font and must leave the name empty, without falling back to one
    // of the faces.
    parts.drawing = OneCellSp("", style("minor"), 2) + OneCellSp("", style("major"), 3) + OneCellSp("", style(""), 4);
    auto book = Load(parts);
    ASSERT_TRUE(book);
    ASSERT_EQ(Shapes(*book).Count(), 3u);
    EXPECT_EQ(ShapeAt(*book, 0).GetStyle().GetFont().Name(), u"Body Face");
    EXPECT_EQ(ShapeAt(*book, 1).GetStyle().GetFont().Name(), u"Head Face");
    EXPECT_EQ(ShapeAt(*book, 2).GetStyle().GetFont().Name(), u"");
}

TEST_F(XlsxDrawings, ChartElementsHearNothingOfUnknownGeometryAndThinLinesFollowTheScreen)
{
    auto book = NewBook();
    // The style reader is called directly with a loader on an empty book, so no sheet, drawing or
    // anchor takes part in the result.
    CXlsmStgLoader loader(*book);
    const auto part = CXlsmStgLoader::ParsePart(
        u"chart", "<c:spPr xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                  "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:prstGeom prst=\"star5\"/>"
                  "<a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln></c:spPr>");
    const Xlsm::Xml::CElement properties = part->Root(Xlsm::Xml::ChartNs, "spPr");
    SStyle::Style style;
    Xlsm::Load::Shapes::Impl::Style(loader, properties, style, nullptr);
    // The geometry gets the same 4096 as for a sheet's shape, but here without a message on the
    // console.
    EXPECT_EQ(style.Geometry(), 4096);
    EXPECT_EQ(ConsoleOf(*book), u"");

    // Static, because SetDisplay is given a pointer, and the object must live for as long as that
    // pointer may be used.
    static const XlsxDrawingDisplay120 display;
    Platform::SetDisplay(&display);
    SStyle::Style wide;
    Xlsm::Load::Shapes::Impl::Style(loader, properties, wide, nullptr);
    // The display is shared by the whole program. It is put back before the check, so later tests
    // do not inherit it.
    Platform::SetDisplay(nullptr);
    // One pixel is 1000 / 120 = 8.3 thousandths, cut to 8, and one more makes 9.
    EXPECT_EQ(wide.GetLine()->width, 9);  // one pixel of 120 per inch, plus one
}

TEST_F(XlsxDrawings, AnchorsBecomeShapesOfTheirKind)
{
    // This shape has no geometry and no size of its own, so its kind has to follow from the anchor
    // around it.
    const std::string sp = "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"7\" name=\"S\"/></xdr:nvSpPr><xdr:spPr/></xdr:sp>";
    // Six anchors in turn: two-cell with no height, one-cell with no size, absolute with no width,
    // two-cell without its end and outside the grid, a group, and one with no position at all.
    auto book = Load(DrawingOnly(
        "<xdr:twoCellAnchor>" + DrawingPosition("from", 1, 914400, 2, 457) + DrawingPosition("to", 4, 0, 2, 457) + sp +
        "<xdr:clientData/></xdr:twoCellAnchor>"
        "<xdr:oneCellAnchor>" + DrawingPosition("from", 1, 0, 2, 458) + "<xdr:ext cx=\"0\" cy=\"0\"/>" + sp + "</xdr:oneCellAnchor>"
        "<xdr:absoluteAnchor><xdr:pos x=\"914400\" y=\"0\"/><xdr:ext cx=\"0\" cy=\"914400\"/>" + sp + "</xdr:absoluteAnchor>"
        "<xdr:twoCellAnchor>" + DrawingPosition("from", 99999, 0, 2000000, -914400) + sp + "</xdr:twoCellAnchor>"
        "<xdr:twoCellAnchor>" + DrawingPosition("from", 0, 0, 0, 0) + DrawingPosition("to", 3, 0, 3, 0) +
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"20\" name=\"Group 20\"/></xdr:nvGrpSpPr><xdr:grpSpPr><a:xfrm>"
        "<a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/><a:chOff x=\"5\" y=\"6\"/><a:chExt cx=\"7\" cy=\"8\"/></a:xfrm>"
        "</xdr:grpSpPr>" + DrawingPic(21) +
        "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"22\" name=\"flat\"/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
        "<a:ext cx=\"0\" cy=\"0\"/></a:xfrm></xdr:spPr></xdr:sp></xdr:grpSp></xdr:twoCellAnchor>"
        "<xdr:twoCellAnchor><xdr:sp/></xdr:twoCellAnchor>",
        DrawingRel("rIdImg", "image", "../media/image1.png")));
    ASSERT_TRUE(book);
    ASSERT_EQ(Shapes(*book).Count(), 6u);
    // An anchor without its from position still gives its shape, unanchored.
    EXPECT_EQ(ShapeAt(*book, 5).GetAnchor(), nullptr);

    SS::Shape& line = ShapeAt(*book, 0);
    // Both corners share row 2 and the offset 457, so the height is zero while the width is not,
    // and such a shape becomes a connector.
    EXPECT_EQ(line.Kind(), SS::Connector::KindCode);
    auto* two = dynamic_cast<TwoCells*>(line.GetAnchor());
    ASSERT_NE(two, nullptr);
    // 914400 EMU are 1000 thousandths of an inch. The 457 of the row is 0.4998 and rounds to 0,
    // while the next shape's 458 is 0.5009 and rounds to 1.
    EXPECT_EQ(two->leftOffset, 1000);
    EXPECT_EQ(two->topOffset, 0);
    EXPECT_EQ(two->top, 2);
    EXPECT_EQ(two->right, 4);

    SS::Shape& text = ShapeAt(*book, 1);
    // Both extents are zero here, which must not count as a line: only a shape flat in one
    // direction becomes a connector.
    EXPECT_NE(dynamic_cast<SS::Text*>(&text), nullptr);
    auto* one = dynamic_cast<OneCell*>(text.GetAnchor());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->topOffset, 1);

    SS::Shape& flat = ShapeAt(*book, 2);
    // The same rule upright: no width and a height of one inch.
    EXPECT_EQ(flat.Kind(), SS::Connector::KindCode);
    auto* absolute = dynamic_cast<Absolute*>(flat.GetAnchor());
    ASSERT_NE(absolute, nullptr);
    EXPECT_EQ(absolute->x, 1000);
    EXPECT_EQ(absolute->height, 1000);

    // A two-cell anchor without its to position, outside the grid.
    auto* clamped = dynamic_cast<OneCell*>(ShapeAt(*book, 3).GetAnchor());
    // With the end missing, the two-cell anchor is kept as a one-cell anchor.
    ASSERT_NE(clamped, nullptr);
    // Rows and columns count from zero, so these are the last of 1048576 rows and of 16384
    // columns. The indices are clamped, while the negative offset is kept.
    EXPECT_EQ(clamped->top, 1048575);
    EXPECT_EQ(clamped->left, 16383);
    EXPECT_EQ(clamped->topOffset, -1000);

    auto* group = dynamic_cast<SS::Group*>(&ShapeAt(*book, 4));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Identifier(), 20);
    // The child extent is 8 and the group's own is 4, so mixing up the two pairs of the transform
    // would show.
    EXPECT_EQ(group->GetTransformation().childExtentHeight, 8);
    ASSERT_EQ(group->Members().Count(), 2u);
    EXPECT_NE(dynamic_cast<SS::Image*>(group->Members().Item(0).Get()), nullptr);
    // Members lie inside the group's coordinates and have no cells of their own, hence no anchor.
    EXPECT_EQ(group->Members().Item(0)->GetAnchor(), nullptr);
    EXPECT_NE(dynamic_cast<SS::Text*>(group->Members().Item(1).Get()), nullptr);
    EXPECT_EQ(group->Members().Item(1)->GetAnchor(), nullptr);
    // A member whose extents are both zero stays a text box, as the one-cell shape above does.
    EXPECT_EQ(group->Members().Item(1)->Kind(), SS::Text::TextBoxKind);
}

TEST_F(XlsxDrawings, NumbersAndLengthsReadTheLenientWay)
{
    // Surrounding blanks are skipped, fractions are cut towards zero (-3.9 gives -3), text that is
    // no number gives 0, and values out of range stop at the ends of int32. The lowest value is
    // written as a subtraction because 2147483648 does not fit an int.
    const std::pair<const char*, int32_t> numbers[] = {
        {"12", 12}, {" 12.7 \n", 12}, {"-3.9", -3}, {"", 0}, {"x", 0}, {"99999999999", 2147483647}, {"-1e300", -2147483647 - 1}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(Xlsm::Load::Impl::Number(text), value) << text;
    // One unit is 914.4 EMU and the result is rounded to the nearest, alike on both sides of zero:
    // 457 gives 0, 458 gives 1 and -458 gives -1.
    const std::pair<int64_t, int32_t> lengths[] = {{914400, 1000}, {457, 0}, {458, 1}, {-458, -1}, {12700, 14}};
    for (const auto& [emu, value] : lengths)
        EXPECT_EQ(Xlsm::Load::Impl::Emu(emu), value) << emu;
    EXPECT_EQ(Xlsm::Load::Impl::VmlShapeNumber("_x0000_s1025"), 1025);
    // The prefix without digits is no number at all, which differs from a shape numbered 0, so the
    // result is an empty optional.
    EXPECT_EQ(Xlsm::Load::Impl::VmlShapeNumber("_x0000_s"), std::nullopt);
    EXPECT_EQ(Xlsm::Load::Impl::VmlShapeNumber("shape"), std::nullopt);
}

TEST_F(XlsxDrawings, GroupsNestedPastTheBoundKeepNoDeeperMembers)
{
    std::string nested = "<xdr:sp/>";
    // Each pass wraps the text once more, so the single shape ends up 200 groups deep.
    for (int i = 0; i < 200; ++i)
        nested = "<xdr:grpSp>" + nested + "</xdr:grpSp>";
    auto book = Load(DrawingOnly("<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"9\" cy=\"9\"/>" +
                                 nested + "</xdr:absoluteAnchor>"));
    ASSERT_TRUE(book);
    ASSERT_EQ(Shapes(*book).Count(), 1u);
    unsigned depth = 0;
    // Walks down the first members and counts the groups. It ends at a group without members,
    // where the pointer becomes null and the cast fails, or at a member that is not a group.
    for (SS::Shape* at = &ShapeAt(*book, 0); auto* group = dynamic_cast<SS::Group*>(at); ++depth)
        at = group->Members().Count() ? group->Members().Item(0).Get() : nullptr;
    // The 64th group is kept but empty; nothing below it is read, and the load still succeeds.
    EXPECT_EQ(depth, 64u);
}

TEST_F(XlsxDrawings, DrawingOrderPicturesChartsAndLegacyControls)
{
    // The anchor is left open on purpose: each use appends its shape and the closing tag.
    const std::string anchorFrom = "<xdr:twoCellAnchor editAs=\"oneCell\">" + DrawingPosition("from", 0, 0, 0, 0) +
                                   DrawingPosition("to", 2, 0, 3, 0);
    Parts parts;
    // The pictures come as 3 before 2, to show that the order is that of the drawing and not of
    // the ids. The check box is tied to its legacy shape by the id 1025, the option button only by
    // the spid in its extension, as its id is 4.
    parts.drawing =
        anchorFrom + DrawingPic(3) + "</xdr:twoCellAnchor>" +
        anchorFrom + DrawingPic(2) + "<xdr:clientData/></xdr:twoCellAnchor>"
        "<mc:AlternateContent><mc:Choice Requires=\"a14\">" + anchorFrom +
        "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"1025\" name=\"Check Box 1\" hidden=\"1\">"
        "<a:hlinkClick r:id=\"rIdLink\"/></xdr:cNvPr></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"5\" y=\"6\"/>"
        "<a:ext cx=\"7\" cy=\"8\"/></a:xfrm><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp></xdr:twoCellAnchor>"
        "</mc:Choice><mc:Fallback/></mc:AlternateContent>"
        "<mc:AlternateContent><mc:Choice Requires=\"a14\">" + anchorFrom +
        "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"4\" name=\"Option Button 3\"><a:extLst><a:ext uri=\"{x}\">"
        "<a14:compatExt spid=\"_x0000_s1027\"/></a:ext></a:extLst></xdr:cNvPr></xdr:nvSpPr></xdr:sp>"
        "</xdr:twoCellAnchor></mc:Choice></mc:AlternateContent>" +
        anchorFrom + "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"5\" name=\"Chart 5\"/></xdr:nvGraphicFramePr>"
        "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData>"
        "<c:chart r:id=\"rIdImg\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor>" +
        anchorFrom + "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"6\" name=\"Chart 6\"/></xdr:nvGraphicFramePr>"
        "<xdr:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></xdr:xfrm><a:graphic><a:graphicData>"
        "<c:chart r:id=\"rIdChart\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor>";
    // Chart 5 refers to the image's relationship and is dropped for that. Chart 6 has one of the
    // right type and gives a chart, although this package holds no chart1.xml.
    parts.drawingRels = DrawingRel("rIdImg", "image", "../media/image1.png") +
                        DrawingRel("rIdChart", "chart", "../charts/chart1.xml") +
                        DrawingRel("rIdLink", "hyperlink", "#Sheet2!A1");
    // The note comes first in the legacy drawing but is not in the other one, so it has to move
    // behind everything the drawing lists.
    parts.vml = VmlShape(" id=\"_x0000_s1026\" o:spid=\"_x0000_s1026\" style=\"visibility:hidden\"", "Note",
                         "<x:Row>0</x:Row><x:Column>0</x:Column>") +
                VmlShape(" o:spid=\"_x0000_s1025\"", "Checkbox", "<x:Checked>1</x:Checked>") +
                VmlShape(" o:spid=\"_x0000_s1027\"", "Radio", "");
    auto book = Load(parts);
    ASSERT_TRUE(book);
    ASSERT_EQ(Shapes(*book).Count(), 6u);
    // The option button appears as 4 and not as 1027: the drawing's id replaces the legacy number.
    std::vector<int32_t> ids;
    for (const auto& shape : Shapes(*book))
        ids.push_back(shape->Identifier());
    // Pictures, the legacy check box, the option button its copy found by
    // the VML number, the chart; the note the drawing does not list last.
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 2, 1025, 4, 6, 1026}));

    auto* picture = dynamic_cast<SS::Image*>(&ShapeAt(*book, 0));
    ASSERT_NE(picture, nullptr);
    // The model keeps the file's bytes as they are and does not encode the picture again.
    EXPECT_EQ(std::string(picture->PictureData().begin(), picture->PictureData().end()), kPng2x2);
    const auto decoded = Platform::Picture::Decode(picture->PictureData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Width(), 2);
    EXPECT_EQ(decoded->Height(), 2);
    EXPECT_EQ(picture->PictureValue(0), 400u);  // bottom
    EXPECT_EQ(picture->PictureValue(3), 200u);  // top
    // The transform comes from the picture's spPr and is read besides the anchor.
    EXPECT_EQ(picture->GetTransformation().extentHeight, 40);

    SS::Shape& box = ShapeAt(*book, 2);
    // The shape joins two sources: kind and checked state come from the legacy drawing, name, size
    // and link from the drawing's copy.
    EXPECT_EQ(box.Kind(), SS::Checkbox::KindCode);
    // The drawing's copy says hidden="1", yet the box is visible; the legacy shape, which has no
    // hidden style, decides.
    EXPECT_TRUE(box.Visible());
    EXPECT_EQ(box.Name(), u"Check Box 1");
    EXPECT_EQ(box.GetTransformation().extentWidth, 7);
    EXPECT_EQ(dynamic_cast<SS::Checkbox&>(box).CheckedState(), SS::Checkbox::Checked);
    ASSERT_NE(box.GetHyperlink(), nullptr);
    // The target's leading # marks a place inside the workbook and is not part of the stored
    // address.
    EXPECT_EQ(box.GetHyperlink()->address, u"Sheet2!A1");
    EXPECT_EQ(ShapeAt(*book, 3).Name(), u"Option Button 3");

    auto* chart = dynamic_cast<Spreadsheet::Charts::Area*>(&ShapeAt(*book, 4));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Name(), u"Chart 6");
    EXPECT_EQ(chart->GetTransformation().extentHeight, 4);

    SS::Shape& note = ShapeAt(*book, 5);
    EXPECT_EQ(note.Kind(), SS::Note::KindCode);
    // The visibility comes from the style attribute of the legacy shape.
    EXPECT_FALSE(note.Visible());
}

TEST_F(XlsxDrawings, ShapesTakeTheDrawingsOrderWhateverOrderTheyHad)
{
    // Six legacy buttons and a note; the drawing lists the buttons, with a
    // picture among them, in an order of its own.
    std::mt19937 random(94);
    // Six legacy buttons and the picture with id 2. The list is shuffled in place, so each round
    // starts from the order of the round before.
    std::vector<int32_t> listed = {1025, 1026, 1027, 1028, 1029, 1030, 2};
    for (int round = 0; round < 12; ++round) {
        // The seed makes the rounds repeatable with one library, though std::shuffle may give
        // other orders with another. The test holds either way, since the expectation is built
        // from the list itself.
        std::shuffle(listed.begin(), listed.end(), random);
        Parts parts;
        // The legacy order is the same in each round, 1025 to 1030, with the note between 1026 and
        // 1027; only the drawing's order changes.
        for (int32_t id = 1025; id <= 1030; ++id) {
            if (id == 1027)
                parts.vml += VmlShape("", "Note", "<x:Row>1</x:Row><x:Column>1</x:Column>");
            parts.vml += VmlShape(" o:spid=\"_x0000_s" + std::to_string(id) + "\"", "Button", "");
        }
        const std::string anchor = "<xdr:twoCellAnchor>" + DrawingPosition("from", 0, 0, 0, 0) +
                                   DrawingPosition("to", 1, 0, 1, 0);
        // The picture's relationship is not supplied here, yet the picture must keep its place
        // among the buttons.
        for (int32_t id : listed) {
            if (id == 2)
                parts.drawing += anchor + DrawingPic(2) + "</xdr:twoCellAnchor>";
            else
                parts.drawing += "<mc:AlternateContent><mc:Choice Requires=\"a14\">" + anchor +
                                 "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) +
                                 "\"/></xdr:nvSpPr></xdr:sp></xdr:twoCellAnchor></mc:Choice></mc:AlternateContent>";
        }
        auto book = Load(parts);
        ASSERT_TRUE(book);
        std::vector<int32_t> ids;
        for (const auto& shape : Shapes(*book))
            ids.push_back(shape->Identifier());
        std::vector<int32_t> expected = listed;
        // The note has no o:spid and so no identifier. The drawing does not list it, and it comes
        // last.
        expected.push_back(SS::Shape::None);
        EXPECT_EQ(ids, expected) << round;
    }
}

TEST_F(XlsxDrawings, LegacyNotesAndControls)
{
    Parts parts;
    // Eight shapes of which seven load: the Edit control is dropped, so Scroll, Spin and Drop
    // stand at 4, 5 and 6.
    parts.vml =
        VmlShape(" id=\"_x0000_s1025\" o:spid=\"_x0000_s1025\" style=\"position:absolute;visibility:hidden\" "
                 "fillcolor=\"#ffffe1\" filled=\"t\" strokecolor=\"red\" stroked=\"true\"",
                 "Note", "<x:Anchor>1, 15, 2, 10, 3, 15, 5, 0</x:Anchor><x:Row>3</x:Row><x:Column>1</x:Column>",
                 "<v:shadow on=\"t\" color=\"black\" obscured=\"t\"/><v:textbox style=\"mso-direction-alt:auto\">"
                 "<div style=\"text-align:left\"><font face=\"Tahoma\" size=\"200\" color=\"81\"><b>Ann:</b></font>"
                 "<br><font face=\"Tahoma\" size=\"160\">note</font></div></v:textbox>") +
        VmlShape(" style=\"visibility: hidden\" filled=\"true\"", "Radio",
                 "<x:FirstButton/><x:Anchor>1, 2</x:Anchor><x:TextHAlign>Center</x:TextHAlign>"
                 "<x:TextVAlign>Top</x:TextVAlign>") +
        VmlShape("", "Radio", "<x:Checked>1</x:Checked>") + VmlShape("", "Radio", "") +
        VmlShape("", "Scroll", "<x:Min>2</x:Min><x:Max>50</x:Max><x:Inc>3</x:Inc><x:Page>10</x:Page><x:Horiz/>"
                               "<x:FmlaLink>$A$1</x:FmlaLink><x:MapOCX/>") +
        VmlShape("", "Spin", "<x:Max>9</x:Max><x:Inc>4</x:Inc><x:FmlaMacro>Module1.Spun</x:FmlaMacro>") +
        VmlShape("", "Edit", "") +
        VmlShape("", "Drop", "<x:Sel>3</x:Sel><x:FmlaRange>$B$1:$B$4</x:FmlaRange>");
    auto book = Load(parts);
    ASSERT_TRUE(book);
    ASSERT_EQ(Shapes(*book).Count(), 7u);
    // The unsupported type is only reported on the console; Load has already checked that it
    // counts as no failure.
    EXPECT_NE(ConsoleOf(*book).find(u"Unsupported type Shape: 'Edit'"), std::u16string::npos);

    auto& note = dynamic_cast<SS::Note&>(ShapeAt(*book, 0));
    EXPECT_EQ(note.Row(), 3);
    EXPECT_EQ(note.Column(), 1);
    EXPECT_EQ(note.Identifier(), 1025);
    EXPECT_FALSE(note.Visible());
    // VML spells its Booleans t/f and true/false alike.
    EXPECT_TRUE(note.Filled());
    EXPECT_TRUE(note.Stroked());
    // The shadow's black is replaced by the stroke colour read after it.
    EXPECT_EQ(note.GetStyle().GetLine()->GetColor(), Spreadsheet::Color::FromRgb(0x0000FF));
    auto* fill = dynamic_cast<SStyle::FillSolid*>(note.GetStyle().GetFill());
    ASSERT_NE(fill, nullptr);
    // The fill #ffffe1 with its bytes in the model's order.
    EXPECT_EQ(fill->color, Spreadsheet::Color::FromRgb(0xE1FFFF));
    auto* anchor = dynamic_cast<TwoCells*>(note.GetAnchor());
    ASSERT_NE(anchor, nullptr);
    // Legacy offsets are pixels and become thousandths of an inch at 96 per inch: 15 * 1000 / 96 =
    // 156.25 gives 156, and 10 gives 104. The cell indices between them stay as they are.
    EXPECT_EQ(std::vector<int32_t>({anchor->left, anchor->leftOffset, anchor->top, anchor->topOffset, anchor->right,
                                    anchor->rightOffset, anchor->bottom, anchor->bottomOffset}),
              (std::vector<int32_t>{1, 156, 2, 104, 3, 156, 5, 0}));
    ASSERT_EQ(note.GetText().Count(), 1u);
    const auto& block = *note.GetText().Item(0);
    ASSERT_EQ(block.Count(), 1u);
    const auto& div = *block.Item(0);
    // The two font elements are the children; the br between them adds none.
    ASSERT_EQ(div.Count(), 2u);
    auto* font = dynamic_cast<Spreadsheet::RichText::Font*>(div.Child(0).Get());
    ASSERT_NE(font, nullptr);
    // The size in the markup is in twentieths of a point: 200 / 20 = 10.
    EXPECT_EQ(font->size, 10);
    EXPECT_EQ(font->name, u"Tahoma");
    ASSERT_EQ(font->Count(), 1u);
    EXPECT_EQ(font->Child(0)->StoredText(), u"Ann:");
    EXPECT_EQ(note.TextAlign(), 0x240);

    auto& first = dynamic_cast<SS::RadioButton&>(ShapeAt(*book, 1));
    // This style has a space after the colon, "visibility: hidden", and is not taken as hidden,
    // unlike the note's "visibility:hidden".
    EXPECT_TRUE(first.Visible());
    EXPECT_TRUE(first.Filled());
    // The button marked FirstButton leads the group. The three members are itself and the two
    // radio buttons that follow it.
    EXPECT_EQ(first.Members().size(), 3u);
    // Center and Top from the ClientData combine into this one value.
    EXPECT_EQ(first.TextAlign(), 0x12);
    // An anchor with only two of its eight numbers is accepted. The first two are used, and the
    // ones that are missing read as zero.
    auto* leftOnly = dynamic_cast<TwoCells*>(first.GetAnchor());
    ASSERT_NE(leftOnly, nullptr);
    EXPECT_EQ(leftOnly->left, 1);
    EXPECT_EQ(leftOnly->leftOffset, ::Utils::PixelsToHiEnglishX(2));
    EXPECT_EQ(leftOnly->bottom, 0);
    EXPECT_TRUE(dynamic_cast<SS::RadioButton&>(ShapeAt(*book, 2)).IsChecked());

    auto& scroll = dynamic_cast<SS::Scroll&>(ShapeAt(*book, 4));
    // A scroll bar is horizontal only when the Horiz element is present.
    EXPECT_FALSE(scroll.Vertical());
    EXPECT_EQ(scroll.Min(), 2u);
    EXPECT_EQ(scroll.Max(), 50u);
    // Inc is the small step and Page the large one; the values differ so that a swap is noticed.
    EXPECT_EQ(scroll.SmallChange(), 3);
    EXPECT_EQ(scroll.LargeChange(), 10);
    EXPECT_EQ(scroll.ControlSource(), u"$A$1");
    // MapOCX in the ClientData is what marks a legacy shape as ActiveX.
    EXPECT_TRUE(scroll.ActiveX());

    auto& spin = dynamic_cast<SS::Spin&>(ShapeAt(*book, 5));
    EXPECT_EQ(spin.Max(), 9u);
    // A spin button takes its step from the same Inc element as the scroll bar.
    EXPECT_EQ(spin.SmallChange(), 4u);
    EXPECT_EQ(spin.Macro(), u"Module1.Spun");

    auto& drop = dynamic_cast<SS::ComboBox&>(ShapeAt(*book, 6));
    // FmlaRange is the list's source, while the scroll bar's FmlaLink above is the linked cell.
    EXPECT_EQ(drop.RowSource(), u"$B$1:$B$4");
}

TEST_F(XlsxDrawings, CommentsKeepTheVisibilityOfTheirNotes)
{
    Parts parts;
    // Rows and columns in the ClientData count from zero, so row 3, column 1 is B4 and row 4,
    // column 2 is C5, the cells of the two comments.
    parts.vml = VmlShape(" style=\"visibility:visible\"", "Note", "<x:Row>3</x:Row><x:Column>1</x:Column>") +
                VmlShape(" style=\"visibility:hidden\"", "Note", "<x:Row>4</x:Row><x:Column>2</x:Column>");
    parts.sheetRels = DrawingRel("rIdC", "comments", "../comments1.xml");
    parts.extra = {{"xl/comments1.xml",
                    "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>"
                    "<author>Ann</author></authors><commentList><comment ref=\"B4\" authorId=\"0\"><text><t>shown</t>"
                    "</text></comment><comment ref=\"C5\" authorId=\"0\"><text><t>hidden</t></text></comment>"
                    "</commentList></comments>"}};
    auto book = Load(parts);
    ASSERT_TRUE(book);
    // Each comment is joined to the note already on its cell. Separate shapes for the comments
    // would make four.
    ASSERT_EQ(Shapes(*book).Count(), 2u);
    // The comments part says nothing of visibility, so joining the text must leave what the legacy
    // drawing gave.
    EXPECT_TRUE(ShapeAt(*book, 0).Visible());
    EXPECT_FALSE(ShapeAt(*book, 1).Visible());
    // The note shows its comment's text.
    const auto& text = ShapeAt(*book, 0).GetText();
    ASSERT_GE(text.Count(), 1u);
}

TEST_F(XlsxDrawings, LegacyAnchorsFollowTheScreen)
{
    static const XlsxDrawingDisplay120 display;
    // Set before Load, because pixels are converted while the drawing is read and not when the
    // anchor is used.
    Platform::SetDisplay(&display);
    Parts parts;
    parts.vml = VmlShape("", "Button", "<x:Anchor>1, 15, 2, 10, 3, 15, 5, 0</x:Anchor>");
    auto book = Load(parts);
    // Put back right after the load: a failing ASSERT below leaves the function at once and would
    // otherwise leave the display set for later tests.
    Platform::SetDisplay(nullptr);
    ASSERT_TRUE(book);
    auto* anchor = dynamic_cast<TwoCells*>(ShapeAt(*book, 0).GetAnchor());
    ASSERT_NE(anchor, nullptr);
    // 15 pixels are 15 * 1000 / 120 = 125 thousandths, and 10 pixels are 83.3, cut to 83. The same
    // anchor gives 156 and 104 on the usual screen.
    EXPECT_EQ(anchor->leftOffset, 125);
    EXPECT_EQ(anchor->topOffset, 83);
}

TEST_F(XlsxDrawings, HeaderAndFooterPicturesFillTheirSections)
{
    Parts parts;
    // Each &amp;G reserves a place for a picture: the left and centre header and the left footer
    // have one, the right footer has only text.
    parts.headerFooter = "<headerFooter><oddHeader>&amp;L&amp;G&amp;C&amp;G</oddHeader>"
                         "<oddFooter>&amp;LFoot &amp;G&amp;Rpage</oddFooter></headerFooter>";
    const std::string image = "<v:imagedata o:relid=\"rId1\" o:title=\"image1\"/>";
    // The shape's id names the section it fills, such as CH for the centre of the header and LF
    // for the left of the footer. RF has a valid picture but no place reserved for it, and LH has
    // a place but a relationship id that does not exist.
    parts.headerVml = "<v:shape id=\"CH\" o:spid=\"_x0000_s1025\" style=\"position:absolute;margin-left:0;width:75pt;"
                      "height:37.5pt;z-index:1\">" + image + "</v:shape>"
                      "<v:shape id=\"LF\" style=\"width:36pt;height:18pt\">" + image + "</v:shape>"
                      "<v:shape id=\"RF\" style=\"width:36pt;height:18pt\">" + image + "</v:shape>"
                      "<v:shape id=\"LH\" style=\"width:36pt;height:18pt\"><v:imagedata o:relid=\"rId9\"/></v:shape>";
    auto book = Load(parts);
    ASSERT_TRUE(book);
    namespace H = Spreadsheet::Print::Header;
    const Spreadsheet::SheetHeaders& headers = book->GetSheets().Item(uint32_t{0})->GetHeaders();
    ASSERT_TRUE(headers.oddHeader && headers.oddFooter);
    // Skips text, such as the "Foot " before the footer's picture, and returns null when the
    // section has no picture item.
    auto firstPicture = [](const H::Area& area) -> const H::Picture* {
        for (const auto& item : area)
            if (auto* picture = dynamic_cast<const H::Picture*>(item.Get()))
                return picture;
        return nullptr;
    };
    const H::Picture* centre = firstPicture(headers.oddHeader->Centre());
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(std::string(centre->image.begin(), centre->image.end()), kPng2x2);
    // Points become thousandths of an inch and are cut, not rounded: 75 / 72 * 1000 = 1041.7 gives
    // 1041, and 37.5 points give 520.
    EXPECT_EQ(centre->width, 1041);
    EXPECT_EQ(centre->height, 520);
    const H::Picture* footer = firstPicture(headers.oddFooter->Left());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->width, 500);
    EXPECT_EQ(footer->image.size(), kPng2x2.size());
    // A picture whose relationship is missing leaves the left header empty.
    const H::Picture* left = firstPicture(headers.oddHeader->Left());
    // The item made for the &amp;G stays in the section; only its image data is empty.
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->image.empty());
    // A shape for a section without &amp;G adds nothing to it.
    EXPECT_EQ(firstPicture(headers.oddFooter->Right()), nullptr);
}

TEST_F(XlsxDrawings, DamagedDrawingPartsFailTheLoadWithThePartsName)
{
    // Built by hand because the fixture's Load expects a load without failures and wraps legacy
    // shapes in well-formed XML.
    Entries entries =
        OneSheetBook("<sheetData/><legacyDrawing r:id=\"rIdV\"/>",
                     DrawingRel("rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml"));
    // The shape is never closed, so the outer end tag does not match.
    entries.push_back({"xl/drawings/vmlDrawing1.vml", "<xml><v:shape></xml>"});
    LoadEntries(entries);
    // ASSERT, since back() on an empty list would be undefined behaviour.
    ASSERT_FALSE(messages->empty());
    // The message must give the part's full path in the package, so that a user can tell which
    // part is damaged.
    EXPECT_NE(messages->back().find(u"'xl/drawings/vmlDrawing1.vml' is not well-formed XML"), std::u16string::npos);
}

} // namespace XlsxTest

namespace XlsxTest {

// The fuzz seed of the drawing parts loads whole, so mutations of it start
// from every reader of this file.
TEST_F(XlsxDrawings, TheDrawingSeedReachesEveryDrawingPart)
{
    auto book = LoadFile(Utils::DecodeUtf8(std::string(XLSX_FUZZ_CORPUS) + "/drawings-notes-controls.xlsx"));
    ASSERT_TRUE(Failures().empty()) << Xlsm::Xml::Narrow(messages->front());
    Spreadsheet::Sheet& sheet = *book->GetSheets().Item(uint32_t{0});
    // One bit for each kind seen. Masking with 31 keeps the shift inside the 32 bits, at the price
    // that kinds 32 apart share a bit.
    unsigned kinds = 0;
    for (const auto& shape : sheet.GetShapes())
        kinds |= 1u << (shape->Kind() & 31);
    // Here the kind is shifted without the mask, so a kind added to this list must have a code
    // below 32.
    for (int32_t kind : {SS::Image::KindCode, SS::Text::TextBoxKind, SS::Connector::KindCode, SS::Group::KindCode,
                         Spreadsheet::Charts::Area::KindCode, SS::Note::KindCode, SS::Checkbox::KindCode,
                         SS::RadioButton::KindCode, SS::Scroll::KindCode, SS::Spin::KindCode})
        EXPECT_TRUE(kinds & (1u << kind)) << kind;
    const auto& centre = sheet.GetHeaders().oddHeader->Centre();
    // ASSERT, because the next check takes item 0 without looking.
    ASSERT_GE(centre.Count(), 1u);
    // The cast to a reference throws if the first item of the centre header is not a picture,
    // which fails the test as well.
    EXPECT_FALSE(dynamic_cast<Spreadsheet::Print::Header::Picture&>(*centre.Item(0)).image.empty());
    // The second sheet has a drawing of its own, so the seed also covers shapes being read into a
    // sheet other than the first.
    EXPECT_EQ(book->GetSheets().Item(uint32_t{1})->GetShapes().Count(), 1u);
}

} // namespace XlsxTest
