/*
 * Checks how a sheet view keeps one child view per shown shape, places and draws those children,
 * and holds its layout back while screen updating is off; a second fixture does the same for chart
 * sheets with scroll bars. Tests change the sheet, the shapes or the view's model, let the view
 * lay itself out, and read the result from recording shape views. Those come from a factory
 * installed globally before a view attaches, and they write to a log owned by the fixture.
 * Coordinates run upwards, so places further down a sheet have negative y.
 */
#include "controls/SheetView.h"

#include "controls/ChartsheetView.h"
#include "model/Chartsheet.h"
#include "model/vba/OtherControls.h"
#include "platform/SystemColors.h"

#include "drawing/DeviceContext.h"
#include "model/Anchors.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Datasheet.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/vba/SheetViews.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Spreadsheet::Shapes::Shape;
using VirtualControls::CControl;

namespace {

// A shape view that records what the sheet view does to it.
class CRecordingShapeView : public VirtualControls::CControlVba, public ShapeUI::CControlImpl {
public:
    // The log is kept by reference, so it must outlive this view; the fixture owns it.
    CRecordingShapeView(Spreadsheet::Vba::ControlData* model, std::vector<std::string>& log)
        : CControlVba(model), m_log(log)
    {
    }
    // The class has two unrelated bases, and the second may sit at a different address. The
    // static_cast from the typed this shifts the pointer properly before it becomes void; other
    // ids go to the first base.
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == ShapeUI::CControlImpl::TypeId())
            return static_cast<const ShapeUI::CControlImpl*>(this);
        return CControlVba::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == ShapeUI::CControlImpl::TypeId())
            return static_cast<ShapeUI::CControlImpl*>(this);
        return CControlVba::Cast(typeId);
    }
    void OnPlacementChanged() override { ++placements; }
    void OnZoomChanged() override { ++zooms; }
    // Stores the size for GetWidth and GetHeight to return, so what the sheet view sets is also
    // what it reads back.
    void SetSize(int w, int h) override
    {
        width = w;
        height = h;
    }
    int GetLeft() override { return x; }
    int GetTop() override { return y; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    bool IsVisible() override { return true; }
    // True so that the sheet view calls DrawSubLayer, which shows up in the log as "shadow".
    bool HasSubLayer() override { return true; }
    void DrawSubLayer(DrawingLib::IDeviceContext& dc) override { Log("shadow", dc); }
    void Paint(DrawingLib::IDeviceContext& dc) override { Log("paint", dc); }

    int placements = 0, zooms = 0, width = 0, height = 0;

private:
    // Writes the device origin at the time of the call, for example "paint 105,-205". That is
    // where the child would draw.
    void Log(const std::string& what, DrawingLib::IDeviceContext& dc)
    {
        const CPoint o = dc.GetOrigin();
        m_log.push_back(what + " " + std::to_string(o.x) + "," + std::to_string(o.y));
    }
    std::vector<std::string>& m_log;
};

class CShapeViewFactory : public VirtualControls::CProxyFactory {
public:
    explicit CShapeViewFactory(std::vector<std::string>& log) : m_log(log) {}
    // Shape models get a recording view and raise the count; other models get a plain control and
    // leave it alone, so made counts shape views only.
    CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (!Spreadsheet::Cast::To<Shape>(model))
            return new VirtualControls::CControlVba(data); // scroll bars
        ++made;
        return new CRecordingShapeView(data, m_log);
    }
    // Mutable because Control is const and still has to count.
    mutable int made = 0;

private:
    std::vector<std::string>& m_log;
};

// Shapes with absolute anchors stand at {x, -y, x + w, -y - h}.
class CTestSheetView : public VirtualControls::CSheetView {
public:
    using CSheetView::CSheetView;
    // A shape at 100, 200 sized 300 by 400 gives {100, -200, 400, -600}. An anchor of another kind
    // gives an empty rectangle.
    CRect GetShapeRect(Shape* shape) override
    {
        auto* anchor = Spreadsheet::Cast::To<Spreadsheet::Anchors::Absolute>(shape->GetAnchor());
        if (!anchor)
            return {};
        return {anchor->x, -anchor->y, anchor->x + anchor->width, -anchor->y - anchor->height};
    }
    void LayoutView() override
    {
        ++layouts;
        // Child views are rebuilt before the base layout, so shapes added since the last one
        // already have a view when places are worked out.
        RebuildChildViews();
        CSheetView::LayoutView();
    }
    // Only counts; the request doesn't go on to the base class.
    void Invalidate() override { ++invalidations; }
    int layouts = 0, invalidations = 0;
};

// Carries nothing but its id, enough to set off the view's reaction to a calculated book.
class CBookCalculated : public EventService::CEvent {
public:
    EventService::EventId GetId() const override { return Spreadsheet::EventTypes::Book_Calculate; }
};

class SheetViewTest : public ::testing::Test {
protected:
    // The factory must be installed before the view attaches, because child views are made through
    // it. The model gets its sheet first too, so the view starts out showing "One".
    SheetViewTest()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        first = AddSheet(u"One", 0);
        second = AddSheet(u"Two", 1);
        factory = new CShapeViewFactory(log);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(factory));
        model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        model->SetSheet(first.Get());
        view = std::make_unique<CTestSheetView>(model.Get());
        view->OnAttach();
    }
    // The view goes before the model it was built on with a raw pointer, and the application is
    // cleared after the objects created through it. Resetting the global factory also keeps it,
    // and its reference to this log, out of the next test.
    ~SheetViewTest() override
    {
        view.reset();
        model = nullptr;
        first = second = nullptr;
        book = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> AddSheet(const std::u16string& name, std::uint32_t index)
    {
        auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            app->GetFactory().CreateDatasheet(book.Get(), index));
        sheet->SetName(name);
        book->GetSheets().Add(sheet.Get());
        return sheet;
    }
    template <class S = Shape>
    S* AddShape(Spreadsheet::Datasheet& sheet, int x, int y, int w, int h, bool visible = true)
    {
        Spreadsheet::SharedPtr<S> shape;
        // Shape is built with an argument and the other shape classes without one, hence the
        // compile-time branch.
        if constexpr (std::is_same_v<S, Shape>)
            shape = Spreadsheet::SharedPtr<Shape>::Adopt(new Shape(1));
        else
            shape = Spreadsheet::SharedPtr<S>::Adopt(new S);
        // Anchor and visibility are set before the shape joins the sheet, because adding it can
        // lay the view out at once.
        shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(x, y, w, h));
        shape->SetVisible(visible);
        sheet.GetShapes().Add(shape);
        // The local pointer ends here; the raw pointer stays valid because the sheet's shape list
        // holds the shape.
        return shape.Get();
    }
    // The cast holds because the factory gives shape models a recording view. A shape without a
    // view gives null, which the cast keeps.
    CRecordingShapeView* ViewOf(const Shape* shape)
    {
        return static_cast<CRecordingShapeView*>(view->FindChild(shape));
    }

    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> first, second;
    std::vector<std::string> log;
    // Owned by the global instance; kept here just to read made.
    CShapeViewFactory* factory;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> model;
    std::unique_ptr<CTestSheetView> view;
};

} // namespace

TEST_F(SheetViewTest, ShownShapesGetExactlyOneViewEach)
{
    view->LayoutView();
    EXPECT_EQ(view->GetChildCount(), 0u);
    EXPECT_EQ(view->GetSheet(), first.Get());

    Shape* box = AddShape(*first, 100, 200, 300, 400);
    EXPECT_GT(view->layouts, 1);
    // No layout was asked for since the shape was added, so the new child shows that adding a
    // shape sets one off.
    ASSERT_EQ(view->GetChildCount(), 1u);
    Shape* hidden = AddShape(*first, 0, 0, 50, 50, false);
    // A flat line has height 0 and must still get a view, so an empty extent doesn't count as
    // hidden.
    auto* line = AddShape<Spreadsheet::Shapes::Connector>(*first, 10, 10, 500, 0);
    Shape* activeX = AddShape(*first, 0, 0, 50, 50);
    // The mark is set after the shape was added, so the layout below must also drop a view made in
    // between.
    activeX->SetActiveX(true);
    view->LayoutView();
    EXPECT_NE(ViewOf(box), nullptr);
    EXPECT_EQ(ViewOf(hidden), nullptr);
    EXPECT_NE(ViewOf(line), nullptr);
    EXPECT_EQ(ViewOf(activeX), nullptr);
    // The box and the line are shown; the hidden shape and the ActiveX one are not.
    EXPECT_EQ(view->GetChildCount(), 2u);

    hidden->SetVisible(true);
    view->LayoutView();
    EXPECT_NE(ViewOf(hidden), nullptr);
    EXPECT_EQ(view->GetChildCount(), 3u);
    const int made = factory->made;
    view->LayoutView();
    // With nothing changed, layout reuses the views it has. Making them anew would raise the count
    // and lose their state.
    EXPECT_EQ(factory->made, made);
}

TEST_F(SheetViewTest, PlacementIsWrittenOnlyWhenItChanges)
{
    Shape* box = AddShape(*first, 100, 200, 300, 400);
    view->LayoutView();
    CRecordingShapeView* shown = ViewOf(box);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->x, 100);
    EXPECT_EQ(shown->y, -200);
    EXPECT_EQ(shown->width, 300);
    EXPECT_EQ(shown->height, 400);
    const int placements = shown->placements;
    // Adding the shape and the explicit call both lay out, yet the child hears of its place once,
    // since the second pass finds it unchanged.
    EXPECT_EQ(placements, 1);
    view->LayoutView();
    EXPECT_EQ(shown->placements, placements);
    EXPECT_EQ(shown->zooms, 0);
    model->SetZoom(0.5);
    // The zoom is handed on by the layout, again as a single notice for one change.
    view->LayoutView();
    EXPECT_EQ(shown->zooms, 1);
    EXPECT_EQ(shown->zoom, 0.5);
}

TEST_F(SheetViewTest, ScreenUpdatingHoldsTheLayoutBack)
{
    view->LayoutView();
    const int layouts = view->layouts;
    app->SetScreenUpdating(false);
    // With updating off, the event marks the layout as out of date and runs nothing.
    book->FireEvent(CBookCalculated());
    EXPECT_EQ(view->layouts, layouts);
    EXPECT_FALSE(view->IsLayoutCurrent());
    const int invalidations = view->invalidations;
    // Switching updating on makes up for the layout held back and asks for a repaint, with no
    // further event.
    app->SetScreenUpdating(true);
    EXPECT_GT(view->layouts, layouts);
    EXPECT_TRUE(view->IsLayoutCurrent());
    EXPECT_GT(view->invalidations, invalidations);
    const int before = view->layouts;
    // The same event now lays out straight away, which shows the earlier wait came from the
    // setting.
    book->FireEvent(CBookCalculated());
    EXPECT_GT(view->layouts, before);
}

TEST_F(SheetViewTest, AnotherSheetDropsTheShapeViews)
{
    AddShape(*first, 100, 200, 300, 400);
    view->LayoutView();
    ASSERT_EQ(view->GetChildCount(), 1u);
    // The view follows its model without an explicit layout. The second sheet is empty, so no
    // child may be left over from the first.
    model->SetSheet(second.Get());
    EXPECT_EQ(view->GetSheet(), second.Get());
    EXPECT_EQ(view->GetChildCount(), 0u);
}

TEST_F(SheetViewTest, ChildrenDrawAtTheirPlaceSubLayerFirst)
{
    AddShape(*first, 100, 200, 300, 400);
    AddShape(*first, 1000, 50, 10, 10);
    view->LayoutView();
    Platform::ImageSurface image(10, 10);
    auto canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    // An origin other than zero shows that child places are added to it: 100 + 5 and -200 - 5 give
    // 105,-205.
    dc.SetOrigin({5, -5});
    log.clear();
    view->DrawChildren(dc);
    // The order is shadow then paint for one child before the next begins, not the shadows of the
    // whole sheet first.
    EXPECT_EQ(log, (std::vector<std::string>{"shadow 105,-205", "paint 105,-205", "shadow 1005,-55", "paint 1005,-55"}));
    // The origin is put back afterwards, or whatever is drawn next would be shifted by the last
    // child's place.
    EXPECT_EQ(dc.GetOrigin(), (CPoint{5, -5}));
}

namespace {

// A chart sheet in a 10000 x 5000 window with both scroll bars.
class ChartsheetViewTest : public SheetViewTest {
protected:
    // Index 2 follows the two datasheets the base fixture added. Scroll bars and size are on the
    // model before Show creates the view.
    ChartsheetViewTest()
    {
        chartsheet = Spreadsheet::SharedPtr<Spreadsheet::Chartsheet>::Adopt(
            app->GetFactory().CreateChartsheet(book.Get(), 2));
        book->GetSheets().Add(chartsheet.Get());
        chartModel = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ChartsheetView>::Adopt(
            new Spreadsheet::Vba::Controls::ChartsheetView);
        chartModel->SetSize(10000, 5000);
        horizontal = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>::Adopt(
            new Spreadsheet::Vba::Controls::Scrollbar);
        vertical = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>::Adopt(
            new Spreadsheet::Vba::Controls::Scrollbar);
        chartModel->SetHorizontalScrollbar(horizontal.Get());
        chartModel->SetVerticalScrollbar(vertical.Get());
        chartModel->SetSheet(chartsheet.Get());
    }
    // Runs before the base destructor, while the application and the view factory are still
    // installed. The view again goes before its model.
    ~ChartsheetViewTest() override
    {
        chartView.reset();
        chartModel = nullptr;
        chartsheet = nullptr;
    }
    Shape* Chart(int width, int height)
    {
        auto shape = Spreadsheet::SharedPtr<Shape>::Adopt(new Shape(1));
        shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, 0, width, height));
        chartsheet->GetShapes().Add(shape);
        return shape.Get();
    }
    // Each call replaces the view. The old one is destroyed by the assignment, before the new one
    // attaches, so pointers from ChartViewOf don't survive another Show.
    void Show()
    {
        chartView = std::make_unique<VirtualControls::CChartsheetView>(chartModel.Get());
        chartView->OnAttach();
        chartView->LayoutView();
    }
    CRecordingShapeView* ChartViewOf(const Shape* shape)
    {
        return static_cast<CRecordingShapeView*>(chartView->FindChild(shape));
    }

    Spreadsheet::SharedPtr<Spreadsheet::Chartsheet> chartsheet;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ChartsheetView> chartModel;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Scrollbar> horizontal, vertical;
    std::unique_ptr<VirtualControls::CChartsheetView> chartView;
};

} // namespace

TEST_F(ChartsheetViewTest, ASmallChartIsCentredOnTheWindowColour)
{
    Shape* chart = Chart(4000, 2000);
    Show();
    CRecordingShapeView* shown = ChartViewOf(chart);
    ASSERT_NE(shown, nullptr);
    // Half the spare room goes on each side: (10000 - 4000) / 2 = 3000, and (5000 - 2000) / 2 =
    // 1500, negated because y runs upwards.
    EXPECT_EQ(shown->x, 3000);
    EXPECT_EQ(shown->y, -1500);
    // A chart that fits leaves nothing to scroll, so both range and page are 0.
    EXPECT_EQ(horizontal->Max(), 0u);
    EXPECT_EQ(horizontal->LargeChange(), 0);

    Platform::ImageSurface image(20, 20);
    auto canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    // Starting from black means the window colour can only come from Paint. The recording chart
    // view draws nothing over it, and the mask leaves the top byte out of the comparison.
    image.Fill(0xFF000000);
    chartView->Paint(dc);
    EXPECT_EQ(image.Pixel(5, 5) & 0xFFFFFF, Platform::GetSystemColor(Platform::kColorWindow) & 0xFFFFFF);
}

TEST_F(ChartsheetViewTest, ALargerChartScrollsWithAPageOfWhatIsLeft)
{
    struct Case {
        int width, height;
        std::uint32_t hMax, vMax;
        int hPage, vPage;
    };
    // The range is chart size less window size, and the page is the window size but no more than
    // the range. Across, 30000 - 10000 = 20000 with a page of 10000, while 15000 - 10000 = 5000
    // cuts the page to 5000.
    const std::vector<Case> cases = {
        {30000, 15000, 20000, 10000, 10000, 5000}, // three times the window
        {15000, 7500, 5000, 2500, 5000, 2500},     // one and a half times
    };
    for (const Case& c : cases) {
        // Removes the chart of the previous case, so the range is measured from one chart only.
        while (chartsheet->GetShapes().Count() > 0)
            chartsheet->GetShapes().RemoveAt(0);
        Chart(c.width, c.height);
        Show();
        EXPECT_EQ(horizontal->Max(), c.hMax) << c.width;
        EXPECT_EQ(horizontal->LargeChange(), c.hPage) << c.width;
        EXPECT_EQ(vertical->Max(), c.vMax) << c.height;
        EXPECT_EQ(vertical->LargeChange(), c.vPage) << c.height;
    }
    Shape* chart = chartsheet->GetShapes().Item(0).Get();
    // The chart of the last case is still shown, with ranges 5000 and 2500, so both values are
    // within reach. Scrolling right moves it to negative x, and scrolling down moves it to
    // positive y.
    horizontal->SetScrollValue(2000);
    vertical->SetScrollValue(1000);
    chartView->LayoutView();
    EXPECT_EQ(ChartViewOf(chart)->x, -2000);
    EXPECT_EQ(ChartViewOf(chart)->y, 1000);
}

TEST_F(ChartsheetViewTest, OnlyShapesAtAFixedPlaceAreShown)
{
    auto hanging = Spreadsheet::SharedPtr<Shape>::Adopt(new Shape(1));
    // Anchored to a cell rather than to a position, unlike the shapes Chart makes, so it gets no
    // view.
    hanging->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(0, 0, 0, 0));
    chartsheet->GetShapes().Add(hanging);
    Show();
    EXPECT_EQ(ChartViewOf(hanging.Get()), nullptr);
}
