// The program's view factory: which view each model kind gets.

#include "proxies/tests/ProxyTestSupport.h"

#include "charts/AreaView.h"
#include "controls/Buttons.h"
#include "controls/ChartsheetView.h"
#include "controls/ColorPicker.h"
#include "controls/ColumnHeader.h"
#include "controls/ControlBar.h"
#include "controls/DropButtons.h"
#include "controls/FrameView.h"
#include "controls/Labels.h"
#include "controls/ListBox.h"
#include "controls/Menu.h"
#include "controls/Multipage.h"
#include "controls/RichTextLabel.h"
#include "controls/SheetTabs.h"
#include "controls/SplitterBar.h"
#include "controls/TextBox.h"
#include "controls/Tree.h"
#include "controls/UserForm.h"
#include "model/ChartArea.h"
#include "model/Shape.h"
#include "model/TableFilterButton.h"
#include "views/TableFilterButton.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/FormDesigner.h"
#include "model/vba/ListParts.h"
#include "model/vba/OtherControls.h"
#include "model/vba/ProjectView.h"
#include "model/vba/VbaFactory.h"
#include "print/PreviewControl.h"
#include "shapes/FrameViews.h"
#include "shapes/GroupShape.h"
#include "shapes/Lines.h"
#include "shapes/PictureShape.h"
#include "shapes/SheetButtons.h"
#include "shapes/SheetLists.h"
#include "shapes/TextShape.h"
#include "views/DatasheetView.h"
#include "views/FormulaEditorView.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace {

namespace S = Spreadsheet::Shapes;
namespace V = VirtualControls;
using Spreadsheet::SharedPtr;

using FactoryTest = proxies_test::ProxyFixture;

// MakeView hands back a raw pointer; wrapping it at once frees the view when the caller's scope
// ends. The model stays with the caller, who has to keep it alive for as long as the view.
std::unique_ptr<V::CControl> ViewOf(const Spreadsheet::Vba::ControlData* model)
{
    return std::unique_ptr<V::CControl>(V::MakeView(model));
}

// typeid(*view) gives the dynamic type, so the tests see the concrete class behind the CControl
// pointer. On a null pointer it would throw std::bad_typeid, hence the check; typeid(void) stands
// for no view.
std::type_index TypeOf(const V::CControl* view) { return view ? std::type_index(typeid(*view)) : typeid(void); }

// The exact class is compared: a view derived from the listed one counts as a mismatch.
// typeid(void) marks a kind that has a model but no view.
struct ControlCase {
    std::int32_t kind;
    std::type_index view;
};

// Each kind number goes through CreatePlainControl to a model and from there to MakeView. The
// mapping is not one to one: 47 and 1022 both end in CScrollbarVba. Kinds 18, 1004 and 0x8000 must
// still yield a model; just the view is absent.
TEST_F(FactoryTest, EveryFormControlKindGetsItsViewAndTheLastVisitWins)
{
    const ControlCase cases[] = {
        {7, typeid(V::CUserForm)},
        {1006, typeid(V::CTree)},
        // A toggle button is the plain caption button, not the command button.
        {28, typeid(V::CButton<V::CCaptionPainter<V::CControlVba>>)},
        {23, typeid(V::CTextBox)},
        {16, typeid(V::CSpinButtonControl)},
        {1003, typeid(V::CSheetTab)},
        {47, typeid(V::CScrollbarVba)},
        {1020, typeid(PrintLib::CPreviewControl)},
        {27, typeid(V::COptionButtonControl)},
        {57, typeid(V::CMultipage)},
        {1018, typeid(V::CMenu)},
        {24, typeid(V::CListBoxVba)},
        {21, typeid(V::CLabel)},
        {1009, typeid(V::CImageButton)},
        {12, typeid(V::CImageVba)},
        {1010, typeid(V::CHyperlink)},
        {1007, typeid(V::CHeader)},
        // A user form's frame: the group box, caption on its top border.
        {14, typeid(V::CFormFrame)},
        {1017, typeid(V::CFormulaEditor)},
        {1016, typeid(V::CDropImageButton)},
        {1015, typeid(V::CDropButton)},
        {1002, typeid(V::CDatasheetView)},
        {1008, typeid(V::CControlBar)},
        {25, typeid(V::CComboBox)},
        {1019, typeid(V::CColorPicker)},
        {26, typeid(V::CCheckBoxControl)},
        {1001, typeid(V::CChartsheetView)},
        {17, typeid(V::CCommandButton)},
        // The rich-text label shows its rich text (rich tooltips).
        {1021, typeid(V::CRichTextLabel)},
        // The frame's splitters are dragged to size the tabs and panes.
        {1005, typeid(V::CSplitterBar)},
        // The ribbon's tab scrolls with a slider.
        {1022, typeid(V::CScrollbarVba)},
        // Kinds without a view.
        {18, typeid(void)},
        {1004, typeid(void)},
        {0x8000, typeid(void)},
    };
    for (const ControlCase& c : cases) {
        auto model = SharedPtr<Spreadsheet::Vba::Control>::Adopt(Spreadsheet::Vba::CreatePlainControl(c.kind));
        // Stops the test when there is no model. ViewOf gives null for a null model, so without
        // this a kind that lost its model would pass as a kind without a view.
        ASSERT_TRUE(model) << c.kind;
        auto view = ViewOf(model.Get());
        EXPECT_EQ(TypeOf(view.get()), c.view) << "kind " << c.kind;
        // Null is expected for the last three rows; for the others the type check above has
        // already reported it.
        if (view) {
            // Addresses are compared: the view has to refer to the very object it was made from,
            // not to an equal one.
            EXPECT_EQ(V::GetModel(view.get()), model.Get()) << "kind " << c.kind;
        }
    }
}

// The model's state, not just its class, decides the view here: a frame captioned at the bottom
// gets CFrameView, whereas kind 14 in the table above gets CFormFrame.
TEST_F(FactoryTest, AFrameWithItsCaptionAtTheBottomKeepsTheBarsPlainFrameView)
{
    auto frame = SharedPtr<Spreadsheet::Vba::Controls::Frame>::Adopt(new Spreadsheet::Vba::Controls::Frame);
    // Has to come before ViewOf, because the view's class is fixed once the view is made.
    frame->SetCaptionPlacement(Spreadsheet::Vba::Controls::Frame::CaptionAtBottom);
    auto view = ViewOf(frame.Get());
    EXPECT_EQ(TypeOf(view.get()), std::type_index(typeid(V::CFrameView)));
    // A copy keeps where its caption sits.
    auto copy = SharedPtr<Spreadsheet::Vba::Control>::Adopt(frame->Clone());
    // The temporary view lives until the end of this full expression and TypeOf returns its
    // type_index by value, so nothing refers to the view after it is freed.
    EXPECT_EQ(TypeOf(ViewOf(copy.Get()).get()), std::type_index(typeid(V::CFrameView)));
}

// A control of no kind the program knows.
class CBareControl : public Spreadsheet::Vba::Control {
public:
    CBareControl() : Control(99) {}
    // The caller takes over the new object, as the frame test does by passing the result of Clone
    // to Adopt.
    Control* Clone() const override { return new CBareControl; }
    void SetValue(const _st_variant&) override {}
    _st_variant Value() const override { return {}; }
};

// Null is the ordinary answer for a model without a view: MakeView must neither throw nor fall
// back on some default view. The nullptr at the end of the list asks the same for no model at all.
TEST_F(FactoryTest, ContainersDesignersAndBareModelsGetNoView)
{
    auto form = SharedPtr<Spreadsheet::Vba::Form>::Adopt(new Spreadsheet::Vba::Form);
    auto project = SharedPtr<Spreadsheet::Vba::Controls::ProjectView>::Adopt(new Spreadsheet::Vba::Controls::ProjectView);
    auto formView = SharedPtr<Spreadsheet::Vba::Controls::FormView>::Adopt(new Spreadsheet::Vba::Controls::FormView);
    auto editor = SharedPtr<Spreadsheet::Vba::Controls::FormEditor>::Adopt(new Spreadsheet::Vba::Controls::FormEditor);
    auto control = SharedPtr<Spreadsheet::Vba::Control>::Adopt(new CBareControl);
    // A plain Shape, not one of the derived classes that do get views in the next test.
    auto shape = SharedPtr<S::Shape>::Adopt(new S::Shape(1));
    // A comment's control data is neither a control nor a shape.
    auto data = SharedPtr<Spreadsheet::Vba::ControlData>::Adopt(new Spreadsheet::Vba::ControlData);
    using Data = const Spreadsheet::Vba::ControlData*;
    // Converting to the common ControlData base lets unrelated models share one array. These are
    // plain pointers; the SharedPtr locals above keep the objects alive through the loop.
    const Data models[] = {form.Get(), project.Get(), formView.Get(), editor.Get(), control.Get(), shape.Get(),
                           data.Get(), nullptr};
    for (Data model : models)
        EXPECT_EQ(ViewOf(model), nullptr);
}

// Several models share a view: a text box and a note both get CTextShape, a button and a drop-down
// button both get CButton.
TEST_F(FactoryTest, EverySheetShapeKindGetsItsView)
{
    // make builds the model when the loop reaches its row, so each shape lives for one turn. name
    // goes into the failure message, since the view type alone does not tell a note from a text
    // box.
    struct ShapeCase {
        std::function<SharedPtr<S::Shape>()> make;
        std::type_index view;
        const char* name;
    };
    // The explicit return type turns a pointer to any derived shape into the same
    // SharedPtr<S::Shape>, which the std::function in ShapeCase returns.
    auto make = [](auto* shape) { return SharedPtr<S::Shape>::Adopt(shape); };
    // The chart row captures this local by reference, so it has to stay in scope while the table
    // is used.
    Spreadsheet::Book* owner = book.Get();
    const ShapeCase cases[] = {
        {[&] { return make(new Spreadsheet::Charts::Area(owner)); }, typeid(ChartUI::CAreaImpl), "chart area"},
        {[&] { return make(new S::DataSelection); }, typeid(ShapeUI::CDataSelection), "cell drop-down"},
        {[&] { return make(new S::Unknown); }, typeid(ShapeUI::CUnknown), "unknown"},
        {[&] { return make(new S::Text); }, typeid(ShapeUI::CTextShape), "text box"},
        {[&] { return make(new S::Note); }, typeid(ShapeUI::CTextShape), "note"},
        {[&] { return make(new S::Spin); }, typeid(ShapeUI::CSpinButton), "spinner"},
        {[&] { return make(new S::Scroll); }, typeid(ShapeUI::CScrollbar), "scroll bar"},
        {[&] { return make(new S::RadioButton); }, typeid(ShapeUI::CRadioButton), "option button"},
        {[&] { return make(new S::ListControl); }, typeid(ShapeUI::CListBox), "list box"},
        {[&] { return make(new S::Group); }, typeid(ShapeUI::CGroup), "group"},
        {[&] { return make(new S::Image); }, typeid(ShapeUI::CImage), "picture"},
        {[&] { return make(new S::Frame); }, typeid(ShapeUI::CFrame), "group box"},
        {[&] { return make(new S::Connector); }, typeid(ShapeUI::CConnector), "connector"},
        {[&] { return make(new S::ComboBox); }, typeid(ShapeUI::CComboBox), "combo box"},
        // The button visit runs first; the check box's own visit wins.
        {[&] { return make(new S::Checkbox); }, typeid(ShapeUI::CCheckbox), "check box"},
        {[&] { return make(new S::Button); }, typeid(ShapeUI::CButton), "button"},
        {[&] { return make(new S::DropDownButton(S::Shape::None)); }, typeid(ShapeUI::CButton), "drop-down button"},
        // The drop-down button visit runs first; the filter button's own wins.
        {[&] { return make(new Spreadsheet::Tables::FilterButton(4097)); }, typeid(TableUI::CFilterButton),
         "table filter button"},
    };
    for (const ShapeCase& c : cases) {
        // Declared before the view and so destroyed after it, which keeps the model alive for the
        // view's whole life.
        SharedPtr<S::Shape> shape = c.make();
        auto view = ViewOf(shape.Get());
        EXPECT_EQ(TypeOf(view.get()), c.view) << c.name;
        // Reaches the part of the view that holds its position and zoom. The checks below read
        // through it, so null ends the test.
        auto* part = V::CSheetView::ShapePart(view.get());
        ASSERT_NE(part, nullptr) << c.name;
        // A view fresh from the factory sits at 0 with zoom 1.0; placing it is left to whoever
        // shows it.
        EXPECT_EQ(part->x, 0);
        EXPECT_EQ(part->zoom, 1.0);
    }
}

// A list whose list part cannot be reached: the list view's constructor
// fails after its base parts were built.
class CBrokenList : public Spreadsheet::Vba::Controls::List {
public:
    // Fails for the ListData id alone and passes other ids on to List::Cast, so lookups of other
    // parts still work and construction can get part of the way.
    const void* Cast(std::uint32_t typeId) const override
    {
        if (typeId == Spreadsheet::Vba::Controls::ListData::TypeId())
            throw CAssertException(u"no list part");
        return List::Cast(typeId);
    }
    // Both overloads must fail alike, whichever one the view calls. The static_cast to const
    // selects the other overload; without it this method would call itself without end.
    void* Cast(std::uint32_t typeId) override
    {
        return const_cast<void*>(static_cast<const CBrokenList*>(this)->Cast(typeId));
    }
};

// When a constructor throws, C++ destroys the bases already built and the new expression releases
// the memory. ViewOf gets no pointer to wrap in that case, so its unique_ptr plays no part in the
// cleanup.
TEST_F(FactoryTest, AViewWhoseConstructorThrowsIsFreedAndTheFailureReachesTheCaller)
{
    auto model = SharedPtr<CBrokenList>::Adopt(new CBrokenList);
    EXPECT_THROW(ViewOf(model.Get()), CAssertException);
    // Nothing stays subscribed to the model (the leak check covers memory).
    EXPECT_NO_THROW(model->SetWidth(100));
}

} // namespace
