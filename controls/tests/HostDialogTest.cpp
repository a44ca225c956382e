/*
 * Runs a form dialog in a headless window and checks where the keyboard focus lands and how Escape
 * closes it. The fixture installs a process-wide application and view factory. Add then registers
 * a button model, its view and its place among the dialog's roots, which the tests do before
 * OnInitDialog. Keys go in through the window, and the results are read back from the dialog.
 */
#include "controls/HostWindow.h"

#include "FormTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A dialog whose top-level views are prepared by the test.
class CTestDialog : public VirtualForm::CFormImplDlg {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class HostDialogTest : public ::testing::Test {
protected:
    HostDialogTest() : window(clock, {200, 200}, {100, 100}), app(new form_test::CMsgBoxApplication)
    {
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        factory = new form_test::CPreparedFactory;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(factory));
    }
    ~HostDialogTest() override
    {
        // Taken down in the reverse order of set-up, so the dialog is detached while the factory
        // and the application are still installed.
        dialog.Detach();
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }
    form_test::CTestControl& Add(const std::string& name, std::uint32_t tabIndex)
    {
        auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>::Adopt(
            new Spreadsheet::Vba::Controls::Button);
        model->SetTabIndex(tabIndex);
        model->SetTabStop(true);
        models.push_back(model);
        auto* control = new form_test::CTestControl(name, &log, model.Get());
        control->At(10, 10 + 30 * int(tabIndex), 50, 20);
        control->tabIndex = tabIndex;
        factory->views[model.Get()] = control;
        dialog.roots.push_back(model.Get());
        return *control;
    }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window;
    form_test::CMsgBoxApplication* app;
    form_test::CPreparedFactory* factory;
    // Owns the models, to which dialog.roots has only plain pointers. Declared before dialog, so
    // it is destroyed after it.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>> models;
    std::vector<std::string> log;
    CTestDialog dialog;
};

} // namespace

TEST_F(HostDialogTest, InitialisingFocusesTheFirstTabStopAndLeavesTheFocusToTheEngine)
{
    // Added against the tab order, so a focus chosen by order of insertion would land on the wrong
    // control.
    form_test::CTestControl& second = Add("second", 1);
    form_test::CTestControl& first = Add("first", 0);
    EXPECT_FALSE(dialog.OnInitDialog(window));
    EXPECT_EQ(dialog.GetFocusControl(), &first);
    dialog.OnActivate();
    EXPECT_EQ(dialog.GetFocusControl(), &first);
    window.KeyDown(9);
    EXPECT_EQ(dialog.GetFocusControl(), &second);
}

TEST_F(HostDialogTest, EscapePostsAClose)
{
    Add("only", 0);
    dialog.OnInitDialog(window);
    EXPECT_FALSE(window.ClosePosted());
    window.KeyDown(27);
    EXPECT_TRUE(window.ClosePosted());
    // The key only posts the close; running it is what takes the window from the dialog.
    EXPECT_TRUE(window.RunPostedClose());
    EXPECT_EQ(dialog.GetWindow(), nullptr);
}
