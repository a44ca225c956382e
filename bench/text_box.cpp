// A text box holding a megabyte of text, as one line and as 20,000 lines:
// the first paint after the text is set, and one typed character with the
// repaint that follows. Goal (release): first paint under 200 ms, a typed
// character under 50 ms.

#include "controls/ControlPainter.h"
#include "controls/FormImpl.h"
#include "controls/TextBox.h"
#include "model/vba/OtherControls.h"
#include "platform/Font.h"
#include "platform/HeadlessWindow.h"
#include "platform/Surfaces.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

class CTextBenchFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* box = dynamic_cast<Controls::TextBox*>(data))
            return new VirtualControls::CTextBox(box);
        return nullptr;
    }
};

class CTextBenchForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override { models.push_back(root); }
    Spreadsheet::Vba::ControlData* root = nullptr;
};

// A megabyte of text: one line, or 20,000 lines of 48 characters and CR LF.
std::u16string MegabyteText(bool lines)
{
    std::u16string text;
    text.reserve(1 << 20);
    // Not plain ASCII: such text is shaped, not summed from a table of
    // advances, as most real text is.
    const std::u16string word = u"lorem ipsüm ";
    if (!lines) {
        while (text.size() < (1u << 20))
            text += word;
        return text;
    }
    for (int line = 0; line < 20000; ++line) {
        for (int k = 0; k < 4; ++k)
            text += word;
        text += u"\r\n";
    }
    return text;
}

struct CTextBenchScene {
    explicit CTextBenchScene(bool lines)
    {
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CTextBenchFactory));
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
        model = SharedPtr<Controls::TextBox>::Adopt(new Controls::TextBox);
        model->LoadMultiLine(lines);
        model->SetSize(4000, 3000);
        model->SetTabStop(true);
        form.root = model.Get();
    }
    ~CTextBenchScene()
    {
        form.Detach();
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        DrawingLib::CControlPainter::SetInstance(nullptr);
    }
    VirtualControls::CTextBox* View()
    {
        for (const auto& control : form.Controls())
            if (auto* box = dynamic_cast<VirtualControls::CTextBox*>(control.Get()))
                return box;
        return nullptr;
    }
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {420, 320}};
    SharedPtr<Controls::TextBox> model;
    CTextBenchForm form;
};

// From setting the text to the first picture of the form.
void TextBoxFirstPaint(benchmark::State& state, bool lines)
{
    const std::u16string text = MegabyteText(lines);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<CTextBenchScene>(lines);
        state.ResumeTiming();
        scene->model->SetText(text);
        scene->form.Attach(scene->window);
        scene->form.Start();
        benchmark::DoNotOptimize(scene->window.Paint().Pixel(0, 0));
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(TextBoxFirstPaint, one_line, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextBoxFirstPaint, lines_20000, true)->Unit(benchmark::kMillisecond);

// One character typed into the shown part of the text, and the repaint.
void TextBoxTypeOneCharacter(benchmark::State& state, bool lines)
{
    CTextBenchScene scene(lines);
    scene.model->SetText(MegabyteText(lines));
    scene.form.Attach(scene.window);
    scene.form.Start();
    VirtualControls::CTextBox* box = scene.View();
    if (!box) {
        state.SkipWithError("no text box view");
        return;
    }
    // Focus selected the whole text: a click in the box puts the caret
    // there (the last lines show), so typing adds to the text.
    const CPoint inside{2000, -1500};
    box->OnLButtonDown(inside);
    box->OnLButtonUp(inside);
    scene.window.Paint();
    const std::size_t before = scene.model->Text().size();
    for (auto _ : state) {
        box->OnChar(u'y', 1, 0);
        benchmark::DoNotOptimize(scene.window.Paint().Pixel(0, 0));
    }
    if (scene.model->Text().size() != before + static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("the typed characters did not go into the text");
}
BENCHMARK_CAPTURE(TextBoxTypeOneCharacter, one_line, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextBoxTypeOneCharacter, lines_20000, true)->Unit(benchmark::kMillisecond);

} // namespace
