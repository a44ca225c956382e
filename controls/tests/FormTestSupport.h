#pragma once
// Controls, a host and an application for driving the form engine through
// the headless window.

#include "controls/Control.h"
#include "controls/ControlVba.h"
#include "controls/FormImpl.h"
#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/vba/Buttons.h"
#include "platform/Canvas.h"
#include "platform/HeadlessWindow.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace form_test {

// Units of n screen pixels at 96 dpi.
inline int Px(int n) { return Utils::PixelsToHiEnglishX(n); }

// A control whose geometry and answers the test sets, logging the calls
// the engine makes.
class CTestControl : public VirtualControls::CControlVba {
public:
    CTestControl(std::string name, std::vector<std::string>* log = nullptr,
                 Spreadsheet::Vba::ControlData* model = nullptr)
        : CControlVba(model), m_name(std::move(name)), m_log(log)
    {
    }

    // Placed at pixel x, y (top-left, y down) with pixel size w x h.
    CTestControl& At(int x, int y, int w, int h)
    {
        left = Px(x);
        top = -Px(y);
        width = Px(w);
        height = Px(h);
        return *this;
    }

    int GetLeft() override { return left; }
    int GetTop() override { return top; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    CPoint GetClientOffset() override { return clientOffset; }
    bool IsEnabled() override { return enabled; }
    bool IsVisible() override { return visible; }
    bool AcceptsMouse() override { return acceptsMouse; }
    bool IsTransparent() override { return transparent; }
    bool IsTabStop() override { return tabStop; }
    std::uint32_t GetTabIndex() override { return tabIndex; }
    std::u16string GetToolTipText() override { return tooltip; }

    void Paint(DrawingLib::IDeviceContext& dc) override
    {
        if (paintColour == kNoPaint)
            return;
        Platform::Canvas* canvas = dc.GetDC();
        CRect pixels = GetClientRect();
        Utils::ToPixels(pixels);
        canvas->FillRect({inset, inset, pixels.right - inset, pixels.bottom - inset}, paintColour);
        if (leavesState) {
            canvas->SetWindowOrg({-30, -30});
            canvas->SetViewportOrg({5, 5});
            canvas->SetTextColor(0x0000FF);
        }
    }

    void OnTimer(bool first) override { Log(std::string(first ? "slow " : "fast ") + m_name); }
    void OnLButtonDown(CPoint p) override { Log("down " + m_name + Where(p)); }
    void OnLButtonUp(CPoint p) override { Log("up " + m_name + Where(p)); }
    void OnMouseMove(CPoint p) override { Log("move " + m_name + Where(p)); }
    void OnMouseHover(CPoint p) override
    {
        Log("hover " + m_name);
        CControl::OnMouseHover(p);
    }
    void OnKeyDown(unsigned key, unsigned, unsigned) override { Log("key " + m_name + " " + std::to_string(key)); }
    void OnCaptureLost() override
    {
        Log("capture lost " + m_name);
        CControl::OnCaptureLost();
    }

    // Lets a test put a null entry among the children.
    void AddNullChild() { ChildList().push_back({}); }

    static constexpr std::uint32_t kNoPaint = 0xFFFFFFFFu;
    int left = 0, top = 0, width = 0, height = 0;
    CPoint clientOffset{};
    bool enabled = true, visible = true, acceptsMouse = true, transparent = false, tabStop = true;
    std::uint32_t tabIndex = 0xFFFFFFFFu;
    std::u16string tooltip;
    std::uint32_t paintColour = kNoPaint;
    int inset = 0;
    // Paint leaves the canvas's origins and text colour changed.
    bool leavesState = false;

private:
    void Log(const std::string& line)
    {
        if (m_log)
            m_log->push_back(line);
    }
    static std::string Where(CPoint p) { return " " + std::to_string(p.x) + "," + std::to_string(p.y); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

// Records every message box instead of showing it.
class CMsgBoxApplication : public Spreadsheet::Application {
public:
    struct Box {
        std::u16string prompt;
        int flags;
        std::u16string title;
    };
    int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title) override
    {
        boxes.push_back({prompt, flags, title});
        return 0;
    }
    std::vector<Box> boxes;
};

// A host with the root models the test gives it.
class CTestForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    void OnButtonClick(const std::u16string& name) override { clicked.push_back(name); }

    std::deque<Spreadsheet::Vba::ControlData*> roots;
    std::vector<std::u16string> clicked;
};

// Hands out the views a test prepared, each once, by model.
class CPreparedFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto it = views.find(model);
        if (it == views.end())
            return nullptr;
        ++made;
        return it->second;
    }
    std::map<const Spreadsheet::Vba::ControlData*, VirtualControls::CControl*> views;
    mutable int made = 0;
};

// A window, a clock, an application that records message boxes and a host
// whose top-level controls the test prepares.
class CFormFixture {
public:
    CFormFixture() : window(clock, {200, 200}, {1000, 500}), app(new CMsgBoxApplication)
    {
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        factory = new CPreparedFactory;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(factory));
    }
    ~CFormFixture()
    {
        form.Detach();
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // A top-level control over a command-button model of its own.
    CTestControl& Top(const std::string& name)
    {
        auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>::Adopt(
            new Spreadsheet::Vba::Controls::Button);
        model->SetName(std::u16string(name.begin(), name.end()));
        model->SetTabStop(true);
        models.push_back(model);
        auto* control = new CTestControl(name, &log, model.Get());
        factory->views[model.Get()] = control;
        form.roots.push_back(model.Get());
        return *control;
    }
    // A child over a model of its own that is a tab stop.
    CTestControl& Child(CTestControl& parent, const std::string& name)
    {
        auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>::Adopt(
            new Spreadsheet::Vba::Controls::Button);
        model->SetTabStop(true);
        models.push_back(model);
        auto* control = new CTestControl(name, &log, model.Get());
        parent.AddChild(control);
        return *control;
    }
    void Attach() { form.Attach(window); }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window;
    CMsgBoxApplication* app;
    CPreparedFactory* factory;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button>> models;
    std::vector<std::string> log;
    CTestForm form;
};

} // namespace form_test
