// The formatting records of a globals substream into the book's tables.

#include "XlsLoadSupport.h"

#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/Theme.h"
#include "platform/DisplayInfo.h"
#include "storage/xls/StyleImport.h"
#include "storage/xls/StyleRecords.h"
#include "workbook/LoadNotes.h"
#include "foundation/Utf.h"

using namespace XlsTesting;
using namespace Xls;
using Spreadsheet::Color;

namespace {

// Both axes report the same dpi. SetDisplay is given the address of this object, so it has to stay
// alive until the display is set to something else or to null.
struct CFixedDpi : Platform::IDisplayInfo {
    explicit CFixedDpi(int dpi) : dpi(dpi) {}
    Platform::ScreenDpi Dpi() const override { return {dpi, dpi}; }
    int dpi;
};

// The record joins the substream first and is filled in afterwards: callers set its fields through
// the returned reference, which stays good only as long as the substream or another Records::Ptr
// holds the record.
template <class T>
T& Add(CSubstream& globals)
{
    auto* record = new T;
    globals.Append(Records::Ptr(record));
    return *record;
}

// dyHeight counts twentieths of a point, so the default 200 makes a 10-point font.
Records::CFont& AddFont(CSubstream& globals, const char16_t* name, std::uint16_t dyHeight = 200)
{
    auto& font = Add<Records::CFont>(globals);
    font.fontName = CXlString::FromText(name, 0xFF);
    font.dyHeight = dyHeight;
    return font;
}

// Bit 0x04 of flags marks a style format, so 0x05 makes a style XF and 0x01 a cell XF. A style XF
// carries 0xFFF in place of a parent; a cell XF points at XF 0 until the caller sets another.
Records::CXF& AddXf(CSubstream& globals, bool style = false)
{
    auto& xf = Add<Records::CXF>(globals);
    xf.flags = style ? 0x05 : 0x01;
    xf.ixfParent = style ? 0xFFF : 0;
    return xf;
}

class CXlsStyleImport : public CXlsBookFixture {
protected:
    // The tables are emptied before Formatting fills them, so that counts and positions in the
    // tests follow from the records alone. The theme step and the accent fills are not run here;
    // tests that need them call Load::Theme or Load::FillAccentStyles on the returned book.
    Spreadsheet::SharedPtr<Spreadsheet::Book> Import(const CSubstream& globals)
    {
        auto book = NewBook();
        Load::EmptyStyleTables(*book);
        Load::Formatting(*book, globals);
        return book;
    }
};

} // namespace

// Font indexes in the records leave out 4, so an ifnt above 4 is one more than the font's position
// in the table: ifnt 3 is position 3, 5 is position 4 and 7 is position 6.
TEST_F(CXlsStyleImport, FontsAndFontIndexesSkipFour)
{
    CSubstream globals(u"Globals");
    for (const char16_t* name : {u"F0", u"F1", u"F2", u"F3", u"F4", u"F5"})
        AddFont(globals, name);
    // F0 to F5 take positions 0 to 5, so this font lands at 6 and is reached by ifnt 7. Its height
    // of 0 has to arrive as size 0, not be replaced by a default size.
    auto& bold = AddFont(globals, u"Bold", 0);
    bold.bls = 700;
    bold.flags[0] = Records::CFont::ItalicBit;
    bold.icv = 10;
    bold.uls = 1;
    // A Font after records of another kind is font 8 all the same, as
    // other readers count it; 9 is past the table.
    AddXf(globals).ifnt = 5;
    AddXf(globals).ifnt = 3;
    AddXf(globals).ifnt = 7;
    AddXf(globals).ifnt = 8;
    AddXf(globals).ifnt = 9;
    // The XF with ifnt 8 already stands before this font in the substream, so an index cannot be
    // resolved against just the fonts met so far.
    AddFont(globals, u"Late");
    auto book = Import(globals);
    ASSERT_EQ(book->Fonts().Count(), 8u);
    EXPECT_EQ(book->Styles().Item(0)->font, 4);
    EXPECT_EQ(book->Styles().Item(1)->font, 3);
    EXPECT_EQ(book->Styles().Item(2)->font, 6);
    EXPECT_EQ(book->Styles().Item(3)->font, 7);
    EXPECT_EQ(book->Fonts().Item(7)->name, u"Late");
    // ifnt 9 would mean position 8, but eight fonts end at position 7. The format is left with no
    // font instead of borrowing a neighbour's.
    EXPECT_EQ(book->Styles().Item(4)->font, Spreadsheet::Style::None);
    const Spreadsheet::Font& font = *book->Fonts().Item(6);
    EXPECT_TRUE(font.b);
    EXPECT_TRUE(font.i);
    EXPECT_TRUE(font.u);
    EXPECT_EQ(font.size, 0);
    EXPECT_EQ(font.clr, Color(Color::Indexed, 10));
    // F0 never had its icv set, and that has to come out as the automatic colour, not as an
    // indexed one.
    EXPECT_EQ(book->Fonts().Item(0)->clr.Type, Color::Automatic);
    EXPECT_FALSE(book->Fonts().Item(0)->b);
}

// Point sizes must not follow the screen: 200 / 20 is 10 and 240 / 20 is 12, at 96 dpi as at 120.
TEST_F(CXlsStyleImport, FontSizesAtTwoResolutions)
{
    for (const int dpi : {96, 120}) {
        SCOPED_TRACE(dpi);
        CFixedDpi screen(dpi);
        Platform::SetDisplay(&screen);
        CSubstream globals(u"Globals");
        AddFont(globals, u"Arial", 200);
        AddFont(globals, u"Arial", 240);
        auto book = Import(globals);
        // The display is reset before screen leaves scope at the end of this pass; otherwise the
        // platform would be left with a pointer to a dead object.
        Platform::SetDisplay(nullptr);
        EXPECT_EQ(book->Fonts().Item(0)->size, 10);
        EXPECT_EQ(book->Fonts().Item(1)->size, 12);
    }
}

TEST_F(CXlsStyleImport, CellFormatsFillsBordersAndAlignment)
{
    CSubstream globals(u"Globals");
    AddFont(globals, u"Arial");
    auto& format = Add<Records::CFormat>(globals);
    format.ifmt = 164;
    format.stFormat = CXlString::FromText(u"0.00%", 0xFFFF);
    // A row gives the raw codes for one XF and, in align, the low 12 bits expected of the imported
    // alignment. Row i becomes style i, which the checks below depend on.
    struct Case {
        unsigned fls, icvFore, alc, alcV;
        bool wrap;
        unsigned dg[4], icv[4]; // left, right, top, bottom
        std::uint32_t align;
    };
    // The last two rows expect one result from different codes: alc 7 with alcV 2 and alc 0 with
    // alcV 3 both end at 0x200 | 0x40, so the import maps several codes to one value.
    const Case cases[] = {
        {1, 10, 3, 1, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0x004 | 0x20},
        {2, 10, 5, 0, true, {1, 1, 1, 1}, {0, 0, 0, 0}, 0x100 | 0x10},
        {0, 0, 7, 2, false, {1, 2, 5, 6}, {8, 9, 10, 11}, 0x200 | 0x40},
        {0, 0, 0, 3, false, {3, 4, 7, 13}, {8, 8, 8, 8}, 0x200 | 0x40},
    };
    for (const Case& c : cases) {
        auto& xf = AddXf(globals);
        xf.ifmt = 164;
        Records::CXfBody& body = xf.Body();
        body.SetFls(c.fls);
        body.SetFillColors(c.icvFore, 65);
        body.SetAlignment(c.alc, c.wrap, c.alcV);
        body.SetSides(c.dg[0], c.dg[1], c.dg[2], c.dg[3]);
        body.SetSideColors(c.icv[0], c.icv[1], c.icv[2], c.icv[3]);
        body.attributes = 0xF8;
    }
    auto book = Import(globals);
    ASSERT_EQ(book->Styles().Count(), 4u);
    EXPECT_EQ(book->GetNumberFormats().Text(164), u"0.00%");

    const Spreadsheet::Style& solid = *book->Styles().Item(0);
    ASSERT_NE(solid.fill, Spreadsheet::Style::None);
    const Spreadsheet::Fill& fill = *book->Fills().Item(solid.fill);
    EXPECT_EQ(fill.GetPattern(), 1);
    EXPECT_EQ(fill.Foreground(), Color(Color::Indexed, 10));
    // A solid fill repeats its foreground as its background, so the 65 given to SetFillColors does
    // not show up here.
    EXPECT_EQ(fill.Background(), Color(Color::Indexed, 10));
    EXPECT_EQ(solid.numFmt, 164);
    EXPECT_EQ(solid.xfAttributes, 0xF8);
    EXPECT_EQ(solid.border, Spreadsheet::Style::None);
    EXPECT_EQ(solid.xfId, Spreadsheet::Style::None); // parent XF 0 is no style XF here

    const Spreadsheet::Style& pattern = *book->Styles().Item(1);
    // Pattern code 2 yields no fill even though foreground 10 was set. The border is dropped too:
    // line style 1 on the four sides does not count while their colours are 0.
    EXPECT_EQ(pattern.fill, Spreadsheet::Style::None);
    EXPECT_EQ(pattern.border, Spreadsheet::Style::None); // four side colours 0
    EXPECT_TRUE(pattern.wrap);
    EXPECT_TRUE(pattern.mask & Spreadsheet::Style::MaskWrap);

    for (std::size_t i = 0; i < 4; ++i) {
        const Spreadsheet::Style& style = *book->Styles().Item(static_cast<unsigned>(i));
        // The mask limits the comparison to the alignment bits listed in the table; higher bits of
        // align are not checked.
        EXPECT_EQ(style.align & 0xFFF, cases[i].align) << i;
        EXPECT_TRUE(style.mask & Spreadsheet::Style::MaskAlign);
    }

    // The line codes 1, 2, 5 and 6 of row 2 each have an element style of their own. Colours go by
    // side as well: the right side is the second entry, hence index 9.
    const Spreadsheet::Border& sides = *book->Borders().Item(book->Styles().Item(2)->border);
    EXPECT_EQ(sides.Left()->Style(), Spreadsheet::BorderElement::Thin);
    EXPECT_EQ(sides.Right()->Style(), Spreadsheet::BorderElement::Medium);
    EXPECT_EQ(sides.Top()->Style(), Spreadsheet::BorderElement::Thick);
    EXPECT_EQ(sides.Bottom()->Style(), Spreadsheet::BorderElement::Double);
    EXPECT_EQ(sides.Right()->GetColor(), Color(Color::Indexed, 9));
    // Codes 3, 4, 7 and 13 are four different lines in the record but all become Dashed, so the
    // exact dash pattern cannot be recovered from the border.
    const Spreadsheet::Border& dashed = *book->Borders().Item(book->Styles().Item(3)->border);
    // The loop holds the addresses of the border's own side pointers, which avoids copying them
    // and is why each edge is dereferenced twice.
    for (const auto* edge : {&dashed.Left(), &dashed.Right(), &dashed.Top(), &dashed.Bottom()})
        EXPECT_EQ((*edge)->Style(), Spreadsheet::BorderElement::Dashed);
}

// A style XF goes into two tables: it keeps its place among the cell formats, so that XF numbers
// still match, and is also added to the style formats. XF 20 is therefore Styles 20 and
// CellStyleFormats 0.
TEST_F(CXlsStyleImport, StyleXfsAndTheirExtensions)
{
    CSubstream globals(u"Globals");
    AddFont(globals, u"Arial");
    AddFont(globals, u"Shared");
    // XF 0..19 cell formats, XF 20 a style format, 21 a cell format on it.
    for (int i = 0; i < 20; ++i)
        AddXf(globals).ifnt = 1;
    AddXf(globals, true).ifnt = 1;
    AddXf(globals).ixfParent = 20;
    auto& ext = Add<Records::CXFExt>(globals);
    // ixfe counts in the XF records as a whole, not among the style formats alone.
    ext.ixfe = 20;
    auto red = std::make_unique<Structures::ExtProps::FgColor>();
    red->xclrType = Color::Rgb;
    red->xclrValue = 0xFF0000FF; // red, alpha 255
    ext.items.push_back(std::move(red));
    auto text = std::make_unique<Structures::ExtProps::TextColor>();
    text->xclrType = Color::ThemeColor;
    text->xclrValue = 4;
    ext.items.push_back(std::move(text));
    // An item held as raw bytes sits among the understood ones and must not disturb the fill or
    // the font they produce.
    ext.items.push_back(std::make_unique<Structures::ExtProps::General>(6));
    // Past the table: passed over.
    Add<Records::CXFExt>(globals).ixfe = 400;
    auto book = Import(globals);

    ASSERT_EQ(book->Styles().Count(), 22u);
    ASSERT_EQ(book->CellStyleFormats().Count(), 1u);
    const Spreadsheet::Style& cellCopy = *book->Styles().Item(20);
    const Spreadsheet::Style& styleFormat = *book->CellStyleFormats().Item(0);
    // The extension changes the style format only. The copy in the cell table keeps font 1 and no
    // fill, which also shows that the fill checked next comes from the extension's colour and not
    // from the XF.
    EXPECT_EQ(cellCopy.fill, Spreadsheet::Style::None);
    EXPECT_EQ(cellCopy.font, 1);
    ASSERT_NE(styleFormat.fill, Spreadsheet::Style::None);
    const Spreadsheet::Fill& fill = *book->Fills().Item(styleFormat.fill);
    EXPECT_EQ(fill.Foreground().Type, Color::Rgb);
    EXPECT_EQ(fill.Foreground().Clr, Spreadsheet::ColorRefFromHex(0xFF0000));
    EXPECT_EQ(fill.Background(), fill.Foreground());
    // The font other formats share stays; this format gets a changed copy.
    EXPECT_EQ(book->Fonts().Item(1)->clr.Type, Color::Automatic);
    ASSERT_NE(styleFormat.font, 1);
    EXPECT_EQ(book->Fonts().Item(styleFormat.font)->clr, Color(Color::ThemeColor, 4));
    EXPECT_EQ(book->Fonts().Item(styleFormat.font)->name, u"Shared");
    // The cell format's parent is the style format's position.
    EXPECT_EQ(book->Styles().Item(21)->xfId, 0);
}

TEST_F(CXlsStyleImport, CellStylesPaletteAndAccents)
{
    CSubstream globals(u"Globals");
    AddFont(globals, u"Arial");
    AddXf(globals, true);
    AddXf(globals);
    AddXf(globals, true);
    auto& normal = Add<Records::CStyle>(globals);
    // The high bit of ixfeWord marks a built-in style and the low bits hold the XF index, so
    // 0x8000 is a built-in style on XF 0.
    normal.ixfeWord = 0x8000;
    auto& user = Add<Records::CStyle>(globals);
    user.ixfeWord = 2;
    user.user = CXlString::FromText(u"accent 3", 0xFFFF);
    // The extension comes right after the Style record it belongs to. Its name, "Ot" in two-byte
    // characters, differs from the user name on purpose, so that the check below can tell which
    // one was kept.
    auto& userExt = Add<Records::CStyleExt>(globals);
    userExt.name = {'O', 0, 't', 0};
    auto fill = std::make_unique<Structures::XFProps::FgColor>();
    // Bit 0 is set beside the colour type, which starts at bit 1; icv then holds the palette
    // index.
    fill->flags = 1 | (Color::Indexed << 1);
    fill->icv = 12;
    userExt.props.push_back(std::move(fill));
    // Each colour takes four bytes, with i as the first so that every entry can be told apart. The
    // 56 entries fill slots 8 to 63: slot 63 holds entry 63 - 8 = 55, and slot 0 keeps its
    // default.
    auto& palette = Add<Records::CPalette>(globals);
    for (int i = 0; i < 56; ++i)
        palette.colors.insert(palette.colors.end(), {static_cast<std::uint8_t>(i), 2, 3, 0});
    auto book = Import(globals);

    ASSERT_EQ(book->CellStyles().Count(), 2u);
    EXPECT_EQ(book->CellStyles().Item(0)->bid, 0);
    EXPECT_EQ(book->CellStyles().Item(0)->xf, 0);
    EXPECT_EQ(book->CellStyles().Item(1)->name, u"accent 3"); // the user name stays
    EXPECT_EQ(book->CellStyles().Item(1)->xf, 1);             // XF 2 is the second style format
    // Here the fill is read from the cell table's copy at position 2, not from the style format.
    const Spreadsheet::Style& extended = *book->Styles().Item(2);
    ASSERT_NE(extended.fill, Spreadsheet::Style::None);
    EXPECT_EQ(book->Fills().Item(extended.fill)->Foreground(), Color(Color::Indexed, 12));

    const auto& indexed = book->GetTheme()->indexed;
    ASSERT_GE(indexed.size(), 64u);
    EXPECT_EQ(indexed[8].Clr, Spreadsheet::MakeColorRef(0, 2, 3));
    EXPECT_EQ(indexed[63].Clr, Spreadsheet::MakeColorRef(55, 2, 3));
    EXPECT_EQ(indexed[0].Clr, Spreadsheet::Theme::Theme::DefaultPaletteColor(0));

    // The style name decides the theme colour: accent 3 gives theme index 3 + 3 = 6, and Accent 1
    // in the theme test gives 4.
    Load::FillAccentStyles(*book);
    const Spreadsheet::Style& accent = *book->CellStyleFormats().Item(1);
    ASSERT_NE(accent.fill, Spreadsheet::Style::None);
    EXPECT_EQ(book->Fills().Item(accent.fill)->Foreground(), Color::FromTheme(6, 0.0));

    // Without a Palette record the theme still gets its full default table.
    CSubstream plain(u"Globals");
    AddFont(plain, u"Arial");
    auto defaults = Import(plain);
    EXPECT_EQ(defaults->GetTheme()->indexed.size(), Spreadsheet::Theme::Theme::DefaultPaletteCount);
}

namespace {
// The reader is a free function with nowhere to keep its result, so the bytes go here. Each call
// replaces the previous bytes, and the test clears them before it starts counting.
std::vector<std::uint8_t> g_themeBytesRead;
void RecordThemeBytes(Spreadsheet::Book&, const std::vector<std::uint8_t>& bytes) { g_themeBytesRead = bytes; }
} // namespace

TEST_F(CXlsStyleImport, ThemeRecordGoesToThePackageReader)
{
    // The package reader lives with the XML storage; this one only records
    // what the theme step hands it.
    Load::SetThemePackageReader(&RecordThemeBytes);
    CSubstream globals(u"Globals");
    AddFont(globals, u"Arial");
    AddXf(globals, true);
    auto& accent = Add<Records::CStyle>(globals);
    accent.ixfeWord = 0;
    accent.user = CXlString::FromText(u"Accent 1", 0xFFFF);
    auto book = Import(globals);
    g_themeBytesRead.clear();
    Load::Theme(*book, globals); // no Theme record: nothing
    EXPECT_TRUE(g_themeBytesRead.empty());
    Add<Records::CTheme>(globals);
    Load::Theme(*book, globals); // a Theme record without data: nothing
    EXPECT_TRUE(g_themeBytesRead.empty());
    // A Theme record without data must not trigger the accent fill either.
    EXPECT_EQ(book->CellStyleFormats().Item(0)->fill, Spreadsheet::Style::None);

    CSubstream withData(u"Globals");
    Add<Records::CTheme>(withData).data = {'P', 'K', 3, 4};
    // The same book is used again; withData supplies nothing but the theme. RecordThemeBytes
    // leaves the book alone, so the accent fill checked below is made by Load::Theme itself.
    Load::Theme(*book, withData);
    Load::SetThemePackageReader(nullptr);
    EXPECT_EQ(g_themeBytesRead, (Bytes{'P', 'K', 3, 4}));
    const Spreadsheet::Style& style = *book->CellStyleFormats().Item(0);
    ASSERT_NE(style.fill, Spreadsheet::Style::None);
    EXPECT_EQ(book->Fills().Item(style.fill)->Foreground(), Color::FromTheme(4, 0.0));
}

// More Font, XF and Style records than a book's tables hold (65,535 each,
// as cells keep 16-bit indexes): the tables fill, the rest is counted in
// the open's message, and the book still opens.
TEST_F(CXlsStyleImport, RecordsPastTheTablesRoomAreCounted)
{
    CSubstream globals(u"Globals");
    // Seven records of each kind are past the limit, which gives the 14 in the message.
    constexpr std::uint32_t records = 65535 + 7;
    // The fonts are identical, yet 65,535 are expected in the table: equal fonts are not merged,
    // since that would shift the indexes XF records use.
    for (std::uint32_t k = 0; k < records; ++k)
        AddFont(globals, u"F");
    for (std::uint32_t k = 0; k < records; ++k)
        AddXf(globals);
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_NO_THROW(book = Import(globals));
    EXPECT_EQ(book->Fonts().Count(), 65535u);
    EXPECT_EQ(book->Styles().Count(), 65535u);
    const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
    ASSERT_NE(notes, nullptr);
    // Searching for a part of the message lets the text around it change, but this wording and the
    // count have to match.
    EXPECT_NE(Utils::ToUtf8(notes->Message()).find("past the 65,535 a book holds, not read (14)"), std::string::npos)
        << Utils::ToUtf8(notes->Message());
}
