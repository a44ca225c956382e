// The formatting block of a save's new globals substream: Font, Format, XF
// and (when needed) XFCRC and XFExt records written from the book's tables,
// and a Palette record when the book's palette is not the default one.

#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/StyleRecords.h"

#include "foundation/DynamicArray.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/ColorMatch.h"
#include "model/ColorResolution.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/Theme.h"
#include "platform/SystemColors.h"

#include <cmath>
#include <iterator>
#include <memory>

namespace Xls::Save {

namespace {

using Spreadsheet::Color;
using ExtItems = std::vector<std::unique_ptr<Structures::ExtProps::Prop>>;

constexpr unsigned AutomaticFore = 64;
constexpr unsigned AutomaticBack = 65;

// System colours resolve as the program draws them: the theme's window
// and window-text entries and the palette's automatic entries stand for
// them. Without them those colours resolve to black, and a save would write
// black where the program draws white.
std::uint32_t Resolved(const Spreadsheet::Book& book, const Color& color)
{
    const Spreadsheet::Theme::Theme* theme = book.GetTheme();
    return theme ? Spreadsheet::Theme::ResolveColorRef(*theme, color, &Platform::BookSystemColor) & 0x00FFFFFFu
                 : color.Clr;
}

// The palette index a colour is written with: its own when indexed, else
// the first entry equal or near (FindColor), else the entry nearest its
// RGB value: readers without the extension records see that colour,
// not black. Automatic for an automatic colour.
unsigned PaletteIndex(const Spreadsheet::Book& book, const Color& color, unsigned automatic)
{
    if (color.Type == Color::Indexed)
        return color.Val;
    const Spreadsheet::Theme::Theme* theme = book.GetTheme();
    if (color.Type == Color::Automatic || !theme)
        return automatic;
    const std::uint32_t rgb = Resolved(book, color);
    if (const std::uint32_t found = Spreadsheet::FindColor(theme->indexed, Color::FromRgb(rgb)); found < AutomaticFore)
        return found;
    unsigned nearest = automatic;
    long best = -1;
    for (unsigned i = 0; i < AutomaticFore && i < theme->indexed.size(); ++i) {
        const std::uint32_t entry = Resolved(book, theme->indexed[i]);
        const long red = long{Spreadsheet::RedOf(entry)} - Spreadsheet::RedOf(rgb);
        const long green = long{Spreadsheet::GreenOf(entry)} - Spreadsheet::GreenOf(rgb);
        const long blue = long{Spreadsheet::BlueOf(entry)} - Spreadsheet::BlueOf(rgb);
        const long distance = red * red + green * green + blue * blue;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

// A font's automatic colour.
constexpr unsigned AutomaticFont = 0x7FFF;

Records::Ptr NewFont(const Spreadsheet::Book& book, const Spreadsheet::Font& font)
{
    auto* record = new Records::CFont;
    record->fontName = font.name.empty() ? CXlString{} : CXlString::FromText(font.name, 0xFF, true);
    // Twentieths of a point, within the one to 409.55 points readers take.
    if (font.size != 0) {
        const double twips = font.size * 20;
        record->dyHeight = static_cast<std::uint16_t>(twips >= 8191 ? 8191 : twips > 20 ? std::lround(twips) : 20);
    }
    record->bls = font.b ? 700 : 400;
    record->flags[0] = static_cast<std::uint8_t>((font.i ? Records::CFont::ItalicBit : 0) |
                                                 (font.b ? Records::CFont::BoldBit : 0) |
                                                 (font.s ? Records::CFont::StrikeBit : 0));
    record->uls = font.us;
    record->bFamily = font.fam;
    record->bCharSet = font.cs;
    record->sss = font.sc;
    record->icv = static_cast<std::uint16_t>(PaletteIndex(book, font.clr, AutomaticFont));
    return Records::Ptr(record);
}

unsigned LineStyle(std::int32_t style)
{
    switch (style) {
    case Spreadsheet::BorderElement::Thin: return 1;
    case Spreadsheet::BorderElement::Medium: return 2;
    case Spreadsheet::BorderElement::Thick: return 5;
    case Spreadsheet::BorderElement::Double: return 6;
    case Spreadsheet::BorderElement::Dashed: return 3;
    default: return 0;
    }
}

// A line colour the palette holds only approximately (a theme colour, a
// tint, an RGB value) goes with the format as an extension item too, as a
// fill's and a font's do: readers that know the extension show it exactly.
template <class Item>
void PutLineColor(const Spreadsheet::Color& color, ExtItems& items)
{
    if (color.Type != Color::Automatic && color.Type != Color::Indexed)
        items.push_back(std::make_unique<Item>(color));
}

void PutBorders(Spreadsheet::Book& book, const Spreadsheet::Style& style, Records::CXfBody& body, ExtItems& items)
{
    const Spreadsheet::Border* border = style.border != Spreadsheet::Style::None ? book.Borders().Item(style.border)
                                                                                  : nullptr;
    if (!border)
        return;
    unsigned dg[4] = {0, 0, 0, 0};
    unsigned icv[4] = {0, 0, 0, 0};
    const Spreadsheet::Border::Edge* edges[4] = {&border->Left(), &border->Right(), &border->Top(),
                                                 &border->Bottom()};
    for (int i = 0; i < 4; ++i) {
        const Spreadsheet::Border::Edge& edge = *edges[i];
        if (!edge || edge->Style() == Spreadsheet::BorderElement::None)
            continue;
        dg[i] = edge->FileStyle() != 0 ? static_cast<unsigned>(edge->FileStyle()) : LineStyle(edge->Style());
        icv[i] = PaletteIndex(book, edge->GetColor(), AutomaticFore) & 0x7F;
    }
    namespace Ext = Structures::ExtProps;
    if (dg[0] != 0)
        PutLineColor<Ext::BorderLeft>(border->Left()->GetColor(), items);
    if (dg[1] != 0)
        PutLineColor<Ext::BorderRight>(border->Right()->GetColor(), items);
    if (dg[2] != 0)
        PutLineColor<Ext::BorderTop>(border->Top()->GetColor(), items);
    if (dg[3] != 0)
        PutLineColor<Ext::BorderBottom>(border->Bottom()->GetColor(), items);
    body.SetSides(dg[0], dg[1], dg[2], dg[3]);
    body.SetSideColors(icv[0], icv[1], icv[2], icv[3]);
    // One diagonal line, drawn either way or both: the upward one's look
    // where both are set.
    const auto draws = [](const Spreadsheet::Border::Edge& edge) {
        return edge && edge->Style() != Spreadsheet::BorderElement::None;
    };
    const bool up = draws(border->DiagonalUp()), down = draws(border->DiagonalDown());
    if (!up && !down)
        return;
    const Spreadsheet::Border::Edge& line = up ? border->DiagonalUp() : border->DiagonalDown();
    body.SetDiagonal((up ? 2u : 0u) | (down ? 1u : 0u), PaletteIndex(book, line->GetColor(), AutomaticFore) & 0x7F,
                     line->FileStyle() != 0 ? static_cast<unsigned>(line->FileStyle()) : LineStyle(line->Style()));
    PutLineColor<Structures::ExtProps::BorderDiagonal>(line->GetColor(), items);
}

void PutFill(Spreadsheet::Book& book, const Spreadsheet::Style& style, Records::CXfBody& body, ExtItems& items)
{
    if (style.fill == Spreadsheet::Style::None) {
        body.SetFillColors(AutomaticFore, AutomaticBack);
        return;
    }
    const Spreadsheet::Fill* fill = book.Fills().Item(style.fill);
    if (!fill || fill->GetPattern() != Spreadsheet::Fill::PatternSolid)
        return;
    body.SetFls(1);
    if (fill->Background().Type == Color::Indexed) {
        body.SetFillColors(fill->Background().Val & 0x7F, AutomaticBack);
        return;
    }
    // The nearest palette entry for readers without the extension.
    body.SetFillColors(PaletteIndex(book, fill->Foreground(), AutomaticFore), AutomaticFore);
    items.push_back(std::make_unique<Structures::ExtProps::BgColor>(fill->Background()));
    items.push_back(std::make_unique<Structures::ExtProps::FgColor>(fill->Foreground()));
}

unsigned Alc(std::uint32_t align)
{
    switch (Spreadsheet::Alignment::Horizontal(align)) {
    case Spreadsheet::Alignment::Left: return 1;
    case Spreadsheet::Alignment::Center: return 2;
    case Spreadsheet::Alignment::Right: return 3;
    case Spreadsheet::Alignment::Justify: return 5;
    default: return 0;
    }
}

unsigned AlcV(std::uint32_t align)
{
    switch (align & Spreadsheet::Alignment::VerticalMask) {
    case Spreadsheet::Alignment::Top: return 0;
    case Spreadsheet::Alignment::Middle: return 1;
    case Spreadsheet::Alignment::Bottom: return 2;
    default: return 0;
    }
}

// The file XF index of each style format position: the style formats sit
// in the cell-format table at their XF indexes, marked by their fStyle bit.
std::vector<std::uint16_t> StyleXfIndexes(Spreadsheet::Book& book)
{
    std::vector<std::uint16_t> indexes;
    for (unsigned i = 0; i < book.Styles().Count(); ++i)
        if (book.Styles().Item(i)->protection & Records::CXF::StyleBit)
            indexes.push_back(static_cast<std::uint16_t>(i));
    return indexes;
}

Records::CXF* NewXf(Spreadsheet::Book& book, const Spreadsheet::Style& style, const std::vector<std::uint16_t>& styleXfs,
                    ExtItems& items)
{
    auto* xf = new Records::CXF;
    xf->flags = style.protection & 0x0F;
    if (style.numFmt != Spreadsheet::Style::None)
        xf->ifmt = style.numFmt;
    if (style.font != Spreadsheet::Style::None) {
        xf->ifnt = static_cast<std::uint16_t>(Records::CFont::Number(style.font));
        if (const Spreadsheet::Font* font = book.Fonts().Item(style.font))
            if (font->clr.Type != Color::Automatic && font->clr.Type != Color::Indexed) {
                auto scheme = std::make_unique<Structures::ExtProps::FontScheme>();
                scheme->scheme = font->sch;
                items.push_back(std::move(scheme));
                items.push_back(std::make_unique<Structures::ExtProps::TextColor>(font->clr));
            }
    }
    Records::CXfBody body;
    body.attributes = style.xfAttributes;
    PutBorders(book, style, body, items);
    PutFill(book, style, body, items);
    body.SetAlignment(Alc(style.align), style.wrap, AlcV(style.align));
    body.indent = style.indent & (Spreadsheet::Style::IndentLevelMask | Spreadsheet::Style::ShrinkToFitBit);
    body.SetHasXFExt(!items.empty());
    if (xf->IsStyle()) {
        xf->style = body;
    } else {
        // A cell format without a style format it names takes XF 0, the
        // Normal style's.
        xf->ixfParent = style.xfId < styleXfs.size() ? styleXfs[style.xfId] : 0;
        xf->cell = body;
    }
    return xf;
}

} // namespace

void AppendFormatting(CContext& context, CSubstream& out)
{
    Spreadsheet::Book& book = *context.book;
    for (const auto& font : book.Fonts())
        out.Append(NewFont(book, *font));
    for (const auto& [id, text] : book.GetNumberFormats().Entries()) {
        auto* format = new Records::CFormat;
        format->ifmt = id;
        format->stFormat = CXlString::FromText(text, 0xFFFF);
        out.Append(Records::Ptr(format));
    }

    const std::vector<std::uint16_t> styleXfs = StyleXfIndexes(book);
    std::vector<std::uint8_t> checked;
    std::vector<Records::Ptr> extensions;
    std::uint16_t written = 0;
    for (const auto& style : book.Styles()) {
        ExtItems items;
        Records::CXF* xf = NewXf(book, *style, styleXfs, items);
        out.Append(Records::Ptr(xf));
        AppendXfBytes(*xf, checked);
        if (!items.empty()) {
            auto* ext = new Records::CXFExt;
            ext->ixfe = written;
            ext->items = std::move(items);
            extensions.push_back(Records::Ptr(ext));
        }
        ++written;
    }
    if (extensions.empty())
        return;
    auto* crc = new Records::CXFCRC;
    crc->cxfs = written;
    crc->crc = XfCrc(checked.data(), checked.size());
    out.Append(Records::Ptr(crc));
    for (Records::Ptr& ext : extensions)
        out.Append(std::move(ext));
}

void AppendPalette(CContext& context, CSubstream& out)
{
    const Spreadsheet::Theme::Theme* theme = context.book->GetTheme();
    if (!theme || theme->indexed.size() < 64)
        return;
    // Entries 8 to 63 are the file's; 0 to 7 and the system entries are fixed.
    bool custom = false;
    auto* palette = new Records::CPalette;
    Records::Ptr owner(palette);
    for (unsigned i = 8; i < 64; ++i) {
        const std::uint32_t rgb = Resolved(*context.book, theme->indexed[i]);
        custom = custom || rgb != Spreadsheet::Theme::Theme::DefaultPaletteColor(i);
        palette->colors.insert(palette->colors.end(),
                               {Spreadsheet::RedOf(rgb), Spreadsheet::GreenOf(rgb), Spreadsheet::BlueOf(rgb), 0});
    }
    if (custom)
        out.Append(owner);
}

} // namespace Xls::Save
