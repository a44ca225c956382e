/*
 * Tests how shapes and embedded controls pass through the XML form of a book. Most tests load a
 * small book from text, or add shapes through the application's factory, then save it and compare
 * the element text or load the result again and compare the model. Others call one reader or
 * writer directly on a single element, with no book around it. The data-file tests go further and
 * import a partial save into a fresh book, where shapes are matched by id. The helpers of the test
 * class supply the sample XML and typed access to shapes, and the last tests run a sample with
 * every shape kind through the whole path.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "storage/xml/load/ControlPropertiesReader.h"
#include "storage/xml/load/LoadContext.h"
#include "storage/xml/load/ShapePartsReader.h"
#include "storage/xml/save/ControlPropertiesWriter.h"
#include "storage/xml/save/SaveContext.h"
#include "storage/xml/save/ShapePartsWriter.h"

#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/vba/Control.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/Font.h"

#include <functional>
#include <string>

namespace XmlBookTest {

// The element helpers of the rich-text tests.
void ReadSingleElement(const std::string& element, std::function<void(XmlStorage::Load::Parser&)> read);
std::string WrittenBy(const std::function<void(XmlStorage::Save::Writer&)>& write);

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;
namespace S = Spreadsheet::Shapes;
namespace St = Spreadsheet::Shapes::Style;

class XmlBookShapes : public CXmlBookFixture {
protected:
    // The cast result is dereferenced unchecked, so the index must name a Datasheet. Sheets are
    // addressed from 1 here, while shapes in a list are addressed from 0.
    static Spreadsheet::Datasheet& SheetOf(Book& book, uint16_t index = 1)
    {
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index));
    }
    static Spreadsheet::ShapeList& ShapesOf(Book& book) { return SheetOf(book).GetShapes(); }
    static std::string Geometry()
    {
        // The round-trip test searches the saved text for this string as it stands, so attribute
        // order and the space before each "/>" must match what the writer produces.
        return "<CustomGeometry><PathList><Path w=\"4\" h=\"4\"><MoveTo x=\"0\" y=\"0\" /><LineTo x=\"4\" y=\"4\" />"
               "<Close /></Path></PathList></CustomGeometry>";
    }
    // One shape of every kind, each with anchor, transformation, effects,
    // adjust values, hyperlink, style and text.
    static std::string EveryKind()
    {
        const std::string text = "<Text><Block><Div text=\"Hi\" /></Block></Text>";
        // Adjacent literals are joined before the plus is applied, so the text block is appended
        // once, at the very end. Every shape in the sample carries this same block of children.
        const std::string common =
            "<Anchor><OneCell top=\"1\" topOffset=\"2\" left=\"3\" leftOffset=\"4\" /></Anchor>"
            "<Transformation flipH=\"1\" rot=\"60000\"><Ext CX=\"914400\" CY=\"457200\" /><Off X=\"5\" Y=\"6\" /></Transformation>"
            "<Effects><OuterShadow blurRadius=\"38100\" direction=\"2700000\" skewH=\"120000\"><Color Type=\"1\" Clr=\"128\" /></OuterShadow></Effects>"
            "<AvList><Guide fmla=\"val 5000\" name=\"adj\" /></AvList>"
            "<Hyperlink DisplayText=\"Go\" Target=\"Sheet1!A1\" Type=\"0\" />"
            "<Style geometry=\"3\"><Fill><Gradient><Clr0 Type=\"1\" Clr=\"1\" /><Clr1 Type=\"1\" Clr=\"2\" /></Gradient></Fill>"
            "<Font bold=\"1\" name=\"Serif\" size=\"12\" /><Line width=\"9\"><Color Type=\"1\" Clr=\"3\" /><Head type=\"1\" /></Line></Style>" +
            text;
        const std::string geometry = Geometry();
        // Order matters: the round-trip test expects 14 shapes at the top level and reaches the
        // scroll bar as index 10 and the text box as index 12. The text with id 61 sits inside the
        // group and is not among the 14. An attribute added here must also be written on save with
        // the same value, or that test reports it as missing.
        return
            "<Shapes><Button id=\"1\" name=\"B\" macro=\"Go\" bgColor=\"255\">" + common + "</Button>"
            "<Checkbox id=\"2\" check=\"1\" controlSource=\"A1\">" + common + "</Checkbox>"
            "<ComboBox id=\"3\" rowSource=\"A1:A3\">" + common + "</ComboBox>"
            "<Connector id=\"4\" stroked=\"0\">" + common + "</Connector>"
            "<Frame id=\"5\" filled=\"0\">" + common + "</Frame>"
            "<Group id=\"6\">" + common + "<Shapes><Text id=\"61\" textAlign=\"2\">" + common + geometry + "</Text></Shapes></Group>"
            "<Image id=\"7\" data=\"0102\" sizeMode=\"2\">" + common + "<SourceRect b=\"1\" l=\"2\" r=\"3\" t=\"4\" /></Image>"
            "<List id=\"8\" row=\"2\" col=\"3\">" + common + "</List>"
            "<Note id=\"9\" row=\"0\" col=\"0\">" + common + geometry + "</Note>"
            "<RadioButton id=\"10\" checked=\"1\" group=\"10\">" + common + "</RadioButton>"
            "<Scroll id=\"11\" min=\"1\" max=\"9\" pos=\"5\" largeChange=\"3\" propThumb=\"0\" vertical=\"1\" enabled=\"0\">" + common + "</Scroll>"
            "<Spin id=\"12\" min=\"1\" max=\"9\" pos=\"4\" smallChange=\"2\">" + common + "</Spin>"
            "<Text id=\"13\" activeX=\"1\">" + common + geometry + "</Text>"
            "<Unknown id=\"14\">" + common + "</Unknown></Shapes>";
    }
    // Gives null when the shape at this index, counted from 0, is of another kind, so a non-null
    // check on the result also checks the kind. The pointer is borrowed from the book's list and
    // must not outlive the book.
    template <class T>
    static T* At(Book& book, unsigned index)
    {
        return dynamic_cast<T*>(ShapesOf(book).Item(index).Get());
    }
    // Creates a shape, puts it on the first sheet and returns it as its own type. The reference
    // cast throws when the kind code does not produce a T, so the two arguments must agree. The
    // list holds the same object, so changes made through the returned reference show up in later
    // saves.
    template <class T>
    T& Add(Book& book, std::int32_t kind)
    {
        auto shape = SharedPtr<S::Shape>::Adopt(app->GetFactory().CreateShape(kind));
        ShapesOf(book).Add(shape);
        return dynamic_cast<T&>(*shape);
    }
};

// ---- Control properties.

TEST_F(XmlBookShapes, ControlDataWritesTabOrderAndColoursOnlyWhenGiven)
{
    auto book = LoadText(DemoBook);
    auto& button = Add<S::Button>(*book, S::Button::KindCode);
    // An index without a tab stop is not kept: neither attribute is written, and the reloaded
    // button has the unset value 0xFFFFFFFF instead of 3.
    button.SetTabIndex(3);
    std::string element = ElementText(SavedText(*book), "Button");
    EXPECT_EQ(element.find("tabStop"), std::string::npos) << element;
    EXPECT_EQ(element.find("tabIndex"), std::string::npos) << element;
    EXPECT_EQ(element.find("bgColor"), std::string::npos) << element;
    auto copy = LoadText(SavedText(*book));
    ASSERT_NE(At<S::Button>(*copy, 0), nullptr);
    EXPECT_FALSE(At<S::Button>(*copy, 0)->TabStop());
    EXPECT_EQ(At<S::Button>(*copy, 0)->TabIndex(), 0xFFFFFFFFu);

    // Attribute names are matched without regard to case, as BGCOLOR shows, and a name nobody
    // knows is passed over without failing the load.
    auto read = LoadText(DemoWithSheet1("<Shapes><Button id=\"1\" BGCOLOR=\"255\" FgColor=\"0\" tabStop=\"1\" tabIndex=\"4\" "
                                    "controlSource=\"A1\" left=\"10\" unknown=\"x\" /></Shapes>"));
    const auto* loaded = At<S::Button>(*read, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->BackColor(), 255u);
    EXPECT_TRUE(loaded->TabStop());
    EXPECT_EQ(loaded->TabIndex(), 4u);
    EXPECT_EQ(loaded->Left(), 10);
    element = ElementText(SavedText(*read), "Button");
    EXPECT_NE(element.find(" bgColor=\"255\""), std::string::npos) << element;
    // One search string spans several attributes in order to pin their order as well. Only left
    // was given, yet top, width and height come out with it as zeros.
    EXPECT_NE(element.find(" controlSource=\"A1\" left=\"10\" top=\"0\" width=\"0\" height=\"0\" tabStop=\"1\" tabIndex=\"4\""),
              std::string::npos)
        << element;
}

TEST_F(XmlBookShapes, ControlFontIsWrittenOnlyWhenItDiffersAndPicturesReadEitherCase)
{
    auto control = SharedPtr<Spreadsheet::Vba::Control>::Adopt(app->GetFactory().CreateControl(17));
    ASSERT_NE(control, nullptr);
    auto font = Spreadsheet::MakeShared<Spreadsheet::Vba::Font>();
    control->SetFont(font.Get());
    // Captures by reference, so each call writes the control as it is at that moment. The same
    // lambda serves before and after each change.
    const auto children = [&] { return WrittenBy([&](auto& writer) { XmlStorage::Save::Impl::WriteControlChildren(writer, *control); }); };
    EXPECT_EQ(children(), "");
    // A new font has character set 1, as the later check on the replaced font shows, so 0 is a
    // real difference. That one difference brings out the whole Font element, zeros and empty face
    // name included.
    font->SetCharSet(0);
    EXPECT_EQ(children(), "<Font charSet=\"0\" faceName=\"\" flags=\"1\" height=\"0\" italic=\"0\" pitchAndFamily=\"0\" "
                          "strikethrough=\"0\" underline=\"0\" weight=\"0\" />");

    // Hex digits are read in either case, so 0aFf10 becomes the bytes 0A, FF, 10. The writer uses
    // upper case only, which is why the text found at the end is 0AFF10.
    ReadSingleElement("<Picture>0aFf10</Picture>", [&](XmlStorage::Load::Parser& parser) {
        EXPECT_TRUE(XmlStorage::Load::ReadControlChild(parser, std::string_view("Picture"), *control));
    });
    EXPECT_EQ(control->Picture(), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
    // The character set was 0 before this read and the element does not mention it. Getting 1
    // afterwards proves that the reader starts from a new font and does not merge into the old
    // one.
    ReadSingleElement("<FONT weight=\"700\" faceName=\"Serif\" />", [&](XmlStorage::Load::Parser& parser) {
        EXPECT_TRUE(XmlStorage::Load::ReadControlChild(parser, std::string_view("FONT"), *control));
    });
    ASSERT_NE(control->GetFont(), nullptr);
    EXPECT_EQ(control->GetFont()->Weight(), 700);
    EXPECT_EQ(control->GetFont()->CharSet(), 1) << "a new font, not the one before";
    const std::string written = children();
    EXPECT_NE(written.find("faceName=\"Serif\""), std::string::npos) << written;
    EXPECT_NE(written.find("<Picture>0AFF10</Picture>"), std::string::npos) << written;
}

TEST_F(XmlBookShapes, ContainerAttributesFallThroughToControlAndDataAttributes)
{
    auto frame = SharedPtr<Spreadsheet::Vba::Control>::Adopt(app->GetFactory().CreateControl(14));
    // The factory hands back a plain control pointer. The container functions below need the
    // derived type, so the test stops here if this kind is not a container.
    auto* container = dynamic_cast<Spreadsheet::Vba::ControlContainer*>(frame.Get());
    ASSERT_NE(container, nullptr);
    using XmlStorage::Load::ReadContainerAttribute;
    // The one container reader takes all three known names, whatever their case, and stores each
    // value on the same object. Its result tells the caller whether the name was recognised, and
    // false for "bogus" is part of that contract.
    EXPECT_TRUE(ReadContainerAttribute(std::string_view("PICTURESIZEMODE"), std::string_view("3"), *container));
    EXPECT_TRUE(ReadContainerAttribute(std::string_view("tag"), std::string_view("t"), *container));
    EXPECT_TRUE(ReadContainerAttribute(std::string_view("height"), std::string_view("40"), *container));
    EXPECT_FALSE(ReadContainerAttribute(std::string_view("bogus"), std::string_view("1"), *container));
    EXPECT_EQ(container->PictureSizeMode(), 3);
    EXPECT_EQ(container->Tag(), u"t");
    EXPECT_EQ(container->Height(), 40);
    const std::string element = WrittenBy([&](auto& writer) {
        // The function writes attributes only, so an element has to be open around the call. The
        // searches below look at neighbours, height directly before accelerator and tag directly
        // before pictureAlignment, to pin how the groups of attributes follow each other.
        writer.WriteElement("Frame", [&] { XmlStorage::Save::Impl::WriteContainerAttributes(writer, *container); });
    });
    EXPECT_NE(element.find(" height=\"40\" accelerator="), std::string::npos) << element;
    EXPECT_NE(element.find(" tag=\"t\" pictureAlignment="), std::string::npos) << element;
    EXPECT_NE(element.find(" pictureSizeMode=\"3\" "), std::string::npos) << element;
}

// ---- Anchors, transformation and style.

TEST_F(XmlBookShapes, AnchorsTakeTheLastKindAndAnEmptyAnchorClearsIt)
{
    // The first shape has two anchor kinds inside one Anchor, the second has two Anchor elements
    // of which the last is empty. In both cases the later one decides, so the second shape ends up
    // with no anchor at all.
    auto book = LoadText(DemoWithSheet1(
        "<Shapes><Text id=\"1\"><Anchor><OneCell top=\"1\" /><TwoCells top=\"2\" topOffset=\"3\" left=\"4\" "
        "right=\"9\" bottomOffset=\"7\" /></Anchor><Transformation flipV=\"1\" rot=\"5\" /></Text>"
        "<Text id=\"2\"><Anchor><Absolute x=\"1\" y=\"2\" cx=\"3\" cy=\"4\" /></Anchor><Anchor /></Text></Shapes>"));
    const auto* first = At<S::Text>(*book, 0);
    ASSERT_NE(first, nullptr);
    const auto* cells = dynamic_cast<const Spreadsheet::Anchors::TwoCells*>(first->GetAnchor());
    ASSERT_NE(cells, nullptr);
    // Nothing of the earlier OneCell remains: top is 2, not 1. The values the TwoCells element
    // leaves out, leftOffset, bottom and rightOffset, are 0.
    EXPECT_EQ(std::vector<int32_t>({cells->top, cells->topOffset, cells->left, cells->leftOffset, cells->bottom,
                                    cells->bottomOffset, cells->right, cells->rightOffset}),
              std::vector<int32_t>({2, 3, 4, 0, 0, 7, 9, 0}));
    // Starts from a default transformation and changes just the two given values, so the
    // comparison also covers what the element did not mention.
    S::Transformation expected;
    expected.flipV = true;
    expected.rotation = 5;
    EXPECT_EQ(first->GetTransformation(), expected);
    EXPECT_EQ(At<S::Text>(*book, 1)->GetAnchor(), nullptr);
    EXPECT_EQ(ElementText(SavedText(*book), "Anchor"),
              "<Anchor><TwoCells top=\"2\" topOffset=\"3\" left=\"4\" leftOffset=\"0\" bottom=\"0\" bottomOffset=\"7\" "
              "right=\"9\" rightOffset=\"0\" /></Anchor>");
}

TEST_F(XmlBookShapes, LinesWriteTheirFlagsOrTheirColourAndOnlyTheEndsThatAreSet)
{
    St::Style style;
    auto line = Spreadsheet::MakeShared<St::Line>();
    // The style shares this line object, so the changes made to it below appear in the next
    // written text without setting it again.
    style.SetLine(line);
    const auto written = [&] { return WrittenBy([&](auto& writer) { XmlStorage::Save::Impl::WriteShapeStyle(writer, style); }); };
    EXPECT_EQ(written(), "") << "a new style";
    line->SetNoLine(true);
    // Only the tail gets a type, and so only a Tail element is written; the head, still without
    // one, leaves no trace.
    line->tail.type = 2;
    EXPECT_EQ(ElementText(written(), "Line"),
              "<Line noFill=\"1\" default=\"0\" width=\"0\"><Tail length=\"0\" type=\"2\" width=\"0\" /></Line>");
    // Setting a colour ends the no-line state: noFill and default vanish from the element and a
    // Color child appears instead.
    line->SetColor(Spreadsheet::Color::FromRgb(0x102030));
    line->width = 12;
    const std::string colored = ElementText(written(), "Line");
    // A reverse search limited to position 0 is a starts-with test, so the colour's own attributes
    // need not be spelled out.
    EXPECT_EQ(colored.rfind("<Line width=\"12\"><Color ", 0), 0u) << colored;
    line->dash = 3;
    const std::string dashed = ElementText(written(), "Line");
    EXPECT_EQ(dashed.rfind("<Line width=\"12\" dash=\"3\"><Color ", 0), 0u) << dashed;

    St::Style named;
    // A font name alone makes the style worth writing. Geometry 12 and a Line with zero values
    // then come along although the test set neither, while the font writes nothing but its name.
    named.GetFont().SetName(u"Serif");
    EXPECT_EQ(WrittenBy([&](auto& writer) { XmlStorage::Save::Impl::WriteShapeStyle(writer, named); }),
              "<Style geometry=\"12\"><Font name=\"Serif\" /><Line noFill=\"0\" default=\"0\" width=\"0\" /></Style>");
}

TEST_F(XmlBookShapes, StylesReadTheirFillFontAndLine)
{
    St::Style style;
    // Fill and Head each occur with two candidates, to show that later ones replace earlier ones
    // instead of adding to them. The colour inside Font has no flag attribute of its own; its mere
    // presence must set ColorGiven next to Bold.
    ReadSingleElement("<Style geometry=\"5\"><Fill><Pattern ptn=\"3\" /><Solid /></Fill>"
                      "<Font bold=\"1\" size=\"11\"><Color Type=\"1\" Clr=\"255\" /></Font>"
                      "<Line default=\"1\" width=\"4\" dash=\"10\"><Head type=\"1\" width=\"2\" /><Head type=\"3\" /></Line></Style>",
                      [&](XmlStorage::Load::Parser& parser) { XmlStorage::Load::ReadShapeStyle(parser, style); });
    EXPECT_EQ(style.Geometry(), 5);
    const auto* solid = dynamic_cast<const St::FillSolid*>(style.GetFill());
    ASSERT_NE(solid, nullptr) << "the last fill kind wins";
    EXPECT_EQ(solid->color, Spreadsheet::Color());
    EXPECT_EQ(style.GetFont().flags, St::Font::Bold | St::Font::ColorGiven);
    EXPECT_EQ(style.GetFont().size, 11);
    ASSERT_NE(style.GetLine(), nullptr);
    EXPECT_EQ(style.GetLine()->GetFlags(), St::Line::DefaultLine);
    EXPECT_EQ(style.GetLine()->head.type, 3);
    EXPECT_EQ(style.GetLine()->head.width, 0) << "a second Head replaces all three values";
    EXPECT_EQ(style.GetLine()->dash, 10);

    // Reads into the style that already holds the solid fill, so finding a picture fill afterwards
    // shows that the old fill was replaced.
    ReadSingleElement("<Style><Fill><Blip data=\"\"><SourceRect b=\"1\" L=\"2\" t=\"4\" /></Blip></Fill></Style>",
                      [&](XmlStorage::Load::Parser& parser) { XmlStorage::Load::ReadShapeStyle(parser, style); });
    const auto* blip = dynamic_cast<const St::FillBlip*>(style.GetFill());
    ASSERT_NE(blip, nullptr);
    EXPECT_TRUE(blip->Data().empty());
    // The upper-case L is ignored and the left value stays 0, not 2. This differs from control
    // attributes, where case does not matter.
    EXPECT_EQ(std::vector<int32_t>({blip->sourceBottom, blip->sourceLeft, blip->sourceTop}), std::vector<int32_t>({1, 0, 4}))
        << "only the exact lower-case names count";
}

// ---- Custom geometry.

TEST_F(XmlBookShapes, CustomGeometryReadsEveryListChildAsAPathAndKeepsOrder)
{
    SharedPtr<S::CustomGeometry> geometry;
    // The input is irregular on purpose: a curve with two points, a curve with four, an unknown
    // Arc step, and a list child called Other that is still taken as a path.
    ReadSingleElement("<CustomGeometry><PathList><Path w=\"10\" h=\"20\"><MoveTo x=\"1\" y=\"2\" />"
                      "<CubicBezier><Point x=\"3\" y=\"4\" /><Point x=\"5\" y=\"6\" /></CubicBezier><Close />"
                      "<Arc /></Path><Other w=\"7\"><CubicBezier><Point x=\"1\" /><Point x=\"2\" /><Point x=\"3\" />"
                      "<Point x=\"4\" /></CubicBezier><LineTo x=\"8\" y=\"9\" /></Other></PathList></CustomGeometry>",
                      [&](XmlStorage::Load::Parser& parser) { geometry = XmlStorage::Load::ReadCustomGeometry(parser); });
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->Paths().Count(), 2u);
    const S::Path::Path& first = *geometry->Paths().Item(0);
    EXPECT_EQ(first.width, 10);
    // MoveTo, the curve and Close make three; the unknown Arc is dropped without ending the path.
    ASSERT_EQ(first.Count(), 3u);
    const auto* curve = dynamic_cast<const S::Path::CubicBezier*>(first.Item(1).Get());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetPoint(1), (S::Path::Point{5, 6}));
    // A curve holds three points. The first curve gave two, so the third is filled with 0,0; in
    // the second curve the fourth point, x 4, is dropped and the last one kept is 3,0.
    EXPECT_EQ(curve->GetPoint(2), (S::Path::Point{0, 0}));
    const auto* four = dynamic_cast<const S::Path::CubicBezier*>(geometry->Paths().Item(1)->Item(0).Get());
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetPoint(2), (S::Path::Point{3, 0}));

    // The written form is regular again: Other comes out as Path with height 0, each curve has
    // exactly three points, and missing coordinates are spelled out as zeros.
    const std::string written = WrittenBy([&](auto& writer) { XmlStorage::Save::Impl::WriteCustomGeometry(writer, *geometry); });
    EXPECT_EQ(written, "<CustomGeometry><PathList><Path w=\"10\" h=\"20\"><MoveTo x=\"1\" y=\"2\" /><CubicBezier>"
                       "<Point x=\"3\" y=\"4\" /><Point x=\"5\" y=\"6\" /><Point x=\"0\" y=\"0\" /></CubicBezier><Close />"
                       "</Path><Path w=\"7\" h=\"0\"><CubicBezier><Point x=\"1\" y=\"0\" /><Point x=\"2\" y=\"0\" />"
                       "<Point x=\"3\" y=\"0\" /></CubicBezier><LineTo x=\"8\" y=\"9\" /></Path></PathList></CustomGeometry>");
    S::CustomGeometry empty;
    EXPECT_EQ(WrittenBy([&](auto& writer) { XmlStorage::Save::Impl::WriteCustomGeometry(writer, empty); }),
              "<CustomGeometry><PathList /></CustomGeometry>");
}

// ---- Shape lists.

TEST_F(XmlBookShapes, OptionButtonsJoinTheLeaderTheyNameInTheirOwnList)
{
    // Each button tries a different leader: 1 names itself, 2 names 1, 4 names a checkbox, 5 names
    // an id that does not exist, and inside the group 7 names a button outside it while 10 names
    // its neighbour 8. As Bogus is skipped, the button with id 1 has index 0.
    auto book = LoadText(DemoWithSheet1(
        "<Shapes><Bogus id=\"9\" /><RadioButton id=\"1\" group=\"1\" /><RadioButton id=\"2\" group=\"1\" checked=\"1\" />"
        "<Checkbox id=\"3\" check=\"2\" /><RadioButton id=\"4\" group=\"3\" /><RadioButton id=\"5\" group=\"77\" />"
        "<Group id=\"6\"><Shapes><RadioButton id=\"7\" group=\"1\" /><RadioButton id=\"8\" group=\"8\" />"
        "<RadioButton id=\"10\" group=\"8\" /></Shapes></Group></Shapes>"));
    ASSERT_EQ(ShapesOf(*book).Count(), 6u) << "the unknown element is skipped";
    auto* leader = At<S::RadioButton>(*book, 0);
    auto* second = At<S::RadioButton>(*book, 1);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(second, nullptr);
    // The leader is a member of its own group and comes first, followed by the buttons that name
    // it.
    EXPECT_EQ(leader->Members(), (std::vector<S::RadioButton*>{leader, second}));
    EXPECT_EQ(second->Leader(), leader);
    EXPECT_TRUE(second->IsChecked());
    EXPECT_EQ(At<S::Checkbox>(*book, 2)->CheckedState(), 2);
    EXPECT_EQ(At<S::RadioButton>(*book, 3)->Leader(), nullptr) << "a checkbox leads no group";
    EXPECT_EQ(At<S::RadioButton>(*book, 4)->Leader(), nullptr) << "a missing id leads no group";
    const Spreadsheet::ShapeList& members = At<S::Group>(*book, 5)->Members();
    ASSERT_EQ(members.Count(), 3u);
    auto* inner = dynamic_cast<S::RadioButton*>(members.Item(0).Get());
    auto* innerLeader = dynamic_cast<S::RadioButton*>(members.Item(1).Get());
    EXPECT_EQ(inner->Leader(), nullptr) << "the sheet's button is not searched from inside a group";
    EXPECT_EQ(dynamic_cast<S::RadioButton*>(members.Item(2).Get())->Leader(), innerLeader);

    auto copy = LoadText(SavedText(*book));
    EXPECT_EQ(At<S::RadioButton>(*copy, 1)->Leader(), At<S::RadioButton>(*copy, 0));
    // Two saves are compared rather than save and input, because the input holds an element and
    // group names that do not survive loading.
    EXPECT_EQ(SavedText(*copy), SavedText(*book));
}

TEST_F(XmlBookShapes, ShapesAreWrittenOnceByTheirOwnKindWithoutDefaults)
{
    auto book = LoadText(DemoBook);
    EXPECT_EQ(SavedText(*book).find("<Shapes"), std::string::npos) << "an empty list writes nothing";
    // Left untouched, so that the searches below can show which parts of a note are omitted while
    // they hold their defaults.
    Add<S::Note>(*book, S::Note::KindCode);
    auto& image = Add<S::Image>(*book, S::Image::KindCode);
    image.SetPictureData({0xAB, 0x01});
    auto& spin = Add<S::Spin>(*book, S::Spin::KindCode);
    spin.SetMin(10);
    spin.SetMax(500);
    spin.SetSpinValue(300);
    const std::string saved = SavedText(*book);
    const std::string shapes = ElementText(saved, "Shapes");
    EXPECT_EQ(shapes.find("<Text"), std::string::npos) << shapes;
    EXPECT_EQ(shapes.find("textAlign"), std::string::npos) << shapes;
    EXPECT_EQ(shapes.find(" row="), std::string::npos) << shapes;
    EXPECT_EQ(shapes.find("SourceRect"), std::string::npos) << shapes;
    EXPECT_NE(shapes.find(" data=\"AB01\" sizeMode=\"0\">"), std::string::npos) << shapes;
    // The small change was never set and is still written as 1, directly followed by vertical; a
    // scroll bar has largeChange after it, as the round-trip test shows.
    EXPECT_NE(shapes.find(" min=\"10\" max=\"500\" pos=\"300\" smallChange=\"1\" vertical="), std::string::npos) << shapes;

    auto copy = LoadText(saved);
    ASSERT_EQ(ShapesOf(*copy).Count(), 3u);
    EXPECT_NE(At<S::Note>(*copy, 0), nullptr);
    EXPECT_EQ(At<S::Note>(*copy, 0)->TextAlign(), S::Shape::DefaultTextAlign);
    EXPECT_EQ(At<S::Image>(*copy, 1)->PictureData(), (std::vector<std::uint8_t>{0xAB, 0x01}));
    EXPECT_EQ(At<S::Spin>(*copy, 2)->SpinValue(), 300u) << "the position survives its range";

    // Value 3 is the top edge: t becomes 5. One value that is not zero is enough for the
    // SourceRect, absent until now, to be written with all four edges.
    image.SetPictureValue(3, 5);
    EXPECT_NE(ElementText(SavedText(*book), "Image").find("<SourceRect b=\"0\" l=\"0\" r=\"0\" t=\"5\" />"), std::string::npos);
}

TEST_F(XmlBookShapes, DataFilesWriteChangedShapesAndPutThemInPlaceOfTheBooksOwn)
{
    auto book = LoadText(DemoWithSheet1("<Shapes><Button id=\"1\" name=\"A\" /><Button id=\"2\" name=\"B\" />"
                                    "<Button id=\"3\" name=\"C\" /></Shapes>"));
    // Marking the sheet is not the same as marking its shapes: the data save has a Shapes element,
    // but an empty one until a shape itself changes.
    SheetOf(*book).MarkModified(true);
    EXPECT_EQ(ElementText(SavedText(*book, true), "Shapes"), "<Shapes />") << "no shape changed";
    // The setters mark this one shape as changed, so the data save names B's successor and leaves
    // out A.
    At<S::Button>(*book, 1)->SetName(u"Changed");
    At<S::Button>(*book, 1)->SetLeft(55);
    const std::string data = SavedText(*book, true);
    EXPECT_NE(ElementText(data, "Shapes").find("name=\"Changed\""), std::string::npos) << data;
    EXPECT_EQ(ElementText(data, "Shapes").find("name=\"A\""), std::string::npos) << data;

    const std::u16string path = PathOf("data.xml");
    WriteText(path, data);
    auto fresh = LoadText(DemoWithSheet1("<Shapes><Button id=\"1\" name=\"A\" /><Button id=\"2\" name=\"B\" />"
                                     "<Button id=\"3\" name=\"C\" /></Shapes>"));
    ASSERT_TRUE(fresh->Import(path));
    // The second import finds the ids already present. The count must stay 3, since a shape with a
    // known id takes that shape's place.
    ASSERT_TRUE(fresh->Import(path));
    ASSERT_EQ(ShapesOf(*fresh).Count(), 3u) << "replaced, not appended";
    EXPECT_EQ(At<S::Button>(*fresh, 1)->Name(), u"Changed");
    EXPECT_EQ(At<S::Button>(*fresh, 1)->Left(), 55);
    EXPECT_EQ(At<S::Button>(*fresh, 2)->Name(), u"C");

    // A data file naming one id twice: the later shape wins and the earlier
    // one's group link goes with it.
    std::string twice = data;
    const std::string shapes = ElementText(data, "Shapes");
    // The search cannot miss, because the replaced text was cut from the same string. Id 2 is a
    // push button in the book, so this also shows that a shape may be replaced by one of another
    // kind.
    twice.replace(twice.find(shapes), shapes.size(),
                  "<Shapes><RadioButton id=\"2\" group=\"2\" /><RadioButton id=\"2\" name=\"Last\" group=\"2\" /></Shapes>");
    WriteText(path, twice);
    ASSERT_TRUE(fresh->Import(path));
    ASSERT_EQ(ShapesOf(*fresh).Count(), 3u);
    ASSERT_NE(At<S::RadioButton>(*fresh, 1), nullptr);
    EXPECT_EQ(At<S::RadioButton>(*fresh, 1)->Name(), u"Last");
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlBookShapes, DataShapesInAnyOrderTakeTheirIdsPlacesAndJoinTheirGroups)
{
    const std::string own = "<Shapes><Button id=\"1\" name=\"A\" /><Button id=\"2\" name=\"B\" />"
                            "<RadioButton id=\"3\" name=\"C\" /><Button id=\"4\" name=\"D\" /></Shapes>";
    auto book = LoadText(DemoWithSheet1(own));
    SheetOf(*book).MarkModified(true);
    std::string data = SavedText(*book, true);
    // Ids out of order, a new one, that new one again, and option buttons
    // naming a leader the file replaced and one it added.
    const std::string shapes = ElementText(data, "Shapes");
    // Traced by id: 4, 3 and 1 go to indexes 3, 2 and 0, wherever they stand in the file, and 2
    // keeps its own shape. Id 7 is new and is appended at index 4, its repetition replaces it
    // there, and 8 and 9 follow at 5 and 6.
    data.replace(data.find(shapes), shapes.size(),
                 "<Shapes><Button id=\"4\" name=\"D2\" /><RadioButton id=\"7\" name=\"New\" group=\"7\" />"
                 "<RadioButton id=\"3\" name=\"C2\" /><Button id=\"1\" name=\"A2\" />"
                 "<RadioButton id=\"7\" name=\"New again\" group=\"7\" /><RadioButton id=\"8\" name=\"Joins C2\" "
                 "group=\"3\" /><RadioButton id=\"9\" name=\"Joins new\" group=\"7\" /></Shapes>");
    const std::u16string path = PathOf("mixed-data.xml");
    WriteText(path, data);
    auto fresh = LoadText(DemoWithSheet1(own));
    ASSERT_TRUE(fresh->Import(path));
    ASSERT_TRUE(fresh->Import(path)) << "the same data again replaces what it made";
    std::vector<std::u16string> names;
    for (const auto& shape : ShapesOf(*fresh))
        names.push_back(shape->Name());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A2", u"B", u"C2", u"D2", u"New again", u"Joins C2", u"Joins new"}));
    auto* replaced = At<S::RadioButton>(*fresh, 2);
    auto* added = At<S::RadioButton>(*fresh, 4);
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(At<S::RadioButton>(*fresh, 5)->Leader(), replaced);
    // The leader must be the second shape with id 7, the one still in the list. A link to the
    // first would point at a shape that has been replaced.
    EXPECT_EQ(At<S::RadioButton>(*fresh, 6)->Leader(), added);
    EXPECT_TRUE(app->messages.empty());
}

// ---- The whole fixture.

TEST_F(XmlBookShapes, EveryShapeKindRoundTripsWithIdenticalBytes)
{
    const std::string shapes = EveryKind();
    const std::string geometry = Geometry();
    auto book = LoadText(DemoWithSheet1(shapes));
    ASSERT_EQ(ShapesOf(*book).Count(), 14u);
    // The first save, not the input, is the reference for the byte comparison, because the writer
    // adds values the sample leaves out, such as align 8 on the shadow or smallChange 1 on the
    // scroll bar.
    const std::string first = SavedText(*book);
    // A button that names itself leads its own group: no group to write.
    EXPECT_EQ(AttributesMissingFrom(shapes, first), std::vector<std::string>{"group=\"10\""});
    auto copy = LoadText(first);
    // Comparing the models as well as the bytes matters: a value lost on loading and one lost on
    // saving show up in different checks.
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    EXPECT_EQ(SavedText(*copy), first);
    for (const std::string& part : {std::string("<OuterShadow align=\"8\" blurRadius=\"38100\" direction=\"2700000\""),
                                    std::string("<Guide fmla=\"val 5000\" name=\"adj\" />"),
                                    std::string("<Hyperlink DisplayText=\"Go\" Target=\"Sheet1!A1\" Type=\"0\" />"),
                                    std::string("<Head length=\"0\" type=\"1\" width=\"0\" />"), geometry,
                                    std::string("<SourceRect b=\"1\" l=\"2\" r=\"3\" t=\"4\" />"),
                                    std::string(" check=\"1\">"), std::string(" checked=\"1\">"),
                                    std::string(" min=\"1\" max=\"9\" pos=\"5\" smallChange=\"1\" largeChange=\"3\"")})
        EXPECT_NE(first.find(part), std::string::npos) << part;
    EXPECT_EQ(At<S::Scroll>(*copy, 10)->ScrollValue(), 5u) << "a disabled scroll bar keeps its position";
    EXPECT_FALSE(At<S::Scroll>(*copy, 10)->Enabled());
    EXPECT_EQ(At<S::Text>(*copy, 12)->GetText().Count(), 1u);
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlBookShapes, MutatedShapesLoadOrFailCleanly)
{
    auto book = LoadText(DemoWithSheet1(EveryKind()));
    // The copies are made from saved text, so they start from the full written form with its
    // defaults. What counts as a pass is decided inside the helper, as no expectation follows
    // here.
    LoadMutatedCopies(SavedText(*book), 35, 120);
}

} // namespace XmlBookTest
