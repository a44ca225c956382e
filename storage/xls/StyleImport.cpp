/*
 * Turns the formatting records of a globals substream into a book's style tables. Formatting
 * drives the load: fonts first, then number formats, XF records with their extensions, named cell
 * styles and the palette, since each XF looks up a font already in the table. Files number style
 * and cell formats in one XF sequence while the model keeps the style formats in a table of their
 * own, so StylePositions translates between the two. Extension records come last and refine
 * formats that already exist, through visitors that collect or apply their items. Theme is a
 * separate step that hands the theme bytes to a registered reader.
 */
#include "storage/xls/StyleImport.h"

#include "foundation/Assert.h"
#include "foundation/DynamicArray.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/Theme.h"
#include "storage/xls/StyleRecords.h"
#include "workbook/LoadNotes.h"
#include "workbook/extractors/Styles.h"

#include <cmath>

namespace Xls::Load {

namespace {

using Spreadsheet::Color;
using namespace Records::Ids;

// Shared by every book: while it is null, Theme leaves books as they are.
ThemePackageReader g_themeReader = nullptr;

// Asked before each Add that a record leads to, so that a full table ends in a counted loss and
// not in a failed Add.
template <class T>
bool HasRoom(const Spreadsheet::DynamicArray<T>& table)
{
    return table.Count() < Spreadsheet::DynamicArray<T>::MaxCount;
}

// Every record of that id, in file order: the k-th Font, Format or XF
// record is number k wherever it stands, also after a record of another
// kind between them.
template <class T, class Action>
void ForEachOf(const CSubstream& globals, std::uint16_t id, Action action)
{
    // The search resumes at i + 1, or Find would answer the same record again; an answer of Size()
    // or more ends the loop.
    for (std::uint32_t i = globals.Find(id); i < globals.Size(); i = globals.Find(id, i + 1))
        if (const T* record = Records::Cast<T>(globals.Item(i)))
            action(*record);
}

// Adds one entry per record without merging equal fonts: XF records name fonts by their number in
// the file, so a merged duplicate would shift all later ones.
void AddFont(Spreadsheet::Book& book, const Records::CFont& record)
{
    Spreadsheet::Font* font = book.Fonts().Item(book.Fonts().Add());
    Utils::Assert(font != nullptr, u"AddFonts: Font was not created");
    // The record holds twentieths of a point: 210 is 10.5 points.
    font->size = record.dyHeight / 20.0;
    // The weight alone decides. The save writes 700 for bold and 400 for regular, so 400 itself
    // has to stay regular.
    font->b = record.bls > 400;
    font->i = (record.flags[0] & Records::CFont::ItalicBit) != 0;
    font->s = (record.flags[0] & Records::CFont::StrikeBit) != 0;
    font->us = record.uls;
    font->u = record.uls != 0;
    font->cs = record.bCharSet;
    font->fam = record.bFamily;
    font->sc = record.sss;
    font->name = record.fontName.Text();
    // The index is kept unresolved, so that PaletteIndex in the save can write the same number
    // back, 0x7FFF for automatic included. Index 0 leaves the colour the new font came with.
    if (record.icv != 0)
        font->clr = Color(Color::Indexed, record.icv);
}

// Which position among the style formats each style XF takes: cell styles
// and parent indexes name file XF indexes, the model the style format table.
std::vector<std::uint16_t> StylePositions(const CSubstream& globals)
{
    // Has an entry for cell formats too, so that a file XF index can be used directly. XFs in the
    // order style, style, cell, style give 0, 1, None, 2.
    std::vector<std::uint16_t> positions;
    std::uint16_t next = 0;
    ForEachOf<Records::CXF>(globals, XFRecord, [&](const Records::CXF& xf) {
        positions.push_back(xf.IsStyle() ? next++ : Spreadsheet::Style::None);
    });
    return positions;
}

// Carries over the part that style and cell formats have in common. Colours stay palette indexes
// here; exact ones arrive later through ApplyXFExt.
void ApplyBody(Spreadsheet::Book& book, Spreadsheet::Style& style, const Records::CXfBody& body)
{
    style.xfAttributes = body.attributes;
    // Only pattern 1, solid, makes a fill. Other patterns leave the format's fill as it was.
    if (body.Fls() == 1)
        style.SetFill(book.Fills().FindOrAdd(Spreadsheet::Fill(Color(Color::Indexed, body.IcvFore()))));
    const std::uint32_t alignment = Spreadsheet::Alignment::FromXlsHorizontal(body.Alc()) |
                                    Spreadsheet::Alignment::FromXlsVertical(body.AlcV());
    // Replaces the low twelve bits, where the alignment codes go, and keeps the bits above them.
    style.align = (style.align & ~0xFFFu) | alignment;
    style.mask |= Spreadsheet::Style::MaskAlign;
    style.SetWrap(body.Wrap());
    style.indent = body.indent & (Spreadsheet::Style::IndentLevelMask | Spreadsheet::Style::ShrinkToFitBit);
    // A diagonal takes both a direction bit and a line style; one without the other draws nothing.
    const bool diagonal = body.GrbitDiag() != 0 && body.DgDiag() != 0;
    if (body.IcvTop() == 0 && body.IcvBottom() == 0 && body.IcvLeft() == 0 && body.IcvRight() == 0 && !diagonal)
        return;
    // Keeps the model's line style and the file's own code side by side: on saving, PutBorders
    // writes the file code when it is not 0 and falls back on LineStyle, which knows five styles
    // only.
    const auto edge = [](unsigned dg, unsigned icv) {
        const auto code = static_cast<std::int32_t>(dg);
        return Spreadsheet::MakeShared<Spreadsheet::BorderElement>(Spreadsheet::BorderElement::FromXlsLineStyle(code),
                                                                   Color(Color::Indexed, icv),
                                                                   Spreadsheet::BorderElement::FileStyleOf(code));
    };
    Spreadsheet::Border border;
    border.SetTop(edge(body.DgTop(), body.IcvTop()));
    border.SetBottom(edge(body.DgBottom(), body.IcvBottom()));
    border.SetLeft(edge(body.DgLeft(), body.IcvLeft()));
    border.SetRight(edge(body.DgRight(), body.IcvRight()));
    if (diagonal) {
        // The record has a single diagonal line with direction bits, 2 for up and 1 for down. With
        // 3, both directions get this same edge.
        const auto line = edge(body.DgDiag(), body.IcvDiag());
        if (body.GrbitDiag() & 2)
            border.SetDiagonalUp(line);
        if (body.GrbitDiag() & 1)
            border.SetDiagonalDown(line);
    }
    style.SetBorder(book.Borders().FindOrAdd(border));
}

// Adds one XF to the given table, either all formats or the style formats. The caller has made
// sure of room, and the fonts must be in the book already, or the font test below fails and the
// format stays without one.
Spreadsheet::Style* AddStyle(Spreadsheet::Book& book, Spreadsheet::DynamicArray<Spreadsheet::Style>& table,
                             const Records::CXF& xf, const std::vector<std::uint16_t>& positions)
{
    Spreadsheet::Style* style = table.Item(table.Add());
    Utils::Assert(style != nullptr, u"AddStyles: Style was not created");
    // All the flags are kept, the style bit among them: StyleXfIndexes in the save finds the style
    // formats by that bit.
    style->protection = xf.flags;
    if (xf.flags & Records::CXF::LockedBit)
        style->mask |= Spreadsheet::Style::MaskLocked;
    if (xf.flags & Records::CXF::HiddenBit)
        style->mask |= Spreadsheet::Style::MaskHidden;
    ApplyBody(book, *style, xf.Body());
    // The parent is a file XF index and xfId a style format position: with XFs in the order style,
    // cell, style, parent 2 becomes xfId 1. Since positions covers every XF, a parent may also
    // stand later in the file.
    if (!xf.IsStyle() && xf.ixfParent != Records::CXF::NoParent && xf.ixfParent < positions.size())
        style->xfId = positions[xf.ixfParent];
    // Turns the record's font number into a table position, the reverse of CFont::Number in the
    // save.
    const unsigned font = Records::CFont::Position(xf.ifnt);
    if (font < book.Fonts().Count())
        style->SetFont(static_cast<std::uint16_t>(font));
    // This is an id, not a position: Formatting stores the Format records' texts under the same
    // ids.
    style->SetNumberFormat(xf.ifmt);
    return style;
}

// One XFExt record's items on the format it extends.
class CExtPropApplier : public Visitors::ExtProps::Item {
public:
    using Item::Visit;

    // The Visits for single colour items take their colour from m_color, so for each item this one
    // has to run before them.
    void Visit(const Structures::ExtProps::ColorBased& item) override { m_color = item.ToColor(); }
    void Visit(const Structures::ExtProps::FgColor&) override { foreground = m_color; }
    void Visit(const Structures::ExtProps::BgColor&) override { background = m_color; }
    void Visit(const Structures::ExtProps::TextColor&) override { text = m_color; }
    void Visit(const Structures::ExtProps::FontScheme& item) override { scheme = item.scheme; }
    void Visit(const Structures::ExtProps::BorderTop&) override { Recolor(&Spreadsheet::Border::Top, &Spreadsheet::Border::SetTop); }
    void Visit(const Structures::ExtProps::BorderBottom&) override
    {
        Recolor(&Spreadsheet::Border::Bottom, &Spreadsheet::Border::SetBottom);
    }
    void Visit(const Structures::ExtProps::BorderLeft&) override { Recolor(&Spreadsheet::Border::Left, &Spreadsheet::Border::SetLeft); }
    void Visit(const Structures::ExtProps::BorderRight&) override
    {
        Recolor(&Spreadsheet::Border::Right, &Spreadsheet::Border::SetRight);
    }
    void Visit(const Structures::ExtProps::BorderDiagonal&) override
    {
        // One item colours both directions. Recolor passes over a direction that has no edge, so
        // an upward line does not gain a downward one.
        Recolor(&Spreadsheet::Border::DiagonalUp, &Spreadsheet::Border::SetDiagonalUp);
        Recolor(&Spreadsheet::Border::DiagonalDown, &Spreadsheet::Border::SetDiagonalDown);
    }

    // Filled by ApplyXFExt with the format's present border before any item is visited; the border
    // items only recolour what is there.
    Spreadsheet::Border border;
    // An automatic colour counts as not given when ApplyXFExt decides whether to touch the fill or
    // the font.
    Color foreground;
    Color background;
    Color text;
    std::uint8_t scheme = 0;

private:
    // A side without an edge has no line to colour: the item is passed over.
    void Recolor(const Spreadsheet::Border::Edge& (Spreadsheet::Border::*get)() const,
                 void (Spreadsheet::Border::*set)(Spreadsheet::Border::Edge))
    {
        if (m_color.Type == 0 || m_color.Type == Color::Automatic)
            return;
        const Spreadsheet::Border::Edge& old = (border.*get)();
        // The edge is replaced and not changed in place, as the element may also belong to the
        // border entry this copy was taken from. Line style and file code carry over.
        if (old)
            (border.*set)(Spreadsheet::MakeShared<Spreadsheet::BorderElement>(old->Style(), m_color, old->FileStyle()));
    }

    Color m_color;
};

// Needs a format that AddStyle has finished, because the items refine its border, fill and font.
void ApplyXFExt(Spreadsheet::Book& book, Spreadsheet::Style& style, const Records::CXFExt& record)
{
    CExtPropApplier applier;
    if (style.border != Spreadsheet::Style::None)
        if (const Spreadsheet::Border* border = book.Borders().Item(style.border))
            applier.border = *border;
    for (const auto& item : record.items)
        static_cast<const Structures::ExtProps::Prop&>(*item).Accept(applier);

    const Spreadsheet::Border& border = applier.border;
    if (!border.IsEmpty())
        style.SetBorder(book.Borders().FindOrAdd(border));
    // One given colour is enough to replace the fill made from the palette index, which is only
    // the nearest match for readers without the extension.
    if (applier.foreground.Type != Color::Automatic || applier.background.Type != Color::Automatic)
        style.SetFill(book.Fills().FindOrAdd(
            Spreadsheet::Fill(Spreadsheet::Fill::PatternSolid, applier.background, applier.foreground)));
    if (applier.scheme == 0 && applier.text.Type == Color::Automatic)
        return;
    // Other formats may share the font: this one gets a changed copy.
    Spreadsheet::Font font;
    if (const Spreadsheet::Font* old = style.font != Spreadsheet::Style::None ? book.Fonts().Item(style.font) : nullptr)
        font = *old;
    if (applier.scheme != 0)
        font.sch = applier.scheme;
    if (applier.text.Type != Color::Automatic)
        font.clr = applier.text;
    // Only this format moves to the changed font; the entry it used before stays as it was for the
    // others.
    style.SetFont(book.Fonts().FindOrAdd(font));
}

// A StyleExt's items on the format its cell style names.
class CXFPropApplier : public Visitors::XFProps::Item {
public:
    CXFPropApplier(Spreadsheet::Book& book, Spreadsheet::Style& style) : m_book(book), m_style(style) {}
    using Item::Visit;

    // The one property taken over here; the others go to the base class's Visit.
    void Visit(const Structures::XFProps::FgColor& item) override
    {
        m_style.SetFill(m_book.Fills().FindOrAdd(Spreadsheet::Fill(item.ToColor())));
    }

private:
    Spreadsheet::Book& m_book;
    Spreadsheet::Style& m_style;
};

// Answers the XF records past the tables' room.
std::uint64_t Xfs(Spreadsheet::Book& book, const CSubstream& globals)
{
    const std::vector<std::uint16_t> positions = StylePositions(globals);
    // The format each XFExt index extends. For a style XF that is its entry among the style
    // formats. The pointers are held while both tables grow, so this relies on DynamicArray
    // leaving its entries in place.
    std::vector<Spreadsheet::Style*> map;
    std::vector<std::uint8_t> checked;
    std::uint64_t past = 0;
    ForEachOf<Records::CXF>(globals, XFRecord, [&](const Records::CXF& xf) {
        // Comes before the room test because the checksum covers every XF record of the file, also
        // those the book cannot take.
        Save::AppendXfBytes(xf, checked);
        if (!HasRoom(book.Styles())) {
            ++past;
            return;
        }
        // Every XF goes into Styles, style formats included, so that positions there equal file XF
        // indexes.
        map.push_back(AddStyle(book, book.Styles(), xf, positions));
        // The style formats are among the XFs: never more of them.
        if (xf.IsStyle())
            map.back() = AddStyle(book, book.CellStyleFormats(), xf, positions);
    });
    // XFExt records extend the XF records their XFCRC checksum was made
    // of: after a writer that rewrote the XF records and left the old
    // extensions, the checksum no longer matches and they extend nothing.
    const auto* crc = Records::Cast<Records::CXFCRC>(globals.Item(globals.Find(XFCRCRecord)));
    // Without an XFCRC record there is nothing to compare, and the extensions are applied.
    if (crc && crc->crc != Save::XfCrc(checked.data(), checked.size()))
        return past;
    // Runs after all XFs are added. An extension of an XF past the table's room has no entry in
    // map and is passed over.
    ForEachOf<Records::CXFExt>(globals, XFExtRecord, [&](const Records::CXFExt& ext) {
        if (ext.ixfe < map.size())
            ApplyXFExt(book, *map[ext.ixfe], ext);
    });
    return past;
}

// Answers the Style records past the table's room.
std::uint64_t CellStyles(Spreadsheet::Book& book, const CSubstream& globals)
{
    const std::vector<std::uint16_t> positions = StylePositions(globals);
    std::uint64_t past = 0;
    // The body moves p on itself, by one record or by two when a StyleExt follows, so the search
    // starts at p and not at p + 1.
    for (std::uint32_t p = globals.Find(StyleRecord); p < globals.Size(); p = globals.Find(StyleRecord, p)) {
        const auto* record = Records::Cast<Records::CStyle>(globals.Item(p));
        Utils::Assert(record != nullptr, u"AddCellStyles: Invalid Style Record");
        if (!HasRoom(book.CellStyles())) {
            ++past;
            ++p;
            continue;
        }
        Spreadsheet::CellStyle* style = book.CellStyles().Item(book.CellStyles().Add());
        Utils::Assert(style != nullptr, u"AddCellStyles: Style was not created");
        // A built-in style has only its number in this record; its name can come from the StyleExt
        // below.
        style->name = record->BuiltIn() ? std::u16string() : record->user.Text();
        const std::uint16_t fileXf = record->Ixfe();
        // A style that names a cell format, or an XF beyond the last one, gets None.
        style->xf = fileXf < positions.size() ? positions[fileXf] : Spreadsheet::Style::None;
        style->defined = true;
        if (record->BuiltIn())
            style->bid = record->istyBuiltIn;
        ++p;
        // A StyleExt belongs to the Style record directly before it, so only the next record is
        // looked at.
        if (const auto* ext = Records::Cast<Records::CStyleExt>(globals.Item(p))) {
            if (style->name.empty())
                style->name = ext->Name();
            // Uses the file index, not style->xf, because Styles is laid out by file XF index.
            if (Spreadsheet::Style* format = book.Styles().Item(fileXf)) {
                CXFPropApplier applier(book, *format);
                for (const auto& item : ext->props)
                    static_cast<const Structures::XFProps::XFProp&>(*item).Accept(applier);
            }
            ++p;
        }
    }
    return past;
}

void Palette(Spreadsheet::Book& book, const CSubstream& globals)
{
    Spreadsheet::Theme::Theme* theme = book.GetTheme();
    if (!theme)
        return;
    // Done even when no Palette record follows, so that colours of an earlier palette do not
    // remain; a short record then leaves the defaults in the entries it does not reach.
    theme->ResetToDefaultPalette();
    const auto* palette = Records::Cast<Records::CPalette>(globals.Item(globals.Find(PaletteRecord)));
    if (!palette)
        return;
    for (std::size_t i = 0; i < palette->Count(); ++i) {
        // Four bytes an entry, the last one not read: entry 2 takes bytes 8 to 10 and becomes
        // palette index 10.
        const std::uint8_t* rgb = palette->colors.data() + 4 * i;
        theme->SetIndexedColor(static_cast<unsigned>(8 + i),
                               Color::FromRgb(Spreadsheet::MakeColorRef(rgb[0], rgb[1], rgb[2])));
    }
}

} // namespace

// Formatting only appends, and the font and XF numbers of a file match table positions only when
// the tables start empty.
void EmptyStyleTables(Spreadsheet::Book& book)
{
    book.Borders().Clear();
    book.CellStyles().Clear();
    book.Fills().Clear();
    book.Fonts().Clear();
    book.CellStyleFormats().Clear();
    book.Styles().Clear();
    book.IncrementalStyles().Clear();
    book.GetNumberFormats().Clear();
}

void Formatting(Spreadsheet::Book& book, const CSubstream& globals)
{
    // A book's tables hold 65,535 entries each (cells keep 16-bit indexes):
    // the records past that are counted in the open's message, not read.
    std::uint64_t past = 0;
    ForEachOf<Records::CFont>(globals, FontRecord, [&](const Records::CFont& record) {
        if (HasRoom(book.Fonts()))
            AddFont(book, record);
        else
            ++past;
    });
    // Number formats are stored by id and not by position, so no room is tested for them.
    ForEachOf<Records::CFormat>(globals, FormatRecord, [&](const Records::CFormat& record) {
        book.GetNumberFormats().Insert(record.ifmt, record.stFormat.Text());
    });
    // Fonts have to be in before this call, and the XFs before CellStyles, which applies StyleExt
    // properties to them.
    past += Xfs(book, globals);
    past += CellStyles(book, globals);
    // The palette can come last because the formats hold indexes into it, not resolved colours.
    Palette(book, globals);
    if (past != 0)
        WbLib::NoteLoadLoss(book, u"Font, cell format and style records past the 65,535 a book holds, not read", u"",
                            past);
}

void SetThemePackageReader(ThemePackageReader reader) { g_themeReader = reader; }

// With no Theme record, no bytes in it or no reader set, the book's theme and accent styles stay
// untouched.
void Theme(Spreadsheet::Book& book, const CSubstream& globals)
{
    const auto* theme = Records::Cast<Records::CTheme>(globals.Item(globals.Find(ThemeRecord)));
    if (!theme || theme->data.empty() || !g_themeReader)
        return;
    g_themeReader(book, theme->data);
    FillAccentStyles(book);
}

// Gives each accent style a fill that names a theme colour and not an RGB value, so it follows the
// book's theme. The styles are looked up by name, and one the book does not have is skipped.
void FillAccentStyles(Spreadsheet::Book& book)
{
    static const char16_t* const names[] = {u"Accent 1", u"Accent 2", u"Accent 3",
                                            u"Accent 4", u"Accent 5", u"Accent 6"};
    // The accents start at theme colour 4: Accent 1 takes 4 and Accent 6 takes 9, each without a
    // tint.
    for (unsigned i = 0; i < 6; ++i)
        if (Spreadsheet::Style* style = SpreadsheetExtractors::CellStyleFormat(&book, names[i]))
            style->SetFill(book.Fills().FindOrAdd(Spreadsheet::Fill(Color::FromTheme(4 + i, 0.0))));
}

} // namespace Xls::Load
