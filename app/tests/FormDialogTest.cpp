// User forms in dialog windows: the position members in points, the
// placement rule, and Show, Hide and closing through the VBA members.

#include "tools/tests/DialogTestSupport.h"

#include "app/Form.h"
#include "app/Frame.h"

#include "foundation/Units.h"
#include "model/Application.h"
#include "model/vba/Buttons.h"
#include "model/vba/VbaEvents.h"
#include "platform/DisplayInfo.h"

#include <gtest/gtest.h>

namespace {

using dialog_test::CScriptedWindow;
using dialog_test::CScriptedWindows;

// The VBA form layer's four operations, recorded.
class CRecordingForm : public Spreadsheet::Vba::Form {
public:
    // The layer only records the call and returns 0, which is the value the VBA Show member is
    // later expected to hand back.
    int Show(bool modal) override
    {
        log->push_back(modal ? "layer show modal" : "layer show");
        return 0;
    }
    bool Hide() override
    {
        log->push_back("layer hide");
        return true;
    }
    bool QueryClose() override
    {
        log->push_back("query close");
        return allowClose;
    }
    void Activate() override { log->push_back("activate"); }

    // The operations write through this pointer without checking it, so it must be set before the
    // form is used. SetUp does that right after creating the form.
    std::vector<std::string>* log = nullptr;
    bool allowClose = true;
};

using Form = WinLib::CForm<CRecordingForm>;

// Keeps the prompts in a list instead of showing a box, so a test can read what the user would
// have seen and never waits for an answer.
class CMessages : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        boxes.push_back(prompt);
        return 0;
    }
    std::vector<std::u16string> boxes;
};

class UserFormWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = Spreadsheet::SharedPtr<CMessages>::Adopt(new CMessages);
        // The application becomes the instance before the form is created, and TearDown clears it
        // only after the form and the frames are gone.
        Spreadsheet::Application::SetInstance(app.Get());
        form = Spreadsheet::SharedPtr<Form>::Adopt(new Form);
        // The form writes to the same log as the scripted windows, so one list shows how form
        // calls and window events interleave.
        form->log = &windows.log;
        form->SetCaption(u"Order");
        form->SetSize(Utils::PixelsToHiEnglishX(400), Utils::PixelsToHiEnglishY(300));
    }
    void TearDown() override
    {
        form = nullptr;
        Quillan::CFrames::Clear();
        Spreadsheet::Application::SetInstance(nullptr);
    }

    _st_variant Get(const std::u16string& name)
    {
        _st_variant value;
        EXPECT_TRUE(form->GetProperty(name, value)) << std::string(name.begin(), name.end());
        return value;
    }
    // The arguments are added by address, so the loop takes references into the local vector,
    // which lives until Invoke has returned. Copies made inside the loop would be gone by then.
    _st_variant Call(const std::u16string& name, std::vector<_st_variant> values = {})
    {
        VBE::CArguments arguments;
        for (_st_variant& value : values)
            arguments.Add(&value);
        _st_variant result;
        EXPECT_TRUE(form->Invoke(name, arguments, result));
        return result;
    }

    // The clock is declared ahead of the window that refers to it, since members are built in this
    // order and destroyed in reverse.
    Platform::VirtualClock mainClock;
    Platform::HeadlessWindow mainWindow{mainClock, {1000, 700}};
    CScriptedWindows windows;
    Spreadsheet::SharedPtr<CMessages> app;
    Spreadsheet::SharedPtr<Form> form;
};

TEST_F(UserFormWindow, PositionMembersAreInPoints)
{
    EXPECT_TRUE(form->SetProperty(u"Width", _st_variant(300.9)));
    EXPECT_EQ(form->Width(), 4167);
    EXPECT_EQ(Get(u"width").ToDouble(), 300.0);
    EXPECT_TRUE(form->SetProperty(u"Top", _st_variant(10.0)));
    EXPECT_EQ(form->Top(), -139);
    EXPECT_EQ(Get(u"TOP").ToDouble(), 10.0);
    form->SetProperty(u"Left", _st_variant(-7.5));
    EXPECT_EQ(form->Left(), -97);
    form->SetProperty(u"Height", _st_variant(1e300)); // out of range: no crash
    EXPECT_TRUE(form->SetProperty(u"StartupPosition", _st_variant(2.7)));
    EXPECT_EQ(form->StartUpPosition(), 2);
    EXPECT_EQ(Get(u"StartupPosition").ToDouble(), 2.0);
    EXPECT_EQ(Get(u"TypeName").GetString(), u"Form");
    _st_variant unknown;
    // Caption is not answered by these position members, although the form has a caption, so a
    // false result means the name was not handled here.
    EXPECT_FALSE(form->GetProperty(u"Caption", unknown));
    EXPECT_FALSE(form->SetProperty(u"Nope", _st_variant(1.0)));
    EXPECT_NE(Spreadsheet::Cast::To<VBE::CVbObject>(form.Get()), nullptr);
}

TEST(UserFormPlacement, CentresOnTheScreenOrTheOwnerOrStays)
{
    WinLib::FormPlacement placement;
    placement.client = {0, 0, 400, 300};
    placement.screen = {1280, 1024};
    for (int position : {2, 3}) {
        placement.startUpPosition = position;
        // The result lies one pixel before the exact middle: (1280 - 400) / 2 = 440 gives 439, and
        // (1024 - 300) / 2 = 362 gives 361.
        EXPECT_EQ(WinLib::PlaceUserForm(placement), (Platform::IntRect{439, 361, 839, 661})) << position;
    }
    placement.startUpPosition = 1;
    EXPECT_EQ(WinLib::PlaceUserForm(placement), (Platform::IntRect{0, 0, 400, 300})); // no owner
    placement.owner = Platform::IntRect{100, 50, 1100, 850};
    // Centring on the owner adds its corner: 100 + (1000 - 400) / 2 = 400 gives 399, and 50 + (800
    // - 300) / 2 = 300 gives 299.
    EXPECT_EQ(WinLib::PlaceUserForm(placement), (Platform::IntRect{399, 299, 799, 599}));
    placement.startUpPosition = 0;
    placement.client = {30, 40, 430, 340};
    EXPECT_EQ(WinLib::PlaceUserForm(placement), (Platform::IntRect{30, 40, 430, 340}));
    // The frame's extent counts in the centring.
    placement.startUpPosition = 2;
    placement.client = {0, 0, 400, 300};
    placement.nonClient = {10, 30};
    // The frame makes the window 410 by 330, so it starts at 434 and 346, and the returned
    // rectangle covers the full outer size.
    EXPECT_EQ(WinLib::PlaceUserForm(placement), (Platform::IntRect{434, 346, 844, 676}));
}

TEST_F(UserFormWindow, DefaultInitialRectIsThreeQuartersOfTheWorkArea)
{
    WinLib::CDynamicDlg dialog;
    // Three quarters of 1280 by 1024 is 960 by 768, leaving margins of 160 and 128.
    EXPECT_EQ(WinLib::UnitsToPixels(dialog.GetInitialRect()), (Platform::IntRect{160, 128, 1120, 896}));
    EXPECT_EQ(dialog.Options().title, app->Caption());
}

TEST_F(UserFormWindow, ModelessShowThenModalReplacesTheDialog)
{
    // The main frame's window has to be attached before Show, because the dialog takes it as its
    // owner.
    Quillan::CFrames::Add().AttachSystemWindow(mainWindow);
    form->SetShowModal(false);
    form->SetStartUpPosition(2);

    EXPECT_EQ(Call(u"Show").ToDouble(), 0.0);
    ASSERT_EQ(windows.made.size(), 1u);
    CScriptedWindow* first = windows.made[0];
    EXPECT_EQ(first->options.owner, &mainWindow);
    EXPECT_FALSE(first->options.resizable);
    EXPECT_EQ(first->Title(), u"Order");
    EXPECT_EQ(first->ScreenPosition(), (Platform::IntPoint{439, 361}));
    EXPECT_EQ(first->ClientSize(), (Platform::IntSize{400, 300}));
    EXPECT_TRUE(first->IsVisible());
    EXPECT_TRUE(app->EnableEvents());
    // Activate runs from the loop, after initialisation.
    EXPECT_EQ(std::count(windows.log.begin(), windows.log.end(), "activate"), 0);
    first->Headless().FocusIn();
    // Advancing the clock lets the loop run the activation that gaining focus has queued.
    windows.clock.Advance(1);
    EXPECT_EQ(std::count(windows.log.begin(), windows.log.end(), "activate"), 1);

    // Hidden, then shown again: the same window.
    EXPECT_EQ(Call(u"Hide").ToDouble(), 1.0);
    EXPECT_FALSE(first->IsVisible());
    Call(u"Show");
    EXPECT_EQ(windows.made.size(), 1u);
    EXPECT_TRUE(first->IsVisible());

    // Show True: a new dialog runs modal; Hide ends it.
    windows.modalScript = [this](CScriptedWindow&) { Call(u"Hide"); };
    // The log is emptied so that the comparison below covers only the modal run.
    windows.log.clear();
    Call(u"Show", {_st_variant(true)});
    ASSERT_EQ(windows.made.size(), 2u);
    // The old window is hidden before the new one is made. Hide, called from inside the modal
    // loop, reaches the form layer first and then closes the dialog, which ends the loop.
    EXPECT_EQ(windows.log, (std::vector<std::string>{"layer show modal", "hide", "made", "show", "modal",
                                                    "layer hide", "close", "modal ended"}));
    // The first window was asked to close once its handler returns.
    EXPECT_TRUE(first->Headless().ClosePosted());
}

// Show is modal here without an argument, so the script runs inside it. The first close request is
// refused by the form, the second is allowed, and each one asks the form again.
TEST_F(UserFormWindow, ClosingAsksTheFormAndClickReachesButtons)
{
    form->SetStartUpPosition(0);
    form->allowClose = false;
    bool refused = false;
    windows.modalScript = [&](CScriptedWindow& window) {
        refused = !window.RequestClose();
        form->allowClose = true;
        window.RequestClose();
    };
    Call(u"Show");
    EXPECT_TRUE(refused);
    EXPECT_EQ(std::count(windows.log.begin(), windows.log.end(), "query close"), 2);
    EXPECT_EQ(form->Dialog().DialogWindow()->HasHandle(), false);
}

TEST_F(UserFormWindow, ButtonClicksArriveByName)
{
    class CButtonsDlg : public WinLib::CDynamicDlg {
    public:
        void OnButtonClick(const std::u16string& name) override { clicked.push_back(name); }
        std::vector<std::u16string> clicked;
    } dialog;
    auto ok = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>::Adopt(new Spreadsheet::Vba::Controls::Button);
    ok->SetName(u"btnOK");
    dialog.ListenToButton(*ok);
    ok->OnClick();
    EXPECT_EQ(dialog.clicked, (std::vector<std::u16string>{u"btnOK"}));
    // Shown, closed and shown again: the button still answers.
    ASSERT_TRUE(dialog.Create(nullptr));
    windows.made.back()->Close();
    ASSERT_TRUE(dialog.Create(nullptr));
    ok->OnClick();
    // Exactly two entries show that reopening the dialog neither loses the button's listener nor
    // adds a second one.
    EXPECT_EQ(dialog.clicked, (std::vector<std::u16string>{u"btnOK", u"btnOK"}));
    // A click that names no control is an internal fault, shown to the user.
    dialog.OnEventFired(Spreadsheet::Vba::Events::Base(Spreadsheet::Vba::EventTypes::Control_Click, nullptr));
    // The count is checked first because the next line reads the first box, and that line only
    // searches for the text, so the prompt may contain more around it.
    ASSERT_EQ(app->boxes.size(), 1u);
    EXPECT_NE(app->boxes[0].find(u"OnEventFired: Invalid button"), std::u16string::npos);
}

} // namespace
