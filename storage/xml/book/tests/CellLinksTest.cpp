/*
 * Checks that hyperlinks and cell comments survive being written to XML text and loaded back. Both
 * tests edit the first sheet of a demo book in memory, compare fragments of the written text
 * literally, then reload that text and inspect the resulting objects. Hand-written sheet XML then
 * covers references that are missing or unusable, where the two features differ: a link whose cell
 * is absent is dropped, while a comment brings its cell into being.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "model/Cell.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/RichText.h"
#include "model/Sheets.h"

namespace XmlBookTest {

using Spreadsheet::SharedPtr;

class XmlBookCellLinks : public CXmlBookFixture {
protected:
    static Spreadsheet::Datasheet& First(Spreadsheet::Book& book)
    {
        // Sheets are numbered from 1 here. The cast result is dereferenced at once, so the book's
        // first sheet has to be a Datasheet.
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint16_t{1}));
    }
    static std::string Text(Spreadsheet::Book& book)
    {
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(book, false);
        return std::string(bytes.begin(), bytes.end());
    }
    SharedPtr<Spreadsheet::Comment> NewComment(const std::u16string& author, const std::u16string& text)
    {
        auto comment = SharedPtr<Spreadsheet::Comment>::Adopt(app->GetFactory().CreateComment());
        comment->SetAuthor(author);
        // Empty text adds no block at all, which lets a test cover a comment that has an author
        // but no content.
        if (!text.empty()) {
            auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
            auto item = Spreadsheet::MakeShared<Spreadsheet::RichText::P>();
            item->SetText(text);
            block->Insert(item);
            comment->GetText()->Insert(block);
        }
        return comment;
    }
};

TEST_F(XmlBookCellLinks, HyperlinksTravelByCellAndDropThoseWithoutOne)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Datasheet& sheet = First(*book);
    // Indices are zero-based, row before column, so (6, 1) is the cell written as B7.
    Spreadsheet::Cell& cell = *sheet.GetCell(6, 1, true);
    cell.SetValue(_st_variant(u"site"));
    auto link = Spreadsheet::MakeShared<Spreadsheet::Hyperlink>(&cell);
    link->kind = Spreadsheet::HyperlinkData::KindAddress;
    link->address = u"https://example.org/?a=1&b=2";
    link->text = u"Example";
    sheet.GetHyperlinks().Add(link);
    const std::string text = Text(*book);
    // The fragment runs on into the closing Datasheet tag, so it also pins Hyperlinks as the
    // sheet's last element. The ampersand in the address must come out escaped.
    EXPECT_NE(text.find("<Hyperlinks><Link cell=\"B7\" displayText=\"Example\" target=\"https://example.org/?a=1&amp;b=2\" "
                        "type=\"1\" /></Hyperlinks></Datasheet>"),
              std::string::npos)
        << text;
    auto loaded = LoadText(text);
    const Spreadsheet::Cell* b7 = First(*loaded).FindCell(6, 1);
    ASSERT_NE(b7, nullptr);
    // Links are looked up by cell pointer, so the key has to be the reloaded book's own B7, not
    // the cell edited above.
    const auto read = First(*loaded).GetHyperlinks().Item(b7);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->address, link->address);
    EXPECT_EQ(read->text, u"Example");
    EXPECT_EQ(read->kind, 1);

    // Cleared so that the emptiness check below covers only the next load.
    app->messages.clear();
    // None of the three links resolves to a cell: C9 is not in the sheet, the second names no cell
    // and the third is not a reference. All are dropped without a message, and C9, at (8, 2), is
    // not created.
    auto dropped = LoadText(DemoWithSheet1("<Hyperlinks><Link cell=\"C9\" target=\"x\" /><Link target=\"y\" />"
                                              "<Link cell=\"nonsense\" /></Hyperlinks>"));
    EXPECT_EQ(First(*dropped).GetHyperlinks().Count(), 0u);
    EXPECT_EQ(First(*dropped).FindCell(8, 2), nullptr);
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlBookCellLinks, CommentsAttachToTheirCellsCreatingThemWhenNeeded)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Datasheet& sheet = First(*book);
    sheet.AttachComment(*sheet.GetCell(6, 1, true), NewComment(u"Ann", u"Check <this> & that"));
    sheet.AttachComment(*sheet.GetCell(0, 0, true), NewComment(u"Bob", u""));
    const std::string text = Text(*book);
    // The control-data attributes follow the comment's own.
    EXPECT_NE(text.find("<Comment author=\"Ann\" ref=\"$B$7\" enabled=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("<P text=\"Check &lt;this&gt; &amp; that\""), std::string::npos) << text;
    EXPECT_NE(text.find("<Comment author=\"Bob\" ref=\"$A$1\" "), std::string::npos) << text;
    // A self-closed comment right before the closing tag can only be Bob's, because Ann's has a
    // text child.
    EXPECT_NE(text.find("height=\"0\" /></Comments>"), std::string::npos) << text;

    auto loaded = LoadText(text);
    const Spreadsheet::Cell* b7 = First(*loaded).FindCell(6, 1);
    ASSERT_NE(b7, nullptr);
    EXPECT_NE(b7->GetFlags() & Spreadsheet::Cell::HasComment, 0);
    const Spreadsheet::Comment* comment = First(*loaded).FindComment(*b7);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Author(), u"Ann");
    EXPECT_EQ(comment->GetCell(), b7);
    ASSERT_EQ(comment->GetText()->Count(), 1u);
    // Writing, loading and writing again must reproduce the same text, so a second round trip
    // changes nothing.
    EXPECT_EQ(Text(*LoadText(Text(*loaded))), Text(*loaded));
    EXPECT_EQ(BookDifferences(*book, *loaded), std::vector<std::string>{});

    // The note shape at the comment's cell shows it.
    auto noted = LoadText(DemoWithSheet1("<Shapes><Note id=\"3\" row=\"6\" col=\"1\" /></Shapes><Cells><c c=\"1\" r=\"6\">1</c>"
                                         "</Cells><Comments><Comment ref=\"$B$7\" author=\"N\" /></Comments>"));
    const Spreadsheet::Cell* noteCell = First(*noted).FindCell(6, 1);
    ASSERT_NE(noteCell, nullptr);
    ASSERT_NE(First(*noted).FindComment(*noteCell), nullptr);
    EXPECT_NE(First(*noted).FindComment(*noteCell)->GetNote(), nullptr);

    // With no cells listed, D4 must be created at (3, 3) to hold its comment. The comment without
    // a reference and the one with #REF! are dropped, leaving one.
    auto created = LoadText(DemoWithSheet1("<Comments><Comment ref=\"D4\" author=\"Cy\" /><Comment author=\"none\" />"
                                              "<Comment ref=\"#REF!\" /></Comments>"));
    const Spreadsheet::Cell* d4 = First(*created).FindCell(3, 3);
    ASSERT_NE(d4, nullptr);
    EXPECT_EQ(First(*created).Comments().size(), 1u);
    EXPECT_EQ(First(*created).FindComment(*d4)->Author(), u"Cy");
}

} // namespace XmlBookTest
