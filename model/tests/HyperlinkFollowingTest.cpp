/*
 * Follows hyperlinks from cells and shapes and checks where they lead. A place link is turned into
 * a reference by the book and selected in its active window, while an address link goes to the
 * application's link opener. The fixture replaces the parser, the opener and the file question
 * with small recorders, so nothing is really opened. Tests then compare the active sheet, the
 * selection, the opened texts and the number of selection events.
 */
#include "BookTestSupport.h"
#include "foundation/StringRef.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/HyperlinkFollowing.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/WindowEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Testing;

namespace {

// A book whose reference parser knows the texts it is given.
class ParsingBook : public Book {
public:
    // The extra argument is ignored, so both overloads answer from the same table.
    _st_ref ReferenceFromText(const Utils::CStringRef& text, std::uint16_t) const override
    {
        return ReferenceFromText(text);
    }
    _st_ref ReferenceFromText(const Utils::CStringRef& text) const override
    {
        // Texts must match exactly, case included; an unknown or empty one gives a default
        // reference.
        const auto found = references.find(std::string(text.Data(), static_cast<std::size_t>(text.Length())));
        return found == references.end() ? _st_ref() : found->second;
    }
    std::map<std::string, _st_ref> references;
};

// Writes to a list owned by the fixture, because the opener itself is handed over to the
// application. Addresses and files go into the same list, so a test sees either kind of opening.
class RecordingOpener : public LinkOpener {
public:
    explicit RecordingOpener(std::vector<std::string>& log) : opened(log) {}
    bool OpenUri(const std::string& uri) override
    {
        opened.push_back(uri);
        return true;
    }
    bool OpenFile(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string>& opened;
};

// Refuses each request and counts it, so a file that needs permission is not allowed through and
// leaves a trace in the counter.
class CountingQuestion : public LinkQuestion {
public:
    explicit CountingQuestion(int& count) : asked(count) {}
    bool AllowOpenFile(const std::u16string&) override
    {
        ++asked;
        return false;
    }
    int& asked;
};

class FollowFixture : public ::testing::Test, public ApplicationFixture {
protected:
    FollowFixture() : book(SharedPtr<ParsingBook>::Adopt(new ParsingBook))
    {
        first = AddSheet(u"First");
        second = AddSheet(u"Second");
        hidden = AddSheet(u"Hidden");
        book->Load();
        hidden->SetVisibility(1);
        second->Merge(_st_range({2, 2}, {3, 3})); // C3:D4
        // Carries the index of the sheet Second but has its book field set. If that field were
        // ignored, the link would select A1 on Second and the test would notice.
        _st_ref outside(second->SheetIndex(), 0, 0);
        outside.book = 0;
        book->references = {
            {"Second!B2", _st_ref(second->SheetIndex(), 1, 1)},
            {"Second!C3", _st_ref(second->SheetIndex(), 2, 2)},
            {"Hidden!A1", _st_ref(hidden->SheetIndex(), 0, 0)},
            {"A5", _st_ref(_st_ref::NoSheet, 4, 0)},
            {"[1]Other!A1", outside},
        };
        window = book->ActiveWindow();
        app->SetLinkOpener(std::make_unique<RecordingOpener>(opened));
        app->SetLinkQuestion(std::make_unique<CountingQuestion>(asked));
        // Subscribed last, so events fired during the set-up are not counted.
        log.Subscribe(window);
    }

    Datasheet* AddSheet(const std::u16string& name)
    {
        Sheets& sheets = book->GetSheets();
        auto sheet = SharedPtr<Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), sheets.NextFreeIndex()));
        sheet->SetName(name);
        sheets.Add(sheet.Get());
        return sheet.Get();
    }

    // A link on cell A1 of the first sheet.
    SharedPtr<Hyperlink> CellLink(std::int32_t kind, const std::u16string& address)
    {
        // The link reaches its book through this cell; a link made without one has no book to act
        // in.
        auto link = MakeShared<Hyperlink>(first->GetCell(0, 0, true));
        link->kind = kind;
        link->address = address;
        return link;
    }

    SharedPtr<ParsingBook> book;
    Datasheet* first = nullptr;
    Datasheet* second = nullptr;
    Datasheet* hidden = nullptr;
    Window* window = nullptr;
    std::vector<std::string> opened;
    int asked = 0;
    EventLog log;
};

TEST_F(FollowFixture, PlaceLinksSelectInTheActiveWindow)
{
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->ActiveSheet(), first);
    struct Case {
        const char16_t* address;
        _st_ref selection;
        const char* why;
    };
    const std::uint16_t index = second->SheetIndex();
    // The order matters: "A5" names no sheet and is expected on Second only because the earlier
    // links made that sheet active. For the merged case, C3 is row 2, column 2, and C3:D4 widens
    // it to rows 2 to 3 and columns 2 to 3.
    const Case cases[] = {
        {u"Second!B2", _st_ref(index, 1, 1), "a cell on another sheet"},
        {u"Second!C3", _st_ref(index, 2, 3, 2, 3), "a merged cell widens to its range"},
        {u"A5", _st_ref(index, 4, 0), "no sheet: the active one"},
    };
    for (const Case& c : cases) {
        CellLink(HyperlinkData::KindPlace, c.address)->FollowInBook();
        EXPECT_EQ(window->ActiveSheet(), second) << c.why;
        EXPECT_EQ(window->Selection(), c.selection) << c.why;
    }
    // One event per link, even for the first, which also switches the sheet.
    EXPECT_EQ(log.Count(EventTypes::Window_SelectionChanged), 3);
    EXPECT_TRUE(opened.empty());
}

TEST_F(FollowFixture, PlacesThatCannotBeSelectedChangeNothing)
{
    // In order: a text the parser does not know, a sheet that is not visible, a reference into
    // another book, and an empty address.
    for (const char16_t* address : {u"nowhere", u"Hidden!A1", u"[1]Other!A1", u""}) {
        CellLink(HyperlinkData::KindPlace, address)->FollowInBook();
        EXPECT_EQ(window->ActiveSheet(), first) << "after " << Utils::ToUtf8(address);
    }
    EXPECT_EQ(log.Count(EventTypes::Window_SelectionChanged), 0);

    // With its window closed the book has no active one, so even an address that worked before
    // must do nothing.
    book->GetWindows().Item(0)->Close();
    ASSERT_EQ(book->ActiveWindow(), nullptr);
    CellLink(HyperlinkData::KindPlace, u"Second!B2")->FollowInBook(); // nothing to select in
    EXPECT_EQ(log.Count(EventTypes::Window_SelectionChanged), 0);
}

TEST_F(FollowFixture, AddressLinksGoThroughTheSafeLauncher)
{
    CellLink(HyperlinkData::KindAddress, u"https://example.org/a")->FollowInBook();
    CellLink(HyperlinkData::KindAddress, u"")->FollowInBook();
    CellLink(HyperlinkData::KindAddress, u"/tmp/run.sh")->FollowInBook();
    CellLink(HyperlinkData::KindNone, u"https://example.org/b")->FollowInBook();
    // Only the first link gets through. The empty address, the path to a script and the link of
    // kind none leave no entry, and the opener would have recorded a file as well as an address.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a"}));
    EXPECT_EQ(window->ActiveSheet(), first);

    // Differs from the first link above in having no cell; its kind is the same and its address is
    // of the same form.
    Hyperlink detached;
    detached.kind = HyperlinkData::KindAddress;
    detached.address = u"https://example.org/c";
    detached.FollowInBook();
    EXPECT_EQ(opened.size(), 1u) << "a link without a book is not followed";
}

TEST_F(FollowFixture, ClickingAShapeFollowsItsLink)
{
    auto shape = SharedPtr<Shapes::Shape>::Adopt(app->GetFactory().CreateShape(Shapes::Text::TextBoxKind));
    auto link = SharedPtr<Shapes::Hyperlink>::Adopt(app->GetFactory().CreateShapeHyperlink());
    link->kind = HyperlinkData::KindPlace;
    link->address = u"Second!B2";
    shape->SetHyperlink(link);
    shape->Click();
    EXPECT_EQ(window->ActiveSheet(), first) << "a shape on no sheet has no book";

    // Adding the shape to a sheet is what gives its link a book, so the same click that did
    // nothing before now selects B2.
    first->GetShapes().Add(shape);
    ASSERT_EQ(link->GetBook(), book.Get());
    shape->Click();
    EXPECT_EQ(window->ActiveSheet(), second);
    EXPECT_EQ(window->Selection(), _st_ref(second->SheetIndex(), 1, 1));

    // The shape holds this same link object, so the new kind and address apply at the next click
    // without setting the link again.
    link->kind = HyperlinkData::KindAddress;
    link->address = u"mailto:someone@example.org";
    shape->Click();
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:someone@example.org"}));
    // A mail address is not a file, so the question must not be asked.
    EXPECT_EQ(asked, 0);
}

} // namespace
