/*
 * Checks the XML document model by parsing short texts, editing them through node handles and
 * comparing the resulting text byte for byte. Handles and text are two views of one state: an edit
 * through a handle shows in the document's text at once and moves the entry numbers and offsets of
 * what follows. Tables of small cases fix single rules, such as refusal offsets, value conversion
 * and comment handling. Two seeded tests add random work: one mirrors edits in a plain tree and
 * compares the index with that of a fresh parse, the other mutates texts and runs the shared
 * exercise over them.
 */
#include "DocumentExercise.h"

#include "storage/xml/lib/DocumentText.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace document_test {

using namespace XmlLib::Parser;

// Entries are numbered in document order from the declaration: ?xml 0, workbook 1, bookViews 2,
// view 3, sheets 4, then the two sheets 5 and 6. The line break after the declaration and the
// single quotes around B are deliberate irregularities that an unedited document must hand back as
// they stand.
const char* const kWorkbookPart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<workbook xmlns=\"urn:x\"><bookViews><view active=\"1\"/></bookViews>"
    "<sheets><sheet name=\"A\" sheetId=\"1\"/><sheet name='B' sheetId=\"2\"/></sheets></workbook>";

TEST(XmlDocument, DeclarationRootPathsChildrenAndParents)
{
    DocumentPtr document = Parse(kWorkbookPart);
    NodePtr root = document->Root();
    EXPECT_TRUE(root->IsDeclaration());
    EXPECT_EQ(root->Name(), "?xml");
    // Paths are relative to the node asked and separated by a backslash, so a search from the
    // declaration starts with the root element's name.
    NodePtr sheets = root->FindPath("workbook\\sheets");
    ASSERT_TRUE(sheets);
    EXPECT_EQ(sheets->Name(), "sheets");
    EXPECT_EQ(sheets->ChildCount(), 2);
    // Lookup by name takes the last match while lookup by index counts from the first, so the two
    // calls reach different sheets.
    EXPECT_EQ(sheets->Child("sheet")->AttributeText("name"), u"B");  // the last of two
    EXPECT_EQ(sheets->Child(0)->AttributeText("name"), u"A");
    EXPECT_EQ(sheets->Child(0)->Parent()->Name(), "sheets");
    EXPECT_EQ(sheets->Parent()->Name(), "workbook");
    EXPECT_TRUE(sheets->Parent()->Parent()->IsDeclaration());
    EXPECT_FALSE(root->Parent());
    // A step missing in the middle of a path ends the search with a null node, not an exception.
    EXPECT_FALSE(root->FindPath("workbook\\missing\\sheets"));
    EXPECT_EQ(document->EntryName(3), "view");
    EXPECT_EQ(document->EntryAttribute(6, "name"), "B");

    DocumentPtr empty = CreateEmpty();
    EXPECT_EQ(empty->Root()->Name(), "xml");
    EXPECT_EQ(empty->Text(), "<xml />");
    // Reading changes nothing.
    EXPECT_EQ(document->Text(), kWorkbookPart);
}

// The declaration's first child is the root element; what is appended to the
// declaration afterwards goes inside it, so the text keeps one root.
TEST(XmlDocument, AppendingToTheDeclarationKeepsOneRoot)
{
    // A declaration alone parses, although it has no root element yet. The first append creates
    // that root, and the second finds it there and goes one level down.
    DocumentPtr bare = Parse("<?xml version=\"1.0\"?>");
    ASSERT_TRUE(bare->Root()->AppendChild("a"));
    EXPECT_EQ(bare->Text(), "<?xml version=\"1.0\"?><a />");
    NodePtr added = bare->Root()->AppendChild("b");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Parent()->Name(), "a");
    EXPECT_EQ(bare->Text(), "<?xml version=\"1.0\"?><a><b /></a>");
    EXPECT_NO_THROW(Parse(bare->Text()));
}

TEST(XmlDocument, MalformedPartsReportTheirOffset)
{
    // Each offset is the byte where the parser gives up. For an unclosed comment, CDATA section or
    // quote it is the opener, not the end of the text: in the case with b="1 the quote stands at
    // 10. For text that simply stops inside an element it is the length, 12 for "<xml><a>text".
    // Blanks after the root element are allowed, so " tail" is refused at its t, offset 16, not at
    // the space.
    const struct {
        const char* text;
        size_t offset;
    } cases[] = {
        {"text", 0},
        {"<a/><b/>", 4},
        {"<!DOCTYPE a [<!ENTITY x \"y\">]><a/>", 0},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", 21},
        {"<xml><a><!-- open</a></xml>", 8},
        {"<xml><a><![CDATA[open</a></xml>", 8},
        {"<xml><a>text", 12},
        {"<xml><a>x>y</a></xml>", 9},
        {"<xml><a b></a></xml>", 9},
        {"<xml><a b=\"1></a></xml>", 10},
        {"<xml><a/></xml> tail", 16},
        {"<xml><=\"1\"/></xml>", 6},
        {"<xml><a =\"1\"/></xml>", 8},
        {"<?xml version=\"1.0\"?><a></a x>", 28},
        // Markup holding its own opener: an edit scanning back from the end
        // would take the inner opener for the start.
        {"<s><a></a><?x><?></s>", 14},
        {"<a><![CDATA[x<![CDATA[y]]></a>", 13},
        // Names an edit scanning back from an end tag would take for the end
        // of a CDATA section or a comment.
        {"<a><![CDATA[x]]></a]]>", 16},
        {"<a><!--x--></a-->", 11},
        {"<a]] r=\"1\"/>", 1},
        {"<xml><b-->x</b></xml>", 6},
        {"<a><c r=\"<?\"></?></a>", 15},
    };
    // Another exception type is not caught here and fails the test, so the table also fixes which
    // exception a malformed part raises.
    for (const auto& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const XmlLib::CExceptionInvalidFormat& e) {
            EXPECT_EQ(e.Offset(), c.offset) << c.text << ": " << e.what();
        }
    }
}

TEST(XmlDocument, EditsChangeOnlyWhatTheyTouch)
{
    // The spelling of an empty tag shows what was rewritten: a tag the model writes ends in " />",
    // one left from the source keeps "/>". Setting an attribute rewrites its whole start tag, so
    // the double space and the single quotes of y go, while the siblings and line breaks around it
    // stay. Removing all children keeps real text such as "value" but drops text made of blanks,
    // which collapses the element. SetIntAttribute writes nothing when the value equals the
    // default, so n="5" survives a call with 0 and 0.
    const struct {
        const char* before;
        void (*edit)(const NodePtr& element);
        const char* after;
    } cases[] = {
        {"<xml>\n <a x=\"1\"  y='2'>v</a>\n <b/>\n</xml>", [](const NodePtr& a) { a->SetAttribute("x", _st_variant(u"n&<")); },
         "<xml>\n <a x=\"n&amp;&lt;\" y=\"2\">v</a>\n <b/>\n</xml>"},
        {"<xml><a x=\"1\"/><b/></xml>", [](const NodePtr& a) { a->AppendChild("c"); }, "<xml><a x=\"1\"><c /></a><b/></xml>"},
        {"<xml><a><c/>\n</a><b/></xml>", [](const NodePtr& a) { a->AppendChild("d"); }, "<xml><a><c/>\n<d /></a><b/></xml>"},
        {"<xml><a><c><e/></c></a></xml>", [](const NodePtr& a) { a->AppendChild("d"); }, "<xml><a><c><e/></c><d /></a></xml>"},
        {"<xml><a k=\"1\">value<c/> <d>t</d></a></xml>", [](const NodePtr& a) { a->RemoveChildren(); }, "<xml><a k=\"1\">value</a></xml>"},
        {"<xml><a k=\"1\"> <c/> <d>t</d> </a></xml>", [](const NodePtr& a) { a->RemoveChildren(); }, "<xml><a k=\"1\" /></xml>"},
        {"<xml><a><c/><d/></a></xml>", [](const NodePtr& a) { a->RemoveChild(0); }, "<xml><a><d/></a></xml>"},
        {"<xml><a><c/></a></xml>", [](const NodePtr& a) { a->RemoveChild(a->Child("c")); }, "<xml><a /></xml>"},
        {"<xml><a>old</a></xml>", [](const NodePtr& a) { a->SetValue(_st_variant(2.5)); }, "<xml><a>2.5</a></xml>"},
        {"<xml><a>old</a></xml>", [](const NodePtr& a) { a->SetValue(_st_variant(u"OLD")); }, "<xml><a>OLD</a></xml>"},
        {"<xml><a>old</a></xml>", [](const NodePtr& a) { a->SetValue(_st_variant()); }, "<xml><a /></xml>"},
        {"<xml><a/></xml>", [](const NodePtr& a) { a->SetValue(_st_variant(true)); }, "<xml><a>true</a></xml>"},
        {"<xml><a/></xml>", [](const NodePtr& a) { a->SetIntAttribute("n", 0, 0); }, "<xml><a/></xml>"},
        {"<xml><a n=\"5\"/></xml>", [](const NodePtr& a) { a->SetIntAttribute("n", 0, 0); }, "<xml><a n=\"5\"/></xml>"},
        {"<xml><a m=\"2\"/></xml>", [](const NodePtr& a) { a->SetIntAttribute("n", 1, 0); }, "<xml><a m=\"2\" n=\"1\" /></xml>"},
        {"<xml><a/></xml>", [](const NodePtr& a) { a->CreatePath("b\\c"); }, "<xml><a><b><c /></b></a></xml>"},
    };
    // The edit gets the first child of the root, which is the element a in each row. The result is
    // parsed again because a matching text alone would not show that the model accepts its own
    // output.
    for (const auto& c : cases) {
        DocumentPtr document = Parse(c.before);
        c.edit(document->Root()->Child(0));
        EXPECT_EQ(document->Text(), c.after) << c.before;
        EXPECT_NO_THROW(Parse(document->Text())) << c.after;
    }
    // The root element under the declaration; an appended child goes inside it.
    DocumentPtr part = Parse("<?xml version=\"1.0\"?><a/>");
    // Child edits on the declaration are redirected into the root element, but attribute edits
    // apply to the declaration itself, whose tag is then rewritten with a blank before "?>".
    part->Root()->AppendChild("b");
    EXPECT_EQ(part->Text(), "<?xml version=\"1.0\"?><a><b /></a>");
    part->Root()->SetAttribute("standalone", _st_variant(u"yes"));
    EXPECT_EQ(part->Text(), "<?xml version=\"1.0\" standalone=\"yes\" ?><a><b /></a>");
    // Removing the declaration's children takes the root element away with all it holds, leaving a
    // text like the bare declaration that the previous test starts from.
    part->Root()->RemoveChildren();
    EXPECT_EQ(part->Text(), "<?xml version=\"1.0\" standalone=\"yes\" ?>");
}

// Appends in turns to an element, to its new children and grandchildren and
// to elements after it, then children copied in from other documents: each
// edit lands where the text says, and later edits find their places.
TEST(XmlDocument, InterleavedAppendsAndCopiedChildrenLandInPlace)
{
    // The handles a and b are taken before the edits and used throughout, so they must keep
    // pointing at their elements while text is inserted before and inside them.
    DocumentPtr document = Parse("<xml><a><k/></a><b/><c>t</c></xml>");
    NodePtr root = document->Root();
    NodePtr a = root->Child("a"), b = root->Child("b");
    // The default of -1 makes the first item write n="0"; with a default of 0 that attribute would
    // be left out.
    for (int i = 0; i < 3; ++i) {
        NodePtr item = a->AppendChild("i");
        item->SetIntAttribute("n", i, -1);
        item->AppendChild("x")->AppendChild("y");
    }
    // The appends to b and to the root alternate, so the place to append in b moves back and forth
    // relative to the last edit, and a remembered position for one element must not be used for
    // the other.
    for (int i = 0; i < 3; ++i) {
        b->AppendChild("j");
        root->AppendChild("r");
    }
    EXPECT_EQ(document->Text(), "<xml><a><k/><i n=\"0\"><x><y /></x></i><i n=\"1\"><x><y /></x></i><i n=\"2\"><x><y "
                                "/></x></i></a><b><j /><j /><j /></b><c>t</c><r /><r /><r /></xml>");
    // Direct children alone are counted: k and three items in a, three in b, and a, b, c and three
    // r under the root. The nested x and y do not add to the count.
    EXPECT_EQ(a->ChildCount(), 4);
    EXPECT_EQ(b->ChildCount(), 3);
    EXPECT_EQ(root->ChildCount(), 6);

    DocumentPtr list = Parse("<list><e v=\"1\"><f/></e><e v=\"2\"/></list>");
    DocumentPtr none = Parse("<none/>");
    // ReplaceChildrenWith copies the children of its argument, not the argument itself: b loses
    // its three j and receives both e elements, while a receives just the f from inside the first
    // e. The appends that follow must land after or inside the copies.
    b->ReplaceChildrenWith(list->Root());
    a->ReplaceChildrenWith(list->Root()->Child(0));
    root->Child("c")->AppendChild("z");
    b->Child(1)->AppendChild("g");
    a->AppendChild("h");
    EXPECT_EQ(document->Text(), "<xml><a><f/><h /></a><b><e v=\"1\"><f/></e><e v=\"2\"><g /></e></b><c>t<z /></c><r /><r "
                                "/><r /></xml>");
    // Copied nodes belong to the target document, so the parent of the copied f is the e under b.
    EXPECT_EQ(b->Child(0)->Child("f")->Parent()->AttributeText("v"), u"1");
    // A source without children empties the list but keeps the element's own text: z goes and t
    // stays. Index 3 on the next line is the first r, after a, b and c.
    root->Child("c")->ReplaceChildrenWith(none->Root());
    root->Child(3)->AppendChild("s");
    EXPECT_EQ(document->Text(), "<xml><a><f/><h /></a><b><e v=\"1\"><f/></e><e v=\"2\"><g /></e></b><c>t</c><r><s "
                                "/></r><r /><r /></xml>");
    // Copying leaves the source as it was, and the g appended to the copied e does not show up in
    // it.
    EXPECT_EQ(list->Text(), "<list><e v=\"1\"><f/></e><e v=\"2\"/></list>");
}

// The shape of a document as names and nesting, for the seeded edits below.
struct DocumentShapeNode {
    std::string name;
    std::vector<DocumentShapeNode> children;
    // The comparison recurses through the vectors, so names, nesting and order must agree. Text
    // and attributes are not part of a shape and cannot make two shapes differ.
    bool operator==(const DocumentShapeNode&) const = default;
};

// Rebuilds a subtree from the flat entry list, where children follow their parent directly and are
// one level deeper. On return, next is the first entry after the subtree. For r, a, b, c with
// depths 0, 1, 2, 1, the call for a consumes b and returns with next at c, which the loop for r
// then takes. The entry is passed by value because the recursive call hands over next in both
// places and overwrites it.
DocumentShapeNode DocumentShapeOf(CDocument& document, uint32_t entry, uint32_t& next)
{
    DocumentShapeNode shape{std::string(document.EntryName(entry)), {}};
    next = entry + 1;
    while (next < document.EntryCount() && document.EntryDepth(next) == document.EntryDepth(entry) + 1)
        shape.children.push_back(DocumentShapeOf(document, next, next));
    return shape;
}

// Seeded runs of edits on elements at every depth, as a save makes them:
// lists whose items get children of their own, appends to an ancestor
// after a descendant's, inserts, removals and lists copied in. After each
// edit the document has the shape the same edits give a plain tree, and
// its index is the one a fresh parse of its text builds.
TEST(XmlDocument, SeededEditsAtEveryDepthKeepTheShapeAndTheIndex)
{
    // This makes 200 runs of 120 edits. The generator depends on the seed alone, so the seed and
    // step in a failure message are enough to repeat it.
    for (unsigned seed = 0; seed < 200; ++seed) {
        std::mt19937 random(seed);
        // The count must not be zero, since it is a divisor; the callers that pass a number of
        // children test for an empty list first.
        const auto pick = [&](size_t count) { return static_cast<int>(random() % count); };
        DocumentPtr document = Parse("<r><a><b/></a><c>t</c></r>");
        DocumentShapeNode expected{"r", {{"a", {{"b", {}}}}, {"c", {}}}};
        for (int step = 0; step < 120; ++step) {
            // Walks the plain tree and the document down together with the same child index, so
            // both end on the same element. Each level goes deeper with a chance of three in four,
            // stopping early at a leaf. The pointer into the tree is good for this step alone,
            // because changing a vector of children can move its elements.
            DocumentShapeNode* shape = &expected;
            NodePtr node = document->Root();
            while (!shape->children.empty() && pick(4) != 0) {
                const int k = pick(shape->children.size());
                shape = &shape->children[static_cast<size_t>(k)];
                node = node->Child(k);
            }
            ASSERT_TRUE(node) << "seed " << seed << " step " << step;
            const std::string name(1, static_cast<char>('d' + pick(5)));
            // Kinds 0 to 3 append, 4 inserts, 5 removes, 6 sets an attribute and 7 copies a list
            // in. Kinds 4 and 5 need a child to work on and fall through to the copy when there is
            // none, which also helps bare elements to fill up.
            const int kind = pick(8);
            if (kind < 4) {
                NodePtr child = node->AppendChild(name);
                shape->children.push_back({name, {}});
                // Hangs a chain of up to three z under the new child. The document follows the
                // handle each append returns, while the tree finds the same spot by descending
                // along the last children.
                for (int depth = pick(4); depth > 0; --depth) {
                    child = child->AppendChild("z");
                    DocumentShapeNode* last = &shape->children.back();
                    while (!last->children.empty())
                        last = &last->children.back();
                    last->children.push_back({"z", {}});
                }
            } else if (kind == 4 && !shape->children.empty()) {
                const int k = pick(shape->children.size());
                // The new element goes before the given child, which matches an insert at position
                // k in the vector.
                node->InsertChild(name, node->Child(k));
                shape->children.insert(shape->children.begin() + k, {name, {}});
            } else if (kind == 5 && !shape->children.empty()) {
                const int k = pick(shape->children.size());
                node->RemoveChild(k);
                shape->children.erase(shape->children.begin() + k);
            } else if (kind == 6) {
                // Lengths from 0 to 11 change the size of the start tag without touching the
                // shape, so a wrong shift shows up in the offsets of later entries.
                node->SetAttributeText("v", std::u16string(static_cast<size_t>(pick(12)), u'x'));
            } else {
                DocumentPtr list = Parse("<s><p><q/></p><u/></s>");
                // One time in three the source is p, which yields a single q; otherwise it is the
                // root, which yields p with its q and then u. The expected children are read from
                // the source's own index, starting at its entry.
                NodePtr source = pick(3) == 0 ? list->Root()->Child(0) : list->Root();
                uint32_t next = 0;
                shape->children = DocumentShapeOf(*list, source->EntryIndex(), next).children;
                node->ReplaceChildrenWith(source);
            }
            // The fresh parse serves as the reference for the index that the edits kept up to
            // date. The counts are compared first so that the loop below cannot run past the end
            // of the shorter list. Checking after each step names the edit that broke it, not a
            // later one.
            DocumentPtr again = Parse(document->Text());
            ASSERT_EQ(again->EntryCount(), document->EntryCount()) << document->Text();
            for (uint32_t i = 0; i < again->EntryCount(); ++i)
                ASSERT_TRUE(again->EntryDepth(i) == document->EntryDepth(i) &&
                            again->EntryOffset(i) == document->EntryOffset(i))
                    << "entry " << i << " of " << document->Text();
            uint32_t next = 0;
            ASSERT_TRUE(DocumentShapeOf(*again, 0, next) == expected)
                << "seed " << seed << " step " << step << ": " << document->Text();
        }
    }
}

TEST(XmlDocument, LiveNodesFollowInsertsAndRemovals)
{
    DocumentPtr document = Parse("<xml><a><x/></a><b k=\"1\"/><c/></xml>");
    NodePtr root = document->Root();
    NodePtr a = root->Child(0), b = root->Child(1), x = a->Child(0);
    // The entries are xml 0, a 1, x 2, b 3 and c 4. Appending y inside a pushes b to 4, and
    // removing a later takes x and y with it and brings b down to 1.
    EXPECT_EQ(b->EntryIndex(), 3u);
    a->AppendChild("y");
    EXPECT_EQ(b->EntryIndex(), 4u);
    EXPECT_EQ(b->AttributeText("k"), u"1");
    // A second handle of the same element shares its state.
    root->Child("b")->SetAttribute("k", _st_variant(u"2"));
    EXPECT_EQ(b->AttributeText("k"), u"2");
    root->RemoveChild(0);
    // x was removed along with its parent a. Its handle stays usable: it reports no children and
    // swallows edits, so callers need no check before each call.
    EXPECT_FALSE(x->IsValid());
    EXPECT_EQ(x->ChildCount(), 0);
    x->SetAttribute("gone", _st_variant(1.0));  // no effect on the text
    EXPECT_EQ(b->EntryIndex(), 1u);
    b->SetIntAttribute("n", 3, 0);
    // The edits belong to the document, so they must still be in the text once the handles that
    // made them are gone.
    b.Reset();
    x.Reset();
    a.Reset();
    EXPECT_EQ(document->Text(), "<xml><b k=\"2\" n=\"3\" /><c/></xml>");
    // A handle that outlives its document stays harmless.
    NodePtr orphan = root->Child(1);
    // Dropping the last document pointer invalidates the remaining handle. Reading it then gives
    // an empty name, and appending returns a null node.
    root.Reset();
    document.Reset();
    EXPECT_FALSE(orphan->IsValid());
    EXPECT_EQ(orphan->Name(), "");
    EXPECT_FALSE(orphan->AppendChild("z"));
}

TEST(XmlDocument, ValuesFollowTheModelsRule)
{
    DocumentPtr document = Parse(
        "<xml><n>1,234</n><s>007</s><f>1.50</f><b>TRUE</b><cr>a_x000D_b_x000d_</cr><lf>a\n\tb</lf>"
        "<p xml:space=\"preserve\">a\nb</p><e>&lt;&amp;lt;&apos;</e></xml>");
    NodePtr root = document->Root();
    // A thousands separator is accepted in a number, whereas 1.50 below stays a string and 007
    // keeps its leading zeros.
    EXPECT_EQ(root->Child("n")->GetValue().Type(), VariantType::Number);
    EXPECT_EQ(root->Child("n")->GetValue().ToDouble(), 1234);
    EXPECT_EQ(root->Child("s")->Value(), u"007");
    EXPECT_EQ(root->Child("f")->GetValue().Type(), VariantType::String);
    EXPECT_EQ(root->Child("b")->GetValue().Type(), VariantType::Boolean);
    // The escape for a carriage return is recognised with upper-case and lower-case hex digits.
    EXPECT_EQ(root->Child("cr")->Value(), u"a\rb\r");
    // Without xml:space="preserve" the line break and the tab are dropped from the value, not
    // turned into blanks; with it, in p, the break stays.
    EXPECT_EQ(root->Child("lf")->Value(), u"ab");
    EXPECT_EQ(root->Child("p")->Value(), u"a\nb");
    // References are decoded a single time: "&amp;lt;" gives "&lt;" and is not turned into "<".
    EXPECT_EQ(root->Child("e")->Value(), u"<&lt;'");
    EXPECT_EQ(root->Child("missing"), nullptr);
    EXPECT_EQ(root->Child("s")->Value(u"default"), u"007");

    // A leading space asks for preserved space; the line break survives a
    // save and a new parse.
    root->Child("s")->SetValue(_st_variant(u" line\nbreak"));
    const std::string text = document->Text();
    EXPECT_NE(text.find("<s xml:space=\"preserve\"> line\nbreak</s>"), std::string::npos) << text;
    EXPECT_EQ(Parse(text)->Root()->Child("s")->Value(), u" line\nbreak");
}

TEST(XmlDocument, IntegerAttributes)
{
    DocumentPtr document = Parse("<xml><a f=\"-2.7\" z=\"012\" t=\"true\" big=\"30000000000\" s=\"x\" g=\"2.9\"/></xml>");
    NodePtr a = document->Root()->Child(0);
    // Fractions are cut towards zero, so -2.7 gives -2 and 2.9 gives 2. A value that is not taken
    // as a number gives the default 99, which includes the leading zero of 012 and the word true.
    // A number beyond the 32-bit range gives the smallest integer, not the default.
    const struct {
        const char* name;
        int32_t expected;
    } cases[] = {{"f", -2}, {"g", 2}, {"z", 99}, {"t", 99}, {"big", std::numeric_limits<int32_t>::min()}, {"s", 99}, {"none", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(AttributeAsInt(a, c.name, 99), c.expected) << c.name;
    // A null node counts as one without the attribute, so callers may pass the result of a failed
    // lookup directly.
    EXPECT_EQ(AttributeAsInt(NodePtr(), "f", 7), 7);
    EXPECT_EQ(AttributeAsInt(CstSharedPtr<CNode>(nullptr), "f", 7), 7);
}

const char* const kDocumentSeeds[] = {
    kWorkbookPart,
    "<xml><row r=\"1\"><c r=\"A1\" t=\"s\"><v>12</v></c><c r=\"B1\"><v>_x000D_ 1,234</v></c></row><row r=\"2\"/></xml>",
    "<?xml version=\"1.0\"?><Types><Default Extension=\"xml\" ContentType=\"a/b\"/><Override PartName=\"/x\"/></Types>",
};

// Seeded mutations of package-like parts: each parses or throws the
// model's format error, and every edit leaves a text that parses again.
TEST(XmlDocumentFuzz, SeededMutationsParseOrFailCleanly)
{
    // The fixed seed makes each run use the same texts. The tokens are pieces of markup, so that
    // inserts often break or shift the structure in ways random bytes would seldom do.
    std::mt19937 random(5103);
    const std::string tokens[] = {"<", ">", "/", "\"", "'", "=", "&", "<a>", "</a>", "<b/>", "?>", " ", "\n", "_x00"};
    size_t parsed = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = kDocumentSeeds[random() % std::size(kDocumentSeeds)];
        // With zero edits the seed text goes through unchanged, which keeps a share of the rounds
        // parsing.
        const int edits = static_cast<int>(random() % 4);
        // An erase or a cut at position 0 can leave nothing, and the modulo below needs a text
        // that is not empty.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 5) {
            case 0: text[at] = static_cast<char>(random()); break;
            case 1: text.erase(at, 1 + random() % 6); break;
            case 2: text.insert(at, tokens[random() % std::size(tokens)]); break;
            case 3: text.insert(at, text.substr(random() % text.size(), random() % 30)); break;
            default: text.resize(at); break;
            }
        }
        std::string edited;
        try {
            // The random number selects which of the exercise's edits run. A format error here can
            // also come from the edits themselves and would count as refused.
            edited = xml_test::ExerciseDocument(text, static_cast<unsigned>(random()));
            ++parsed;
        } catch (const XmlLib::CExceptionInvalidFormat&) {
            ++refused;
            continue;
        }
        // This parse stands outside the try block, so an edited text that the model refuses is a
        // failure and not one more refusal.
        EXPECT_NO_THROW(Parse(edited)) << text << "\n=> " << edited;
    }
    // Without these floors the test could pass while the mutations reached just one of the two
    // outcomes.
    EXPECT_GT(parsed, 100u);
    EXPECT_GT(refused, 100u);
}

// Well-formed parts from other producers: comments and instructions stay in
// the text byte for byte, CDATA reads as text, character references are
// decoded, and a document may be one root element without a declaration.
TEST(XmlDocument, CommentsCdataReferencesAndBareRoots)
{
    const std::string text = "<!-- made elsewhere --><?mso-application progid=\"x\"?>"
                             "<workbook a=\"&#65;&#x42;&amp;#67;\"><!-- c < d --><t>x<![CDATA[ <y> & ]]>z<!--n--></t>"
                             "<u><?pi?></u><v>&#x20AC;&#1;</v></workbook><!-- tail -->";
    // Comments and instructions get no entry of their own, so workbook is entry 0, t is entry 1
    // and workbook has three children.
    DocumentPtr document = Parse(text);
    NodePtr root = document->Root();
    EXPECT_EQ(root->Name(), "workbook");
    EXPECT_EQ(root->AttributeText("a"), u"AB&#67;");
    ASSERT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(root->Child("t")->Value(), u"x <y> & z");
    EXPECT_EQ(document->EntryContent(1), "x <y> & z");
    // The euro sign is decoded, but the reference to character 1, which XML 1.0 does not allow,
    // stays as written.
    EXPECT_EQ(root->Child("v")->Value(), u"\u20AC&#1;");
    // This list gives the raw text between the quotes, while AttributeText above returns the
    // decoded value.
    EXPECT_EQ(document->EntryAttributes(0).at(0).second, "&#65;&#x42;&amp;#67;");
    EXPECT_EQ(document->Text(), text);

    // Edits next to comments keep them and find the right end tags.
    root->Child("t")->SetValue(_st_variant(u"new"));
    root->AppendChild("w")->SetValue(_st_variant(u"last"));
    root->InsertChild("s", root->Child("u"));
    const std::string edited = document->Text();
    EXPECT_EQ(edited, "<!-- made elsewhere --><?mso-application progid=\"x\"?>"
                      "<workbook a=\"&#65;&#x42;&amp;#67;\"><!-- c < d --><t>new</t>"
                      "<s /><u><?pi?></u><v>&#x20AC;&#1;</v><w>last</w></workbook><!-- tail -->");
    EXPECT_NO_THROW(Parse(edited));
    // The position given belongs to another document, so nothing is inserted and the result is
    // null.
    EXPECT_FALSE(root->InsertChild("x", Parse("<a><b/></a>")->Root()->Child(0)));

    // The comment between the declaration and the root is not counted as a child, and the one
    // inside a does not stop b from being placed before the right end tag.
    DocumentPtr declared = Parse("<?xml version=\"1.0\"?>\n<!-- c --><a><!-- d --></a><!-- e -->");
    EXPECT_EQ(declared->Root()->Child("a")->ChildCount(), 0);
    declared->Root()->Child("a")->AppendChild("b");
    EXPECT_EQ(declared->Text(), "<?xml version=\"1.0\"?>\n<!-- c --><a><!-- d --><b /></a><!-- e -->");
}

// An element's character data up to its first child or end tag: a plain
// text is taken as it stands, and anything that needs decoding or that
// markup interrupts is still read whole.
TEST(XmlDocument, ElementContentStopsAtTheFirstTagAndDecodes)
{
    // The end is the index in the raw text, not in the decoded content: "a&amp;b&#65;" takes 12
    // bytes for three characters. Comments, CDATA sections and instructions are passed over, while
    // a tag, a stray ">" or the end of the text stops the reading.
    const struct {
        const char* text;
        const char* content;
        size_t end;
    } cases[] = {
        {"12.5</v>", "12.5", 4},
        {"a&amp;b&#65;</v>", "a&bA", 12},
        {"a<!--x-->b</v>", "ab", 10},
        {"a<![CDATA[<&>]]>b</v>", "a<&>b", 17},
        {"a<?pi x?>b</v>", "ab", 10},
        {"ab<c/>d</v>", "ab", 2},
        {"ab>c</v>", "ab", 2},
        {"tail", "tail", 4},
        {"x<", "x", 1},
        {"</v>", "", 0},
    };
    for (const auto& c : cases) {
        // No case ends at 99, so a call that left the position unset would be noticed.
        size_t end = 99;
        EXPECT_EQ(XmlLib::Parser::ElementContent(c.text, 0, &end), c.content) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

} // namespace document_test
