// How a drawing shape or chart element looks: preset geometry, fill, line
// with its ends, adjust values, custom paths, outer shadows and the theme
// references of xdr:style.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"

#include "foundation/Console.h"
#include "model/Book.h"
#include "model/Shape.h"
#include "model/ShapeGeometry.h"
#include "model/ShapeStyle.h"
#include "model/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include "workbook/LoadNotes.h"

namespace Xlsm {

using Xml::CElement;
using Xml::DrawingNs;
using Xml::NoNs;
namespace SStyle = Spreadsheet::Shapes::Style;

namespace {

// Ties a name as the markup spells it to the number the model stores; XlsxLookUp searches tables
// of these.
struct XlsxNamedNumber {
    std::string_view name;
    int32_t value;
};

// The numbers are not positions: "upArrow", the 16th entry, is 16, but "triangle", the 17th, is
// 18. A new entry needs its number written out and must stay clear of 4096, which PresetGeometry
// returns for a name not listed here.
constexpr std::array<XlsxNamedNumber, 32> kXlsxPresetGeometries{{
    {"bentConnector", 1},       {"bentConnector1", 2},         {"bentConnector2", 3},
    {"bentConnector3", 4},      {"bentUpArrow", 5},            {"downArrow", 6},
    {"cube", 7},                {"ellipse", 8},                {"leftArrow", 9},
    {"leftUpArrow", 10},        {"line", 11},                  {"rect", 12},
    {"rightArrow", 13},         {"roundRect", 14},             {"straightConnector1", 15},
    {"upArrow", 16},            {"triangle", 18},              {"flowChartTerminator", 20},
    {"wedgeEllipseCallout", 21}, {"flowChartConnector", 22},   {"flowChartManualOperation", 23},
    {"cloudCallout", 24},       {"wedgeRectCallout", 25},      {"wedgeRoundRectCallout", 32},
    {"flowChartInputOutput", 33}, {"flowChartDecision", 34},   {"flowChartDocument", 35},
    {"flowChartProcess", 36},   {"flowChartAlternateProcess", 37}, {"leftBrace", 38},
    {"rightBrace", 39},         {"round2SameRect", 40},
}};

// The preset patterns in the order the format lists them, from 1.
constexpr std::array<std::string_view, 54> kXlsxPatterns{
    "pct5",      "pct10",     "pct20",      "pct25",      "pct30",      "pct40",      "pct50",    "pct60",
    "pct70",     "pct75",     "pct80",      "pct90",      "horz",       "vert",       "ltHorz",   "ltVert",
    "dkHorz",    "dkVert",    "narHorz",    "narVert",    "dashHorz",   "dashVert",   "cross",    "dnDiag",
    "upDiag",    "ltDnDiag",  "ltUpDiag",   "dkDnDiag",   "dkUpDiag",   "wdDnDiag",   "wdUpDiag", "dashDnDiag",
    "dashUpDiag", "diagCross", "smCheck",   "lgCheck",    "smGrid",     "lgGrid",     "dotGrid",  "smConfetti",
    "lgConfetti", "horzBrick", "diagBrick", "solidDmnd",  "openDmnd",   "dotDmnd",    "plaid",    "sphere",
    "weave",     "divot",     "shingle",    "wave",       "trellis",    "zigZag"};

// 0 is left free here, since XlsxLineEnd stores it for a type that is absent or not listed, such
// as "none".
constexpr std::array<XlsxNamedNumber, 5> kXlsxLineEndTypes{
    {{"triangle", 1}, {"stealth", 2}, {"diamond", 3}, {"oval", 4}, {"arrow", 5}}};
constexpr std::array<XlsxNamedNumber, 3> kXlsxLineEndSizes{{{"sm", 0}, {"med", 1}, {"lg", 2}}};
constexpr std::array<XlsxNamedNumber, 9> kXlsxShadowAlignments{
    {{"b", 1}, {"bl", 2}, {"br", 3}, {"ctr", 4}, {"l", 5}, {"r", 6}, {"t", 7}, {"tl", 8}, {"tr", 9}}};

// The preset dashes as the dash kinds outlines draw: dots, dashes (a dash
// and a dot among them) and dash-dot-dot; any other is solid.
constexpr std::array<XlsxNamedNumber, 10> kXlsxLineDashes{{
    {"dot", 1},        {"sysDot", 1},         {"dash", 3},          {"sysDash", 3},          {"lgDash", 3},
    {"dashDot", 3},    {"sysDashDot", 3},     {"lgDashDot", 3},     {"lgDashDotDot", 10},    {"sysDashDotDot", 10},
}};

// Takes the first entry whose name matches without regard to case, so "Oval" in kXlsxLineEndTypes
// gives 4. An absent attribute arrives as a name that matches nothing and gets the caller's
// fallback, which differs from table to table.
template <size_t N>
int32_t XlsxLookUp(const std::array<XlsxNamedNumber, N>& table, std::string_view name, int32_t otherwise)
{
    for (const XlsxNamedNumber& entry : table)
        if (Xml::EqualsNoCase(entry.name, name))
            return entry.value;
    return otherwise;
}

// Drops the result of ReadColor, so a caller cannot tell a colour that was read from one that was
// missing. StyleReferences needs that difference and calls ReadColor itself.
Spreadsheet::Color XlsxColorOf(const CElement& element)
{
    Spreadsheet::Color color;
    Load::Impl::ReadColor(element, DrawingNs, color);
    return color;
}

// A number attribute, 0 when absent.
int32_t XlsxNumberAttribute(const CElement& element, std::string_view name)
{
    return Load::Impl::Number(element.AttributeOr(NoNs, name));
}

Spreadsheet::Shapes::Path::Point XlsxPoint(const CElement& pt)
{
    return {XlsxNumberAttribute(pt, "x"), XlsxNumberAttribute(pt, "y")};
}

// The last a:pt of a moveTo or lnTo.
Spreadsheet::Shapes::Path::Point XlsxLastPoint(const CElement& element)
{
    Spreadsheet::Shapes::Path::Point point;
    for (const CElement& pt : element.Children(DrawingNs, "pt"))
        point = XlsxPoint(pt);
    return point;
}

void XlsxLineEnd(const CElement& end, SStyle::Line::End& target)
{
    // Start from an empty end, so that nothing of an earlier one survives where this element
    // leaves out an attribute.
    target = {};
    target.type = XlsxLookUp(kXlsxLineEndTypes, end.AttributeOr(NoNs, "type"), 0);
    target.width = XlsxLookUp(kXlsxLineEndSizes, end.AttributeOr(NoNs, "w"), 0);
    target.length = XlsxLookUp(kXlsxLineEndSizes, end.AttributeOr(NoNs, "len"), 0);
}

// Lays an a:ln over the line the style already has. What the element does not mention (width,
// dash, either end) keeps its earlier value, so a default line set beforehand shows through.
void XlsxLine(CXlsmStgLoader& loader, const CElement& ln, SStyle::Style& style)
{
    if (!style.GetLine())
        style.SetLine(Spreadsheet::MakeShared<SStyle::Line>());
    SStyle::Line& line = *style.GetLine();
    const int32_t emu = XlsxNumberAttribute(ln, "w");
    // An absent, zero or negative w leaves the width alone. A very thin one can still round to 0:
    // w="400" gives (400000 + 457200) / 914400 = 0, which the fill branch below then raises to
    // LineWidth(1).
    if (emu > 0)
        line.width = Load::Impl::Emu(emu);
    if (ln.Child(DrawingNs, "noFill")) {
        // Tested ahead of the fill because Load::Shapes::Impl::Fill would return a FillNoFill
        // object for it, which is not null and would be taken for a coloured line. The dash and
        // the ends are still read afterwards.
        line.SetNoLine(true);
    } else if (const auto fill = Load::Shapes::Impl::Fill(loader, ln)) {
        // A line holds one colour, so whatever fill it has is reduced to one: the first stop of a
        // gradient, the foreground of a pattern.
        line.SetColor(Load::Shapes::Impl::Color(fill.Get()));
        // A line with a fill but no width so far would have width 0, so it gets the default one.
        if (line.width == 0)
            line.width = Spreadsheet::Defaults::LineWidth(1);
    }
    // A dash that is present but not in the table, such as "solid", resets the kind to 0; without
    // the element the earlier dash stays.
    if (const CElement dash = ln.Child(DrawingNs, "prstDash"))
        line.dash = XlsxLookUp(kXlsxLineDashes, dash.AttributeOr(NoNs, "val"), 0);
    if (const CElement head = ln.Child(DrawingNs, "headEnd"))
        XlsxLineEnd(head, line.head);
    if (const CElement tail = ln.Child(DrawingNs, "tailEnd"))
        XlsxLineEnd(tail, line.tail);
}

// Picks one colour out of a fill by double dispatch. The using declaration keeps the base
// overloads visible, which the overrides would otherwise hide; for the kinds not overridden here,
// such as a picture or group fill, the colour stays as constructed.
class XlsxFillColour : public Spreadsheet::Visitors::Shapes::Style::Fill {
public:
    using Spreadsheet::Visitors::Shapes::Style::Fill::Visit;
    void Visit(const SStyle::FillSolid& fill) override { colour = fill.color; }
    void Visit(const SStyle::FillPattern& fill) override { colour = fill.foreground; }
    void Visit(const SStyle::FillGradient& fill) override { colour = fill.color0; }
    Spreadsheet::Color colour;
};

} // namespace

// Converts EMU, 914400 to the inch, to thousandths of an inch. A line of 9525 gives (9525000 +
// 457200) / 914400 = 10, and -9525 gives -10, because integer division cuts toward zero and the
// half is therefore added to the magnitude.
int32_t Load::Impl::Emu(int64_t emu)
{
    // Rounded half away from zero in 64 bits; within int for any 32-bit value.
    const int64_t scaled = emu * 1000;
    const int64_t half = 914400 / 2;
    return static_cast<int32_t>(scaled >= 0 ? (scaled + half) / 914400 : -((-scaled + half) / 914400));
}

// Reads the number of an attribute and does not fail: a fraction is cut toward zero ("12.9" gives
// 12), a value out of range stops at the nearest limit ("3000000000" gives 2147483647), and text
// that is no number gives 0.
int32_t Load::Impl::Number(std::string_view text)
{
    text = Xml::SchemaTrimmed(text);
    if (const auto whole = Xml::ToInteger(text)) {
        return static_cast<int32_t>(std::clamp<int64_t>(*whole, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    const auto value = Xml::ToDouble(text);
    // NaN has to be caught here: it compares false with both limits below and would reach the
    // cast, where the result is undefined.
    if (!value || std::isnan(*value))
        return 0;
    const double truncated = std::trunc(*value);
    // The limits are compared as doubles before the cast, since casting a double outside the range
    // of int32_t is undefined. Infinities end at the limits as well.
    if (truncated <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (truncated >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(truncated);
}

// 4096 marks a geometry that is not in the table; Style tests for that same number to report it,
// so the two must change together.
int32_t Load::Shapes::Impl::PresetGeometry(std::string_view name)
{
    return XlsxLookUp(kXlsxPresetGeometries, name, 4096);
}

// The number is the position in kXlsxPatterns plus one: "pct10", the second entry, gives 2.
// Inserting a name in the middle would therefore renumber all the patterns after it. An unknown
// name gives 1, the same as "pct5".
int32_t Load::Shapes::Impl::PatternNumber(std::string_view name)
{
    for (size_t i = 0; i < kXlsxPatterns.size(); ++i)
        if (Xml::EqualsNoCase(kXlsxPatterns[i], name))
            return static_cast<int32_t>(i + 1);
    return 1;
}

// Accepts null, for which the colour is a default-constructed one.
Spreadsheet::Color Load::Shapes::Impl::Color(const SStyle::Fill* fill)
{
    XlsxFillColour visitor;
    if (fill)
        fill->Accept(visitor);
    return visitor.colour;
}

// Builds the fill from the first kind found, in the order tested here, not in document order. Null
// means that no fill was given, and callers then leave what they have; an explicit noFill is an
// object of its own, so the two stay apart.
Spreadsheet::SharedPtr<SStyle::Fill> Load::Shapes::Impl::Fill(CXlsmStgLoader& loader, const CElement& element)
{
    if (const CElement gradient = element.Child(DrawingNs, "gradFill")) {
        const std::vector<CElement> stops = gradient.Child(DrawingNs, "gsLst").Children();
        // Returns before stops[0] is touched, and without looking for another kind of fill.
        if (stops.empty())
            return {};
        // A gradient of a single stop has one colour throughout, so a solid fill stands for it.
        if (stops.size() == 1)
            return Spreadsheet::MakeShared<SStyle::FillSolid>(XlsxColorOf(stops[0]));
        auto fill = Spreadsheet::MakeShared<SStyle::FillGradient>();
        // The first two stops in document order supply the colours; their positions are not read,
        // and further stops are not used.
        fill->color0 = XlsxColorOf(stops[0]);
        fill->color1 = XlsxColorOf(stops[1]);
        return fill;
    }
    if (element.Child(DrawingNs, "grpFill"))
        return Spreadsheet::MakeShared<SStyle::FillGroup>();
    if (element.Child(DrawingNs, "noFill"))
        return Spreadsheet::MakeShared<SStyle::FillNoFill>();
    if (const CElement pattern = element.Child(DrawingNs, "pattFill")) {
        auto fill = Spreadsheet::MakeShared<SStyle::FillPattern>();
        fill->background = XlsxColorOf(pattern.Child(DrawingNs, "bgClr"));
        fill->foreground = XlsxColorOf(pattern.Child(DrawingNs, "fgClr"));
        fill->pattern = static_cast<uint32_t>(PatternNumber(pattern.AttributeOr(NoNs, "prst")));
        return fill;
    }
    if (const CElement solid = element.Child(DrawingNs, "solidFill"))
        return Spreadsheet::MakeShared<SStyle::FillSolid>(XlsxColorOf(solid));
    if (const CElement blipFill = element.Child(DrawingNs, "blipFill")) {
        auto fill = Spreadsheet::MakeShared<SStyle::FillBlip>();
        const std::string id = blipFill.Child(DrawingNs, "blip").AttributeOr(Xml::RelNs, "embed");
        std::vector<uint8_t> bytes;
        // The id names a relationship, which Picture resolves to the image's bytes. If that fails
        // the fill is still returned, without data, so the shape remains one filled with a
        // picture.
        if (!id.empty() && Load::Impl::Picture(loader, Xml::Wide(id), bytes))
            fill->SetData(std::move(bytes));
        if (const CElement crop = blipFill.Child(DrawingNs, "srcRect")) {
            // The crop is stored as written, with no conversion: l="25000" stays 25000, and a side
            // left out is 0.
            fill->sourceLeft = XlsxNumberAttribute(crop, "l");
            fill->sourceTop = XlsxNumberAttribute(crop, "t");
            fill->sourceRight = XlsxNumberAttribute(crop, "r");
            fill->sourceBottom = XlsxNumberAttribute(crop, "b");
        }
        return fill;
    }
    return {};
}

// Applies the geometry, fill and line that the shape's own properties give, and leaves the rest of
// the style as it was. StyleReferences sets a theme fill just where none is set, so a noFill
// stored here also holds it off.
void Load::Shapes::Impl::Style(CXlsmStgLoader& loader, const CElement& properties, SStyle::Style& style,
                               Spreadsheet::Book* book)
{
    if (!properties)
        return;
    if (const CElement preset = properties.Child(DrawingNs, "prstGeom")) {
        const std::string name = preset.AttributeOr(NoNs, "prst");
        const int32_t kind = PresetGeometry(name);
        style.SetGeometry(kind);
        // The book serves for reporting alone: with null the geometry is still set to 4096, but
        // nothing is written to the console or the load notes. A prstGeom without a prst name
        // lands here too, with an empty name.
        if (kind == 4096 && book) {
            book->GetConsole().WriteLine(u"Unsupported shape geometry: '" + Xml::Wide(name) + u"'");
            WbLib::NoteLoadLoss(*book, u"Shape outlines this program does not know", Xml::Wide(name));
        }
    }
    // Tested first so that noFill wins over any other fill beside it; Fill itself would look for a
    // gradient or group fill before it.
    if (properties.Child(DrawingNs, "noFill"))
        style.SetFill(Spreadsheet::MakeShared<SStyle::FillNoFill>());
    else if (const auto fill = Fill(loader, properties))
        style.SetFill(fill);
    if (const CElement ln = properties.Child(DrawingNs, "ln"))
        XlsxLine(loader, ln, style);
}

// Copies the guides of a preset geometry as text, without evaluating them: name "adj" with formula
// "val 16667" is kept just so. The shape's existing values are not cleared first.
void Load::Shapes::Impl::AdjustValues(const CElement& properties, Spreadsheet::Shapes::Shape& shape)
{
    const CElement list = properties.Child(DrawingNs, "prstGeom").Child(DrawingNs, "avLst");
    for (const CElement& guide : list.Children(DrawingNs, "gd")) {
        Spreadsheet::Shapes::Guide entry;
        entry.name = Xml::Wide(guide.AttributeOr(NoNs, "name"));
        entry.formula = Xml::Wide(guide.AttributeOr(NoNs, "fmla"));
        shape.AdjustValues().Insert(entry);
    }
}

// Turns each outer shadow into an effect of the shape. Lengths and angles stay in the units of the
// format, unlike line widths, which go through Emu: dir="2700000" is stored as such, meaning 45
// degrees in 60000ths.
void Load::Shapes::Impl::Effects(const CElement& properties, Spreadsheet::Shapes::Shape& shape)
{
    for (const CElement& element : properties.Child(DrawingNs, "effectLst").Children(DrawingNs, "outerShdw")) {
        auto shadow = Spreadsheet::MakeShared<Spreadsheet::Shapes::Effects::OuterShadow>();
        shadow->blurRadius = XlsxNumberAttribute(element, "blurRad");
        shadow->direction = XlsxNumberAttribute(element, "dir");
        shadow->offsetDistance = XlsxNumberAttribute(element, "dist");
        shadow->rotateWithShape = Xml::ToBool(element.AttributeOr(NoNs, "rotWithShape"), true);
        shadow->alignment = XlsxLookUp(kXlsxShadowAlignments, element.AttributeOr(NoNs, "algn"), 8);
        shadow->scalingH = XlsxNumberAttribute(element, "sx");
        shadow->scalingV = XlsxNumberAttribute(element, "sy");
        shadow->skewH = XlsxNumberAttribute(element, "kx");
        shadow->skewV = XlsxNumberAttribute(element, "ky");
        Load::Impl::ReadColor(element, DrawingNs, shadow->color);
        shape.GetEffects().Insert(shadow);
    }
}

// Appends one path for each a:path. Points are kept in the path's own coordinate space, whose
// extent is its w and h, so whoever draws them has to scale them to the shape.
void Load::Shapes::Impl::CustomGeometry(const CElement& geometry, Spreadsheet::Shapes::CustomGeometry& custom)
{
    namespace SPath = Spreadsheet::Shapes::Path;
    for (const CElement& element : geometry.Child(DrawingNs, "pathLst").Children(DrawingNs, "path")) {
        auto path = Spreadsheet::MakeShared<SPath::Path>();
        path->width = XlsxNumberAttribute(element, "w");
        path->height = XlsxNumberAttribute(element, "h");
        // One pass over all children, not one per name, because each segment starts where the one
        // before it ended and the document order must be kept.
        for (const CElement& child : element.Children()) {
            if (child.Is(DrawingNs, "moveTo")) {
                auto item = Spreadsheet::MakeShared<SPath::MoveTo>();
                item->point = XlsxLastPoint(child);
                path->Insert(item);
            } else if (child.Is(DrawingNs, "lnTo")) {
                auto item = Spreadsheet::MakeShared<SPath::LineTo>();
                item->point = XlsxLastPoint(child);
                path->Insert(item);
            } else if (child.Is(DrawingNs, "cubicBezTo")) {
                auto item = Spreadsheet::MakeShared<SPath::CubicBezier>();
                unsigned index = 0;
                // The points go in by position; a well-formed curve has three, the two control
                // points at 0 and 1 and the end point at 2.
                for (const CElement& pt : child.Children(DrawingNs, "pt"))
                    item->SetPoint(index++, XlsxPoint(pt));
                path->Insert(item);
            } else if (child.Is(DrawingNs, "close")) {
                path->Insert(Spreadsheet::MakeShared<SPath::Close>());
            }
        }
        custom.Paths().Insert(path);
    }
}

// Applies the theme references of a shape. The line and fill references fill in what is still
// missing, while the font reference overwrites colour and name. For lines and fills the index
// merely switches the reference on when above 0; the colour comes from the reference element
// itself, so idx 1 and idx 3 give the same result.
void Load::Shapes::Impl::StyleReferences(const CElement& element, SStyle::Style& style, Spreadsheet::Book& book)
{
    if (const CElement font = element.Child(DrawingNs, "fontRef")) {
        Spreadsheet::Color colour;
        if (Load::Impl::ReadColor(font, DrawingNs, colour)) {
            style.GetFont().color = colour;
            // Set just when a colour was really read, so that the flag tells it from the font's
            // default.
            style.GetFont().flags |= SStyle::Font::ColorGiven;
        }
        const std::string idx = font.AttributeOr(NoNs, "idx");
        const Spreadsheet::Theme::Theme* theme = book.GetTheme();
        if (!idx.empty() && theme && theme->fontScheme) {
            // The font scheme holds the major font at 0 and the minor one at 1.
            const unsigned entry = Xml::EqualsNoCase(idx, "minor") ? 1 : 0;
            const auto& chosen = theme->fontScheme->fonts[entry];
            // An entry may be missing or nameless; the font then keeps the name it had.
            if (chosen && !chosen->Name().empty())
                style.GetFont().SetName(chosen->Name());
        }
    }
    if (const CElement line = element.Child(DrawingNs, "lnRef")) {
        SStyle::Line* current = style.GetLine();
        // A line flagged NotGiven counts as absent, so the reference may overwrite it; one without
        // the flag is left untouched.
        if ((!current || (current->GetFlags() & SStyle::Line::NotGiven) != 0) &&
            XlsxNumberAttribute(line, "idx") > 0) {
            if (!current) {
                style.SetLine(Spreadsheet::MakeShared<SStyle::Line>());
                current = style.GetLine();
            }
            // Replaces the width of a NotGiven line too, while its colour changes just when the
            // reference carries one.
            current->width = Spreadsheet::Defaults::LineWidth(1);
            Spreadsheet::Color colour;
            if (Load::Impl::ReadColor(line, DrawingNs, colour))
                current->SetColor(colour);
        }
    }
    if (const CElement fill = element.Child(DrawingNs, "fillRef")) {
        Spreadsheet::Color colour;
        // The order of the tests matters: the colour is read last, and a reference without one
        // leaves the fill unset instead of storing a default colour.
        if (!style.GetFill() && XlsxNumberAttribute(fill, "idx") > 0 && Load::Impl::ReadColor(fill, DrawingNs, colour))
            style.SetFill(Spreadsheet::MakeShared<SStyle::FillSolid>(colour));
    }
}

} // namespace Xlsm
