// Shape views in a sheet view hosted by a form on a headless window: the
// mouse arrives as window events, as it does in the program.

#include "shapes/tests/ShapesTestSupport.h"

#include "controls/FormImpl.h"
#include "model/OleObject.h"
#include "platform/HeadlessWindow.h"

#include <deque>

namespace {

namespace S = Spreadsheet::Shapes;

// The worksheet's control model gets the placing sheet view; shapes get
// their views.
class CWindowTestFactory : public shapes_test::CTestShapeFactory {
public:
    // The cast helper needs a pointer that is not const. A sheet view model is caught here first;
    // every other model goes on to the base factory, which knows the shapes.
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* sheetView = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetView>(data))
            return new shape_fuzz::CPlacingSheetView(sheetView);
        return CTestShapeFactory::Control(model);
    }
};

class CShapeForm : public VirtualForm::CFormImpl {
public:
    // Hands the form the root models that Show has listed. They are bare pointers, so the
    // fixture's grid has to outlive the form's use of them.
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class CClickedGroup : public S::Group {
public:
    // The base call keeps the group's own click handling going after the count.
    void Click() override
    {
        ++clicks;
        Group::Click();
    }
    int clicks = 0;
};

class COpenedObject : public Spreadsheet::OleObject {
public:
    // Does not call the base, so a test can count openings without really opening an object.
    void Open() override { ++opened; }
    int opened = 0;
};

class CClicks : public EventService::CReceiver {
public:
    // Other events of the same sender, such as a text change, pass without being counted.
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == S::EventTypes::Shape_Click)
            ++count;
    }
    int count = 0;
};

// Converts window pixels to model units. The horizontal conversion serves heights and vertical
// positions as well, so both axes of a test shape scale alike.
int Px(int n) { return Utils::PixelsToHiEnglishX(n); }

class ShapeWindow : public shapes_test::ShapeFixture {
protected:
    // The base fixture has already installed its own view factory; this one replaces it and must
    // be in place before Show, when the form builds its views.
    ShapeWindow() : window(clock, {320, 240})
    {
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new CWindowTestFactory));
        grid = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        grid->SetWidth(Px(320));
        grid->SetHeight(Px(240));
    }
    // The form lets go of the window first, while the grid and the sheet still exist. The grid
    // then drops the sheet, before the base destructor clears the model, the factory and the
    // application.
    ~ShapeWindow() override
    {
        form.Detach();
        grid->SetSheet(nullptr);
    }
    // Call it once the shapes are on the sheet: the model chain from sheet to grid to form is
    // complete before the form is attached and started.
    void Show()
    {
        grid->SetSheet(sheet.Get());
        form.roots.push_back(grid.Get());
        form.Attach(window);
        form.Start();
    }
    // A text box at (x, y) pixels, w by h pixels, on the sheet or in the
    // group.
    S::Text* Box(int x, int y, int w, int h)
    {
        return AddShape<S::Text>(Px(x), Px(y), Px(w), Px(h), 12);
    }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window;
    CShapeForm form;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> grid;
};

TEST_F(ShapeWindow, ClickInAGroupFollowsTheGroupsLinkAndTheHandShows)
{
    auto group = Spreadsheet::SharedPtr<CClickedGroup>::Adopt(new CClickedGroup);
    group->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(Px(20), Px(20), Px(100), Px(60)));
    auto& g = group->GetTransformation();
    // The member below has the same extent as this child space, so its share is the whole group.
    // It covers pixels 20 to 120 across and 20 to 80 down, and the clicks at 60, 50 and 61, 50
    // land in it.
    g.extentWidth = g.childExtentWidth = 914400;
    g.extentHeight = g.childExtentHeight = 548640;
    sheet->GetShapes().Add(group);
    auto member = Spreadsheet::SharedPtr<S::Text>::Adopt(new S::Text);
    member->GetTransformation().extentWidth = 914400;
    member->GetTransformation().extentHeight = 548640;
    group->Members().Add(member);
    CClicks memberClicks;
    memberClicks.Subscribe(&member->Sender());
    S::Text* alone = Box(200, 20, 80, 40);
    CClicks aloneClicks;
    aloneClicks.Subscribe(&alone->Sender());
    Show();

    window.MouseMove({60, 50});
    EXPECT_EQ(window.Cursor(), ShapeUI::kCursorArrow);
    window.LButtonDown({60, 50});
    window.LButtonUp({60, 50});
    EXPECT_EQ(memberClicks.count, 1);

    group->SetHyperlink(Spreadsheet::MakeShared<S::Hyperlink>());
    // The cursor is read after a new mouse move, since the link was set while the pointer was
    // standing still.
    window.MouseMove({61, 50});
    EXPECT_EQ(window.Cursor(), ShapeUI::kCursorHand);
    window.LButtonDown({61, 50});
    window.LButtonUp({61, 50});
    EXPECT_EQ(group->clicks, 1);
    EXPECT_EQ(memberClicks.count, 1) << "the member's own click is not announced";

    // The middle of the lone box, which covers 200 to 280 across and 20 to 60 down.
    window.LButtonDown({240, 40});
    window.LButtonUp({240, 40});
    EXPECT_EQ(aloneClicks.count, 1);
}

TEST_F(ShapeWindow, ConnectorsLetClicksThroughAndPicturesOpenTheirObjects)
{
    S::Text* under = Box(20, 20, 200, 100);
    CClicks underClicks;
    underClicks.Subscribe(&under->Sender());
    // A flat line at y 70, added after the box and so lying over it. The click at 100, 70 hits the
    // line exactly, and yet the box must receive it.
    auto* connector = AddShape<S::Connector>(Px(20), Px(70), Px(200), 0, 11);
    SetLine(*connector, 0x000000, 20);
    auto* picture = AddShape<S::Image>(Px(240), Px(20), Px(60), Px(60));
    // The same number goes into the object's shape id below; that pair is what ties the picture to
    // its object.
    picture->SetIdentifier(3);
    // The picture has a macro as well as an object, so the test shows which one wins: the object
    // opens and no click event is fired.
    picture->SetMacro(u"NotRun");
    CClicks pictureClicks;
    pictureClicks.Subscribe(&picture->Sender());
    auto object = Spreadsheet::SharedPtr<COpenedObject>::Adopt(new COpenedObject);
    object->SetShapeId(3);
    sheet->GetOleObjects().Insert(object);
    Show();

    window.LButtonDown({100, 70});
    window.LButtonUp({100, 70});
    EXPECT_EQ(underClicks.count, 1) << "the connector takes no mouse";

    window.MouseMove({270, 50});
    EXPECT_EQ(window.Cursor(), ShapeUI::kCursorHand);
    window.LButtonDown({270, 50});
    window.LButtonUp({270, 50});
    EXPECT_EQ(object->opened, 1);
    EXPECT_EQ(pictureClicks.count, 0) << "no macro runs";

    // The window paints the shapes over the sheet.
    const Platform::ImageSurface& image = window.Paint();
    // The mask drops the top byte and leaves the three colour bytes, which are all 0 for the black
    // line.
    EXPECT_EQ(image.Pixel(100, 70) & 0xFFFFFF, 0u) << "the connector's line";
}

} // namespace
