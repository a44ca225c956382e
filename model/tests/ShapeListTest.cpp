/*
 * Tests the list of shapes on a sheet: who owns a shape, whose events are passed on, how raising
 * and lowering reorder the list, and how changes mark the shape, its sheet and the book. The list
 * listens to its shapes and repeats their events to its own listeners, but handles raise and lower
 * requests itself by moving the shape. Later tests cover groups that change sheets and the ties
 * between a cell, its comment and its note. Nearly all run on a fixture with a ready sheet; some
 * need its second sheet as well.
 */
#include "ShapeTestSupport.h"
#include "foundation/Assert.h"
#include "model/Comment.h"
#include "model/ControlShapes.h"

using namespace Spreadsheet;
using namespace Spreadsheet::Shapes::EventTypes;
using Spreadsheet::Testing::ShapeEventLog;
using Spreadsheet::Testing::ShapeSheetFixture;

namespace {

SharedPtr<Shapes::Shape> NewText()
{
    return MakeShared<Shapes::Text>();
}

// Counts every event the shape receives.
class CListeningTextShape : public Shapes::Text {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        // Counts first and then passes the event on, so the shape still behaves as an ordinary
        // text shape.
        ++heard;
        Shapes::Text::OnEventFired(event);
    }
    int heard = 0;
};

} // namespace

// The sheet announces every shape added or removed to its listeners; the
// shapes already there are none of them, or each added shape would cost
// every shape on the sheet.
TEST_F(ShapeSheetFixture, ShapesDoNotHearOtherShapesComeAndGo)
{
    ShapeList& list = sheet->GetShapes();
    auto first = MakeShared<CListeningTextShape>();
    list.Add(first);
    ShapeEventLog log;
    log.Subscribe(&sheet->Sender());
    // Leaves out whatever the shape heard while it was itself being added.
    first->heard = 0;
    for (int k = 0; k < 200; ++k)
        list.Add(NewText());
    // Removes from the end, so the listening shape at position 0 stays in the list throughout.
    for (int k = 0; k < 100; ++k)
        list.RemoveAt(list.Count() - 1);
    EXPECT_EQ(first->heard, 0);
    EXPECT_EQ(log.Count(ShapeList_ShapeAdded), 200) << "the sheet's listeners still hear of each";
    EXPECT_EQ(log.Count(ShapeList_ShapeRemoved), 100);
    EXPECT_EQ(first->Owner(), sheet);
}

// Shapes taken from the first: each leaves its sheet as it goes, a shape
// listed twice keeps its sheet until its last listing goes, and the shapes
// left still pass their events on.
TEST_F(ShapeSheetFixture, ShapesTakenFromTheFirstLeaveTheirSheetOnce)
{
    ShapeList& list = sheet->GetShapes();
    std::vector<SharedPtr<Shapes::Shape>> shapes;
    for (int k = 0; k < 6; ++k) {
        shapes.push_back(NewText());
        list.Add(shapes.back());
    }
    // Appends a second listing of shape 1, giving 0 1 2 3 4 5 1. The two removals at the front
    // leave 2 3 4 5 1, with shape 1 listed only at the end.
    list.Insert(shapes[1]);
    list.RemoveAt(0);
    list.RemoveAt(0);
    EXPECT_EQ(shapes[0]->Owner(), nullptr);
    EXPECT_EQ(shapes[1]->Owner(), sheet) << "still listed at the end";
    EXPECT_EQ(list.Item(0), shapes[2]);
    list.RemoveAt(list.Count() - 1);
    EXPECT_EQ(shapes[1]->Owner(), nullptr);
    ShapeEventLog log;
    // Listens to the list, not the sheet, so the counts show what the list passes on from its
    // shapes.
    log.Subscribe(&static_cast<const EventService::CSender&>(list));
    shapes[5]->SetVisible(false);
    // The front is the end of the list: 2 3 4 5 becomes 2 3 5 4.
    shapes[4]->Fire(Shape_BringToFront);
    EXPECT_EQ(Order(list), (std::vector<Shapes::Shape*>{shapes[2].Get(), shapes[3].Get(), shapes[5].Get(), shapes[4].Get()}));
    EXPECT_EQ(log.Count(Shape_VisibleChanged), 1);
    EXPECT_EQ(log.Count(ShapeList_OrderChanged), 1);
}

// A shape listed twice that loses one listing is still the list's: its
// events still pass on and its raise still reorders the list, until its
// last listing goes.
TEST_F(ShapeSheetFixture, ShapeListedTwiceStillHeardAfterOneListingGoes)
{
    ShapeList& list = sheet->GetShapes();
    const SharedPtr<Shapes::Shape> twice = NewText(), other = NewText();
    list.Add(twice);
    list.Add(other);
    list.Insert(twice);
    // Takes the first of two listings and leaves other, twice. If the list stopped listening to
    // the shape at this point, the two events below would be lost.
    list.RemoveAt(0);
    ShapeEventLog log;
    log.Subscribe(&static_cast<const EventService::CSender&>(list));
    twice->SetVisible(false);
    EXPECT_EQ(log.Count(Shape_VisibleChanged), 1);
    twice->Fire(Shape_SendToBack);
    EXPECT_EQ(Order(list), (std::vector<Shapes::Shape*>{twice.Get(), other.Get()}));
    // After the move to the back, the shape stands at 0, so this takes its last listing.
    list.RemoveAt(0);
    twice->SetVisible(true);
    EXPECT_EQ(log.Count(Shape_VisibleChanged), 1) << "no listing left";
    EXPECT_EQ(twice->Owner(), nullptr);
}

TEST_F(ShapeSheetFixture, AddGivesOwnerAndPassesShapeEventsOn)
{
    ShapeList& list = sheet->GetShapes();
    ShapeEventLog log;
    log.Subscribe(&static_cast<const EventService::CSender&>(list));
    auto shape = NewText();
    list.Add(shape);
    EXPECT_EQ(shape->Owner(), sheet);
    EXPECT_EQ(shape->GetGroup(), nullptr);
    EXPECT_EQ(log.Count(ShapeList_ShapeAdded), 1);

    shape->SetVisible(false);
    // Each call sends a different event, and the list hands each of them on once.
    shape->SetText(u"hello");
    shape->Click();
    EXPECT_EQ(log.Count(Shape_VisibleChanged), 1);
    EXPECT_EQ(log.Count(Shape_TextChanged), 1);
    EXPECT_EQ(log.Count(Shape_Click), 1);

    list.RemoveAt(0);
    EXPECT_EQ(log.Count(ShapeList_ShapeRemoved), 1);
    EXPECT_EQ(shape->Owner(), nullptr) << "a removed shape lets go of its sheet";
}

// Raising or lowering moves one shape and keeps the others in their order.
TEST_F(ShapeSheetFixture, BringToFrontAndSendToBackKeepTheOthersInOrder)
{
    ShapeList& list = sheet->GetShapes();
    auto a = NewText(), b = NewText(), c = NewText(), d = NewText();
    for (auto* s : {&a, &b, &c, &d})
        list.Add(*s);
    ShapeEventLog log;
    log.Subscribe(&static_cast<const EventService::CSender&>(list));

    // From a b c d, raising a gives b c d a; lowering c then gives c b d a.
    a->Fire(Shape_BringToFront);
    EXPECT_EQ(Order(list), (std::vector<Shapes::Shape*>{b.Get(), c.Get(), d.Get(), a.Get()}));
    EXPECT_EQ(log.Count(ShapeList_OrderChanged), 1);
    EXPECT_EQ(log.Count(Shape_BringToFront), 0) << "the raise is not passed on";

    c->Fire(Shape_SendToBack);
    EXPECT_EQ(Order(list), (std::vector<Shapes::Shape*>{c.Get(), b.Get(), d.Get(), a.Get()}));
    EXPECT_EQ(log.Count(ShapeList_OrderChanged), 2);

    a->Fire(Shape_BringToFront);
    c->Fire(Shape_SendToBack);
    EXPECT_EQ(log.Count(ShapeList_OrderChanged), 2) << "already in place: no change, no event";
    // A reorder must not look like a removal followed by an addition to listeners.
    EXPECT_EQ(log.Count(ShapeList_ShapeAdded) + log.Count(ShapeList_ShapeRemoved), 0);
}

TEST_F(ShapeSheetFixture, RaisingInAOneShapeListDoesNothing)
{
    ShapeList& list = sheet->GetShapes();
    auto a = NewText();
    list.Add(a);
    ShapeEventLog log;
    log.Subscribe(&static_cast<const EventService::CSender&>(list));
    a->Fire(Shape_BringToFront);
    // With nothing to move, neither an order change nor the request itself reaches the list's
    // listeners.
    EXPECT_TRUE(log.ids.empty());
}

TEST_F(ShapeSheetFixture, RaiseWithoutShapeFails)
{
    ShapeList& list = sheet->GetShapes();
    list.Add(NewText());
    try {
        // The handler is called directly because the event has to carry a null shape. The
        // exception is caught by hand to compare its message.
        list.OnEventFired(Shapes::Event(Shape_BringToFront, nullptr));
        FAIL() << "expected an assertion";
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"OnEventFired(ShapeList): Invalid shape");
    }
}

TEST_F(ShapeSheetFixture, ChangingTheFillMarksShapeSheetAndBook)
{
    auto shape = NewText();
    sheet->GetShapes().Add(shape);
    // Building and adding the shape may have left marks, so the flags are cleared to show only
    // what the fill does. The book keeps a running count instead of a flag, so its count is noted
    // and compared.
    sheet->MarkModified(false);
    shape->SetModified(false);
    const int bookMarks = book.modifiedMarks;
    ASSERT_FALSE(sheet->Modified());

    shape->GetStyle().SetFill(MakeShared<Shapes::Style::FillSolid>(Color::FromRgb(0xFF)));
    EXPECT_TRUE(shape->IsModified());
    EXPECT_TRUE(sheet->Modified());
    EXPECT_GT(book.modifiedMarks, bookMarks);

    sheet->MarkModified(false);
    EXPECT_FALSE(shape->IsModified()) << "clearing the sheet clears its shapes";

    // A new picture in the fill travels up the same way.
    auto blip = MakeShared<Shapes::Style::FillBlip>();
    shape->GetStyle().SetFill(blip);
    // Setting the fill leaves marks of its own; they are cleared so that only the new picture data
    // can set them again.
    sheet->MarkModified(false);
    blip->SetData({1, 2, 3});
    EXPECT_TRUE(shape->IsModified());
    EXPECT_TRUE(sheet->Modified());
}

TEST_F(ShapeSheetFixture, GroupMovedToAnotherSheetMovesItsMembers)
{
    auto group = MakeShared<Shapes::Group>();
    auto first = NewText();
    auto second = MakeShared<Shapes::Checkbox>();
    group->Members().Add(first);
    group->Members().Add(second);
    EXPECT_EQ(first->GetGroup(), group.Get());
    // A group that is on no sheet has none to give its members; they get an owner when the group
    // is added to one.
    EXPECT_EQ(first->Owner(), nullptr);

    sheet->GetShapes().Add(group);
    EXPECT_EQ(first->Owner(), sheet);
    EXPECT_EQ(second->Owner(), sheet);

    other->GetShapes().Add(group);
    // The group already belongs to the other sheet when the first lets it go, so this removal must
    // not clear the new owner of the group or its members.
    sheet->GetShapes().RemoveAt(0);
    EXPECT_EQ(group->Owner(), other);
    EXPECT_EQ(group->Members().GetSheet(), other);
    EXPECT_EQ(first->Owner(), other);
    EXPECT_EQ(second->Owner(), other);

    // Both sheets start clean, so the mark shows which of them the member reports to.
    sheet->MarkModified(false);
    other->MarkModified(false);
    second->SetModified(true);
    EXPECT_TRUE(other->Modified()) << "a member marks the sheet it now stands on";
    EXPECT_FALSE(sheet->Modified());
}

TEST_F(ShapeSheetFixture, AttachingACommentBindsAndHidesTheNoteAtItsCell)
{
    auto elsewhere = MakeShared<Shapes::Note>();
    elsewhere->SetCell(2, 2);
    elsewhere->SetText(u"keep");
    auto note = MakeShared<Shapes::Note>();
    // Only the column differs from the other note, so a match by row alone would bind the wrong
    // one.
    note->SetCell(2, 1);
    sheet->GetShapes().Add(elsewhere);
    sheet->GetShapes().Add(note);

    Cell* cell = sheet->GetCell(2, 1, true);
    auto comment = MakeShared<Comment>();
    sheet->AttachComment(*cell, comment);

    EXPECT_TRUE(cell->GetFlags() & Cell::HasComment);
    EXPECT_EQ(sheet->FindComment(*cell), comment.Get());
    EXPECT_EQ(comment->GetCell(), cell);
    EXPECT_EQ(comment->GetNote(), note.Get());
    // The addresses are compared: note and comment share one text object, not two equal ones.
    EXPECT_EQ(&note->GetText(), comment->GetText().Get());
    EXPECT_FALSE(note->Visible());
    EXPECT_TRUE(elsewhere->Visible());

    // No note at the cell: only the map and the flag.
    Cell* lone = sheet->GetCell(7, 7, true);
    auto other = MakeShared<Comment>();
    sheet->AttachComment(*lone, other);
    EXPECT_TRUE(lone->GetFlags() & Cell::HasComment);
    EXPECT_EQ(sheet->FindComment(*lone), other.Get());
    EXPECT_EQ(other->GetNote(), nullptr);
}

TEST_F(ShapeSheetFixture, NotesAndCommentsFollowTheirCellAndGoWithIt)
{
    auto note = MakeShared<Shapes::Note>();
    note->SetCell(4, 1);
    sheet->GetShapes().Add(note);
    Cell* cell = sheet->GetCell(4, 1, true);
    auto comment = MakeShared<Comment>();
    sheet->AttachComment(*cell, comment);

    // The note goes from row 4 to 6, and then from column 1 to 0 when the first column goes. The
    // comment has to be found under the cell's new place, 6, 0.
    sheet->GetRows().InsertRange(0, 2);
    EXPECT_EQ(note->Row(), 6) << "the note follows its cell";
    sheet->GetColumns().RemoveRange(0, 1);
    EXPECT_EQ(note->Column(), 0);
    EXPECT_EQ(sheet->FindComment(*sheet->FindCell(6, 0)), comment.Get());

    // Removing the note shape leaves the comment without it.
    sheet->GetShapes().RemoveAt(sheet->GetShapes().IndexOf(note.Get()));
    EXPECT_EQ(comment->GetNote(), nullptr);
    sheet->GetShapes().Add(note);
    // The removal cut the tie, so it is made again: the next step needs a comment with a note.
    comment->SetNote(note.Get());

    // The cell's row goes: the comment's entry and the note go with it.
    sheet->GetRows().RemoveRange(6, 1);
    EXPECT_EQ(comment->GetCell(), nullptr);
    EXPECT_EQ(sheet->GetShapes().IndexOf(note.Get()), Utils::Invalid<unsigned>);
    EXPECT_EQ(comment->GetNote(), nullptr);
    Cell* fresh = sheet->GetCell(6, 0, true);
    EXPECT_EQ(sheet->FindComment(*fresh), nullptr) << "a new cell in the old place has no comment";

    // A note found by its cell where it stands now, and not where it stood.
    auto moved = MakeShared<Shapes::Note>();
    moved->SetCell(9, 3);
    sheet->GetShapes().Add(moved);
    // Moves the note from row 9 to row 10. The comment attached at 9, 3 must find no note, and the
    // one at 10, 3 must find this one.
    sheet->GetRows().InsertRange(0, 1);
    auto stale = MakeShared<Comment>();
    sheet->AttachComment(*sheet->GetCell(9, 3, true), stale);
    EXPECT_EQ(stale->GetNote(), nullptr);
    auto current = MakeShared<Comment>();
    sheet->AttachComment(*sheet->GetCell(10, 3, true), current);
    EXPECT_EQ(current->GetNote(), moved.Get());
}
