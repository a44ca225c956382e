// The formatting block of a save's new globals: records written from the
// book's tables, the old style and table-style records kept in place.

#include "XlsLoadSupport.h"

#include "foundation/DynamicArray.h"
#include "model/Border.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/Theme.h"
#include "platform/DisplayInfo.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/StyleImport.h"
#include "storage/xls/StyleRecords.h"

using namespace XlsTesting;
using namespace Xls;
using Spreadsheet::Color;

namespace {

// Reports one resolution for both axes, so a test can save as if on a screen of a chosen dpi.
struct CExportDpi : Platform::IDisplayInfo {
    explicit CExportDpi(int dpi) : dpi(dpi) {}
    Platform::ScreenDpi Dpi() const override { return {dpi, dpi}; }
    int dpi;
};

// Builds a record body that opens with a 12-byte header: the record id, a zero word, then eight
// zero bytes from the resize. The payload starts at offset 12, so the padding must come before the
// insert.
Bytes FrtBody(std::uint16_t id, const Bytes& rest)
{
    Bytes body;
    PutU16(body, id);
    PutU16(body, 0);
    body.resize(12, 0);
    body.insert(body.end(), rest.begin(), rest.end());
    return body;
}

// A globals substream whose formatting block has every kind of record.
Bytes OldGlobals()
{
    // The single font (49), format (1054) and XF (224) records are there to be replaced. The six
    // records from 2189 to 2192 stand next to each other, and the test of the kept records
    // compares them by offset, so nothing may be put between them.
    return Join({BofRecord(5), Record(66, {0xE4, 0x04}), Record(61, Words({0, 0, 100, 100, 0x38, 0, 0, 1, 600})),
                 Record(49, Bytes(16)), Record(1054, {0xA4, 0, 1, 0, 0, '0'}), Record(224, Bytes(20)),
                 Record(2172, FrtBody(2172, {0, 0, 1, 0, 1, 2, 3, 4})), Record(2173, FrtBody(2173, Words({0, 0, 0, 0}))),
                 Record(2189, Bytes{1, 2, 3}), Record(659, {0x10, 0x80, 0, 0xFF}),
                 Record(2194, FrtBody(2194, {1, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0})), Record(2190, Bytes{4, 5}),
                 Record(2191, Bytes{6}), Record(2192, Bytes{7}), Record(146, Words({0})), BoundSheet("Sheet1"),
                 Record(10)});
}

class CXlsStyleExport : public CXlsBookFixture {
protected:
    // Parses the old bytes into m_old, gathers the book's strings into the save context, then has
    // Save::Globals build the new substream from the two. Nothing is serialized: tests look at the
    // record objects in the result.
    CSubstream Rewrite(Spreadsheet::Book& book, const Bytes& old = OldGlobals())
    {
        CMemoryStream stream(old);
        Load::ReadGlobals(stream.Wrapper(), m_old);
        Save::CContext context;
        context.book = &book;
        context.strings.Collect(&book);
        CSubstream out(u"Globals");
        Save::Globals(context, m_old, out);
        return out;
    }

    // Picks the records that cast to T, in stream order, so an index in the result is the record's
    // position among its own kind. The pointers are borrowed from the substream, which must
    // outlive the vector.
    template <class T>
    static std::vector<const T*> All(const CSubstream& out)
    {
        std::vector<const T*> found;
        for (const Records::Ptr& record : out.All())
            if (const T* typed = Records::Cast<T>(record.Get()))
                found.push_back(typed);
        return found;
    }

    // Filled by Rewrite and kept after it returns, so that a test can compare the new records with
    // the old ones.
    CSubstream m_old{u"Globals"};
};

} // namespace

TEST_F(CXlsStyleExport, RecordsFromTheTables)
{
    auto book = NewBook();
    // The tables have to start empty: the six Add calls below then make fonts 0 to 5, and the
    // counts and indexes checked later hold exactly.
    Load::EmptyStyleTables(*book);
    for (int i = 0; i < 6; ++i) {
        Spreadsheet::Font* font = book->Fonts().Item(book->Fonts().Add());
        font->name = u"Face" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        font->size = 10;
    }
    book->Fonts().Item(1)->b = true;
    book->Fonts().Item(1)->i = true;
    // Font 5 alone has a theme colour and a scheme. An icv palette index cannot carry either, so
    // they return as the two items of the last extension record.
    book->Fonts().Item(5)->clr = Color::FromTheme(4, 0.0);
    book->Fonts().Item(5)->sch = 2;
    book->GetNumberFormats().Insert(164, u"0.00%");

    // Appends a format that uses the given font. The order of the calls is the order of the XF
    // records: fonts 0, 4, 3 and 5 become xfs[0] to xfs[3].
    auto style = [&](std::uint16_t font) {
        Spreadsheet::Style* s = book->Styles().Item(book->Styles().Add());
        s->SetFont(font);
        return s;
    };
    Spreadsheet::Style* normal = style(0);
    // In an XF record bit 0x04 marks a style format and 0x01 a locked one, so this entry is
    // expected back as a style XF, whose parent is 0xFFF.
    normal->protection = 0x05;
    Spreadsheet::Style* indexedFill = style(4);
    indexedFill->SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Color(Color::Indexed, 10))));
    indexedFill->SetNumberFormat(164);
    // Points at the style format above, and comes out as ixfParent 0.
    indexedFill->xfId = 0;
    Spreadsheet::Border border;
    // Only the top side has an RGB colour. The left and right sides use palette index 12, which
    // the XF holds as it is, so this format should get just one extension item.
    border.SetTop(Spreadsheet::MakeShared<Spreadsheet::BorderElement>(Spreadsheet::BorderElement::Thick,
                                                                       Color::FromRgb(0x123456)));
    border.SetLeft(Spreadsheet::MakeShared<Spreadsheet::BorderElement>(Spreadsheet::BorderElement::Dashed,
                                                                        Color(Color::Indexed, 12)));
    // A dash-dot-dot line the model shows dashed goes back as it came.
    border.SetRight(Spreadsheet::MakeShared<Spreadsheet::BorderElement>(Spreadsheet::BorderElement::Dashed,
                                                                         Color(Color::Indexed, 12), 11));
    indexedFill->SetBorder(book->Borders().FindOrAdd(border));
    Spreadsheet::Style* rgbFill = style(3);
    rgbFill->SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Color::FromRgb(Spreadsheet::ColorRefFromHex(0xFF0000)))));
    rgbFill->SetHorizontalAlignment(Spreadsheet::Alignment::Center);
    rgbFill->SetVerticalAlignment(Spreadsheet::Alignment::Middle);
    rgbFill->SetWrap(true);
    style(5); // a theme-coloured font

    const CSubstream out = Rewrite(*book);
    const auto fonts = All<Records::CFont>(out);
    // Six and not seven: the font record of the old globals must not survive next to those written
    // from the table.
    ASSERT_EQ(fonts.size(), 6u);
    // Heights are stored in twentieths of a point: 10 * 20 = 200.
    EXPECT_EQ(fonts[0]->dyHeight, 200);
    // Bold is written twice, as the weight 700 here and as a bit in the flags checked next.
    EXPECT_EQ(fonts[1]->bls, 700);
    EXPECT_EQ(fonts[1]->flags[0], Records::CFont::ItalicBit | Records::CFont::BoldBit);
    // The low bit says the name is stored with two bytes per character, even though "Face0" would
    // fit in one.
    EXPECT_EQ(fonts[0]->fontName.flags & 1, 1);
    EXPECT_EQ(fonts[0]->fontName.Text(), u"Face0");
    // A theme colour is written as the palette entry nearest it (blue for
    // the accent), not as black; a font of no colour of its own as the
    // automatic colour, not as black either.
    EXPECT_EQ(fonts[5]->icv, 4);
    EXPECT_EQ(fonts[0]->icv, 0x7FFF);
    const auto formats = All<Records::CFormat>(out);
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats.back()->ifmt, 164);

    const auto xfs = All<Records::CXF>(out);
    ASSERT_EQ(xfs.size(), 4u);
    EXPECT_TRUE(xfs[0]->IsStyle());
    EXPECT_EQ(xfs[0]->ixfParent, 0xFFF);
    // A format without a fill gets the automatic pair, 64 for the foreground and 65 for the
    // background, rather than palette entry 0.
    EXPECT_EQ(xfs[0]->style.IcvFore(), 64u);
    EXPECT_EQ(xfs[0]->style.IcvBack(), 65u);

    // The file format has no font index 4, so table indexes from 4 up are written one higher: font
    // 4 becomes 5 and font 5 becomes 6, while font 3 stays 3.
    EXPECT_EQ(xfs[1]->ifnt, 5);
    EXPECT_EQ(xfs[1]->ifmt, 164);
    EXPECT_EQ(xfs[1]->ixfParent, 0);
    // Pattern 1 is a solid fill, whose visible colour is the foreground one; that is why index 10
    // is expected in IcvFore.
    EXPECT_EQ(xfs[1]->cell.Fls(), 1u);
    EXPECT_EQ(xfs[1]->cell.IcvFore(), 10u);
    EXPECT_EQ(xfs[1]->cell.IcvBack(), 65u);
    // The RGB top line: the nearest palette entry, and the colour itself in
    // an extension.
    EXPECT_TRUE(xfs[1]->cell.HasXFExt());
    EXPECT_EQ(xfs[1]->cell.DgTop(), 5u);
    // The dark 0x123456 is nearest to black, entry 0. The exact value is checked in the extension
    // record below.
    EXPECT_EQ(xfs[1]->cell.IcvTop(), 0u);
    EXPECT_EQ(xfs[1]->cell.DgLeft(), 3u);
    EXPECT_EQ(xfs[1]->cell.IcvLeft(), 12u);
    EXPECT_EQ(xfs[1]->cell.DgBottom(), 0u);
    EXPECT_EQ(xfs[1]->cell.DgRight(), 11u);

    EXPECT_EQ(xfs[2]->ifnt, 3);
    EXPECT_EQ(xfs[2]->cell.Fls(), 1u);
    EXPECT_EQ(xfs[2]->cell.IcvFore(), 2u); // the first palette entry that is red
    EXPECT_EQ(xfs[2]->cell.IcvBack(), 64u);
    EXPECT_TRUE(xfs[2]->cell.HasXFExt());
    EXPECT_EQ(xfs[2]->cell.Alc(), 2u);
    EXPECT_EQ(xfs[2]->cell.AlcV(), 1u);
    EXPECT_TRUE(xfs[2]->cell.Wrap());

    EXPECT_EQ(xfs[3]->ifnt, 6);
    EXPECT_TRUE(xfs[3]->cell.HasXFExt());

    // XFCRC, then the XFExt records, before the old style records.
    const std::uint32_t crc = out.Find(Records::Ids::XFCRCRecord);
    ASSERT_NE(crc, CSubstream::None);
    // The count covers the four XF records just written; the old globals' own record said 1.
    EXPECT_EQ(Records::Cast<Records::CXFCRC>(out.Item(crc))->cxfs, 4);
    const auto exts = All<Records::CXFExt>(out);
    // Formats 1, 2 and 3 each have a colour the palette cannot hold exactly. Format 0 has none,
    // and so no record.
    ASSERT_EQ(exts.size(), 3u);
    EXPECT_EQ(out.Find(Records::Ids::XFExtRecord), crc + 1);
    EXPECT_EQ(exts[0]->ixfe, 1);
    ASSERT_EQ(exts[0]->items.size(), 1u);
    EXPECT_EQ(exts[0]->items[0]->Type(), Structures::ExtProps::Types::BorderTop);
    EXPECT_TRUE(static_cast<const Structures::ExtProps::ColorBased&>(*exts[0]->items[0]).ToColor() ==
                Color::FromRgb(0x123456));
    EXPECT_EQ(exts[1]->ixfe, 2);
    // One solid RGB fill gives two items, the background before the foreground.
    ASSERT_EQ(exts[1]->items.size(), 2u);
    EXPECT_EQ(exts[1]->items[0]->Type(), Structures::ExtProps::Types::BgColor);
    EXPECT_EQ(exts[1]->items[1]->Type(), Structures::ExtProps::Types::FgColor);
    EXPECT_EQ(exts[2]->ixfe, 3);
    ASSERT_EQ(exts[2]->items.size(), 2u);
    EXPECT_EQ(exts[2]->items[0]->Type(), Structures::ExtProps::Types::FontScheme);
    EXPECT_EQ(exts[2]->items[1]->Type(), Structures::ExtProps::Types::TextColor);
    EXPECT_LT(out.Find(Records::Ids::XFExtRecord), out.Find(Records::Ids::StyleRecord));
}

TEST_F(CXlsStyleExport, OldStyleRecordsStayInOrderAndNoExtensionsWhenNoneAreNeeded)
{
    CExportDpi screen(120);
    // The display is a global pointer to a local object. It is reset straight after the save,
    // before any ASSERT can leave the test early and let the pointer dangle.
    Platform::SetDisplay(&screen);
    auto book = NewBook();
    Load::EmptyStyleTables(*book);
    book->Fonts().Item(book->Fonts().Add())->size = 10;
    book->Styles().Add();
    const CSubstream out = Rewrite(*book);
    Platform::SetDisplay(nullptr);

    // The height stays 10 * 20 = 200 at 120 dpi, so the screen's resolution must not leak into the
    // file.
    EXPECT_EQ(All<Records::CFont>(out)[0]->dyHeight, 200);
    EXPECT_EQ(out.Find(Records::Ids::XFCRCRecord), CSubstream::None);
    EXPECT_EQ(out.Find(Records::Ids::XFExtRecord), CSubstream::None);
    EXPECT_EQ(out.Find(Records::Ids::PaletteRecord), CSubstream::None); // the default palette
    // DXF, Style, StyleExt and the table styles: the old records, in order.
    const std::uint32_t first = out.Find(2189);
    ASSERT_NE(first, CSubstream::None);
    const std::uint32_t old = m_old.Find(2189);
    // Covers 2189, 659, 2194, 2190, 2191 and 2192, each at the same distance from the first as in
    // the old globals.
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(out.Item(first + i), m_old.Item(old + i)) << i;
}

TEST_F(CXlsStyleExport, CustomPaletteIsWritten)
{
    auto book = NewBook();
    // Indexes 8 and 63 are the two ends of the changeable palette, 63 - 8 + 1 = 56 colours.
    // Setting both shows that the record starts and stops at the right entry.
    book->GetTheme()->SetIndexedColor(8, Color::FromRgb(Spreadsheet::MakeColorRef(1, 2, 3)));
    book->GetTheme()->SetIndexedColor(63, Color::FromRgb(Spreadsheet::MakeColorRef(4, 5, 6)));
    const CSubstream out = Rewrite(*book);
    const auto palettes = All<Records::CPalette>(out);
    ASSERT_EQ(palettes.size(), 1u);
    ASSERT_EQ(palettes[0]->Count(), 56u);
    // Each colour takes four bytes: red, green, blue and a zero.
    EXPECT_EQ(Bytes(palettes[0]->colors.begin(), palettes[0]->colors.begin() + 4), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(Bytes(palettes[0]->colors.end() - 4, palettes[0]->colors.end()), (Bytes{4, 5, 6, 0}));
}

// System colours are written as the palette entries of the colours the
// program draws for them: the window white, its text black.
TEST_F(CXlsStyleExport, SystemColoursAreWrittenAsDrawn)
{
    auto book = NewBook();
    Load::EmptyStyleTables(*book);
    book->Fonts().Add();
    const struct {
        std::uint32_t system;
        unsigned palette;
    } cases[] = {{8, 1}, {9, 0}};
    for (const auto& c : cases) {
        // One format per case, added in order, so that xfs[i] below belongs to cases[i].
        Spreadsheet::Style* s = book->Styles().Item(book->Styles().Add());
        s->SetFont(0);
        s->SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Color(Color::System, c.system))));
    }
    const CSubstream out = Rewrite(*book);
    const auto xfs = All<Records::CXF>(out);
    ASSERT_EQ(xfs.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(xfs[i]->cell.IcvFore(), cases[i].palette) << "system colour " << cases[i].system;
}

namespace {

// What a cell format shows, through its indexes.
void ExpectSameLook(Spreadsheet::Book& a, const Spreadsheet::Style& x, Spreadsheet::Book& b,
                    const Spreadsheet::Style& y)
{
    // Two missing entries are alike, as are two present ones of equal value; one missing and one
    // present are not.
    const auto same = [](auto* p, auto* q) { return (!p && !q) || (p && q && *p == *q); };
    // Compares the entries the indexes lead to, not the indexes, since the two books may number
    // equal fonts or fills differently.
    EXPECT_TRUE(same(a.Fonts().Item(x.font), b.Fonts().Item(y.font)));
    EXPECT_TRUE(same(a.Fills().Item(x.fill), b.Fills().Item(y.fill)));
    EXPECT_EQ(a.GetNumberFormats().Text(x.numFmt), b.GetNumberFormats().Text(y.numFmt));
    EXPECT_EQ(x.align, y.align);
    EXPECT_EQ(x.wrap, y.wrap);
    EXPECT_EQ(x.protection, y.protection);
    EXPECT_EQ(x.xfId, y.xfId);
    EXPECT_EQ(x.xfAttributes, y.xfAttributes);
    const Spreadsheet::Border* p = a.Borders().Item(x.border);
    const Spreadsheet::Border* q = b.Borders().Item(y.border);
    // A missing border and an empty one count as the same look. Past this check, a null on either
    // side means there are no lines left to compare.
    ASSERT_EQ(p == nullptr || p->IsEmpty(), q == nullptr || q->IsEmpty());
    if (!p || !q)
        return;
    // Sides without a line keep no colour.
    const auto line = [](const Spreadsheet::Border::Edge& e) {
        return e && e->Style() != 0 ? std::make_pair(e->Style(), e->GetColor()) : std::make_pair(0, Color());
    };
    EXPECT_EQ(line(p->Top()), line(q->Top()));
    EXPECT_EQ(line(p->Bottom()), line(q->Bottom()));
    EXPECT_EQ(line(p->Left()), line(q->Left()));
    EXPECT_EQ(line(p->Right()), line(q->Right()));
}

} // namespace

TEST_F(CXlsStyleExport, FixturesImportExportAndImportAgainAlike)
{
    for (const char* name :
         {"simple.xls", "lo-simple.xls", "xlwt.xls", "formulas.xls", "formats-ss.xls", "lo-formats.xls"}) {
        SCOPED_TRACE(name);
        const Bytes workbook = FixtureWorkbook(name);
        Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
        // Load returns an error text, and an empty one means success.
        ASSERT_EQ(Load(workbook, loaded), u"");
        // The fixture's own bytes serve as the old globals, so the records kept in place come from
        // the same workbook as the book's tables.
        const CSubstream out = Rewrite(*loaded, workbook);
        auto again = NewBook();
        // Emptied first, so that whatever the second book holds afterwards was read from the new
        // records.
        Load::EmptyStyleTables(*again);
        Load::Formatting(*again, out);
        // The counts must match before the loop below uses one index for both books.
        ASSERT_EQ(again->Styles().Count(), loaded->Styles().Count());
        ASSERT_EQ(again->CellStyleFormats().Count(), loaded->CellStyleFormats().Count());
        for (unsigned i = 0; i < loaded->Styles().Count(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameLook(*loaded, *loaded->Styles().Item(i), *again, *again->Styles().Item(i));
        }
        EXPECT_EQ(again->Fonts().Count(), loaded->Fonts().Count());
        // Compares the whole table, so formats that no cell format uses must survive the round
        // trip too.
        EXPECT_EQ(again->GetNumberFormats().Entries(), loaded->GetNumberFormats().Entries());
    }
}
