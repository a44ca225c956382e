// ActiveX controls of a worksheet (their class, their persisted binary and
// their anchor from controlPr or the legacy placeholder) and embedded OLE
// objects kept with their bytes.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/vbaproject/FormControl.h"
#include "storage/vbaproject/RecordBytes.h"
#include "storage/xlsx/PartXml.h"

#include "foundation/Utf.h"
#include "model/Anchors.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"
#include "model/OleObject.h"
#include "model/RichText.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/ControlParts.h"
#include "model/vba/VbaFactory.h"

#include <string>
#include <vector>

namespace XlsxTest {

namespace {

namespace SS = Spreadsheet::Shapes;

// It ends in a slash so that a relationship's short type name can be appended directly. OcxPart
// cuts that slash off again, because the namespace bound to the r prefix is the same address
// without it.
const std::string kControlRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The braces are part of the text that goes into ax:classid. Of the three classes, the tests
// expect the first two to load as a button and a combo box, and the third to be reported on the
// console as unsupported.
const std::string kButtonClass = "{D7053240-CE69-11CD-A777-00DD01143C57}";
const std::string kComboClass = "{8BD21D30-EC42-11CE-9E0D-00AA006002F3}";
const std::string kCheckBoxClass = "{8BD21D40-EC42-11CE-9E0D-00AA006002F3}";

// The arguments are pasted in unescaped, and one caller relies on that: the hyperlink test passes
// a type that closes its own quote and opens a TargetMode attribute. Escaping the values here
// would break that test.
std::string ControlTestRel(const std::string& id, const std::string& type, const std::string& target,
                           const std::string& base = kControlRelBase)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + base + type + "\" Target=\"" + target + "\"/>";
}

// The binary of a command button with that caption: its class, then the
// record the form writer makes.
std::string ButtonBinary(const std::u16string& caption)
{
    // The factory's new control goes straight into a shared pointer, so it is released however the
    // function ends.
    auto control = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(
        Spreadsheet::Vba::Factory().CreateControl(17));
    // A cast to a reference throws std::bad_cast when the control has no caption, so a wrong
    // number given to the factory stops the test here and does not write a binary without a
    // caption.
    dynamic_cast<Spreadsheet::Vba::Controls::ControlWithCaption&>(*control).SetCaption(caption);
    VbStg::Impl::ByteWriter out;
    // Sixteen equal bytes fill the place of the class. They do not spell kButtonClass, so the
    // button kind that the tests see comes from the part's classid and not from these bytes.
    out.Bytes(std::vector<uint8_t>(16, 0x40));
    EXPECT_TRUE(VbStg::Forms::WriteControl(out, *control));
    // The iterator pair keeps zero bytes of the record, which a conversion through a C string
    // would cut at the first one.
    return std::string(out.Buffer().begin(), out.Buffer().end());
}

// With withBinary the part names rId1, the id under which LoadControls files the binary. Some
// tests leave withBinary on and give no binary, so the id leads nowhere; the load must accept that
// without a failure.
std::string OcxPart(const std::string& classId, bool withBinary = true)
{
    // The last character of the base is its slash; without the cut the r prefix would be bound to
    // a different namespace, and r:id would not be recognised.
    return "<ax:ocx xmlns:ax=\"http://schemas.microsoft.com/office/2006/activeX\" xmlns:r=\"" +
           kControlRelBase.substr(0, kControlRelBase.size() - 1) + "\" ax:classid=\"" + classId +
           "\" ax:persistence=\"persistStreamInit\"" + (withBinary ? " r:id=\"rId1\"" : "") + "/>";
}

// The arguments run column, row, column, row, the same order in which CellsOf returns left, top,
// right, bottom: ControlAnchor(1, 2, 4, 6) should come back as {1, 2, 4, 6}. The xdr prefix is not
// declared here, so the element that encloses the fragment has to declare it.
std::string ControlAnchor(int fromCol, int fromRow, int toCol, int toRow)
{
    // Both corners have the same content and differ only in the element's name; the offsets stay
    // zero, so tests compare whole cells.
    auto position = [](const std::string& name, int col, int row) {
        return "<" + name + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
               std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></" + name + ">";
    };
    return "<anchor moveWithCells=\"1\">" + position("from", fromCol, fromRow) + position("to", toCol, toRow) +
           "</anchor>";
}

// A Pict placeholder mapped to a control: VML number, style, anchor.
std::string Placeholder(int number, const std::string& style, const std::string& anchor)
{
    // The anchor is eight numbers, with an offset after each cell index: "6, 0, 1, 0, 8, 0, 2, 0"
    // means column 6, row 1 to column 8, row 2. The number in o:spid is what pairs the shape with
    // a control's shapeId. The id says CommandButton even when the placeholder serves a combo box.
    return "<v:shape id=\"CommandButton" + std::to_string(number) + "\" o:spid=\"_x0000_s" + std::to_string(number) +
           "\" style=\"" + style + "\"><x:ClientData ObjectType=\"Pict\"><x:Anchor>" + anchor +
           "</x:Anchor><x:MapOCX/><x:CF>Pict</x:CF><x:AutoPict/></x:ClientData></v:shape>";
}

} // namespace

// LoadControls turns a list of controls into a package, loads it and checks that nothing failed;
// the static helpers then read the first sheet of the book it returns.
class XlsxControls : public CXlsxFixture {
protected:
    // An aggregate filled by position. The element must use the relationship id that belongs to
    // its place in the list, rIdX1 for the first, because LoadControls numbers by position and
    // does not look into the element.
    struct Control {
        std::string element;  // the worksheet's control element (or AlternateContent)
        std::string part;     // the control part; none when empty
        std::string binary;   // the control's binary; none when empty
        // The last segment of the relationship's type. Another value than "control" leaves the
        // part in the package but makes the relationship to it one of the wrong type.
        std::string type = "control";
    };

    // Sheet1 with the controls (each control n has relationship rIdXn and
    // part activeXn.xml), the given legacy placeholders and worksheet
    // children after the controls.
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadControls(const std::vector<Control>& controls,
                                                           const std::string& placeholders,
                                                           bool wrapped = false, const std::string& after = "",
                                                           const std::string& moreRels = "",
                                                           const Entries& moreEntries = {})
    {
        std::string list;
        std::string rels = moreRels;
        Entries extra = moreEntries;
        // Numbers start at 1: controls[0] gets rIdX1, activeX1.xml and activeX1.bin.
        for (size_t i = 0; i < controls.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const Control& control = controls[i];
            list += control.element;
            // The relationship is written even when the control has no part, which is how a test
            // gets a relationship whose target is absent. The target is relative to the
            // worksheet's folder, so "../activeX/activeX1.xml" means the entry
            // xl/activeX/activeX1.xml.
            rels += ControlTestRel("rIdX" + n, control.type, "../activeX/activeX" + n + ".xml");
            if (!control.part.empty())
                extra.push_back({"xl/activeX/activeX" + n + ".xml", control.part});
            // The binary hangs on the control part and not on the sheet, so it needs a
            // relationships part of its own. Its type has a different base address from the
            // others, hence the fourth argument.
            if (!control.binary.empty()) {
                extra.push_back({"xl/activeX/_rels/activeX" + n + ".xml.rels",
                                 RelsXml(ControlTestRel("rId1", "activeXControlBinary", "activeX" + n + ".bin",
                                                        "http://schemas.microsoft.com/office/2006/relationships/"))});
                extra.push_back({"xl/activeX/activeX" + n + ".bin", control.binary});
            }
        }
        std::string worksheet = "<sheetData/>";
        // Without placeholders the sheet has no legacy drawing at all, neither the element nor the
        // part.
        if (!placeholders.empty()) {
            worksheet += "<legacyDrawing r:id=\"rIdV\"/>";
            rels += ControlTestRel("rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml");
            extra.push_back({"xl/drawings/vmlDrawing1.vml",
                             "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:"
                             "office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
                                 placeholders + "</xml>"});
        }
        // When wrapped, the Fallback holds an empty controls element, so controls appear in the
        // book only if the reader takes the Choice.
        if (!list.empty()) {
            const std::string element = "<controls>" + list + "</controls>";
            worksheet += wrapped ? "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-"
                                   "compatibility/2006\"><mc:Choice Requires=\"x14\">" + element +
                                       "</mc:Choice><mc:Fallback><controls/></mc:Fallback></mc:AlternateContent>"
                                 : element;
        }
        // These elements must come behind the controls: the hyperlink test depends on the link
        // being read after every control's own relationships.
        worksheet += after;
        Entries entries = OneSheetBook(worksheet, rels);
        entries.insert(entries.end(), extra.begin(), extra.end());
        auto book = LoadEntries(entries);
        // EXPECT is needed because ASSERT can only be used in a function that returns void. The
        // streamed text is evaluated only when the check fails, so messages->back() is not reached
        // after a load without failures.
        EXPECT_TRUE(Failures().empty()) << Xlsm::Xml::Narrow(messages->back());
        return book;
    }

    static Spreadsheet::ShapeList& Shapes(Spreadsheet::Book& book)
    {
        // The typed zero is an unsigned index; a bare 0 could also convert to a pointer.
        return book.GetSheets().Item(uint32_t{0})->GetShapes();
    }

    static std::u16string Caption(const SS::Shape& shape)
    {
        // Only a text of exactly one block with exactly one run gives a caption. Any other form
        // returns an empty string, so a caption split into several runs fails the comparison.
        const auto& text = shape.GetText();
        if (text.Count() != 1 || text.Item(0)->Count() != 1)
            return u"";
        return text.Item(0)->Item(0)->StoredText();
    }

    static std::vector<int32_t> CellsOf(const SS::Shape& shape)
    {
        // Without an anchor the cast yields null, just as it does for an anchor of another type,
        // and both cases return an empty list. The offsets are left out of the result.
        const auto* two = dynamic_cast<const Spreadsheet::Anchors::TwoCells*>(shape.GetAnchor());
        if (!two)
            return {};
        return {two->left, two->top, two->right, two->bottom};
    }
};

TEST_F(XlsxControls, ControlsTakeTheirAnchorFromControlPrOrTheirPlaceholder)
{
    // The Choice carries the anchor and the linked cell, while the Fallback repeats the same
    // control without them, so the checks on position and source pass only if the Choice is read.
    // No relationship rIdImg exists, and the load must not fail over it.
    const std::string choice =
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice Requires=\"x14\"><control shapeId=\"1025\" r:id=\"rIdX1\" name=\"CommandButton1\">"
        "<controlPr defaultSize=\"0\" autoLine=\"0\" linkedCell=\"Sheet1!$A$1\" r:id=\"rIdImg\">" +
        ControlAnchor(1, 2, 4, 6) +
        "</controlPr></control></mc:Choice><mc:Fallback><control shapeId=\"1025\" r:id=\"rIdX1\" "
        "name=\"CommandButton1\"/></mc:Fallback></mc:AlternateContent>";
    // The three controls cover the sources of an anchor: the button has one in controlPr and one
    // from placeholder 1025, the combo box only that of placeholder 1026, and the orphan neither.
    auto book = LoadControls(
        {{choice, OcxPart(kButtonClass), ButtonBinary(u"Run report")},
         {"<control shapeId=\"1026\" r:id=\"rIdX2\" name=\"ComboBox1\"/>", OcxPart(kComboClass, false), ""},
         {"<control shapeId=\"1030\" r:id=\"rIdX3\" name=\"Orphan\"/>", OcxPart(kButtonClass), ""}},
        Placeholder(1025, "position:absolute;visibility:hidden", "3, 0, 3, 0, 5, 0, 7, 0") +
            Placeholder(1026, "position:absolute", "6, 0, 1, 0, 8, 0, 2, 0"),
        true);
    Spreadsheet::ShapeList& shapes = Shapes(*book);
    // The two placeholders keep their places; the controls follow; the one
    // with no anchor from either is dropped.
    ASSERT_EQ(shapes.Count(), 4u);
    // A Pict placeholder is itself loaded as an image, so each placed control appears next to its
    // placeholder and does not replace it.
    EXPECT_EQ(shapes.Item(0u)->Kind(), SS::Image::KindCode);
    EXPECT_EQ(shapes.Item(1u)->Kind(), SS::Image::KindCode);

    SS::Shape& button = *shapes.Item(2u);
    EXPECT_EQ(button.Kind(), SS::Button::KindCode);
    EXPECT_TRUE(button.ActiveX());
    EXPECT_EQ(button.Name(), u"CommandButton1");
    EXPECT_EQ(button.Identifier(), 1025);
    EXPECT_EQ(Caption(button), u"Run report");
    // Placeholder 1025 says {3, 3, 5, 7}, so these cells show that the anchor in controlPr wins
    // when both are given.
    EXPECT_EQ(CellsOf(button), (std::vector<int32_t>{1, 2, 4, 6}));
    EXPECT_FALSE(button.Visible());  // lent by the hidden placeholder
    // The source is the linkedCell attribute of controlPr.
    EXPECT_EQ(button.ControlSource(), u"Sheet1!$A$1");

    SS::Shape& combo = *shapes.Item(3u);
    EXPECT_EQ(combo.Kind(), SS::ComboBox::KindCode);
    EXPECT_EQ(combo.Name(), u"ComboBox1");
    EXPECT_TRUE(combo.Visible());
    // With no controlPr the cells come from placeholder 1026, whose "6, 0, 1, 0, 8, 0, 2, 0" loses
    // its four offsets here.
    EXPECT_EQ(CellsOf(combo), (std::vector<int32_t>{6, 1, 8, 2}));
    // The control has its own copy: moving it leaves the placeholder.
    EXPECT_NE(combo.GetAnchor(), shapes.Item(1u)->GetAnchor());
    // Dropping the control without an anchor is silent; nothing is written to the console for it.
    EXPECT_EQ(ConsoleOf(*book), u"");
}

// Many controls each find their own placeholder, whatever order the
// placeholders come in, and lend nothing to a control without one.
TEST_F(XlsxControls, EachOfManyControlsFindsItsOwnPlaceholder)
{
    constexpr int Count = 30;
    std::vector<Control> controls;
    std::string placeholders;
    for (int k = 0; k < Count; ++k) {
        const std::string n = std::to_string(k + 1);
        // Control k has shapeId 1025 + k and the name Button(k + 1), a fixed relation from which
        // the loop at the end works out what to expect for each shape.
        controls.push_back({"<control shapeId=\"" + std::to_string(1025 + k) + "\" r:id=\"rIdX" + n +
                                "\" name=\"Button" + n + "\"/>",
                            OcxPart(kButtonClass), ""});
        // In reverse order, the last without a placeholder.
        const int placed = Count - 2 - k;
        // With 30 controls the first pass places number 28 and pass 28 places number 0. The last
        // pass gives -1 and adds nothing, so shape 1054 has no placeholder.
        if (placed >= 0)
            placeholders += Placeholder(1025 + placed, "position:absolute",
                                        std::to_string(placed) + ", 0, 1, 0, " + std::to_string(placed + 1) + ", 0, 2, 0");
    }
    // A link after the controls still finds the sheet's own relationship:
    // each control's relationships were read in the sheet's place.
    auto book = LoadControls(controls, placeholders, false,
                             "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rIdH\"/></hyperlinks>",
                             ControlTestRel("rIdH", "hyperlink\" TargetMode=\"External", "https://example.org/"));
    const auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    ASSERT_EQ(sheet.GetHyperlinks().Count(), 1u);
    // rIdH exists only in the sheet's relationships, so the address is found only if those are in
    // force again after the controls were read.
    EXPECT_EQ(sheet.GetHyperlinks().Item(sheet.FindCell(0, 0))->address, u"https://example.org/");
    Spreadsheet::ShapeList& shapes = Shapes(*book);
    // That is 29 placeholders and 29 controls, 58 shapes; the thirtieth control has no anchor and
    // is dropped.
    ASSERT_EQ(shapes.Count(), static_cast<unsigned>(2 * (Count - 1)));
    for (unsigned i = Count - 1; i < shapes.Count(); ++i) {
        const SS::Shape& control = *shapes.Item(i);
        // The expected values are worked out from the shape's own number, so the order of the
        // controls is left open. Shape 1030 gives 5: it must be Button6 on cells {5, 1, 6, 2}.
        const int32_t placed = control.Identifier() - 1025;
        EXPECT_EQ(control.Name(), u"Button" + Utils::DecodeUtf8(std::to_string(placed + 1)));
        EXPECT_EQ(CellsOf(control), (std::vector<int32_t>{placed, 1, placed + 1, 2}));
    }
}

TEST_F(XlsxControls, OtherClassesMissingPartsAndDamagedBinaries)
{
    // All six controls get this same anchor, so a control that is missing afterwards was dropped
    // for another reason than its position.
    const std::string anchored = "<controlPr listFillRange=\"Sheet2!$A$1:$A$4\">" + ControlAnchor(0, 0, 1, 1) +
                                 "</controlPr>";
    // The number must be the control's place in the list counted from 1, since it forms the rIdX
    // id that LoadControls assigns.
    auto control = [&anchored](int n, const std::string& name) {
        return "<control shapeId=\"" + std::to_string(2000 + n) + "\" r:id=\"rIdX" + std::to_string(n) +
               "\" name=\"" + name + "\">" + anchored + "</control>";
    };
    const std::string button = ButtonBinary(u"Cut short");
    // The part and its class are in order here; only the relationship's type is wrong, and that
    // alone must drop the control.
    Control mistyped{control(4, "Mistyped"), OcxPart(kButtonClass), ""};
    mistyped.type = "image";
    // The cases in turn are an unsupported class, an absent part, a binary cut after 30 bytes (16
    // of class, 14 of record), a mistyped relationship, a binary of nothing but 0xFF, and an
    // element with no r:id. LoadControls expects no failure, so none of them may fail the load.
    auto book = LoadControls({{control(1, "CheckBox1"), OcxPart(kCheckBoxClass), ""},
                              {control(2, "NoPart"), "", ""},
                              {control(3, "Truncated"), OcxPart(kButtonClass), button.substr(0, 30)},
                              mistyped,
                              {control(5, "Foreign"), OcxPart(kComboClass), std::string(40, '\xFF')},
                              {"<control shapeId=\"2006\" name=\"NoId\">" + anchored + "</control>", "", ""}},
                             "");
    Spreadsheet::ShapeList& shapes = Shapes(*book);
    // A control survives if its part can be reached, whatever its class or binary; the three whose
    // part is not reached are gone.
    ASSERT_EQ(shapes.Count(), 3u);
    // An unsupported class keeps its place and name as a shape of unknown kind, and the console
    // names the class.
    EXPECT_EQ(shapes.Item(0u)->Kind(), SS::Unknown::KindCode);
    EXPECT_EQ(shapes.Item(0u)->Name(), u"CheckBox1");
    EXPECT_NE(ConsoleOf(*book).find(u"Unsupported ActiveX control: " + Xlsm::Xml::Wide(kCheckBoxClass)),
              std::u16string::npos);
    // The kind is known from the part's classid before the binary matters, so a cut binary still
    // gives a button.
    EXPECT_EQ(shapes.Item(1u)->Kind(), SS::Button::KindCode);
    EXPECT_EQ(shapes.Item(1u)->Name(), u"Truncated");
    SS::Shape& combo = *shapes.Item(2u);
    EXPECT_EQ(combo.Name(), u"Foreign");
    // listFillRange comes from controlPr, so it reaches the combo box although the binary is
    // unreadable.
    EXPECT_EQ(combo.RowSource(), u"Sheet2!$A$1:$A$4");
}

TEST_F(XlsxControls, OleObjectsKeepTheirBytes)
{
    // Five ways to name an object: directly, inside a Choice with its Fallback, through a
    // relationship of image type, and through an id that no relationship has. The Fallback repeats
    // rIdO1, so reading it as well would show as a third object.
    const std::string objects =
        "<oleObjects><oleObject progId=\"Word.Document.12\" shapeId=\"1030\" r:id=\"rIdO1\"/>"
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice Requires=\"x14\"><oleObject progId=\"Package\" r:id=\"rIdO2\"><objectPr defaultSize=\"0\"/>"
        "</oleObject></mc:Choice><mc:Fallback><oleObject progId=\"Fallback\" r:id=\"rIdO1\"/></mc:Fallback>"
        "</mc:AlternateContent><oleObject progId=\"Picture\" r:id=\"rIdO3\"/>"
        "<oleObject progId=\"Missing\" r:id=\"rIdNone\"/></oleObjects>";
    // Both oleObject and package relationships lead to embedded bytes; the image one must not,
    // although its target is in the package.
    auto book = LoadControls({}, "", false, objects,
                             ControlTestRel("rIdO1", "oleObject", "../embeddings/oleObject1.bin") +
                                 ControlTestRel("rIdO2", "package", "../embeddings/Microsoft_Excel_Worksheet.xlsx") +
                                 ControlTestRel("rIdO3", "image", "../media/image1.emf"),
                             {{"xl/embeddings/oleObject1.bin", std::string("\xD0\xCF\x11\xE0\0\x01", 6)},
                              {"xl/embeddings/Microsoft_Excel_Worksheet.xlsx", "PK"},
                              {"xl/media/image1.emf", "emf"}});
    const Spreadsheet::OleObjects& list = book->GetSheets().Item(uint32_t{0})->GetOleObjects();
    ASSERT_EQ(list.Count(), 2u);
    const Spreadsheet::OleObject& first = *list.Item(0);
    EXPECT_EQ(first.ProgId(), u"Word.Document.12");
    EXPECT_EQ(first.ShapeId(), 1030);
    // The file name is the last segment of the relationship's target.
    EXPECT_EQ(first.FileName(), u"oleObject1.bin");
    // The fifth byte is zero, which is why the entry was built with an explicit length; a plain
    // literal would have ended after four bytes.
    EXPECT_EQ(first.Data(), (std::vector<uint8_t>{0xD0, 0xCF, 0x11, 0xE0, 0, 1}));
    const Spreadsheet::OleObject& second = *list.Item(1);
    EXPECT_EQ(second.ProgId(), u"Package");
    // The second object has no shapeId attribute, and NoShape says so.
    EXPECT_EQ(second.ShapeId(), Spreadsheet::OleObject::NoShape);
    EXPECT_EQ(second.Data().size(), 2u);
    EXPECT_EQ(Shapes(*book).Count(), 0u);
}

// Embedded files are bytes, not parts of text: one that opens as a text in
// UTF-16 does (a byte-order mark, or "<" beside a zero byte) is kept as it
// is, not read as a part written in UTF-16.
TEST_F(XlsxControls, EmbeddedBytesThatOpenAsUtf16TextStayAsTheyAre)
{
    // The lengths are explicit because of the zero bytes. The first literal is split after \xFE,
    // as the a behind it is a hexadecimal digit and would be taken into the escape. Its length of
    // 7 is odd, so it cannot be whole UTF-16 units.
    const std::vector<std::string> embedded = {std::string("\xFF\xFE" "a\0b\0\xFF", 7), std::string("\xFE\xFF\0a", 4),
                                               std::string("<\0\x80\x81", 4), std::string("\0<\xC0", 3)};
    std::string objects = "<oleObjects>", rels;
    Entries entries;
    for (size_t i = 0; i < embedded.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        objects += "<oleObject progId=\"Package\" r:id=\"rIdO" + n + "\"/>";
        rels += ControlTestRel("rIdO" + n, "package", "../embeddings/file" + n + ".txt");
        entries.emplace_back("xl/embeddings/file" + n + ".txt", embedded[i]);
    }
    auto book = LoadControls({}, "", false, objects + "</oleObjects>", rels, entries);
    const Spreadsheet::OleObjects& list = book->GetSheets().Item(uint32_t{0})->GetOleObjects();
    ASSERT_EQ(list.Count(), embedded.size());
    // The comparison is byte for byte, so a dropped byte-order mark or a conversion would show;
    // the index in the message tells which opening was at fault.
    for (size_t i = 0; i < embedded.size(); ++i)
        EXPECT_EQ(list.Item(i)->Data(), std::vector<uint8_t>(embedded[i].begin(), embedded[i].end())) << i;
}

} // namespace XlsxTest

namespace XlsxTest {

// The control seed of the fuzz target loads whole, so that its mutations
// start from the control, binary and OLE readers.
TEST_F(XlsxControls, TheControlSeedReachesEveryControlReader)
{
    auto book = LoadFile(Utils::DecodeUtf8(std::string(XLSX_FUZZ_CORPUS) + "/activex-controls-ole.xlsx"));
    // The first message is printed, as later ones may only follow from it. ASSERT ends the test
    // before a book that did not load is used.
    ASSERT_TRUE(Failures().empty()) << Xlsm::Xml::Narrow(messages->front());
    std::vector<std::u16string> names;
    // Placeholders can count as ActiveX too, so images are filtered out to leave the controls
    // themselves.
    for (const auto& shape : Shapes(*book))
        if (shape->ActiveX() && shape->Kind() != SS::Image::KindCode)
            names.push_back(shape->Name());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"CommandButton1", u"ComboBox1", u"CheckBox1", u"Truncated",
                                                  u"Foreign"}));
    EXPECT_EQ(book->GetSheets().Item(uint32_t{0})->GetOleObjects().Count(), 2u);

    // Our save keeps the control, binary and embedded parts as they are.
    ASSERT_EQ(Save(*book, PathOf("saved.xlsx")), u"");
    // The seed is read a second time as plain package entries, to compare the saved parts with the
    // file itself and not with what the loader made of it.
    auto source =
        ReadPackageEntries(ReadFile(Utils::DecodeUtf8(std::string(XLSX_FUZZ_CORPUS) + "/activex-controls-ole.xlsx")));
    auto saved = ReadPackageEntries(ReadFile(PathOf("saved.xlsx")));
    unsigned kept = 0;
    for (const auto& [name, bytes] : source) {
        // rfind with start 0 can match only at the beginning, so this is a prefix test that does
        // not search the rest of the name.
        if (name.rfind("xl/activeX/", 0) != 0 && name.rfind("xl/embeddings/", 0) != 0)
            continue;
        // Indexing by a name that the saved package lacks gives an empty value, so a lost part
        // shows up as a mismatch against its bytes.
        EXPECT_EQ(saved[name], bytes) << name;
        ++kept;
    }
    // Without a lower bound the test would pass even if no entry matched the two folders and
    // nothing had been compared.
    EXPECT_GE(kept, 10u);
}

} // namespace XlsxTest
