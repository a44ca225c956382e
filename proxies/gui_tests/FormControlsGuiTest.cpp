// Form controls on a sheet in a real window, clicked and dragged with
// xdotool: the check box toggles, the scroll bar's thumb moves the shape's
// position and the button runs its macro.

#include "controls/HostWindow.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/vba/SheetViews.h"
#include "platform/RealWindow.h"
#include "platform/tests/gui/RealDisplay.h"
#include "proxies/ControlProxyFactory.h"
#include "proxies/ShapeMacros.h"
#include "shapes/fuzz/ShapeFuzzRun.h"
#include "workbook/Factory.h"
#include "workbook/VbaEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

namespace S = Spreadsheet::Shapes;

// Waits until the command has ended, so the whole mouse gesture is sent before the test goes on to
// pump events. True only for exit status 0; a missing xdotool therefore fails the test at its
// ASSERT.
bool FormShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
int FormPx(int n) { return Utils::PixelsToHiEnglishX(n); }

// Records the macros run instead of running VBA.
class CMacroLog : public WbLib::IVbaEngine {
public:
    // CShapeMacros returns without running anything when the engine is not enabled, so the log
    // would stay empty.
    bool Enabled() const override { return true; }
    bool EventsEnabled() const override { return true; }
    bool HasExecutablePart(const Spreadsheet::Vba::Module&) const override { return false; }
    void CompileModule(const std::u16string&, Spreadsheet::Vba::Module&, Spreadsheet::Book&) override {}
    void InitializeModule(Spreadsheet::Vba::Module&, Spreadsheet::Book&) override {}
    // Every name is said to exist. Otherwise the button's macro would be reported as missing
    // instead of reaching RunMacro.
    bool HasProcedure(const std::u16string&, const Spreadsheet::Book&) const override { return true; }
    void RunMacro(const std::u16string& name, Spreadsheet::Book&) override { runs.push_back(name); }
    bool CallFunction(const std::u16string&, Spreadsheet::Book&, const std::vector<_st_variant>&, _st_variant&) override
    {
        return false;
    }
    std::vector<std::u16string> runs;
};

class CFormSheetFactory : public Quillan::ControlProxy::CFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        // Only the sheet's grid gets a different view; the shapes on it still go through the
        // program's own factory, which is what the test is about.
        if (auto* sheetView = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetView>(data))
            return new shape_fuzz::CPlacingSheetView(sheetView);
        return CFactory::Control(model);
    }
};

// Offers the window the models put in roots. These are plain pointers, so the fixture has to keep
// the models alive for as long as the window exists.
class CFormSheetHost : public VirtualForm::CFormImplWnd {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class FormControlsGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
        VirtualForm::InstallHostFailureHandler();
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // Drops the creating reference. The app pointer is used after this, so it relies on the
        // installed instance and is dead once TearDown clears that.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        // The engine is a member of the fixture and is installed by address, so TearDown has to
        // uninstall it before the fixture goes.
        WbLib::InstallVbaEngine(&macros);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CFormSheetFactory));
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        box = Add<S::Checkbox>(20, 20, 120, 24);
        scroll = Add<S::Scroll>(200, 20, 16, 160);
        scroll->SetMax(100);
        button = Add<S::Button>(20, 80, 100, 28);
        button->SetMacro(u"Hello");
        // Subscribes to the sheet's shapes; without it a click would still reach the button but no
        // macro would run.
        runner = std::make_unique<Quillan::CShapeMacros>(*sheet);

        grid = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        grid->SetSize(FormPx(320), FormPx(240));
        grid->SetSheet(sheet.Get());
        host.roots = {grid.Get()};
        ASSERT_TRUE(host.Create({u"Form controls", {320, 240}, {40, 40}}));
        real = host.Window();
        ASSERT_TRUE(Platform::PumpEvents([&] { return real->NativeId() != 0; }, 3000));
        // The condition is never true, so this pumps for its full time limit and gives the new
        // window time to settle before the first click.
        Platform::PumpEvents([] { return false; }, 300);
    }
    void TearDown() override
    {
        // The window goes first, because its views point at the models. The runner goes before the
        // sheet it listens to, and the grid lets go of the sheet before the sheet is dropped. The
        // grid is still null if SetUp ended early, since TearDown runs then too.
        host.Destroy();
        runner.reset();
        if (grid)
            grid->SetSheet(nullptr);
        sheet = nullptr;
        book = nullptr;
        WbLib::InstallVbaEngine(nullptr);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
        Platform::SetCallbackFailureHandler({});
    }
    // Places a new shape at a pixel rectangle of the sheet. The returned pointer owns nothing: the
    // sheet's shape list keeps the shape alive.
    template <class T>
    T* Add(int x, int y, int w, int h)
    {
        auto shape = Spreadsheet::SharedPtr<T>::Adopt(new T);
        shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(FormPx(x), FormPx(y), FormPx(w), FormPx(h)));
        sheet->GetShapes().Add(shape);
        return shape.Get();
    }
    std::string Screen(int x, int y)
    {
        const Platform::IntPoint p = real->ClientToScreen({x, y});
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }

    Spreadsheet::Application* app = nullptr;
    CMacroLog macros;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> grid;
    // These three belong to the sheet's shape list and must not be used after the sheet is
    // released.
    S::Checkbox* box = nullptr;
    S::Scroll* scroll = nullptr;
    S::Button* button = nullptr;
    std::unique_ptr<Quillan::CShapeMacros> runner;
    CFormSheetHost host;
    Platform::RealWindow* real = nullptr;
};

TEST_F(FormControlsGui, CheckBoxScrollThumbAndButtonAnswerTheMouse)
{
    // The box covers x 20 to 140 and y 20 to 44, so (40, 32) is inside it at half height.
    ASSERT_TRUE(FormShell("xdotool mousemove " + Screen(40, 32) + " click 1"));
    EXPECT_TRUE(Platform::PumpEvents([&] { return box->CheckedState() == S::Checkbox::Checked; }, 2000));

    // The bar covers x 200 to 216 and y 20 to 180. The pointer presses at y = 40 and moves 70
    // pixels down; the check asks only for more than 30 of 100, not for an exact value.
    ASSERT_TRUE(FormShell("xdotool mousemove " + Screen(208, 40) + " mousedown 1 sleep 0.1 mousemove " +
                          Screen(208, 110) + " sleep 0.1 mouseup 1"));
    EXPECT_TRUE(Platform::PumpEvents([&] { return scroll->ScrollValue() > 30; }, 2000)) << scroll->ScrollValue();

    // The button covers x 20 to 120 and y 80 to 108, which puts its middle at (70, 94).
    ASSERT_TRUE(FormShell("xdotool mousemove " + Screen(70, 94) + " click 1"));
    // The whole list is compared, so a macro run by the check box or scroll bar steps before would
    // fail this as well.
    EXPECT_TRUE(Platform::PumpEvents([&] { return macros.runs == std::vector<std::u16string>{u"Hello"}; }, 2000));
}

} // namespace
