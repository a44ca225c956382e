// A user form of 300 controls (command buttons, labels, check boxes,
// option buttons, text boxes, list boxes of 20 items and scroll bars)
// painted by its host into a 1920 x 1080 image with real fonts. The anchor
// replays the same frame's fills, frames, lines and text runs, recorded
// once in pixels, straight with Cairo and Pango, so that the toolkit's own
// cost shows as the ratio. Each comes with the same strings every frame and
// with new text-box strings every frame. Goal: under 16 ms a frame and
// within 1.5 times the anchor.

#include "controls/Buttons.h"
#include "controls/ColumnHeader.h"
#include "controls/ControlPainter.h"
#include "controls/FormImpl.h"
#include "controls/Labels.h"
#include "controls/ListBox.h"
#include "controls/Scrollbar.h"
#include "controls/TextBox.h"
#include "controls/UserForm.h"
#include "drawing/DeviceContext.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/HeadlessWindow.h"
#include "platform/Surfaces.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

class CBenchViewFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* form = dynamic_cast<Controls::UserForm*>(data))
            return new VirtualControls::CUserForm(form);
        if (auto* box = dynamic_cast<Controls::Checkbox*>(data))
            return new VirtualControls::CCheckBoxControl(box);
        if (auto* option = dynamic_cast<Controls::OptionButton*>(data))
            return new VirtualControls::COptionButtonControl(option);
        if (auto* button = dynamic_cast<Controls::Button*>(data))
            return new VirtualControls::CCommandButton(button);
        if (auto* label = dynamic_cast<Controls::Label*>(data))
            return new VirtualControls::CLabel(label);
        if (auto* text = dynamic_cast<Controls::TextBox*>(data))
            return new VirtualControls::CTextBox(text);
        if (auto* list = dynamic_cast<Controls::List*>(data))
            return new VirtualControls::CListBoxVba(list);
        if (auto* header = dynamic_cast<Controls::Header*>(data))
            return new VirtualControls::CHeader(header);
        if (auto* bar = dynamic_cast<Controls::Scrollbar*>(data))
            return new VirtualControls::CScrollbarVba(bar);
        return nullptr;
    }
};

class CBenchForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override { models.push_back(root); }
    Spreadsheet::Vba::ControlData* root = nullptr;
};

// 20 columns of 15 controls, each cell 96 x 72 pixels (1000 x 750 units).
SharedPtr<Controls::UserForm> MakeForm()
{
    auto form = SharedPtr<Controls::UserForm>::Adopt(new Controls::UserForm);
    form->SetSize(20000, 11250);
    for (int i = 0; i < 300; ++i) {
        const int column = i % 20, row = i / 20;
        const int left = column * 1000 + 50, top = -(row * 750 + 50);
        const std::u16string caption = u"Item " + std::u16string(1, char16_t(u'A' + i % 26));
        SharedPtr<Spreadsheet::Vba::Control> control;
        switch (i % 7) {
        case 0: {
            auto button = SharedPtr<Controls::Button>::Adopt(new Controls::Button);
            button->SetCaption(caption);
            control = SharedPtr<Spreadsheet::Vba::Control>(button.Get());
            break;
        }
        case 1: {
            auto label = SharedPtr<Controls::Label>::Adopt(new Controls::Label);
            label->SetCaption(caption);
            control = SharedPtr<Spreadsheet::Vba::Control>(label.Get());
            break;
        }
        case 2: {
            auto box = SharedPtr<Controls::Checkbox>::Adopt(new Controls::Checkbox);
            box->SetCaption(caption);
            box->SetValue(_st_variant(double(i % 2)));
            control = SharedPtr<Spreadsheet::Vba::Control>(box.Get());
            break;
        }
        case 3: {
            auto option = SharedPtr<Controls::OptionButton>::Adopt(new Controls::OptionButton);
            option->SetCaption(caption);
            control = SharedPtr<Spreadsheet::Vba::Control>(option.Get());
            break;
        }
        case 4: {
            auto text = SharedPtr<Controls::TextBox>::Adopt(new Controls::TextBox);
            text->SetText(u"Text " + caption);
            control = SharedPtr<Spreadsheet::Vba::Control>(text.Get());
            break;
        }
        case 5: {
            auto list = SharedPtr<Controls::List>::Adopt(new Controls::List);
            for (int r = 0; r < 20; ++r)
                list->Rows()->Insert(SharedPtr<Controls::ListItem>::Adopt(
                    new Controls::ListItem(_st_variant(u"Row " + std::u16string(1, char16_t(u'a' + r))))));
            // The list places its header and bar itself when it is sized.
            control = SharedPtr<Spreadsheet::Vba::Control>(list.Get());
            break;
        }
        default: {
            auto bar = SharedPtr<Controls::Scrollbar>::Adopt(new Controls::Scrollbar);
            bar->SetMax(100);
            bar->SetScrollValue(static_cast<std::uint32_t>(i % 100));
            bar->SetVertical(false);
            control = SharedPtr<Spreadsheet::Vba::Control>(bar.Get());
            break;
        }
        }
        control->SetPosition(left, top);
        control->SetSize(900, i % 7 == 5 ? 650 : 250);
        form->Insert(control);
    }
    return form;
}

// A text no earlier frame showed.
std::u16string FreshSuffix(int frame, std::size_t index)
{
    const std::string digits = std::to_string(frame) + "." + std::to_string(index);
    return {digits.begin(), digits.end()};
}

struct CBenchScene {
    CBenchScene()
    {
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CBenchViewFactory));
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
        model = MakeForm();
        form.root = model.Get();
        form.Attach(window);
    }
    ~CBenchScene()
    {
        form.Detach();
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        DrawingLib::CControlPainter::SetInstance(nullptr);
    }
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {1920, 1080}};
    SharedPtr<Controls::UserForm> model;
    CBenchForm form;
};

// With fresh strings every text box shows a new text in every frame, as
// the cells of a scrolled grid do.
void FormThroughHost(benchmark::State& state, bool fresh)
{
    CBenchScene scene;
    std::vector<Controls::TextBox*> texts;
    for (unsigned i = 0; i < scene.model->Count(); ++i)
        if (auto* text = dynamic_cast<Controls::TextBox*>(scene.model->Item(i).Get()))
            texts.push_back(text);
    int frame = 0;
    for (auto _ : state) {
        if (fresh) {
            ++frame;
            for (std::size_t i = 0; i < texts.size(); ++i)
                texts[i]->SetText(u"Text " + FreshSuffix(frame, i));
        }
        benchmark::DoNotOptimize(scene.window.Paint().Pixel(0, 0));
    }
}
BENCHMARK_CAPTURE(FormThroughHost, same_strings, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormThroughHost, fresh_strings, true)->Unit(benchmark::kMillisecond);

// What one frame asks of the canvas, in pixels.
struct Op {
    enum Kind { Fill, Frame, Line, Text } kind;
    Platform::IntRect rect;
    std::uint32_t colour = 0;
    int width = 0;
    std::string text;
    std::string family;
    int pixelHeight = 0;
};

// Records fills, frames, lines and text runs in pixels as it draws them.
class CRecordingContext : public DrawingLib::CDeviceContext {
public:
    using CDeviceContext::CDeviceContext;
    void FillRect(const CRect& r, std::uint32_t colour) override
    {
        const CRect p = ConvertRectGrow(Moved(r));
        ops.push_back({Op::Fill, {p.left, p.top, p.right, p.bottom}, colour & 0xFFFFFF, 0, {}, {}, 0});
        CDeviceContext::FillRect(r, colour);
    }
    void FrameRect(const CRect& r, int width, std::uint32_t colour) override
    {
        const CRect p = ConvertRectGrow(Moved(r));
        ops.push_back({Op::Frame, {p.left, p.top, p.right, p.bottom}, colour & 0xFFFFFF, 1, {}, {}, 0});
        CDeviceContext::FrameRect(r, width, colour);
    }
    void DrawLine(CPoint a, CPoint b, int width, std::uint32_t colour, int style) override
    {
        const CPoint pa = ConvertPoint(Moved(a)), pb = ConvertPoint(Moved(b));
        ops.push_back({Op::Line, {pa.x, pa.y, pb.x, pb.y}, colour & 0xFFFFFF, 1, {}, {}, 0});
        CDeviceContext::DrawLine(a, b, width, colour, style);
    }
    void SelectFont(Platform::Font* font) override
    {
        if (font) {
            family = font->ResolvedFamily();
            pixelHeight = std::abs(font->Description().height);
        }
        CDeviceContext::SelectFont(font);
    }
    using CDeviceContext::SelectFont;
    std::uint32_t SetTextColor(std::uint32_t colour) override
    {
        textColour = colour;
        return CDeviceContext::SetTextColor(colour);
    }
    bool TextOut(int x, int y, const char16_t* chars, int length) override
    {
        const CPoint p = ConvertPoint(Moved(CPoint{x, y}));
        std::string utf8;
        for (int i = 0; i < length; ++i)
            utf8 += static_cast<char>(chars[i] < 0x80 ? chars[i] : u'?');
        ops.push_back({Op::Text, {p.x, p.y, p.x, p.y}, textColour & 0xFFFFFF, 0, utf8, family, pixelHeight});
        return CDeviceContext::TextOut(x, y, chars, length);
    }
    using CDeviceContext::TextOut;
    std::vector<Op> ops;
    std::string family = "sans";
    int pixelHeight = 15;
    std::uint32_t textColour = 0;
};

void Record(VirtualControls::CControl& control, CPoint at, CRecordingContext& dc)
{
    dc.SetOrigin(at);
    control.Paint(dc);
    for (const auto& child : control.Children())
        if (child && child->IsVisible())
            Record(*child, {at.x + child->GetLeft(), at.y + child->GetTop()}, dc);
}

std::vector<Op> RecordFrame(CBenchScene& scene)
{
    Platform::ImageSurface image(1920, 1080);
    auto canvas = Platform::Canvas::ForImage(image);
    CRecordingContext dc(canvas.get(), 1.0);
    for (const auto& control : scene.form.Controls())
        if (control)
            Record(*control, {control->GetLeft(), control->GetTop()}, dc);
    return dc.ops;
}

void SetColour(cairo_t* cr, std::uint32_t c)
{
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// The anchor does the measured side's work: with the same strings every
// frame it shapes each text run once and draws the kept layouts; with fresh
// strings it shapes the text boxes' runs anew in every frame.
void FormStraightWithCairo(benchmark::State& state, bool fresh)
{
    std::vector<Op> ops;
    {
        CBenchScene scene;
        ops = RecordFrame(scene);
    }
    Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    cairo_t* cr = cairo_create(surface);
    // One layout per text run, in its font.
    std::vector<PangoLayout*> layouts;
    for (const Op& op : ops) {
        if (op.kind != Op::Text)
            continue;
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string(op.family.c_str());
        pango_font_description_set_absolute_size(font, std::max(op.pixelHeight, 1) * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, op.text.data(), int(op.text.size()));
        layouts.push_back(layout);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1);
        std::size_t run = 0, textBox = 0;
        for (const Op& op : ops) {
            SetColour(cr, op.colour);
            const double x0 = std::min(op.rect.left, op.rect.right), y0 = std::min(op.rect.top, op.rect.bottom);
            const double w = std::abs(op.rect.right - op.rect.left), h = std::abs(op.rect.bottom - op.rect.top);
            switch (op.kind) {
            case Op::Fill:
                cairo_rectangle(cr, x0, y0, w, h);
                cairo_fill(cr);
                break;
            case Op::Frame:
                cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, w - 1, h - 1);
                cairo_stroke(cr);
                break;
            case Op::Line:
                cairo_move_to(cr, op.rect.left + 0.5, op.rect.top + 0.5);
                cairo_line_to(cr, op.rect.right + 0.5, op.rect.bottom + 0.5);
                cairo_stroke(cr);
                break;
            case Op::Text: {
                PangoLayout* layout = layouts[run++];
                if (fresh && op.text.rfind("Text ", 0) == 0) {
                    const std::u16string suffix = FreshSuffix(frame, textBox++);
                    const std::string text = "Text " + std::string(suffix.begin(), suffix.end());
                    pango_layout_set_text(layout, text.data(), int(text.size()));
                }
                cairo_move_to(cr, op.rect.left, op.rect.top);
                pango_cairo_show_layout(cr, layout);
                break;
            }
            }
        }
        cairo_surface_flush(surface);
    }
    state.counters["ops"] = static_cast<double>(ops.size());
    for (PangoLayout* layout : layouts)
        g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK_CAPTURE(FormStraightWithCairo, same_strings, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormStraightWithCairo, fresh_strings, true)->Unit(benchmark::kMillisecond);

} // namespace
