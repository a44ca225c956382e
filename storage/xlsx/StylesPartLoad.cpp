// The style sheet into the book's format tables. Every collection is read
// in document order, so the n-th element becomes entry n of its table and
// the indexes cells, rows, columns and formats hold keep their meaning.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/StylesPart.h"

#include "foundation/DynamicArray.h"
#include "foundation/SerializationError.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/TableStyle.h"
#include "model/Theme.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include "workbook/LoadNotes.h"

namespace Xlsm::Load {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;

namespace {

// Silver, which the gray125 pattern is drawn in.
constexpr uint32_t kGray125 = 0xC0C0C0;

std::optional<uint16_t> XlsxIndexAttribute(const CElement& element, std::string_view name)
{
    const auto value = Xml::ToInteger(element.AttributeOr(NoNs, name));
    if (!value || *value < 0 || *value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(*value);
}

// Room kept at the end of the cell-format, font and number-format tables
// for the built-in entries a loaded book adds after its own.
constexpr size_t kXlsxBuiltInRoom = 256;

// A collection's entries, as many as a 16-bit index reaches less `room`:
// the rest are left out, as the open says (what uses them looks plain).
// The partial-format table gets no built-ins, so it passes no room.
std::vector<CElement> XlsxEntries(const CElement& styleSheet, std::string_view collection, Spreadsheet::Book& book,
                                  size_t room = kXlsxBuiltInRoom)
{
    std::vector<CElement> entries = styleSheet.Child(MainNs, collection).Children();
    const size_t reached = Spreadsheet::DynamicArray<Spreadsheet::Style>::MaxCount - room;
    if (entries.size() > reached) {
        WbLib::NoteLoadLoss(book, u"Style entries past the last the program holds, left out: what uses them looks plain",
                            Xml::Wide(collection), entries.size() - reached);
        entries.resize(reached);
    }
    return entries;
}

// Double and accounting underlines survive a save as what they were.
uint8_t XlsxUnderlineStyle(std::string_view val)
{
    if (Xml::EqualsNoCase(val, "double"))
        return Spreadsheet::Font::UnderlineDouble;
    if (Xml::EqualsNoCase(val, "singleAccounting"))
        return Spreadsheet::Font::UnderlineSingleAccounting;
    if (Xml::EqualsNoCase(val, "doubleAccounting"))
        return Spreadsheet::Font::UnderlineDoubleAccounting;
    return 0;
}

// The theme font a font stands for: 1 major, 2 minor, 0 none.
uint8_t XlsxFontScheme(std::string_view val)
{
    return Xml::EqualsNoCase(val, "major") ? 1 : Xml::EqualsNoCase(val, "minor") ? 2 : 0;
}

// A cell style's own index: set when the apply attribute is not 0, an
// absent one counting as 1, so the font 0 that writers give their Normal
// style is the font its cells show. A style whose flag is 0 leaves the
// entry out whatever index stands beside it, as other readers show it.
std::optional<uint16_t> XlsxStyleFormatIndex(const CElement& xf, std::string_view id, std::string_view apply)
{
    return xf.BoolAttribute(apply, true) ? XlsxIndexAttribute(xf, id) : std::nullopt;
}

// A cell format's index: set as a style's is, so plain cells without a
// flag show their font 0. A cell format that does not apply its own entry
// shows its cell style's (style, when it has one) where its own is the
// style's, as a format that leaves its look to its style is written. An
// entry of its own that differs from the style's is shown whatever the flag
// says, as other readers show it (writers put the flag at 0 beside a colour
// of the cell's own).
std::optional<uint16_t> XlsxFormatIndex(const CElement& xf, std::string_view id, std::string_view apply,
                                        const CElement* style)
{
    const std::optional<uint16_t> index = XlsxIndexAttribute(xf, id);
    if (xf.BoolAttribute(apply, true))
        return index;
    const std::optional<uint16_t> styles = style ? XlsxStyleFormatIndex(*style, id, apply) : std::nullopt;
    if (index && *index != styles.value_or(0))
        return index;
    return styles;
}

template <class T>
void XlsxAppend(Spreadsheet::DynamicArray<T>& table, const Spreadsheet::SharedPtr<T>& record)
{
    *table.Item(table.Add()) = *record;
}

// A gradient from its first stop's colour to its last stop's: along its
// degree, or from the centre out for a path gradient.
void XlsxGradientFill(const CElement& gradient, Spreadsheet::Fill& fill)
{
    const bool path = Xml::EqualsNoCase(gradient.AttributeOr(NoNs, "type"), "path");
    fill.SetPattern(path ? Spreadsheet::Fill::PatternPathGradient : Spreadsheet::Fill::PatternLinearGradient);
    const std::optional<double> degree = Xml::ToDouble(gradient.AttributeOr(NoNs, "degree"));
    if (!path && degree && std::isfinite(*degree)) {
        const double turned = std::fmod(std::round(*degree), 360.0);
        fill.SetGradientDegree(static_cast<std::int32_t>(turned < 0 ? turned + 360 : turned));
    }
    Spreadsheet::Color first = Spreadsheet::Color::FromRgb(0xFFFFFF);
    Spreadsheet::Color last = first;
    bool any = false;
    for (const CElement& stop : gradient.Children(MainNs, "stop")) {
        Spreadsheet::Color colour;
        if (!Impl::ReadColor(stop.Child(MainNs, "color"), MainNs, colour))
            continue;
        if (!any)
            first = colour;
        last = colour;
        any = true;
    }
    fill.SetBackground(first);
    fill.SetForeground(last);
}

} // namespace

uint16_t NumFmt(const CElement& numFmt, Spreadsheet::Book& book)
{
    const uint16_t id = XlsxIndexAttribute(numFmt, "numFmtId").value_or(0);
    book.GetNumberFormats().Insert(id, Xml::Wide(numFmt.AttributeOr(NoNs, "formatCode")));
    return id;
}

Spreadsheet::SharedPtr<Spreadsheet::Font> Font(const CElement& element)
{
    auto font = Spreadsheet::MakeShared<Spreadsheet::Font>();
    for (const CElement& child : element.Children()) {
        const std::optional<std::string> val = child.Attribute(NoNs, "val");
        if (child.Is(MainNs, "b"))
            font->b = !val || Xml::ToBool(*val, false);
        else if (child.Is(MainNs, "i"))
            font->i = !val || Xml::ToBool(*val, false);
        else if (child.Is(MainNs, "u")) {
            font->u = !val || !Xml::EqualsNoCase(*val, "none");
            font->us = XlsxUnderlineStyle(val.value_or("single"));
        }
        else if (child.Is(MainNs, "family"))
            font->fam = static_cast<uint8_t>(Xml::ToInteger(val.value_or("")).value_or(font->fam));
        else if (child.Is(MainNs, "strike"))
            font->s = !val || Xml::ToBool(*val, true);
        else if (child.Is(MainNs, "name"))
            font->SetName(Xml::Wide(val.value_or("")));
        else if (child.Is(MainNs, "color"))
            Impl::ReadColor(child, MainNs, font->clr);
        else if (child.Is(MainNs, "scheme"))
            font->sch = XlsxFontScheme(val.value_or(""));
        else if (child.Is(MainNs, "vertAlign"))
            font->sc = Xml::EqualsNoCase(val.value_or(""), "superscript") ? Spreadsheet::Font::Superscript
                       : Xml::EqualsNoCase(val.value_or(""), "subscript") ? Spreadsheet::Font::Subscript
                                                                           : Spreadsheet::Font::ScriptNormal;
        else if (child.Is(MainNs, "charset"))
            font->cs = static_cast<uint8_t>(Xml::ToInteger(val.value_or("")).value_or(font->cs));
        else if (child.Is(MainNs, "sz")) {
            const auto size = Xml::ToDouble(val.value_or(""));
            if (size && std::fabs(*size) < 1e6)
                font->size = *size;
        }
    }
    return font;
}

Spreadsheet::SharedPtr<Spreadsheet::Fill> Fill(const CElement& element, bool differential)
{
    using Spreadsheet::Color;
    auto fill = Spreadsheet::MakeShared<Spreadsheet::Fill>();
    // No fill has no colours either: the book's own empty fill is made so,
    // and a loaded one must equal it or every load adds another.
    const auto none = [&fill] {
        fill->SetPattern(Spreadsheet::Fill::PatternNone);
        fill->SetBackground(Color());
        fill->SetForeground(Color());
        return fill;
    };
    const std::vector<CElement> children = element.Children();
    if (children.empty())
        return none(); // keeps its place, so the fills after it keep theirs
    const CElement pattern = children.front();
    if (pattern.Is(MainNs, "gradientFill")) {
        XlsxGradientFill(pattern, *fill);
        return fill;
    }
    const std::string type = pattern.AttributeOr(NoNs, "patternType");
    // A cell fill's pattern without a type is no fill, as the schema's
    // default says (producers write the empty fill so); only a differential
    // format's means solid.
    const bool untypedPattern = type.empty() && pattern.Is(MainNs, "patternFill");
    if (Xml::EqualsNoCase(type, "none") || (untypedPattern && !differential)) {
        return none();
    } else if (Xml::EqualsNoCase(type, "gray125")) {
        const Color silver = Color::FromRgb(kGray125);
        fill->SetPattern(Spreadsheet::Fill::PatternSolid);
        fill->SetBackground(silver);
        fill->SetForeground(silver);
    } else if (type.empty() || Xml::EqualsNoCase(type, "solid")) {
        Color background;
        Color foreground;
        Impl::ReadColor(pattern.Child(MainNs, "bgColor"), MainNs, background);
        Impl::ReadColor(pattern.Child(MainNs, "fgColor"), MainNs, foreground);
        if (foreground.Type == Color::Automatic ||
            (foreground.Type == Color::Indexed && foreground.Val == Color::IndexWindowText))
            foreground = background;
        fill->SetPattern(Spreadsheet::Fill::PatternSolid);
        fill->SetBackground(background);
        fill->SetForeground(foreground);
    } else if (const auto* name = std::find_if(std::begin(kFillPatternNames), std::end(kFillPatternNames),
                                               [&type](std::string_view n) { return Xml::EqualsNoCase(type, n); });
               name != std::end(kFillPatternNames)) {
        // The marks in the foreground colour over the background colour;
        // automatic colours stay automatic (window text over window).
        Color background;
        Color foreground;
        Impl::ReadColor(pattern.Child(MainNs, "bgColor"), MainNs, background);
        Impl::ReadColor(pattern.Child(MainNs, "fgColor"), MainNs, foreground);
        fill->SetPattern(static_cast<std::int32_t>(name - std::begin(kFillPatternNames)));
        fill->SetBackground(background);
        fill->SetForeground(foreground);
    }
    return fill;
}

Spreadsheet::SharedPtr<Spreadsheet::BorderElement> Edge(const CElement& border, std::string_view name)
{
    const CElement edge = border.Child(MainNs, name);
    if (!edge)
        return {};
    // Every line kind of the file; those the model has no line for show
    // as its nearest and keep their own kind for the save.
    const std::string styleText = edge.AttributeOr(NoNs, "style");
    int32_t code = 0;
    for (int32_t i = 1; i < static_cast<int32_t>(std::size(kBorderStyleNames)); ++i)
        if (Xml::EqualsNoCase(styleText, kBorderStyleNames[i]))
            code = i;
    const int32_t style = Spreadsheet::BorderElement::FromXlsLineStyle(code);
    Spreadsheet::Color color = Spreadsheet::BorderElement().GetColor();
    if (style != Spreadsheet::BorderElement::None)
        Impl::ReadColor(edge, MainNs, color);
    return Spreadsheet::MakeShared<Spreadsheet::BorderElement>(style, color,
                                                               Spreadsheet::BorderElement::FileStyleOf(code));
}

Spreadsheet::SharedPtr<Spreadsheet::Border> Border(const CElement& element)
{
    auto border = Spreadsheet::MakeShared<Spreadsheet::Border>();
    // Some producers name the left and right edges by the text direction.
    border->SetLeft(element.Child(MainNs, "left") ? Edge(element, "left") : Edge(element, "start"));
    border->SetRight(element.Child(MainNs, "right") ? Edge(element, "right") : Edge(element, "end"));
    border->SetTop(Edge(element, "top"));
    border->SetBottom(Edge(element, "bottom"));
    // One diagonal line drawn each way the flags name.
    if (auto diagonal = Edge(element, "diagonal")) {
        if (element.BoolAttribute("diagonalUp", false))
            border->SetDiagonalUp(diagonal);
        if (element.BoolAttribute("diagonalDown", false))
            border->SetDiagonalDown(diagonal);
    }
    return border;
}

uint32_t HorizontalAlignment(std::string_view text, Spreadsheet::Book& book)
{
    namespace A = Spreadsheet::Alignment;
    if (Xml::EqualsNoCase(text, "left"))
        return A::Left;
    if (Xml::EqualsNoCase(text, "center") || Xml::EqualsNoCase(text, "centerContinuous"))
        return A::Center;
    if (Xml::EqualsNoCase(text, "right"))
        return A::Right;
    // What the writer writes for justified text reads back as justified;
    // general is the default and no cause for a message.
    if (Xml::EqualsNoCase(text, "justify") || Xml::EqualsNoCase(text, "distributed"))
        return A::Justify;
    if (!text.empty() && !Xml::EqualsNoCase(text, "general")) {
        book.GetConsole().WriteLine(u"Unsupported horizontal alignment '" + Xml::Wide(text) + u"'");
        WbLib::NoteLoadLoss(book, u"Alignments this program does not know, shown as general", Xml::Wide(text));
    }
    return A::General;
}

uint32_t VerticalAlignment(std::string_view text, Spreadsheet::Book& book)
{
    namespace A = Spreadsheet::Alignment;
    if (Xml::EqualsNoCase(text, "top"))
        return A::Top;
    if (Xml::EqualsNoCase(text, "center") || Xml::EqualsNoCase(text, "middle"))
        return A::Middle;
    if (!text.empty() && !Xml::EqualsNoCase(text, "bottom")) {
        book.GetConsole().WriteLine(u"Unsupported vertical alignment '" + Xml::Wide(text) + u"'");
        WbLib::NoteLoadLoss(book, u"Alignments this program does not know, shown as bottom", Xml::Wide(text));
    }
    return A::Bottom;
}

// Whether a format's alignment shows otherwise than its cell style's: as
// with its other entries, one of its own shows whatever its flag says.
bool XlsxAlignmentDiffers(const CElement& alignment, const CElement* cellStyle)
{
    const CElement styles = cellStyle ? cellStyle->Child(MainNs, "alignment") : CElement();
    const auto text = [](const CElement& element, const char* name, std::string_view usual) {
        return element ? element.AttributeOr(NoNs, name) : std::string(usual);
    };
    const auto same = [&](const char* name, std::string_view usual) {
        std::string own = alignment.AttributeOr(NoNs, name), other = text(styles, name, usual);
        return Xml::EqualsNoCase(own.empty() ? usual : own, other.empty() ? usual : other);
    };
    return !same("horizontal", "general") || !same("vertical", "bottom") ||
           alignment.BoolAttribute("wrapText", false) != (styles && styles.BoolAttribute("wrapText", false)) ||
           Xml::ToInteger(alignment.AttributeOr(NoNs, "textRotation")).value_or(0) !=
               (styles ? Xml::ToInteger(styles.AttributeOr(NoNs, "textRotation")).value_or(0) : 0) ||
           Xml::ToInteger(alignment.AttributeOr(NoNs, "indent")).value_or(0) !=
               (styles ? Xml::ToInteger(styles.AttributeOr(NoNs, "indent")).value_or(0) : 0) ||
           alignment.BoolAttribute("shrinkToFit", false) != (styles && styles.BoolAttribute("shrinkToFit", false));
}

void Xf(const CElement& xf, Spreadsheet::DynamicArray<Spreadsheet::Style>& table, Spreadsheet::Book& book,
        const std::vector<CElement>* styleXfs)
{
    Spreadsheet::Style& style = *table.Item(table.Add());
    // The mask holds what the element sets; the protection byte keeps its
    // default (locked) until a protection says otherwise.
    style.mask = 0;
    style.xfId = XlsxIndexAttribute(xf, "xfId").value_or(Spreadsheet::Style::None);
    const CElement* cellStyle = styleXfs && style.xfId < styleXfs->size() ? &(*styleXfs)[style.xfId] : nullptr;
    // styleXfs is null while the cell styles' own formats are read.
    const auto formatIndex = [&](std::string_view id, std::string_view apply) {
        return styleXfs ? XlsxFormatIndex(xf, id, apply, cellStyle) : XlsxStyleFormatIndex(xf, id, apply);
    };
    if (const auto id = formatIndex("fontId", "applyFont"))
        style.SetFont(*id);
    if (const auto id = formatIndex("fillId", "applyFill"))
        style.SetFill(*id);
    if (const auto id = formatIndex("borderId", "applyBorder"))
        style.SetBorder(*id);
    if (const auto id = formatIndex("numFmtId", "applyNumberFormat"))
        style.SetNumberFormat(*id);

    const CElement alignment = xf.Child(MainNs, "alignment");
    if (alignment && (xf.BoolAttribute("applyAlignment", true) || XlsxAlignmentDiffers(alignment, cellStyle))) {
        if (const auto horizontal = alignment.Attribute(NoNs, "horizontal"))
            style.SetHorizontalAlignment(HorizontalAlignment(*horizontal, book));
        if (const auto vertical = alignment.Attribute(NoNs, "vertical"))
            style.SetVerticalAlignment(VerticalAlignment(*vertical, book));
        if (alignment.Attribute(NoNs, "wrapText"))
            style.SetWrap(alignment.BoolAttribute("wrapText", false));
        if (const auto rotation = Xml::ToInteger(alignment.AttributeOr(NoNs, "textRotation")))
            style.SetRotation(static_cast<int32_t>(std::clamp<int64_t>(*rotation, -0xFFFF, 0xFFFF)));
        // The level is kept in the four bits the .xls format gives it.
        if (const auto level = Xml::ToInteger(alignment.AttributeOr(NoNs, "indent")))
            style.indent = static_cast<uint8_t>((style.indent & ~Spreadsheet::Style::IndentLevelMask) |
                                                std::clamp<int64_t>(*level, 0, Spreadsheet::Style::IndentLevelMask));
        if (alignment.BoolAttribute("shrinkToFit", false))
            style.indent |= Spreadsheet::Style::ShrinkToFitBit;
    }

    // Without a protection of its own a format is as locked as its cell
    // style says, whatever its apply flag: a flag alone never unlocks a
    // cell that every other reader keeps locked.
    CElement protection = xf.Child(MainNs, "protection");
    if (!protection && cellStyle && !xf.BoolAttribute("applyProtection", true))
        protection = cellStyle->Child(MainNs, "protection");
    if (protection) {
        if (protection.Attribute(NoNs, "hidden"))
            style.SetHidden(protection.BoolAttribute("hidden", false));
        if (protection.Attribute(NoNs, "locked"))
            style.SetLocked(protection.BoolAttribute("locked", false));
    } else if (xf.BoolAttribute("applyProtection", false)) {
        style.SetLocked(true);
    }
}

void CellStyle(const CElement& element, Spreadsheet::Book& book)
{
    Spreadsheet::CellStyle& style = *book.CellStyles().Item(book.CellStyles().Add());
    style.name = Xml::Wide(element.AttributeOr(NoNs, "name"));
    style.xf = XlsxIndexAttribute(element, "xfId").value_or(Spreadsheet::Style::None);
    const auto builtin = Xml::ToInteger(element.AttributeOr(NoNs, "builtinId"));
    style.bid = builtin && *builtin >= 0 && *builtin <= 0xFFFF ? static_cast<int32_t>(*builtin)
                                                                 : Spreadsheet::CellStyle::UserStyle;
    style.cust = element.BoolAttribute("customBuiltin", false);
    style.defined = true;
}

Spreadsheet::IncrementalStyle DifferentialFormat(const CElement& element, Spreadsheet::Book& book)
{
    Spreadsheet::IncrementalStyle format;
    if (const CElement border = element.Child(MainNs, "border"))
        format.border = Border(border);
    if (const CElement fill = element.Child(MainNs, "fill"))
        format.fill = Fill(fill, true);
    if (const CElement font = element.Child(MainNs, "font"))
        format.font = Font(font);
    if (const CElement numFmt = element.Child(MainNs, "numFmt"))
        format.numFmt = NumFmt(numFmt, book);
    return format;
}

void Dxf(const CElement& element, Spreadsheet::Book& book)
{
    auto& table = book.IncrementalStyles();
    table.Item(table.Add())->Assign(DifferentialFormat(element, book));
}

void TableStyle(const CElement& element, Spreadsheet::Book& book)
{
    auto descriptor = Spreadsheet::MakeShared<Spreadsheet::Tables::StyleDescriptor>();
    descriptor->name = Xml::Wide(element.AttributeOr(NoNs, "name"));
    descriptor->pivot = Xml::ToBool(element.AttributeOr(NoNs, "pivot"), true) ? 1 : 0;
    descriptor->table = Xml::ToBool(element.AttributeOr(NoNs, "table"), true) ? 1 : 0;
    static constexpr std::pair<std::string_view, int32_t> kKinds[] = {
        {"wholeTable", 1}, {"headerRow", 2}, {"totalRow", 3}, {"firstRowStripe", 4}, {"firstColumnStripe", 5}};
    for (const CElement& child : element.Children()) {
        if (!Xml::EqualsNoCase(child.LocalName(), "tableStyleElement"))
            continue;
        const std::string type = child.AttributeOr(NoNs, "type");
        for (const auto& [name, kind] : kKinds) {
            if (!Xml::EqualsNoCase(type, name))
                continue;
            if (const auto dxf = XlsxIndexAttribute(child, "dxfId"))
                descriptor->elements[kind] = *dxf;
        }
    }
    book.TableStyleDescriptors().Insert(descriptor);
}

void StylesDocument(Spreadsheet::Book& book, const Xml::CPart& part)
{
    book.Borders().Clear();
    book.CellStyles().Clear();
    book.Fills().Clear();
    book.Fonts().Clear();
    book.CellStyleFormats().Clear();
    book.IncrementalStyles().Clear();
    book.GetNumberFormats().Clear();
    book.Styles().Clear();
    const CElement sheet = part.Root(MainNs, "styleSheet");
    if (!sheet)
        return;
    // Other readers take the last of two where this load takes the first.
    if (const std::string_view twin = Xml::TwinChild(sheet, {"numFmts", "fonts", "fills", "borders", "cellStyleXfs",
                                                             "cellXfs", "cellStyles", "dxfs", "colors"});
        !twin.empty())
        throw Serialization::CException(u"The styles part holds two " + Xml::Wide(twin) +
                                        u" elements; other programs could show the other one, so it is not opened.");
    for (const CElement& child : XlsxEntries(sheet, "numFmts", book))
        NumFmt(child, book);
    for (const CElement& child : XlsxEntries(sheet, "fonts", book))
        XlsxAppend(book.Fonts(), Font(child));
    for (const CElement& child : XlsxEntries(sheet, "fills", book))
        XlsxAppend(book.Fills(), Fill(child));
    for (const CElement& child : XlsxEntries(sheet, "borders", book))
        XlsxAppend(book.Borders(), Border(child));
    const std::vector<CElement> styleXfs = XlsxEntries(sheet, "cellStyleXfs", book);
    for (const CElement& child : XlsxEntries(sheet, "cellXfs", book))
        Xf(child, book.Styles(), book, &styleXfs);
    for (const CElement& child : styleXfs)
        Xf(child, book.CellStyleFormats(), book);
    for (const CElement& child : XlsxEntries(sheet, "cellStyles", book))
        if (Xml::EqualsNoCase(child.LocalName(), "cellStyle"))
            CellStyle(child, book);
    for (const CElement& child : XlsxEntries(sheet, "dxfs", book, 0))
        if (Xml::EqualsNoCase(child.LocalName(), "dxf"))
            Dxf(child, book);
    for (const CElement& child : XlsxEntries(sheet, "tableStyles", book))
        TableStyle(child, book);

    Spreadsheet::Theme::Theme* theme = book.GetTheme();
    if (!theme)
        return;
    unsigned index = 0;
    for (const CElement& entry : sheet.Child(MainNs, "colors").Child(MainNs, "indexedColors").Children()) {
        if (!Xml::EqualsNoCase(entry.LocalName(), "rgbColor"))
            continue;
        std::string rgb;
        for (const auto& [name, value] : entry.Attributes())
            if (Xml::EqualsNoCase(name, "rgb"))
                rgb = value;
        theme->SetIndexedColor(index++, Spreadsheet::Color::FromRgb(HexColor(rgb.size() > 2 ? rgb.substr(2) : "")));
    }
    if (theme->indexed.size() < 56)
        theme->ResetToDefaultPalette();
}

void Styles(CXlsmStgLoader& loader, const std::string& text)
{
    StylesDocument(loader.book, *CXlsmStgLoader::ParsePart(u"xl/styles.xml", text));
}

} // namespace Xlsm::Load
