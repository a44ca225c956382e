/*
 * Exercises how a book's windows and sheet views pass through the XML format. The tests build a
 * small book, save it to text and load that text into another book, in several cases after
 * swapping its Windows element for a handwritten one. Expected text pins down the written form,
 * while the loaded model shows what reading makes of missing, unknown or out-of-range values.
 * Asking a window for a sheet's view is enough to make that view exist, so the order and number of
 * such calls decide what gets written.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/Utf.h"
#include "model/Chartsheet.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/SheetViews.h"

namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::DataView;
using Spreadsheet::SharedPtr;
using Spreadsheet::Vba::Controls::DatasheetLayout;

class XmlBookWindows : public CXmlBookFixture {
protected:
    // Worksheets 1 to 3 and chart sheet 4, all visible, and one window.
    SharedPtr<Book> FourSheetBook()
    {
        auto book = NewBook();
        Spreadsheet::Factory& factory = app->GetFactory();
        // The loop counter serves both as sheet index and as the digit in the name, giving S1 to
        // S4. Adding a single character to '0' works up to 9 sheets; a tenth would need real
        // number formatting.
        for (std::uint32_t index = 1; index <= 4; ++index) {
            SharedPtr<Spreadsheet::Sheet> sheet =
                index < 4 ? SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateDatasheet(book.Get(), index))
                          : SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateChartsheet(book.Get(), index));
            sheet->SetName(u"S" + std::u16string(1, static_cast<char16_t>(u'0' + index)));
            book->GetSheets().Add(sheet.Get());
        }
        book->GetWindows().Add(factory.CreateWindow(*book));
        return book;
    }

    static Spreadsheet::Window& FirstWindow(Book& book) { return *book.GetWindows().Item(0u); }
    // The 16-bit parameter type matters: it selects lookup by sheet index, which starts at 1 here.
    // BookDifferences passes a 32-bit number to the same Item and gets lookup by position,
    // starting at 0.
    static Spreadsheet::Sheet* SheetAt(Book& book, std::uint16_t index) { return book.GetSheets().Item(index); }
    static DataView& ViewOf(Book& book, std::uint16_t index, unsigned window = 0)
    {
        // The cast result is dereferenced unchecked, so the index must belong to a sheet whose
        // view is a DataView. The chart sheet test calls View directly instead.
        return *Spreadsheet::Cast::To<DataView>(book.GetWindows().Item(window)->View(SheetAt(book, index)));
    }
    static DatasheetLayout& PaneOf(DataView& view, Spreadsheet::View::PanePosition position)
    {
        return *Spreadsheet::Cast::To<DatasheetLayout>(view.Pane(position).Get());
    }
    static std::string Text(Book& book, bool dataFile = false)
    {
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(book, dataFile);
        return std::string(bytes.begin(), bytes.end());
    }
    // The book's document with its Windows element replaced.
    static std::string WithWindows(const std::string& document, const std::string& windows)
    {
        // Both tags must be present as separate start and end tags, so the document has to come
        // from a book that has a window. The second offset lies just past the end tag, which makes
        // the replacement cover the whole element.
        const std::size_t from = document.find("<Windows>");
        const std::size_t to = document.find("</Windows>") + std::string("</Windows>").size();
        return document.substr(0, from) + windows + document.substr(to);
    }
};

TEST_F(XmlBookWindows, ViewsAreWrittenInSheetOrderWithDefaultsLeftOutAndReadBack)
{
    auto book = FourSheetBook();
    // The views are requested in the order 3, 1, 2 so that output in the order 1, 2, 3 proves
    // sorting by sheet. The bare calls matter for their side effect of creating the view.
    ViewOf(*book, 3);
    ViewOf(*book, 1).SetRowHeight(12.5);
    ViewOf(*book, 2);
    const std::string text = Text(*book);
    // Row height appears here because it was changed to 12.5. Zoom and split keep their defaults
    // on all three views, which is why the searches below expect neither word anywhere in the
    // text.
    const std::size_t first = text.find("<WorksheetView sheet=\"1\" gridLines=\"1\" headers=\"1\" zeros=\"1\" "
                                        "hideSelection=\"0\" frozenColumns=\"0\" frozenRows=\"0\" rowHeight=\"12.5\">"
                                        "<LB><DataLayout l=\"0\" t=\"0\"><Selection><a b=\"0\" l=\"0\" r=\"0\" t=\"0\" />");
    const std::size_t second = text.find("<WorksheetView sheet=\"2\"");
    const std::size_t third = text.find("<WorksheetView sheet=\"3\"");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(third, std::string::npos);
    EXPECT_EQ(text.find("zoom="), std::string::npos);
    EXPECT_EQ(text.find("split"), std::string::npos);
    // Not every default is omitted: tabSplit is written even at -1. Starting the match at the end
    // tag of Sheets also fixes the position of the Windows element.
    EXPECT_NE(text.find("</Sheets><Windows><Window activeTab=\"1\" displayTabs=\"1\" hScroll=\"1\" vScroll=\"1\" "
                        "tabSplit=\"-1\" visible=\"1\"><Views>"),
              std::string::npos)
        << text;

    auto loaded = LoadText(text);
    ASSERT_EQ(loaded->GetWindows().Count(), 1u);
    EXPECT_EQ(FirstWindow(*loaded).Views().size(), 3u);
    // Zoom and split were absent from the text, so these values show that reading fills in 1.0 and
    // -1, the same defaults that writing leaves out.
    DataView& view = ViewOf(*loaded, 1);
    EXPECT_EQ(view.Zoom(), 1.0);
    EXPECT_EQ(view.SplitX(), -1);
    EXPECT_EQ(view.SplitY(), -1);
    EXPECT_EQ(view.RowHeight(), 12.5);

    // A chart sheet's view is not stored.
    auto charts = FourSheetBook();
    // The window still writes its Views element, only empty, although a view for sheet 4 was
    // created.
    FirstWindow(*charts).View(SheetAt(*charts, 4));
    EXPECT_NE(Text(*charts).find("visible=\"1\"><Views /></Window>"), std::string::npos) << Text(*charts);
}

TEST_F(XmlBookWindows, RangesLayoutNamesAndSelectionOrder)
{
    auto book = FourSheetBook();
    ViewOf(*book, 1);
    const std::string document = Text(*book);
    // The handwritten layout mixes cases on purpose: a capital L attribute, shuffled attribute
    // order, a range without b, a foreign element b inside Selection, and a dataLayout element
    // with a small first letter.
    auto loaded = LoadText(WithWindows(
        document, "<Windows><Window><Views><WorksheetView sheet=\"1\">"
                  "<LB><DataLayout L=\"3\" t=\"4\"><Selection><a t=\"5\" l=\"1\" r=\"2\" /><a b=\"1\" l=\"0\" r=\"0\" t=\"0\" />"
                  "<b t=\"9\" /></Selection><ActiveCell t=\"2\" l=\"2\" /></DataLayout></LB>"
                  "<RT><dataLayout l=\"3\" /></RT></WorksheetView></Views></Window></Windows>"));
    DataView& view = ViewOf(*loaded, 1);
    const DatasheetLayout& bottomLeft = PaneOf(view, Spreadsheet::View::LeftBottom);
    EXPECT_EQ(bottomLeft.LeftColumn(), 0);  // L is not l
    EXPECT_EQ(bottomLeft.TopRow(), 4);
    // Two ranges, not three: the b element is skipped without failing the load, and the a elements
    // keep their document order rather than being sorted by position.
    ASSERT_EQ(bottomLeft.Selection().ranges.size(), 2u);
    // Points are row, then column. With t=5, l=1, r=2 and no b, the range runs from (5, 1) to (-1,
    // 2), since a missing edge reads as -1.
    EXPECT_EQ(bottomLeft.Selection().ranges[0], _st_range(_st_point(5, 1), _st_point(-1, 2)));
    EXPECT_EQ(bottomLeft.Selection().ranges[1], _st_range(_st_point(0, 0), _st_point(1, 0)));
    EXPECT_EQ(bottomLeft.activeCell, _st_range(_st_point(2, 2), _st_point(-1, -1)));
    // The element was spelled dataLayout, yet its column 3 arrives. Element names tolerate the
    // different first letter, whereas the attribute L above was not taken for l.
    EXPECT_EQ(PaneOf(view, Spreadsheet::View::RightTop).LeftColumn(), 3);
}

TEST_F(XmlBookWindows, ActiveTabIsTheFirstVisibleSheetAndUnknownOnesAreIgnored)
{
    auto book = FourSheetBook();
    // Hiding sheet 1 moves the written active tab to sheet 2, although no sheet was ever activated
    // explicitly.
    SheetAt(*book, 1)->SetVisibility(1);
    EXPECT_NE(Text(*book).find("<Window activeTab=\"2\""), std::string::npos);

    auto hidden = FourSheetBook();
    for (std::uint16_t index = 1; index <= 4; ++index)
        SheetAt(*hidden, index)->SetVisibility(1);
    // With all four sheets hidden there is no candidate, so activeTab is left out and displayTabs
    // becomes the first attribute.
    EXPECT_NE(Text(*hidden).find("<Window displayTabs="), std::string::npos) << Text(*hidden);

    auto named = FourSheetBook();
    FirstWindow(*named).ActiveSheet(SheetAt(*named, 3));
    const std::string document = Text(*named);
    // The replacement discards the window written from the named book, so both windows come from
    // this text alone. Tab 3 exists; tab 9 matches none of the four sheets.
    auto loaded = LoadText(WithWindows(document, "<Windows><Window activeTab=\"3\" /><Window activeTab=\"9\" /></Windows>"));
    ASSERT_EQ(loaded->GetWindows().Count(), 2u);
    EXPECT_EQ(FirstWindow(*loaded).ActiveSheet(), SheetAt(*loaded, 3));
    // Ignored: the window falls back to the first visible sheet.
    EXPECT_EQ(loaded->GetWindows().Item(1u)->ActiveSheet(), SheetAt(*loaded, 1));
}

TEST_F(XmlBookWindows, DataFilesCarryOnlyChangedViewsIntoTheFirstWindow)
{
    auto original = FourSheetBook();
    ViewOf(*original, 1).SetZoom(0.5);
    ViewOf(*original, 2);
    const std::string document = Text(*original);
    auto book = LoadText(document);
    // Views the book itself defines are not the user's changes.
    EXPECT_EQ(Text(*book, true).find("<WorksheetView"), std::string::npos) << Text(*book, true);

    // Scrolling a single pane is enough to count as a change of the whole view. Sheet 1 keeps its
    // loaded zoom of 0.5 and therefore stays out of the data file.
    PaneOf(ViewOf(*book, 2), Spreadsheet::View::LeftBottom).SetTopRow(40);
    const std::string data = Text(*book, true);
    EXPECT_NE(data.find("<WorksheetView sheet=\"2\""), std::string::npos) << data;
    EXPECT_EQ(data.find("<WorksheetView sheet=\"1\""), std::string::npos) << data;

    const std::u16string path = PathOf("views.xml");
    auto fresh = LoadText(document);
    // The data file holds two windows while the book has one. Both set different properties of the
    // window and of sheet 1's view, so the checks below can tell merging from replacing.
    WriteText(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book>"
                    "<Windows><Window tabSplit=\"300\"><Views><WorksheetView sheet=\"1\" zoom=\"2\" /></Views></Window>"
                    "<Window hScroll=\"0\"><Views><WorksheetView sheet=\"1\" frozenRows=\"3\" /></Views></Window>"
                    "</Windows></Book>");
    ASSERT_TRUE(fresh->Import(path));
    EXPECT_TRUE(app->messages.empty());
    // No second window is added. Tab split 300 and zoom 2 come from the first element, the hidden
    // scroll bar and 3 frozen rows from the second, and zoom 2 overrides the 0.5 stored in the
    // book.
    ASSERT_EQ(fresh->GetWindows().Count(), 1u);
    EXPECT_EQ(FirstWindow(*fresh).TabSplit(), 300);
    EXPECT_FALSE(FirstWindow(*fresh).DisplayHorizontalScrollBar());
    EXPECT_EQ(ViewOf(*fresh, 1).Zoom(), 2.0);
    EXPECT_EQ(ViewOf(*fresh, 1).FrozenRows(), 3);
}

TEST_F(XmlBookWindows, ViewPositionsOutsideTheGridFailTheLoad)
{
    auto book = FourSheetBook();
    ViewOf(*book, 1);
    const std::string document = Text(*book);
    // Each case has one attribute out of range, either too large or negative, at a different
    // depth: the view itself, a pane's layout, a selection range and the focus cell. A pane
    // position of -1 is refused here, although a cell corner may be -1.
    const char* const cases[] = {
        "<WorksheetView sheet=\"1\" frozenRows=\"1048576\" />",
        "<WorksheetView sheet=\"1\" frozenColumns=\"-2\" />",
        "<WorksheetView sheet=\"1\"><LT><DataLayout l=\"16384\" /></LT></WorksheetView>",
        "<WorksheetView sheet=\"1\"><LT><DataLayout t=\"-1\" /></LT></WorksheetView>",
        ("<WorksheetView sheet=\"1\"><LT><DataLayout><Selection><a b=\"2000000\" /></Selection></DataLayout></LT>"
         "</WorksheetView>"),
        "<WorksheetView sheet=\"1\"><LT><DataLayout><FocusCell r=\"-7\" /></DataLayout></LT></WorksheetView>",
    };
    for (const char* view : cases) {
        // A new book and a cleared message list for each case keep the count of exactly one
        // message meaningful.
        auto target = NewBook();
        CTextStream stream(WithWindows(document, std::string("<Windows><Window><Views>") + view + "</Views></Window></Windows>"));
        app->messages.clear();
        EXPECT_FALSE(target->LoadFromStream(stream, u".xml", u"Packed")) << view;
        ASSERT_EQ(app->messages.size(), 1u) << view;
        EXPECT_NE(app->messages[0].find(u"outside the sheet"), std::u16string::npos) << view;
        EXPECT_NE(app->messages[0].find(u"line 1, column "), std::u16string::npos) << view;
    }
    // Reals are checked as integers are: zoom 10 % to 400 %, no NaN or
    // infinity, no negative row height.
    const std::pair<const char*, const char16_t*> reals[] = {
        {"<WorksheetView sheet=\"1\" zoom=\"0\" />", u"zoom 0 outside 0.1 to 4"},
        {"<WorksheetView sheet=\"1\" zoom=\"4.5\" />", u"zoom 4.5 outside"},
        {"<WorksheetView sheet=\"1\" zoom=\"nan\" />", u"zoom nan is not a finite number"},
        {"<WorksheetView sheet=\"1\" rowHeight=\"-1\" />", u"row height -1 is negative"},
        {"<WorksheetView sheet=\"1\" rowHeight=\"inf\" />", u"row height inf is not a finite number"},
    };
    // The expected reasons are fragments, so the message may carry more text, such as the
    // position, around them.
    for (const auto& [view, reason] : reals) {
        auto target = NewBook();
        CTextStream stream(WithWindows(document, std::string("<Windows><Window><Views>") + view + "</Views></Window></Windows>"));
        app->messages.clear();
        EXPECT_FALSE(target->LoadFromStream(stream, u".xml", u"Packed")) << view;
        ASSERT_EQ(app->messages.size(), 1u) << view;
        EXPECT_NE(app->messages[0].find(reason), std::u16string::npos) << Utils::ToUtf8(app->messages[0]);
    }
    // A missing corner, written back as -1, stays allowed.
    app->messages.clear();
    // LoadText itself expects the load to succeed; the empty message list adds that nothing was
    // reported along the way.
    LoadText(WithWindows(document, "<Windows><Window><Views><WorksheetView sheet=\"1\"><LT><DataLayout>"
                                   "<ActiveCell b=\"-1\" l=\"0\" r=\"-1\" t=\"0\" /></DataLayout></LT></WorksheetView>"
                                   "</Views></Window></Windows>"));
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlBookWindows, TwoWindowsWithSplitAndFrozenViewsRoundTrip)
{
    auto book = FourSheetBook();
    // The second window shows the same book. Sheet 2 is set up in window 0 and sheet 1 in window
    // 1, so views landing in the wrong window would be noticed.
    book->GetWindows().Add(app->GetFactory().CreateWindow(*book));
    DataView& split = ViewOf(*book, 2);
    split.SetSplitX(2400);
    split.SetSplitY(1200);
    split.SetZoom(1.25);
    split.SetDisplayGridlines(false);
    split.hideSelection = true;
    PaneOf(split, Spreadsheet::View::RightBottom).SetTopRow(30);
    PaneOf(split, Spreadsheet::View::RightBottom).SetSelection({{_st_range(_st_point(31, 2), _st_point(35, 4)),
                                                                 _st_range(_st_point(40, 0), _st_point(40, 0))}});
    PaneOf(split, Spreadsheet::View::RightBottom).activeCell = _st_range(_st_point(31, 2));
    DataView& frozen = ViewOf(*book, 1, 1);
    frozen.SetFrozenRows(2);
    frozen.SetFrozenColumns(1);
    frozen.SetDisplayHeadings(false);
    frozen.zeros = false;
    FirstWindow(*book).SetTabSplit(600);
    FirstWindow(*book).SetDisplayWorkbookTabs(false);
    book->GetWindows().Item(1u)->ActiveSheet(SheetAt(*book, 3));

    // The two loaded books are compared with each other, not with the one built above. The
    // individual values checked at the end tie the first load to what was set.
    auto loaded = LoadText(Text(*book));
    auto again = LoadText(Text(*loaded));
    EXPECT_EQ(BookDifferences(*loaded, *again), std::vector<std::string>{});
    // BookDifferences compares some parts by count alone, so equal text is the stricter check on
    // whatever gets written.
    EXPECT_EQ(Text(*again), Text(*loaded));
    ASSERT_EQ(loaded->GetWindows().Count(), 2u);
    EXPECT_EQ(ViewOf(*loaded, 2).SplitX(), 2400);
    EXPECT_EQ(ViewOf(*loaded, 1, 1).FrozenRows(), 2);
    EXPECT_EQ(PaneOf(ViewOf(*loaded, 2), Spreadsheet::View::RightBottom).Selection().ranges.size(), 2u);
}

} // namespace XmlBookTest
