// A ribbon of five tabs with 60 controls (image buttons, drop buttons and
// combo boxes in groups) over a 1920-pixel window with real fonts: a tab
// switch, and a window resize between 1920 and 1600 pixels, each laid out
// and painted whole. Goal: under 16 ms each (one frame).

#include "proxies/ControlProxyFactory.h"

#include "ribbon/Frame.h"

#include "controls/ControlPainter.h"
#include "controls/FormImpl.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/HeadlessWindow.h"
#include "platform/Surfaces.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

namespace M = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

// A headless window whose client size the benchmark sets, as a resize does.
class CSizedWindow : public Platform::Window {
public:
    // The inner window is built with the starting size and does not hear of later ones; m_size is
    // what ClientSize answers.
    CSizedWindow(Platform::VirtualClock& clock, Platform::IntSize size) : m_inner(clock, size), m_size(size) {}
    // Only stores the size and notifies nobody, so the caller must follow it with the frame's
    // OnSized, as RibbonResize does.
    void SetSize(Platform::IntSize size) { m_size = size; }

    void SetHandler(Platform::WindowHandler* handler) override { m_inner.SetHandler(handler); }
    bool HasHandle() const override { return true; }
    Platform::IntSize ClientSize() const override { return m_size; }
    // Repaint requests are dropped, because the scene paints the whole frame itself when a
    // benchmark asks for it.
    void Invalidate(const Platform::IntRect*, bool) override {}
    void Validate() override {}
    void SetCapture() override {}
    void ReleaseCapture() override {}
    bool HasCapture() const override { return false; }
    void SetCursor(std::uint32_t) override {}
    Platform::IntPoint CursorPosition() const override { return {}; }
    // Timers go to the inner window, which was built on the scene's virtual clock; the benchmarks
    // do not advance that clock themselves.
    void SetTimer(int id, int interval) override { m_inner.SetTimer(id, interval); }
    void KillTimer(int id) override { m_inner.KillTimer(id); }
    // Client and screen coordinates are the same, as if the window sat at the screen's origin.
    Platform::IntPoint ClientToScreen(Platform::IntPoint point) const override { return point; }
    Platform::IntPoint ScreenToClient(Platform::IntPoint point) const override { return point; }
    bool HasFocus() const override { return false; }
    const Platform::Window* TopLevel() const override { return this; }
    void PostClose() override {}

private:
    Platform::HeadlessWindow m_inner;
    Platform::IntSize m_size;
};

class CBenchRibbon : public Ribbon::CFrame<VirtualForm::CFormImpl> {
public:
    // Fills each of the 5 tabs with 3 groups of 4 controls (two buttons, a drop button and a combo
    // box), which makes 5 * 3 * 4 = 60. SceneReady and RibbonTabSwitch repeat the number of tabs,
    // so all three must change together.
    void BuildRibbon(MultiPage& ribbon) override
    {
        int n = 0;
        for (int t = 0; t < 5; ++t) {
            auto tab = SharedPtr<Ribbon::CTab<M::UserForm>>::Adopt(new Ribbon::CTab<M::UserForm>);
            tab->SetCaption(u"Tab " + std::u16string(1, char16_t(u'1' + t)));
            ribbon.Insert(tab);
            for (int g = 0; g < 3; ++g) {
                auto group = SharedPtr<Ribbon::CGroupRow<M::Frame>>::Adopt(new Ribbon::CGroupRow<M::Frame>);
                group->SetCaption(u"Group " + std::u16string(1, char16_t(u'A' + g)));
                tab->Insert(group);
                for (int b = 0; b < 2; ++b) {
                    auto button = SharedPtr<Ribbon::CButton<M::ImageButton>>::Adopt(new Ribbon::CButton<M::ImageButton>);
                    // n runs on across groups and tabs, so the 30 buttons use up the alphabet and
                    // the 27th is "Command a" again.
                    button->SetCaption(u"Command " + std::u16string(1, char16_t(u'a' + n++ % 26)));
                    group->Insert(button);
                }
                auto drop = SharedPtr<Ribbon::CDropButton<M::DropImageButton>>::Adopt(
                    new Ribbon::CDropButton<M::DropImageButton>);
                drop->SetCaption(u"Options");
                group->Insert(drop);
                auto combo = SharedPtr<Ribbon::CComboBox<M::ComboBox>>::Adopt(new Ribbon::CComboBox<M::ComboBox>);
                combo->SetWidth(1500);
                group->Insert(combo);
            }
        }
    }
};

class CRibbonScene {
public:
    static constexpr int kHeight = 260;

    // The proxy factory and the painter are shared by the whole process and are set before Attach,
    // which has to bring up the ribbon: SceneReady checks it straight after construction.
    CRibbonScene()
    {
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
        frame.Attach(window);
    }
    ~CRibbonScene()
    {
        // The frame is detached while the factory and painter are still set; clearing them
        // afterwards leaves nothing behind for the next scene.
        frame.Detach();
        DrawingLib::CControlPainter::SetInstance(nullptr);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    }

    // Draws the frame into a new image of the window's current size, so making the image is part
    // of the measured time. The returned pixel gives the caller a result that depends on the
    // drawing.
    std::uint32_t Paint()
    {
        const Platform::IntSize size = window.ClientSize();
        Platform::ImageSurface image(size.cx, size.cy);
        auto canvas = Platform::Canvas::ForImage(image);
        frame.OnPaint(*canvas);
        return image.Pixel(10, 10);
    }

    // The window refers to the clock and the frame is attached to the window, so this order of
    // declaration destroys the frame first and the clock last.
    Platform::VirtualClock clock;
    CSizedWindow window{clock, {1920, kHeight}};
    CBenchRibbon frame;
};

// A scene whose ribbon did not come up would measure nothing.
bool SceneReady(CRibbonScene& scene, benchmark::State& state)
{
    // The view is tested first, so the ribbon is not asked for its width or count when there is no
    // view.
    if (scene.frame.RibbonView() && scene.frame.GetRibbon()->Width() > 0 && scene.frame.GetRibbon()->Count() == 5)
        return true;
    state.SkipWithError("the ribbon was not laid out");
    return false;
}

void RibbonTabSwitch(benchmark::State& state)
{
    CRibbonScene scene;
    if (!SceneReady(scene, state))
        return;
    std::uint32_t page = 0;
    for (auto _ : state) {
        // Stepping before selecting gives 1, 2, 3, 4, 0 and so on, so each selection differs from
        // the one before it.
        page = (page + 1) % 5;
        scene.frame.GetRibbon()->SetSelectedIndex(page);
        benchmark::DoNotOptimize(scene.Paint());
    }
}

void RibbonResize(benchmark::State& state)
{
    CRibbonScene scene;
    if (!SceneReady(scene, state))
        return;
    bool wide = true;
    for (auto _ : state) {
        // The scene starts at 1920, so flipping first makes the first iteration shrink to 1600 and
        // each later one a real change of width.
        wide = !wide;
        const Platform::IntSize size{wide ? 1920 : 1600, CRibbonScene::kHeight};
        // The window must have the new size before the frame is told, since Paint takes the
        // image's size from the window.
        scene.window.SetSize(size);
        scene.frame.OnSized(size, 0);
        benchmark::DoNotOptimize(scene.Paint());
    }
}

} // namespace

BENCHMARK(RibbonTabSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(RibbonResize)->Unit(benchmark::kMillisecond);
