// The Collection and Err objects, run by VBA code on a loaded book.

#include "ObjectsFixture.h"

#include "vba/Engine.h"

namespace VbaObjectsTest {

// Runs small VBA programs on a loaded book and compares what they log with expected text. Load
// takes a module's source and Run the name of a Sub in it. The result holds the Out.Log lines,
// with values parted by spaces, and an error that ends the run adds a line of "!", number and
// text. The programs cover order, keys and errors of a Collection, changes made to it inside its
// own For Each, and Err. One test also sets hooks on the engine, a single shared instance, and has
// to take them off again.
class VbaCollection : public CObjectsFixture {};

TEST_F(VbaCollection, PositionsFollowInsertionAndKeysIgnoreCase)
{
    // Before:=1 puts "first" ahead of "B", and After finds its place by key, so the order becomes
    // first, after, B, A, none. Removing by "F" finds the key "f" and moves "after" up to position
    // 1.
    Load("Sub Main()\n"
         "    Dim c As New Collection, v\n"
         "    c.Add \"B\", \"b\"\n"
         "    c.Add \"A\", Key:=\"a\"\n"
         "    c.Add \"none\"\n"
         "    Out.Log c.Count, c(1), c.Item(2), c(3), c(\"A\"), c.Item(\"B\")\n"
         "    For Each v In c\n"
         "        Out.Log v\n"
         "    Next\n"
         "    c.Add \"first\", \"f\", Before:=1\n"
         "    c.Add \"after\", After:=\"f\"\n"
         "    Out.Log c(1), c(2), c(3), c.Count\n"
         "    c.Remove \"F\"\n"
         "    Out.Log c(1), c.Count\n"
         "End Sub\n"
         "Sub Numbers()\n"
         "    Dim c\n"
         "    Set c = New Collection\n"
         "    c.Add 1: c.Add 2: c.Add 3\n"
         "    c.Remove 1\n"
         "    c.Add 4\n"
         "    Out.Log c.Count, c(1), c(2), c(3)\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "3 B A none A B\nB\nA\nnone\nfirst after B 5\nafter 4\n");
    // Positions close up after a removal: 1, 2, 3 without its first item is 2, 3, and 4 goes to
    // the end.
    EXPECT_EQ(Run("Numbers"), "3 2 3 4\n");
}

TEST_F(VbaCollection, ErrorsAndRemovalDuringForEach)
{
    // Key "X" clashes with "x", so the second Add raises 457 and leaves the count at 1. Positions
    // run from 1 to Count, which makes both 0 and 2 invalid here. Err keeps its last error until
    // cleared, so the final 0 shows that removing by "X" raised nothing.
    Load("Sub Main()\n"
         "    Set c = New Collection\n"
         "    c.Add 1, \"x\"\n"
         "    On Error Resume Next\n"
         "    c.Add 2, \"X\"\n"
         "    Out.Log Err.Number, Err.Description, c.Count: Err.Clear\n"
         "    v = c.Item(0)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    v = c(2)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    v = c(\"nope\")\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    c.Remove 9\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    c.Remove \"X\"\n"
         "    Out.Log Err.Number, c.Count\n"
         "End Sub\n"
         "Sub Walk()\n"
         "    Set c = New Collection\n"
         "    For i = 1 To 5: c.Add i * 10, CStr(i): Next\n"
         "    For Each v In c\n"
         "        Out.Log v\n"
         "        If v = 20 Then c.Remove \"2\": c.Remove \"3\"\n"
         "    Next\n"
         "    Out.Log c.Count\n"
         "    For Each v In c\n"
         "        c.Remove 1\n"
         "    Next\n"
         "    Out.Log c.Count\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "457 This key is already associated with an element of this collection 1\n"
                           "Collection::Item: Invalid index\nCollection::Item: Invalid index\n"
                           "Collection::Item: Invalid index\nCollection::Remove: Invalid index\n0 0\n");
    // The one-line If governs both removals, so at 20 the current item and the next one go and the
    // loop moves on to 40. The second loop removes the item it stands on three times, which leaves
    // 0.
    EXPECT_EQ(Run("Walk"), "10\n20\n40\n50\n3\n0\n");
}

// A collection changed inside its own For Each, on the flat form (Shrink,
// Grow) and on the tree (their T twins, kept there by a label): removing
// the item just visited, or one not visited yet, goes on with the next
// item still present and ends; items added are visited; a loop that adds
// an item for every one it visits never ends of itself, and the user's
// stop ends it.
TEST_F(VbaCollection, ChangesDuringForEachNeitherHangNorReadFreedItems)
{
    std::string code = "Sub Main()\n"
                       "    Out.Log Shrink(1), ShrinkT(1), Shrink(0), ShrinkT(0), Grow(), GrowT()\n"
                       "End Sub\n"
                       "Sub Endless()\n"
                       "    Set c = New Collection: c.Add 1\n"
                       "    For Each v In c: c.Add v: Next\n"
                       "End Sub\n";
    // The flag picks the end that shrinks. With 1 the visited item goes: "13," is item 1 with 3
    // left, and all four are seen. With 0 the last item goes, so after 1 and 2 the items 4 and 3
    // are gone and the loop ends with 2 left.
    for (const std::string name : {"Shrink", "ShrinkT"})
        code += "Function " + name + "(first)\n" + (name == "ShrinkT" ? "T:\n" : "") +
                "    Set c = New Collection\n"
                "    For i = 1 To 4: c.Add i: Next\n"
                "    For Each v In c\n"
                "        If first Then c.Remove 1 Else c.Remove c.Count\n"
                "        r = r & v & c.Count & \",\"\n"
                "    Next\n" +
                "    " + name + " = r & c.Count\n"
                "End Function\n";
    // The limit of 6 ends the growth: 1 and 2 add 10 and 20, these add 100 and 200, and the last
    // two are visited without adding more.
    for (const std::string name : {"Grow", "GrowT"})
        code += "Function " + name + "()\n" + (name == "GrowT" ? "T:\n" : "") +
                "    Set c = New Collection: c.Add 1: c.Add 2\n"
                "    For Each v In c\n"
                "        If c.Count < 6 Then c.Add v * 10\n"
                "        r = r & v & \",\"\n"
                "    Next\n" +
                "    " + name + " = r & c.Count\n"
                "End Function\n";
    Load(code);
    EXPECT_EQ(Run("Main"), "13,22,31,40,0 13,22,31,40,0 13,22,2 13,22,2 1,2,10,20,100,200,6 1,2,10,20,100,200,6\n");
    VBE::CEngine& engine = VBE::CEngine::Instance();
    // Set after Main has run, since this check answers yes whenever it is asked and would stop
    // that run too.
    engine.SetInterruptCheck([] { return true; });
    // A backstop, should the stop never come.
    engine.SetStepBudget(50000000);
    EXPECT_EQ(Run("Endless"), "! 18 User interrupt occurred\n");
    // The engine outlives this test, so a check left in place would interrupt the programs of
    // later tests.
    engine.SetInterruptCheck(nullptr);
    engine.SetStepBudget(0);
}

TEST_F(VbaCollection, ErrReadsTheLastErrorAndRaises)
{
    // Raise takes number, source and description in that order, so "Boom" comes third. With the
    // number alone the description stays empty, hence the blank after 1000 in the expected text.
    Load("Sub Main()\n"
         "    On Error Resume Next\n"
         "    x = 1 / 0\n"
         "    Out.Log Err.Number, Err.Description <> \"\", Err.Source, CStr(Err)\n"
         "    Err.Clear\n"
         "    Out.Log Err.Number, Err.Description, Err.Source\n"
         "    Err.Raise 1000\n"
         "    Out.Log Err.Number, Err.Description: Err.Clear\n"
         "    Err.Raise 1000, \"S\", \"Boom\"\n"
         "    Out.Log Err.Number, Err.Description: Err.Clear\n"
         "    Err.Raise Number:=1001, Description:=\"Named\"\n"
         "    Out.Log Err.Number, Err.Description\n"
         "End Sub\n"
         "Sub Uncaught()\n"
         "    Err.Raise 1002, , \"Told\"\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "95 True Not available 95\n0  \n1000 \n1000 Boom\n1001 Named\n");
    EXPECT_EQ(Run("Uncaught"), "! 1002 Told\n");
}

} // namespace VbaObjectsTest
