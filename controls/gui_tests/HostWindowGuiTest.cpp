// Form hosts in real windows under a display server, driven by xdotool.
// Without a display these fail under CI and are skipped elsewhere.

#include "controls/HostWindow.h"

#include "../tests/FormTestSupport.h"
#include "controls/PopupWindows.h"
#include "platform/DisplayInfo.h"
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Logs what reaches it; presses take the mouse; a right press throws.
class CGuiControl : public form_test::CTestControl {
public:
    // The base is initialised first and gets the name as an lvalue, so moving it into m_name
    // afterwards takes nothing from it. The log is kept by reference and has to outlive the
    // control.
    CGuiControl(std::string name, std::vector<std::string>& log, Spreadsheet::Vba::ControlData* model)
        : CTestControl(name, &log, model), m_name(std::move(name)), m_log(log)
    {
    }
    void OnLButtonDown(CPoint p) override
    {
        CTestControl::OnLButtonDown(p);
        // With the mouse captured, moves and the release reach this control even when the pointer
        // has left the window; OnLButtonUp gives the capture back.
        SetCapture(true);
    }
    void OnLButtonUp(CPoint p) override
    {
        CTestControl::OnLButtonUp(p);
        SetCapture(false);
    }
    // The base is not called, so the second press of a double-click logs "double" and no "down".
    // It takes the capture as a first press does, because a release follows it too.
    void OnLButtonDblClk(CPoint) override
    {
        m_log.push_back("double " + m_name);
        SetCapture(true);
    }
    void OnChar(char16_t c, unsigned, unsigned) override { m_log.push_back("char " + std::to_string(int(c))); }
    // The exception is meant to leave the handler and end in the failure handler that SetUp
    // installs, which shows its text in a message box.
    void OnRButtonDown(CPoint) override { throw std::runtime_error("handler failed"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class CGuiHost : public VirtualForm::CFormImplWnd {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

// A drop-down without a window: the open flag stands for its handle, so a test sees that the host
// closed it when the flag turns false.
class CFakeDropDown : public VirtualForm::IDropWindow {
public:
    bool HasHandle() const override { return open; }
    void Close() override { open = false; }
    VirtualForm::CFormImpl& Engine() override { return engine; }
    void ShowFor(Platform::Window&) override {}
    bool open = true;
    VirtualForm::CFormImplWnd engine;
};

// The unit point, relative to a control whose corner is at pixel (cx, cy),
// of the window pixel (x, y).
std::string Relative(int x, int y, int cx, int cy)
{
    // Unit y grows upwards and pixel y downwards, hence the minus sign below. Each position is
    // converted before the subtraction, as rounding in Px could make the converted difference
    // another number. Relative(30, 25, 10, 10) is the point 20 pixels right of the corner and 15
    // below it.
    return std::to_string(form_test::Px(x) - form_test::Px(cx)) + "," +
           std::to_string(-(form_test::Px(y) - form_test::Px(cy)));
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Each test gets a fresh window with two logging controls, "left" over pixels 10 to 90 and "right"
// over 110 to 190, both 40 high from y 10. Input sent with xdotool arrives with a delay, so the
// tests pump events until the expected effect shows or the time runs out.
class HostWindowGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        app = new form_test::CMsgBoxApplication;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        // The shared pointer owns the factory. The bare pointer stays behind so that Add can enter
        // views, and is valid until TearDown replaces the instance.
        factory = new form_test::CPreparedFactory;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(factory));
        VirtualForm::InstallHostFailureHandler();
        // Models and views have to be registered before Create, because nothing afterwards asks
        // the host to collect them again.
        Add("left", 10, 10, 0x0000FF);
        Add("right", 110, 10, 0x00FF00);
        ASSERT_TRUE(host.Create({u"Controls", {200, 60}, {40, 40}}));
        window = host.Window();
        ASSERT_TRUE(Platform::PumpEvents([&] { return window->NativeId() != 0; }, 3000));
        id = std::to_string(window->NativeId());
        // Without a window manager the window takes the focus once mapped.
        ASSERT_TRUE(Platform::PumpEvents([&] {
            // The request is repeated every round, because it may come before the window is
            // mapped; each round gives the focus 100 ms to arrive, up to 3 seconds in all.
            Shell("xdotool windowfocus " + id);
            return Platform::PumpEvents([&] { return window->HasFocus(); }, 100);
        }, 3000));
    }
    void TearDown() override
    {
        // The host goes first, while the factory, the failure handler and the application it works
        // with are still installed.
        host.Destroy();
        Platform::SetCallbackFailureHandler({});
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }
    void Add(const std::string& name, int x, int y, std::uint32_t colour)
    {
        auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>::Adopt(
            new Spreadsheet::Vba::Controls::Button);
        model->SetTabStop(true);
        model->SetTabIndex(static_cast<std::uint32_t>(models.size()));
        models.push_back(model);
        auto* control = new CGuiControl(name, log, model.Get());
        control->At(x, y, 80, 40);
        control->paintColour = colour;
        factory->views[model.Get()] = control;
        host.roots.push_back(model.Get());
    }
    // Runs the command, then waits until the log holds the line.
    bool DoAndWait(const std::string& command, const std::string& line, int timeoutMs = 2000)
    {
        if (!command.empty() && !Shell(command))
            return false;
        // The whole log is searched, so a line from an earlier step matches at once; clear the log
        // before waiting for a repeat. An empty command just waits.
        return Platform::PumpEvents([&] { return Has(line); }, timeoutMs);
    }
    std::string Log() const
    {
        std::string all;
        for (const std::string& line : log)
            all += line + "\n";
        return all;
    }
    bool Has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::vector<std::string> Matching(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    std::string At(int x, int y) { return "xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y); }

    form_test::CMsgBoxApplication* app = nullptr;
    form_test::CPreparedFactory* factory = nullptr;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>> models;
    std::vector<std::string> log;
    CFakeDropDown drop; // outlives the host, which may still ask it
    CGuiHost host;
    Platform::RealWindow* window = nullptr;
    std::string id;
};

} // namespace

TEST_F(HostWindowGui, ClicksDoubleClicksAndKeysReachTheControls)
{
    const std::string down = "down left " + Relative(30, 25, 10, 10);
    ASSERT_TRUE(DoAndWait(At(30, 25) + " click 1", down)) << Log();
    // "down left " has 10 characters, so substr(10) leaves the coordinates: the release must
    // report the same point as the press.
    ASSERT_TRUE(DoAndWait("", "up left " + down.substr(10)));

    log.clear();
    ASSERT_TRUE(Shell(At(150, 30) + " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(Platform::PumpEvents([&] { return Matching("up right").size() == 2; }, 2000)) << Log();
    // The empty prefix matches every line; the loop then keeps the button events by their first
    // word and drops the rest, such as moves and hovers.
    const std::vector<std::string> clicks = Matching("");
    std::vector<std::string> kinds;
    for (const std::string& line : clicks) {
        const std::string kind = line.substr(0, line.find(' '));
        if (kind == "down" || kind == "up" || kind == "double")
            kinds.push_back(kind);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"down", "up", "double", "up"}));

    log.clear();
    ASSERT_TRUE(DoAndWait("xdotool key --window " + id + " a", "char 97"));
    // The key-down goes to the focused control, before the character.
    const auto keyA = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("key ", 0) == 0 && line.size() > 3 && line.compare(line.size() - 3, 3, " 65") == 0;
    });
    ASSERT_NE(keyA, log.end()) << Log();
    EXPECT_LT(keyA - log.begin(), std::find(log.begin(), log.end(), "char 97") - log.begin());

    log.clear();
    // Ctrl+C has to give one key-down for C (67) and one character, the control code 3, with no
    // plain "c" beside it.
    ASSERT_TRUE(DoAndWait("xdotool key --window " + id + " ctrl+c", "char 3"));
    int keyC = 0;
    for (const std::string& line : Matching("key "))
        keyC += line.compare(line.size() - 3, 3, " 67") == 0;
    EXPECT_EQ(keyC, 1) << Log();
    EXPECT_EQ(Matching("char").size(), 1u);
}

TEST_F(HostWindowGui, HoverLeaveAndCaptureFollowThePointer)
{
    Shell(At(150, 30));
    ASSERT_TRUE(DoAndWait(At(151, 31), "hover right"));
    // The condition never holds, so this lets 600 ms pass; a resting pointer must not hover a
    // second time.
    Platform::PumpEvents([] { return false; }, 600);
    EXPECT_EQ(Matching("hover").size(), 1u);
    EXPECT_NE(host.GetHoverControl(), nullptr);
    Shell("xdotool mousemove 600 600");
    EXPECT_TRUE(Platform::PumpEvents([&] { return host.GetHoverControl() == nullptr; }, 2000));

    log.clear();
    ASSERT_TRUE(DoAndWait(At(30, 30) + " mousedown 1", "down left " + Relative(30, 30, 10, 10)));
    Shell(At(20, 20));
    Shell("xdotool mousemove 600 600");
    // The captured control hears the move outside the window, at the
    // pointer's place relative to it (the window stands at 40, 40).
    const std::string outside = "move left " + Relative(600 - 40, 600 - 40, 10, 10);
    EXPECT_TRUE(Platform::PumpEvents([&] { return !Matching(outside).empty(); }, 2000)) << outside << "\n" << Log();
    // The release happens outside the window as well and still belongs to the captured control.
    ASSERT_TRUE(Shell("xdotool mouseup 1"));
    EXPECT_TRUE(Platform::PumpEvents([&] { return !Matching("up left").empty(); }, 2000));
}

TEST_F(HostWindowGui, TimersFailuresAndMovesAreHandled)
{
    EXPECT_TRUE(Platform::PumpEvents([&] { return !Matching("slow").empty() && !Matching("fast").empty(); }, 2000));

    // A failing handler shows in the message box; the window keeps working.
    Shell(At(30, 30) + " click 3");
    ASSERT_TRUE(Platform::PumpEvents([&] { return !app->boxes.empty(); }, 2000));
    EXPECT_EQ(app->boxes[0].prompt, u"handler failed");
    log.clear();
    EXPECT_TRUE(DoAndWait(At(30, 30) + " click 1", "up left " + Relative(30, 30, 10, 10)));

    host.ShowDropDown(&drop);
    // Showing it must not close it, or the check after the move would pass without the move.
    ASSERT_TRUE(drop.open);
    Shell("xdotool windowmove " + id + " 140 140");
    EXPECT_TRUE(Platform::PumpEvents([&] { return !drop.open; }, 2000));
}

TEST_F(HostWindowGui, ScreenshotMatchesTheHeadlessPicture)
{
    Platform::VirtualClock clock;
    Platform::HeadlessWindow headless(clock, {200, 60});
    CGuiHost twin;
    std::vector<std::string> twinLog;
    for (const auto& model : models) {
        auto* control = new CGuiControl("twin", twinLog, model.Get());
        const bool first = model == models.front();
        control->At(first ? 10 : 110, 10, 80, 40);
        control->paintColour = first ? 0x0000FF : 0x00FF00;
        // This replaces the factory's entry for the model. The real window already has its views,
        // so just the twin picks up the new ones.
        factory->views[model.Get()] = control;
        twin.roots.push_back(model.Get());
    }
    twin.Attach(headless);
    const Platform::ImageSurface& expected = headless.Paint();

    const std::string path = (std::filesystem::temp_directory_path() / ("brindle-host-" + id + ".png")).string();
    Platform::PumpEvents([] { return false; }, 300);
    ASSERT_TRUE(Shell("import -window " + id + " " + path));
    std::optional<Platform::ImageSurface> shot = Platform::ImageSurface::ReadPng(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(shot);
    ASSERT_GE(shot->Width(), 200);
    ASSERT_GE(shot->Height(), 60);
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const std::uint32_t a = expected.Pixel(x, y), b = shot->Pixel(x, y);
            // Compares the three colour bytes and skips the top one. A difference of up to 8 per
            // byte passes, and the break counts a pixel once however many bytes differ.
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) {
                    ++differing;
                    break;
                }
        }
    // 200 * 60 / 100 is 120, so fewer than 1 % of the 12000 pixels may differ.
    EXPECT_LT(differing, 200 * 60 / 100);
    twin.Detach();
}

TEST_F(HostWindowGui, TheScreenIsReadFromTheDisplay)
{
    // These numbers describe the display the tests are run on: 96 dpi and a work area of 1280 by
    // 1024. A display of another size fails here.
    EXPECT_EQ(Platform::Display().Dpi().y, 96);
    const Platform::IntRect area = Platform::Display().WorkArea();
    EXPECT_EQ(area.right - area.left, 1280);
    EXPECT_EQ(area.bottom - area.top, 1024);
    ASSERT_TRUE(Shell("xdotool mousemove 300 400"));
    EXPECT_TRUE(Platform::PumpEvents([] { return Platform::Display().PointerPosition() == Platform::IntPoint{300, 400}; }, 2000));
}
