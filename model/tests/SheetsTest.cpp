/*
 * Checks sheets and the collection that holds them: naming, lookup, removal, visibility,
 * activation and references. A sheet has a fixed number, given when it is made, and a position,
 * which shifts when others are removed; many checks turn on that difference. Rules that involve
 * other sheets, such as unique names or keeping one visible, need sheets added to the book's
 * collection. A log subscribed to a sheet or to the collection shows which changes are announced.
 */
#include "FakeBook.h"
#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/EventReceiver.h"
#include "foundation/ObjectEvent.h"
#include "model/Exception.h"
#include "model/ModelEventTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Spreadsheet;
using Spreadsheet::Testing::FakeBook;

namespace {

// Counts the events of the senders it listens to, by identifier.
class SheetsEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
};

// A book with sheets 1, 2 and 3 named One, Two and Three.
class ThreeSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char16_t* names[] = {u"One", u"Two", u"Three"};
        for (uint16_t i = 1; i <= 3; ++i) {
            auto* sheet = new Sheet(&book, i);
            sheet->SetName(names[i - 1]);
            book.sheets.Add(sheet);
            sheet->Release(); // the collection keeps it
        }
    }
    // The argument type picks the lookup: uint16_t finds a sheet by its number, uint32_t by its
    // position from 0. Widening this parameter would change which sheet comes back. The result is
    // null once that number is removed.
    Sheet* At(uint16_t index) { return book.sheets.Item(index); }

    FakeBook book;
};

} // namespace

TEST(Sheet, NamesAndCodeNames)
{
    FakeBook book;
    Sheet sheet(&book, 3);
    EXPECT_EQ(sheet.CodeName(), u"Sheet3");
    EXPECT_EQ(sheet.Name(), u"");

    SheetsEventLog log;
    log.Subscribe(&sheet.Sender());
    sheet.SetName(u"Data");
    sheet.SetName(u"Data"); // the same name: nothing to tell
    sheet.SetName(u"DATA"); // a change of case alone is a rename
    // An empty name is ignored: the name stays "DATA" and no third event is fired.
    sheet.SetName(u"");
    EXPECT_EQ(sheet.Name(), u"DATA");
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Sheet_NameChanged), 2);
    EXPECT_EQ(sheet.CodeName(), u"Sheet3");

    // Clearing the code name lets it take the next name set, whereas the renames above left
    // "Sheet3" alone.
    sheet.SetCodeName(u"");
    sheet.SetName(u"Report");
    EXPECT_EQ(sheet.CodeName(), u"Report");
}

TEST_F(ThreeSheets, RenameRefusesAnotherSheetsNameAndALeadingBracket)
{
    // The first two match other sheets' names apart from case; the third starts with a bracket.
    // Each pass has its own log, so the zero below belongs to that attempt alone.
    for (const char16_t* refused : {u"two", u"THREE", u"[2]"}) {
        SheetsEventLog log;
        log.Subscribe(&At(1)->Sender());
        EXPECT_THROW(At(1)->SetName(refused), Spreadsheet::Exception);
        EXPECT_EQ(At(1)->Name(), u"One");
        EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Sheet_NameChanged), 0);
    }
    // A bracket is refused only at the start of a name.
    At(1)->SetName(u"Four[2]");
    EXPECT_EQ(At(1)->Name(), u"Four[2]");
}

TEST_F(ThreeSheets, FindsByIndexPositionAndName)
{
    EXPECT_EQ(book.sheets.Item(u"two"), At(2));
    // Position 2 is the third sheet, as positions start at 0; position 3 is past the end and gives
    // null.
    EXPECT_EQ(book.sheets.Item(uint32_t{2}), At(3));
    EXPECT_EQ(book.sheets.Item(uint32_t{3}), nullptr);
    EXPECT_EQ(book.sheets.Item(u"Four"), nullptr);
    EXPECT_EQ(At(3)->Index(), 2u);
    EXPECT_EQ(book.sheets.NextFreeIndex(), 4);
}

// Finding by name follows renames and removals, ignoring case beyond A-Z;
// a removed sheet's later renames leave the collection alone.
TEST_F(ThreeSheets, FindsByNameThroughRenamesAndRemovals)
{
    At(2)->SetName(u"Überschuss");
    EXPECT_EQ(book.sheets.Item(u"übERSCHUSS"), At(2));
    EXPECT_EQ(book.sheets.Item(u"Two"), nullptr);
    At(1)->SetName(u"Two");
    EXPECT_EQ(book.sheets.Item(u"TWO"), At(1));
    EXPECT_THROW(At(3)->SetName(u"ÜBERSCHUSS"), Spreadsheet::Exception);

    Sheet* gone = At(2);
    // Removal drops the collection's reference. This extra one keeps the sheet usable for the
    // rename below, until the matching Release.
    gone->AddRef();
    book.sheets.Remove(gone);
    EXPECT_EQ(book.sheets.Item(u"Überschuss"), nullptr);
    gone->SetName(u"Spare"); // no longer in the book: not found by it
    EXPECT_EQ(book.sheets.Item(u"spare"), nullptr);
    At(3)->SetName(u"Überschuss"); // the removed sheet's name is free again
    EXPECT_EQ(book.sheets.Item(u"Überschuss"), At(3));
    gone->Release();
}

TEST_F(ThreeSheets, RemovingASheetFreesItsIndex)
{
    Sheet* two = At(2);
    two->AddRef();
    SheetsEventLog log;
    log.Subscribe(&book.sheets.Sender());
    book.sheets.Remove(two);
    // The removal is announced before the change of order.
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{Spreadsheet::EventTypes::Sheets_SheetRemoved, Spreadsheet::EventTypes::Sheets_OrderChanged}));
    EXPECT_EQ(At(2), nullptr);
    // Sheet 3 moves up to position 1 but keeps its number, so the gap at 2 is the next free index.
    EXPECT_EQ(At(3)->Index(), 1u);
    EXPECT_EQ(At(3)->SheetIndex(), 3);
    EXPECT_EQ(two->Index(), Utils::Invalid<uint32_t>);
    EXPECT_EQ(book.sheets.NextFreeIndex(), 2);
    two->Release();
}

TEST_F(ThreeSheets, TheLastVisibleSheetStays)
{
    // The rule on the last visible sheet applies to an opened book; the test below hides a lone
    // sheet in one not yet opened.
    book.opened = true;
    // SetVisibility returns true when it refuses, so false here means the sheet was hidden.
    EXPECT_FALSE(At(1)->SetVisibility(2));
    EXPECT_FALSE(At(2)->SetVisibility(2));
    EXPECT_TRUE(At(3)->SetVisibility(2)) << "hiding the last visible sheet of an opened book is refused";
    EXPECT_TRUE(At(3)->IsVisible());

    book.sheets.Remove(At(1)); // hidden, while sheet 3 is visible
    try {
        // Sheet 2 is still in the book but hidden, so removing sheet 3 would leave nothing
        // visible. The removal throws and both sheets stay.
        book.sheets.Remove(At(3));
        FAIL() << "removing the last visible sheet must throw";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Book must have at least one visible sheet");
    }
    EXPECT_EQ(book.sheets.Count(), 2u);
}

TEST(Sheet, HidingBeforeTheBookIsOpened)
{
    FakeBook book;
    auto* sheet = new Sheet(&book, 1);
    book.sheets.Add(sheet);
    sheet->Release();
    EXPECT_FALSE(sheet->SetVisibility(1));
    EXPECT_FALSE(sheet->IsVisible());
}

TEST(Sheet, ActivationNeedsABook)
{
    FakeBook book;
    // This sheet was given the book but never added to its collection, and activating it fails an
    // assertion.
    Sheet loose(&book, 7);
    EXPECT_THROW(loose.Activate(), CAssertException);

    auto* sheet = new Sheet(&book, 1);
    book.sheets.Add(sheet);
    sheet->Release();
    SheetsEventLog log;
    log.Subscribe(&sheet->Sender());
    // Activate changes the book's active sheet without an event from the sheet; the single
    // Sheet_Deactivate comes from the OnActivation(false) call.
    sheet->Activate();
    sheet->OnActivation(false);
    EXPECT_EQ(book.activeSheet, sheet);
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{Spreadsheet::EventTypes::Sheet_Deactivate}));
}

TEST_F(ThreeSheets, ResolvesReferencesOnItsOwnSheet)
{
    // The arguments are sheet number, row and column, the last two from 0: B3 is row 2, column 1.
    EXPECT_EQ(At(2)->ResolveReference(u"B3"), _st_ref(2, 2, 1));
    EXPECT_EQ(At(2)->ResolveReference(u"Three!B3"), _st_ref(3, 2, 1));
}
