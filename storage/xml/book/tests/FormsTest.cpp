/*
 * Builds books from XML text and checks how the controls on their forms are read, held and written
 * back. A test splices control markup into the demo book, loads it, walks the first form by index
 * and typed cast, and often saves the book to search the resulting text. The later tests go
 * further: one saves, reloads and saves again to compare the results, and one feeds altered copies
 * of a larger book to the loader.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "model/vba/Project.h"

namespace XmlBookTest {

namespace V = Spreadsheet::Vba;
namespace VC = Spreadsheet::Vba::Controls;

class XmlBookForms : public CXmlBookFixture {
protected:
    // The demo book with one form holding the controls given.
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadForm(const std::string& controls)
    {
        // The last closing tag is searched for so that the project lands as the final child of the
        // root. DemoBook must contain "</Book>": otherwise rfind gives npos and insert throws
        // std::out_of_range.
        std::string text = DemoBook;
        text.insert(text.rfind("</Book>"), "<Project><Forms><Form className=\"Dialog\" caption=\"Input\"><Controls>" +
                                               controls + "</Controls></Form></Forms></Project>");
        return LoadText(text);
    }
    // Returns a plain reference reached through the book, so the caller has to keep its shared
    // pointer to the book while using the form.
    static V::Form& FirstForm(Spreadsheet::Book& book) { return *book.GetProject().Forms().Item(0); }
    template <class T>
    static T& At(V::ControlContainer& container, unsigned index)
    {
        // Casting to a reference makes this a check of the control's kind too: a wrong type throws
        // std::bad_cast and fails the test. Check the container's count first, as the index is
        // passed on untested.
        return dynamic_cast<T&>(*container.Item(index));
    }
    static std::string Text(Spreadsheet::Book& book)
    {
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(book, false);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(XmlBookForms, ControlsAreMadeByKindAndUnknownOnesSkipped)
{
    // Seven elements yield six controls. Gadget is dropped together with the Button inside it, so
    // ComboBox follows at index 1. LISTWIDTH is in capitals to show that attribute names match
    // whatever their case.
    auto book = LoadForm(
        "<Button caption=\"OK\" default=\"1\" /><Gadget><Button /></Gadget><ComboBox LISTWIDTH=\"120\" listRows=\"4\" />"
        "<OptionButton checked=\"1\" caption=\"A\" /><OptionButton checked=\"1\" caption=\"B\" />"
        "<Scrollbar max=\"50\" pos=\"20\" propThumb=\"0\" proportionalThumb=\"0\" />"
        "<Scrollbar max=\"50\" propThumb=\"0\" />");
    V::Form& form = FirstForm(*book);
    EXPECT_EQ(form.Caption(), u"Input");
    ASSERT_EQ(form.Count(), 6u);
    EXPECT_TRUE(At<VC::Button>(form, 0).Default());
    EXPECT_EQ(At<VC::ComboBox>(form, 1).ListWidth(), 120u);
    EXPECT_EQ(At<VC::ComboBox>(form, 1).ListRows(), 4u);
    // Both option buttons ask to be checked, but only one of the pair may stay so: the later one,
    // at index 3, wins and clears index 2.
    EXPECT_FALSE(At<VC::OptionButton>(form, 2).Checked());
    EXPECT_TRUE(At<VC::OptionButton>(form, 3).Checked());
    EXPECT_EQ(At<VC::Scrollbar>(form, 4).ScrollValue(), 20u);
    EXPECT_FALSE(At<VC::Scrollbar>(form, 4).ProportionalThumb());
    EXPECT_TRUE(At<VC::Scrollbar>(form, 5).ProportionalThumb());  // propThumb is the sheet bars' name

    const std::string text = Text(*book);
    // The value was read from LISTWIDTH, yet it is saved under the camel-case spelling.
    EXPECT_NE(text.find("listWidth=\"120\""), std::string::npos) << text;
    EXPECT_NE(text.find("proportionalThumb=\"0\""), std::string::npos) << text;
    EXPECT_EQ(text.find("propThumb"), std::string::npos) << text;
}

TEST_F(XmlBookForms, MultiPageShowsThePageItNamesOnceItsPagesAreRead)
{
    // The activeTab attribute stands on the opening tag, ahead of the pages it refers to. Index 2
    // counts from zero and means the page "Three", so the selection must survive until all three
    // pages have been added.
    auto book = LoadForm("<MultiPage activeTab=\"2\"><Controls><UserForm caption=\"One\" /><UserForm caption=\"Two\" />"
                         "<UserForm caption=\"Three\" accelForm=\"T\"><Controls><Label caption=\"Deep\" /></Controls></UserForm>"
                         "</Controls></MultiPage><Frame caption=\"Box\"><Controls><TextBox text=\"abc\" maxLength=\"9\" />"
                         "</Controls></Frame>");
    V::Form& form = FirstForm(*book);
    auto& pages = At<VC::MultiPage>(form, 0);
    ASSERT_EQ(pages.Count(), 3u);
    EXPECT_EQ(pages.SelectedIndex(), 2u);
    EXPECT_EQ(At<VC::UserForm>(pages, 2).AccelForm(), u"T");
    // A page is itself a container, so the same cast and index lookup reaches controls one level
    // further down.
    EXPECT_EQ(At<VC::Label>(At<VC::UserForm>(pages, 2), 0).Caption(), u"Deep");
    auto& frame = At<VC::Frame>(form, 1);
    EXPECT_EQ(frame.Caption(), u"Box");
    EXPECT_EQ(At<VC::TextBox>(frame, 0).Text(), u"abc");
    EXPECT_EQ(At<VC::TextBox>(frame, 0).MaxLength(), 9u);
}

TEST_F(XmlBookForms, ListsAndImagesWriteOnlyWhatTheyHold)
{
    auto book = LoadForm("<ListBox multiSelect=\"1\" /><ListBox><Columns boundColumn=\"2\" displayHeader=\"1\">"
                         "<Column caption=\"Name\" width=\"72\" /><Column visible=\"0\" /><Other /></Columns></ListBox>"
                         "<Image sizeMode=\"3\" /><Image><Data /></Image><Image><Data>00FF7A</Data></Image>");
    V::Form& form = FirstForm(*book);
    // The list box is fetched through the List type, and its columns come back as a pointer that
    // can be null, hence the assertion before use. The Other element adds no column, leaving two.
    const VC::Columns* columns = At<VC::List>(form, 1).GetColumns();
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->Count(), 2u);
    EXPECT_EQ(columns->BoundColumn(), 2);
    EXPECT_EQ(columns->Item(0)->Width(), 72);
    EXPECT_FALSE(columns->Item(1)->Visible());
    EXPECT_TRUE(At<VC::Image>(form, 3).PictureData().empty());
    // Each pair of hex digits becomes one byte, so 00FF7A gives three bytes, including the leading
    // zero.
    EXPECT_EQ(At<VC::Image>(form, 4).PictureData(), (std::vector<std::uint8_t>{0x00, 0xFF, 0x7A}));

    const std::string text = Text(*book);
    // The closing "/>" right after the last attribute proves that a list box without columns gets
    // no Columns child.
    EXPECT_NE(text.find(" listStyle=\"0\" matchEntry=\"0\" multiSelect=\"1\" preserveHeight=\"0\" />"), std::string::npos)
        << text;
    // The second column had no width and is saved without one, while its other attributes are
    // written out with their defaults.
    EXPECT_NE(text.find("<Columns boundColumn=\"2\" displayHeader=\"1\"><Column caption=\"Name\" proportional=\"0\" "
                        "textAlign=\"1\" visible=\"1\" width=\"72\" /><Column caption=\"\" proportional=\"0\" "
                        "textAlign=\"1\" visible=\"0\" /></Columns>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" sizeMode=\"3\" /><Image "), std::string::npos) << text;
    // This is the image whose Data element was empty: it is saved self-closed, just like one that
    // never had Data.
    EXPECT_NE(text.find(" sizeMode=\"0\" /><Image "), std::string::npos) << text;
    EXPECT_NE(text.find(" sizeMode=\"0\"><Data>00FF7A</Data></Image>"), std::string::npos) << text;
}

TEST_F(XmlBookForms, FormsWithEveryContainerRoundTrip)
{
    const std::string controls = 
        "<Frame caption=\"F\"><Controls><CheckBox checkState=\"2\" groupName=\"g\" caption=\"C\" />"
        "<ToggleButton cancel=\"1\" /></Controls></Frame><MultiPage activeTab=\"1\" tabStyle=\"1\"><Controls>"
        "<UserForm caption=\"P1\" /><UserForm caption=\"P2\"><Controls><SpinButton max=\"10\" pos=\"4\" vertical=\"1\" />"
        "</Controls></UserForm></Controls></MultiPage><ListBox><Columns><Column caption=\"A\" /></Columns></ListBox>"
        "<Image><Data>0102</Data></Image><ComboBox editable=\"0\" matchRequired=\"1\" />"
        "<TextBox password=\"1\" passwordChar=\"42\" multiline=\"1\" text=\"a &amp; b\" hideSelection=\"1\" />";
    auto book = LoadForm(controls);
    const std::string saved = Text(*book);
    // The save is first compared with the source markup. Comparing two saves alone would miss an
    // attribute lost on the first load, since both would lack it.
    EXPECT_EQ(AttributesMissingFrom(controls, saved), std::vector<std::string>{});
    auto loaded = LoadText(saved);
    EXPECT_EQ(Text(*loaded), saved);
    // The models are compared as well as the texts, which can reveal a difference that the writer
    // doesn't put into the file.
    EXPECT_EQ(BookDifferences(*book, *loaded), std::vector<std::string>{});
    EXPECT_EQ(At<VC::MultiPage>(FirstForm(*loaded), 1).SelectedIndex(), 1u);
}

TEST_F(XmlBookForms, MutatedBooksWithViewsChartsFormsAndLinksLoadOrFailCleanly)
{
    std::string text = DemoBook;
    text.insert(text.rfind("</Book>"),
                "<Windows><Window activeTab=\"2\"><Views><WorksheetView sheet=\"1\" zoom=\"1.5\" frozenRows=\"2\">"
                "<LB><DataLayout l=\"1\" t=\"3\"><Selection><a b=\"4\" l=\"1\" r=\"2\" t=\"3\" /></Selection>"
                "<ActiveCell b=\"3\" l=\"1\" r=\"1\" t=\"3\" /></DataLayout></LB></WorksheetView></Views></Window></Windows>"
                "<Project><Forms><Form className=\"Dialog\"><Controls><MultiPage activeTab=\"1\"><Controls><UserForm />"
                "<UserForm><Controls><ListBox><Columns><Column width=\"5\" /></Columns></ListBox></Controls></UserForm>"
                "</Controls></MultiPage><Image><Data>0A0B</Data></Image><OptionButton checked=\"1\" /></Controls></Form>"
                "</Forms><Modules><ObjectModule name=\"Dialog\"><Code>Sub A()</Code><Owner class=\"form\" name=\"Dialog\" />"
                "</ObjectModule><CodeModule name=\"M\"><Code>x &amp; y</Code></CodeModule></Modules></Project>");
    // The parts refer to each other so that altered copies can break those links. Row 6 and column
    // 1 count from zero and name cell B7, which the note, the cell, the comment and the hyperlink
    // share; the bar chart's catAxis likewise points at the axis with id 1.
    const std::string cells = "<Shapes><Note id=\"3\" row=\"6\" col=\"1\" /><ChartArea><Plot><CatAxis><Cat id=\"1\" />"
                              "</CatAxis><Charts><Bar catAxis=\"1\"><Series><Serie><Values><DataSetLit><Points><Pt>1</Pt>"
                              "</Points></DataSetLit></Values><DataPoints><Pt index=\"2\" /></DataPoints></Serie></Series>"
                              "</Bar></Charts></Plot></ChartArea></Shapes><Cells><c c=\"1\" r=\"6\">1</c></Cells>"
                              "<Comments><Comment ref=\"$B$7\" author=\"A\"><Text><Block><P text=\"n\" /></Block></Text>"
                              "</Comment></Comments><Hyperlinks><Link cell=\"B7\" target=\"t\" type=\"1\" /></Hyperlinks>"
                              "</Datasheet>";
    // This is the self-closed end of a sheet's tag. Replacing it leaves the tag open, and the
    // "</Datasheet>" that ends the cells text closes it again. The string must match DemoBook
    // exactly, or replace throws std::out_of_range.
    const std::string sheet = "visibility=\"521061C061D563\" />";
    text.replace(text.find(sheet), sheet.size(), "visibility=\"521061C061D563\">" + cells);
    // The unaltered text has to load first; otherwise the altered copies might all be rejected
    // early and exercise little of the reader.
    ASSERT_EQ(LoadText(text)->GetProject().Forms().Count(), 1u);
    LoadMutatedCopies(text, 37, 200);
}

} // namespace XmlBookTest
