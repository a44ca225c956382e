/*
 * Checks the clipboard's record of what was copied: a source book, a reference in it and a cut
 * flag. Setting a source subscribes the clipboard to that book, so closing the book empties the
 * record, and real changes are announced with one event. Books come from a real application so
 * that closing them takes the normal path.
 */
#include "BookTestSupport.h"
#include "model/ClipboardEvents.h"
#include "model/ClipboardModel.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using Spreadsheet::Testing::EventLog;

namespace {

class ClipboardModelTest : public ::testing::Test {
protected:
    Testing::ApplicationFixture fixture;
};

TEST_F(ClipboardModelTest, SameSourceTwiceSendsOneEvent)
{
    Book* book = fixture.app->AddBook();
    Clipboard clipboard;
    EventLog log;
    log.Subscribe(&clipboard);
    clipboard.Clear(); // empty already
    EXPECT_TRUE(log.ids.empty());
    const _st_ref source(1, 1, 3, 0, 2);
    clipboard.SetSource(book, source);
    clipboard.SetSource(book, source);
    EXPECT_EQ(log.Count(EventTypes::Clipboard_Changed), 1);
    EXPECT_EQ(clipboard.SourceBook(), book);
    EXPECT_EQ(clipboard.GetBook(), book);
    // The same book with another reference is a new source and is announced.
    clipboard.SetSource(book, _st_ref(1, 0, 0));
    EXPECT_EQ(log.Count(EventTypes::Clipboard_Changed), 2);
}

TEST_F(ClipboardModelTest, ClosingTheSourceBookClearsItAndTheCutFlag)
{
    Book* book = fixture.app->AddBook();
    Book* other = fixture.app->AddBook();
    Clipboard clipboard;
    clipboard.SetSource(book, _st_ref(1, 2, 2));
    clipboard.SetCut(true);
    // Subscribed after the setup, so the single event counted below covers the clearing of book,
    // reference and cut flag together.
    EventLog log;
    log.Subscribe(&clipboard);
    ASSERT_TRUE(other->Close());
    EXPECT_EQ(clipboard.SourceBook(), book);
    ASSERT_TRUE(book->Close());
    EXPECT_EQ(clipboard.SourceBook(), nullptr);
    EXPECT_FALSE(clipboard.IsCut());
    EXPECT_EQ(clipboard.SourceReference(), Clipboard::EmptyReference());
    EXPECT_EQ(log.Count(EventTypes::Clipboard_Changed), 1);
}

TEST_F(ClipboardModelTest, NewSourceBookMovesTheSubscription)
{
    Book* first = fixture.app->AddBook();
    Book* second = fixture.app->AddBook();
    Clipboard clipboard;
    clipboard.SetSource(first, _st_ref(1, 0, 0));
    clipboard.SetCut(true);
    clipboard.SetSource(second, _st_ref(1, 0, 0));
    EXPECT_TRUE(clipboard.IsCut()); // still a book: the cut stays
    // If the old subscription stayed, closing the first book could wipe a source that belongs to
    // the second.
    EXPECT_FALSE(clipboard.IsSubscribed(first));
    EXPECT_TRUE(clipboard.IsSubscribed(second));
    ASSERT_TRUE(first->Close());
    EXPECT_EQ(clipboard.SourceBook(), second);
}

} // namespace
