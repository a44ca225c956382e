// The style sheet rewritten from the book's format tables. Each collection
// is emptied and refilled in table order, so the indexes the worksheets
// hold mean the same entries afterwards; dxfs, tableStyles, colors and the
// rest of the part stay as the source had them.

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartPaths.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/StylesPart.h"
#include "storage/xml/lib/Document.h"

#include "foundation/Assert.h"
#include "foundation/DynamicArray.h"
#include "foundation/NumberText.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Exception.h"
#include "model/Fill.h"
#include "model/NumberFormats.h"
#include "model/Style.h"

#include <cstdio>

namespace Xlsm {

using XmlLib::Parser::NodePtr;

namespace {

// Rebuilds the collections of a workbook's style sheet from the book's tables. Save::Styles finds
// the part and insists on a parsed document; StylesDocument then builds each non-empty table as a
// separate document, and XlsxStyleWriter puts the finished children into the live sheet.
// Worksheets refer to formats by position, so the entry writers append one element for each entry
// they are given, in table order. An empty table leaves the source's collection as it was. The
// gray125 flags have to be read before the fills are replaced, because the model keeps such a fill
// only as silver on silver.
constexpr uint32_t kSilver = 0xC0C0C0;

// The children of styleSheet in the schema's sequence: a collection the
// source lacks is created before the first one that follows it.
constexpr std::string_view kStyleSheetOrder[] = {"numFmts", "fonts",      "fills",       "borders",
                                                 "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                                 "tableStyles",  "colors",  "extLst"};

// Cuts the namespace prefix, so "x:fonts" gives "fonts" and a name without a colon comes back
// whole. The result is a view into the argument and must not outlive it.
std::string_view XlsxLocal(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only and ignores prefix and case, so it finds a collection whatever
// prefix the source used. The first match wins; a null node means none, which is Collection's sign
// to create one.
NodePtr XlsxChildNode(const NodePtr& parent, std::string_view local)
{
    for (const NodePtr& child : parent->Children())
        if (Xml::EqualsNoCase(XlsxLocal(child->Name()), local))
            return child;
    return NodePtr();
}

// The rank of a collection in the sequence above. An unknown name ranks 11, behind every known
// one, so a new collection is placed ahead of unknown elements.
size_t XlsxOrderOf(std::string_view local)
{
    for (size_t i = 0; i < std::size(kStyleSheetOrder); ++i)
        if (Xml::EqualsNoCase(local, kStyleSheetOrder[i]))
            return i;
    return std::size(kStyleSheetOrder);
}

// Names new elements with the style sheet's own prefix.
class XlsxStyleWriter {
public:
    // The writer holds the live styleSheet node, so what Collection does shows in the part's own
    // document at once.
    XlsxStyleWriter(NodePtr styleSheet, std::string prefix) : m_sheet(std::move(styleSheet)), m_prefix(std::move(prefix)) {}

    std::string Name(std::string_view local) const
    {
        return m_prefix.empty() ? std::string(local) : m_prefix + ":" + std::string(local);
    }
    // Creates the child under the sheet's prefix and asserts that it exists, which lets the
    // callers chain attribute calls on the result without a check.
    NodePtr Append(const NodePtr& parent, std::string_view local) const
    {
        NodePtr node = parent->AppendChild(Name(local));
        ::Utils::Assert(node.Get() != nullptr, u"Impl::Collection: Node was not created");
        return node;
    }

    // The collection emptied and counted; created at its place in the
    // sequence when the source has none.
    NodePtr Collection(std::string_view local, size_t count) const
    {
        NodePtr node = XlsxChildNode(m_sheet, local);
        if (!node) {
            // Finds the first child that must come later. With fills (2) and cellXfs (5) present
            // and borders (3) missing, the new element goes before cellXfs. The variable stays
            // null when no child ranks later.
            const size_t order = XlsxOrderOf(local);
            NodePtr before;
            for (const NodePtr& child : m_sheet->Children()) {
                if (XlsxOrderOf(XlsxLocal(child->Name())) > order) {
                    before = child;
                    break;
                }
            }
            node = m_sheet->InsertChild(Name(local), before);
            ::Utils::Assert(node.Get() != nullptr, u"Impl::Collection: missed Style node.");
        }
        node->RemoveChildren();
        // The source's count described the old entries, so it is overwritten with the number the
        // caller is about to supply.
        node->SetAttributeText("count", Xml::Wide(std::to_string(count)));
        return node;
    }

private:
    NodePtr m_sheet;
    std::string m_prefix;
};

std::u16string XlsxNumber(int64_t value) { return Xml::Wide(std::to_string(value)); }

// Seventeen significant digits are enough to read back the same double; 0.1 is written as
// 0.10000000000000001. The longest such text is about 24 characters, well inside the buffer.
std::u16string XlsxDouble(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return Xml::Wide(text);
}

// Only an explicit RGB colour counts. A theme or indexed colour that happens to look the same grey
// does not, and alpha is not compared.
bool XlsxIsSilver(const Spreadsheet::Color& color)
{
    return color.Type == Spreadsheet::Color::Rgb && color.Clr == kSilver;
}

// A property at its default gets no element at all, so the presence of b, i or strike is itself
// the value. The elements go out in a fixed sequence, which new properties have to fit into.
void XlsxWriteFont(const XlsxStyleWriter& w, const NodePtr& fonts, const Spreadsheet::Font& font)
{
    NodePtr node = w.Append(fonts, "font");
    if (font.b)
        w.Append(node, "b");
    if (font.i)
        w.Append(node, "i");
    if (font.s)
        w.Append(node, "strike");
    if (font.u) {
        // A plain single underline needs no val, since single is what the format assumes for a
        // bare u element. The other three kinds must be named or they would read back as single.
        NodePtr underline = w.Append(node, "u");
        switch (font.us) {
        case Spreadsheet::Font::UnderlineDouble: underline->SetAttributeText("val", u"double"); break;
        case Spreadsheet::Font::UnderlineSingleAccounting: underline->SetAttributeText("val", u"singleAccounting"); break;
        case Spreadsheet::Font::UnderlineDoubleAccounting: underline->SetAttributeText("val", u"doubleAccounting"); break;
        default: break;
        }
    }
    if (font.sc == Spreadsheet::Font::Superscript || font.sc == Spreadsheet::Font::Subscript)
        w.Append(node, "vertAlign")
            ->SetAttributeText("val", font.sc == Spreadsheet::Font::Superscript ? u"superscript" : u"subscript");
    // Zero means that no size is set; the element is left out rather than written as a size of 0.
    if (font.size != 0)
        w.Append(node, "sz")->SetAttributeText("val", ::Utils::FormatNumber(font.size));
    // Called whatever the colour's type is, so each font gets a color element, even if it carries
    // no attribute.
    Save::Color(font.clr, node, w.Name("color"));
    if (!font.name.empty())
        w.Append(node, "name")->SetAttributeText("val", font.name);
    if (font.fam != 0)
        w.Append(node, "family")->SetAttributeText("val", XlsxNumber(font.fam));
    if (font.cs != 0)
        w.Append(node, "charset")->SetAttributeText("val", XlsxNumber(font.cs));
    // 1 is the major theme font and 2 the minor one; any other value means the font follows no
    // scheme and writes nothing.
    if (font.sch == 1 || font.sch == 2)
        w.Append(node, "scheme")->SetAttributeText("val", font.sch == 1 ? u"major" : u"minor");
}

// A gradient from the fill's first colour to its second.
void XlsxWriteGradient(const XlsxStyleWriter& w, const NodePtr& parent, const Spreadsheet::Fill& fill)
{
    NodePtr gradient = w.Append(parent, "gradientFill");
    if (fill.GetPattern() == Spreadsheet::Fill::PatternPathGradient) {
        gradient->SetAttributeText("type", u"path");
        // All four edges at one half shrink the inner rectangle to the centre of the cell, so the
        // path gradient runs from the middle outwards.
        for (const char* edge : {"left", "right", "top", "bottom"})
            gradient->SetAttributeText(edge, u"0.5");
    } else {
        gradient->SetAttributeText("degree", Xml::Wide(std::to_string(fill.GradientDegree())));
    }
    // The order matters: background is the stop at position 0 and foreground the one at 1.
    // Swapping them would reverse the gradient.
    const Spreadsheet::Color* colours[] = {&fill.Background(), &fill.Foreground()};
    for (int i = 0; i < 2; ++i) {
        NodePtr stop = w.Append(gradient, "stop");
        stop->SetAttributeText("position", i == 0 ? u"0" : u"1");
        Save::Color(*colours[i], stop, w.Name("color"));
    }
}

// Sorts a fill into one of five forms: gradient, named pattern, none, gray125 or solid. Each path
// appends exactly one fill element, which keeps the fill indexes in the formats right. The gray125
// argument only permits that pattern; the colours must agree as well.
void XlsxWriteFill(const XlsxStyleWriter& w, const NodePtr& fills, const Spreadsheet::Fill& fill, bool gray125)
{
    const std::int32_t kind = fill.GetPattern();
    if (kind == Spreadsheet::Fill::PatternLinearGradient || kind == Spreadsheet::Fill::PatternPathGradient) {
        XlsxWriteGradient(w, w.Append(fills, "fill"), fill);
        return;
    }
    NodePtr pattern = w.Append(w.Append(fills, "fill"), "patternFill");
    // The pattern kind is also the index into the name table. The upper bound stops a kind beyond
    // the table from reading past its end; such a kind falls through and is written as none.
    if (kind > Spreadsheet::Fill::PatternSolid && kind < static_cast<std::int32_t>(std::size(Load::kFillPatternNames))) {
        pattern->SetAttributeText("patternType", Xml::Wide(Load::kFillPatternNames[kind]));
        Save::Color(fill.Foreground(), pattern, w.Name("fgColor"));
        Save::Color(fill.Background(), pattern, w.Name("bgColor"));
        return;
    }
    // A fill without a pattern shows no colours, so they are not written.
    if (kind != Spreadsheet::Fill::PatternSolid) {
        pattern->SetAttributeText("patternType", u"none");
        return;
    }
    // Only a fill that was the gray125 pattern goes back as that pattern:
    // a user's silver fill stays solid.
    if (gray125 && XlsxIsSilver(fill.Background()) && XlsxIsSilver(fill.Foreground())) {
        // The two silver colours are left out here, because the pattern name alone stands for
        // them.
        pattern->SetAttributeText("patternType", u"gray125");
        return;
    }
    pattern->SetAttributeText("patternType", u"solid");
    Save::Color(fill.Foreground(), pattern, w.Name("fgColor"));
    Save::Color(fill.Background(), pattern, w.Name("bgColor"));
}

// A missing edge writes nothing, while an edge whose style is None writes an empty element.
// Otherwise the element carries both a style and a colour.
void XlsxWriteEdge(const XlsxStyleWriter& w, const NodePtr& border, const Spreadsheet::Border::Edge& edge,
                   std::string_view name)
{
    if (!edge)
        return;
    NodePtr node = w.Append(border, name);
    // The fallback names for an edge without a usable file style. Slot 0 only keeps the numbers
    // aligned; the test below never reads it.
    static constexpr const char16_t* kStyles[] = {u"", u"thin", u"medium", u"thick", u"double", u"dashed"};
    const int32_t style = edge->Style();
    if (style == Spreadsheet::BorderElement::None)
        return;
    // The file style wins when it is a valid index into the format's border names. With file style
    // 0, style 2 gives medium, and a style outside 1 to 5 gives thin.
    const int32_t fileStyle = edge->FileStyle();
    if (fileStyle > 0 && fileStyle < static_cast<int32_t>(std::size(Load::kBorderStyleNames)))
        node->SetAttributeText("style", Xml::Wide(Load::kBorderStyleNames[fileStyle]));
    else
        node->SetAttributeText("style", style > 0 && style < 6 ? kStyles[style] : u"thin");
    Save::Color(edge->GetColor(), node, w.Name("color"));
}

// Writes the four sides and then the diagonal, in the order the format's schema lists them.
void XlsxWriteBorder(const XlsxStyleWriter& w, const NodePtr& borders, const Spreadsheet::Border& border)
{
    NodePtr node = w.Append(borders, "border");
    XlsxWriteEdge(w, node, border.Left(), "left");
    XlsxWriteEdge(w, node, border.Right(), "right");
    XlsxWriteEdge(w, node, border.Top(), "top");
    XlsxWriteEdge(w, node, border.Bottom(), "bottom");
    // The format has one diagonal line, drawn either way or both: the
    // upward one's look where both are set.
    const auto draws = [](const Spreadsheet::Border::Edge& edge) {
        // An edge object may exist with style None. It draws nothing, so it must not switch on a
        // diagonal flag.
        return edge && edge->Style() != Spreadsheet::BorderElement::None;
    };
    // The flags give the directions and the single diagonal element gives the look. With a thin
    // upward and a double downward line both flags are set and both lines come out thin.
    const bool up = draws(border.DiagonalUp()), down = draws(border.DiagonalDown());
    if (up)
        node->SetAttributeText("diagonalUp", u"1");
    if (down)
        node->SetAttributeText("diagonalDown", u"1");
    if (up || down)
        XlsxWriteEdge(w, node, up ? border.DiagonalUp() : border.DiagonalDown(), "diagonal");
    else
        w.Append(node, "diagonal");
}

// Writes one format record, for a cell when cellFormat is true and for a cell style otherwise. The
// alignment element is shared by three separate steps: whichever needs it first creates it, and
// the later ones add to it, so there is never a second one.
void XlsxWriteXf(const XlsxStyleWriter& w, const NodePtr& table, const Spreadsheet::Style& style, bool cellFormat)
{
    using Spreadsheet::Style;
    namespace A = Spreadsheet::Alignment;
    NodePtr xf = w.Append(table, "xf");
    // An absent flag applies the index, so an unset one carries its flag
    // at 0: it reads back unset, and other readers show the style's entry.
    const auto index = [&xf](std::string_view id, std::string_view apply, uint16_t value) {
        // A font index of 3 writes fontId 3 with applyFont 1; an unset one writes fontId 0 with
        // applyFont 0. The None marker itself must never reach the file as an index.
        xf->SetAttributeText(id, XlsxNumber(value == Style::None ? 0 : value));
        xf->SetAttributeText(apply, value == Style::None ? u"0" : u"1");
    };
    index("numFmtId", "applyNumberFormat", style.numFmt);
    index("fontId", "applyFont", style.font);
    index("fillId", "applyFill", style.fill);
    index("borderId", "applyBorder", style.border);
    // A cell format keeps its cell style; a cell-style format has none.
    if (cellFormat || style.xfId != Style::None)
        xf->SetAttributeText("xfId", XlsxNumber(style.xfId == Style::None ? 0 : style.xfId));

    // The effective alignment is read once, and both the horizontal and the vertical part are
    // taken from this one word.
    const uint32_t word = style.EffectiveAlignment();
    NodePtr alignment;
    if (word != A::Default || style.rot != 0) {
        alignment = w.Append(xf, "alignment");
        if (style.rot != 0)
            alignment->SetAttributeText("textRotation", XlsxNumber(style.rot));
        // Horizontal values not listed write no attribute, which readers take as general
        // alignment.
        switch (A::Horizontal(word)) {
        case A::Left: alignment->SetAttributeText("horizontal", u"left"); break;
        case A::Center: alignment->SetAttributeText("horizontal", u"center"); break;
        case A::Right: alignment->SetAttributeText("horizontal", u"right"); break;
        case A::Justify: alignment->SetAttributeText("horizontal", u"justify"); break;
        default: break;
        }
        // The format calls the middle position center. Bottom is its default for a missing
        // attribute, so the default branch has nothing to write.
        switch (A::Vertical(word)) {
        case A::Top: alignment->SetAttributeText("vertical", u"top"); break;
        case A::Middle: alignment->SetAttributeText("vertical", u"center"); break;
        default: break;
        }
    }
    // Wrapping is held apart from the alignment word, so a style that only wraps arrives here with
    // no alignment element yet.
    if (style.wrap) {
        if (!alignment)
            alignment = w.Append(xf, "alignment");
        alignment->SetAttributeText("wrapText", u"1");
    }
    if (style.IndentLevel() != 0 || style.ShrinksToFit()) {
        if (!alignment)
            alignment = w.Append(xf, "alignment");
        // The enclosing test also passes for a style that only shrinks to fit; this one keeps a
        // needless indent of 0 out of the file.
        if (style.IndentLevel() != 0)
            alignment->SetAttributeText("indent", XlsxNumber(style.IndentLevel()));
        if (style.ShrinksToFit())
            alignment->SetAttributeText("shrinkToFit", u"1");
    }
    // Tested after all three steps above, since any of them may have created the element.
    if (alignment)
        xf->SetAttributeText("applyAlignment", u"1");
    // Unlocked input cells of a protected sheet stay unlocked.
    if (!style.Locked() || style.Hidden()) {
        // The format assumes locked and not hidden, so only departures from that are written; an
        // ordinary locked, visible style gets no protection element. It comes after alignment, as
        // the schema orders them.
        xf->SetAttributeText("applyProtection", u"1");
        NodePtr protection = w.Append(xf, "protection");
        if (!style.Locked())
            protection->SetAttributeText("locked", u"0");
        if (style.Hidden())
            protection->SetAttributeText("hidden", u"1");
    }
}

// Which source fills were the gray125 pattern, read before the rewrite.
std::vector<bool> XlsxGray125Fills(const Xml::CElement& styleSheet)
{
    // One flag for each source fill in source order, so that entry i answers for fill index i.
    std::vector<bool> gray;
    for (const Xml::CElement& fill : styleSheet.Child(Xml::MainNs, "fills").Children()) {
        const std::vector<Xml::CElement> children = fill.Children();
        // A fill without children still adds a false entry; skipping it would shift the flags of
        // all the fills behind it. A gradient has no patternType and so gives false too.
        gray.push_back(!children.empty() &&
                       Xml::EqualsNoCase(children.front().AttributeOr(Xml::NoNs, "patternType"), "gray125"));
    }
    return gray;
}

} // namespace

// Appends one colour element under the given name; the colour's type decides which attribute
// identifies it. The element is added before the type is looked at, so an unset colour leaves it
// bare. Font, fill, gradient and border writers all come through here.
void Save::Color(const Spreadsheet::Color& color, const NodePtr& parent, const std::string& name)
{
    using Spreadsheet::Color;
    NodePtr node = parent->AppendChild(name);
    ::Utils::Assert(node.Get() != nullptr, u"Save::Color: Node was not created");
    switch (color.Type) {
    case Color::ThemeColor:
        // The invalid marker means that no theme entry was chosen. Written out, it would be read
        // as a huge index.
        if (color.Val != ::Utils::Invalid<uint32_t>)
            node->SetAttributeText("theme", XlsxNumber(color.Val));
        if (color.Tint != 0)
            node->SetAttributeText("tint", XlsxDouble(color.Tint));
        break;
    case Color::Rgb: {
        char text[12];
        // Alpha 0 counts as not given: silver is written as C0C0C0, and with an alpha of 255 as
        // FFC0C0C0.
        if (color.Alpha != 0)
            std::snprintf(text, sizeof text, "%02X%02X%02X%02X", color.Alpha, Spreadsheet::RedOf(color.Clr),
                          Spreadsheet::GreenOf(color.Clr), Spreadsheet::BlueOf(color.Clr));
        else
            std::snprintf(text, sizeof text, "%02X%02X%02X", Spreadsheet::RedOf(color.Clr),
                          Spreadsheet::GreenOf(color.Clr), Spreadsheet::BlueOf(color.Clr));
        node->SetAttributeText("rgb", Xml::Wide(text));
        break;
    }
    case Color::Indexed:
        if (color.Val != ::Utils::Invalid<uint32_t>)
            node->SetAttributeText("indexed", XlsxNumber(color.Val));
        break;
    case Color::System:
        // SpreadsheetML colours have no system-colour attribute; window text
        // and window are the palette's two system entries.
        if (color.Val == 9)
            node->SetAttributeText("indexed", XlsxNumber(Color::IndexWindowText));
        else if (color.Val == 8)
            node->SetAttributeText("indexed", XlsxNumber(Color::IndexWindowBackground));
        // A system colour other than these two leaves the element without an identifying
        // attribute.
        break;
    default:
        break;
    }
    if (color.Shade != 0)
        node->AppendChild("shade")->SetAttributeText("val", XlsxNumber(color.Shade));
    if (color.LumMod != Color::LumModNotSet)
        node->AppendChild("lumMod")->SetAttributeText("val", XlsxNumber(color.LumMod));
    if (color.LumOff != 0)
        node->AppendChild("lumOff")->SetAttributeText("val", XlsxNumber(color.LumOff));
}

// Replaces the collections one at a time. The calls need not follow the schema's sequence, because
// Collection finds the place itself: numFmts is written after fonts and still lands before them.
void Save::StylesDocument(CDataFile& part, Spreadsheet::Book& book)
{
    const Xml::CPart parsed(part.Document());
    const Xml::CElement sheet = parsed.Root(Xml::MainNs, "styleSheet");
    ::Utils::Assert(static_cast<bool>(sheet), u"Styles: missed Root node.");
    // Has to run before the fills are written, since afterwards the source's pattern names are
    // gone.
    const std::vector<bool> gray125 = XlsxGray125Fills(sheet);
    const XlsxStyleWriter w(Xml::NodeOf(sheet), std::string(sheet.Prefix()));

    // Each collection is made in a document of its own and set in the style
    // sheet in one edit: made in place, every element added would move the
    // rest of the sheet's text.
    const auto write = [&w](std::string_view local, size_t count, const auto& fill) {
        // The temporary root takes the collection's name, but only its children are carried over.
        const XmlLib::Parser::DocumentPtr built = XmlLib::Parser::Parse("<" + w.Name(local) + " />");
        // The entries are complete before the live sheet is touched, so an exception while filling
        // leaves that collection as it was.
        fill(built->Root());
        w.Collection(local, count)->ReplaceChildrenWith(built->Root());
    };
    // Without this test an empty table would wipe the source's fonts, and formats would point at
    // nothing. The same guard stands before each collection below.
    if (const unsigned n = book.Fonts().Count())
        write("fonts", n, [&](const NodePtr& fonts) {
            for (const auto& font : book.Fonts())
                XlsxWriteFont(w, fonts, *font);
        });
    if (const unsigned n = book.Fills().Count())
        write("fills", n, [&](const NodePtr& fills) {
            // Runs by index because the flag belongs to a position. Index 1 is where the format
            // reserves the gray125 fill, so it is permitted there even without a source flag; a
            // red solid fill at 1 still goes out solid. Fills added beyond the source's list get
            // false.
            for (unsigned i = 0; i < n; ++i)
                XlsxWriteFill(w, fills, *book.Fills().Item(i), i == 1 || (i < gray125.size() && gray125[i]));
        });
    if (const unsigned n = book.Borders().Count())
        write("borders", n, [&](const NodePtr& borders) {
            for (const auto& border : book.Borders())
                XlsxWriteBorder(w, borders, *border);
        });
    if (const size_t n = book.GetNumberFormats().Count())
        write("numFmts", n, [&](const NodePtr& formats) {
            for (const auto& [id, text] : book.GetNumberFormats().Entries()) {
                // Both are required: a reader refuses the style sheet without
                // either, General's id 0 included.
                NodePtr format = w.Append(formats, "numFmt");
                // The id is the entry's own key and not its position, as formats refer to number
                // formats by id.
                format->SetAttributeText("numFmtId", XlsxNumber(id));
                format->SetAttributeText("formatCode", text);
            }
        });
    // These are the records that worksheet cells point to by index, so none may be skipped or
    // reordered.
    if (const unsigned n = book.Styles().Count())
        write("cellXfs", n, [&](const NodePtr& formats) {
            for (const auto& style : book.Styles())
                XlsxWriteXf(w, formats, *style, true);
        });
    // The xfId of a cell format and of a named cell style points into this collection, so its
    // order has to hold as well.
    if (const unsigned n = book.CellStyleFormats().Count())
        write("cellStyleXfs", n, [&](const NodePtr& formats) {
            for (const auto& style : book.CellStyleFormats())
                XlsxWriteXf(w, formats, *style, false);
        });
    // Only defined styles are written, so they are counted first for the count attribute. The test
    // here and the one in the loop below must stay the same.
    unsigned written = 0;
    for (const auto& style : book.CellStyles())
        written += style->defined ? 1 : 0;
    if (written != 0)
        write("cellStyles", written, [&](const NodePtr& styles) {
            for (const auto& style : book.CellStyles()) {
                if (!style->defined)
                    continue;
                NodePtr node = w.Append(styles, "cellStyle");
                if (!style->name.empty())
                    node->SetAttributeText("name", style->name);
                // Required: a style without one stands on the first format.
                node->SetAttributeText("xfId", XlsxNumber(style->xf == Spreadsheet::Style::None ? 0 : style->xf));
                // Zero is a real built-in id, the Normal style, so only a negative number means
                // that there is none.
                if (style->bid >= 0)
                    node->SetAttributeText("builtinId", XlsxNumber(style->bid));
                if (style->cust)
                    node->SetAttributeText("customBuiltin", u"1");
            }
        });
    part.Document()->Text();
}

void Save::Styles(CRoot& root, Spreadsheet::Book& book)
{
    const std::u16string path = BookPartPath(root, u"styles", u"xl/styles.xml");
    CDataFile* part = AsDataFile(Utils::FindItem(root, path));
    // A package may come without a style sheet; its cells then refer to
    // none, and refusing the save would leave the book unsaveable.
    if (!part)
        return;
    // The part exists but could not be parsed. Stopping before any edit reports its path and the
    // parser's reason, and StylesDocument can rely on having a document.
    if (!part->Document())
        throw Spreadsheet::Exception(u"'" + path + u"' is not well-formed XML: " + Xml::Wide(part->Failure()));
    StylesDocument(*part, book);
}

} // namespace Xlsm
