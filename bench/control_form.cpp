// A user form of 300 controls (command buttons, labels, check boxes,
// option buttons, text boxes, list boxes of 20 items and scroll bars)
// painted by its host into a 1920 x 1080 image with real fonts. The anchor
// replays the same frame's fills, frames, lines, circles, icons and text
// runs, recorded once in pixels, straight with Cairo and Pango, so that the
// toolkit's own cost shows as the ratio. Each comes with the same strings
// every frame and with new text-box strings every frame. Goal: under 16 ms
// a frame and within 1.5 times the anchor; with fresh strings within the
// anchor's time.

#include "controls/Buttons.h"
#include "controls/ColumnHeader.h"
#include "controls/ControlPainter.h"
#include "controls/FormImpl.h"
#include "controls/Labels.h"
#include "controls/ListBox.h"
#include "controls/Scrollbar.h"
#include "controls/TextBox.h"
#include "controls/UserForm.h"
#include "StraightText.h"
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "drawing/Image.h"
#include "foundation/CastVisitor.h"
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
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

// Builds the view that matches a model's dynamic type. The casts are tried in turn and the first
// match wins, so a class that derives from another one tested here has to be tested before it.
class CBenchViewFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        // The views are constructed from non-const models, while the interface hands over a const
        // one.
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
        // A model of another type gets no view; a new kind of control on the form needs its own
        // branch above.
        return nullptr;
    }
};

// Gives the form host a single model, the user form. The pointer doesn't own it: CBenchScene keeps
// the model alive and sets root before it attaches the form.
class CBenchForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override { models.push_back(root); }
    Spreadsheet::Vba::ControlData* root = nullptr;
};

// 20 columns of 15 controls, each cell 96 x 72 pixels (1000 x 750 units).
SharedPtr<Controls::UserForm> MakeForm()
{
    auto form = SharedPtr<Controls::UserForm>::Adopt(new Controls::UserForm);
    // 20 columns of 1000 units by 15 rows of 750, which is 1920 x 1080 pixels at 96 x 72 a cell
    // and so fills the window exactly.
    form->SetSize(20000, 11250);
    for (int i = 0; i < 300; ++i) {
        const int column = i % 20, row = i / 20;
        // Tops are negative because rows further down have smaller values. Control 27 is in column
        // 7, row 1, so its left is 7050 and its top -800.
        const int left = column * 1000 + 50, top = -(row * 750 + 50);
        const std::u16string caption = u"Item " + std::u16string(1, char16_t(u'A' + i % 26));
        SharedPtr<Spreadsheet::Vba::Control> control;
        // The kinds take turns, so neighbours differ. 300 is 42 rounds of seven and six more,
        // which makes 42 scroll bars and 43 of each other kind.
        switch (i % 7) {
        case 0: {
            auto button = SharedPtr<Controls::Button>::Adopt(new Controls::Button);
            button->SetCaption(caption);
            // Adopt takes over the reference that new created, while the plain constructor shares
            // an object that already has an owner. Both pointers can therefore let go of it in
            // turn.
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
            // Check boxes come at i = 2, 9, 16 and so on, so i % 2 alternates and the boxes are
            // off and on in turn.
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
            // The "Text " prefix marks the text boxes' runs: the straight replay finds them by it,
            // and the captions and list rows of the other controls start with other words. Change
            // it here, in FormThroughHost and in FormStraightWithCairo together.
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
        // With the offset of 50, a list ends at 700 of its cell's 750 units and a control's width
        // at 950 of 1000, so neighbours don't overlap.
        control->SetSize(900, i % 7 == 5 ? 650 : 250);
        form->Insert(control);
    }
    return form;
}

// A text no earlier frame showed.
std::u16string FreshSuffix(int frame, std::size_t index)
{
    // Frame 3 and index 5 give "3.5". The dot keeps pairs apart that would otherwise run together,
    // such as 1 and 11 against 11 and 1. The digits and dot are ASCII, so they can be widened one
    // by one.
    const std::string digits = std::to_string(frame) + "." + std::to_string(index);
    return {digits.begin(), digits.end()};
}

// Sets up the form, its window and the process-wide view factory and control painter, and takes
// them down again. Since those two instances are shared, and the destructor clears them, two
// scenes must not be alive at once.
struct CBenchScene {
    CBenchScene()
    {
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        // The factory and the painter are installed before Attach, so they are in place for
        // whatever the form builds or measures from then on.
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CBenchViewFactory));
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
        model = MakeForm();
        form.root = model.Get();
        form.Attach(window);
    }
    ~CBenchScene()
    {
        // Detached first, while the factory, the painter and the window are still there.
        form.Detach();
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        DrawingLib::CControlPainter::SetInstance(nullptr);
    }
    // The order of the members matters: the window is built on the clock, and the form holds a
    // plain pointer to the model. Members are destroyed in reverse, so the form goes before the
    // model and the window before the clock.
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
    // The text boxes are looked up once, outside the timed loop, so the casts aren't measured. The
    // plain pointers stay good because the scene's model outlives the loop.
    std::vector<Controls::TextBox*> texts;
    for (unsigned i = 0; i < scene.model->Count(); ++i)
        if (auto* text = dynamic_cast<Controls::TextBox*>(scene.model->Item(i).Get()))
            texts.push_back(text);
    int frame = 0;
    for (auto _ : state) {
        if (fresh) {
            // Counted up before use, as in the straight replay, so both sides show the same
            // strings: the first frame's first text box reads "Text 1.0".
            ++frame;
            for (std::size_t i = 0; i < texts.size(); ++i)
                texts[i]->SetText(u"Text " + FreshSuffix(frame, i));
        }
        // Using a pixel of the painted image keeps the compiler from treating the frame's result
        // as unused.
        benchmark::DoNotOptimize(scene.window.Paint().Pixel(0, 0));
    }
}
BENCHMARK_CAPTURE(FormThroughHost, same_strings, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormThroughHost, fresh_strings, true)->Unit(benchmark::kMillisecond);

// What one frame asks of the canvas, in pixels.
struct Op {
    // One drawing request, with all it needs held by value, so a recorded list can outlive the
    // scene it came from. Which fields count depends on the kind.
    enum Kind { Fill, Frame, Line, Text, Ellipse, Icon } kind = Fill;
    // For a line these are its two ends in drawing order, so right may be less than left. For text
    // both corners are the same point, the position of the run.
    Platform::IntRect rect;
    std::uint32_t colour = 0;
    int width = 0;
    std::string text;
    std::string family;
    int pixelHeight = 0;
    // Ellipses: the outline's colour when width is 1. Icons: the icon's
    // pixels as PNG.
    std::uint32_t outline = 0;
    std::vector<std::uint8_t> png;
};

Op MakeOp(Op::Kind kind, Platform::IntRect rect, std::uint32_t colour, int width)
{
    Op op;
    op.kind = kind;
    op.rect = rect;
    // Only the three colour bytes are kept; SetColour reads red from the lowest of them.
    op.colour = colour & 0xFFFFFF;
    op.width = width;
    return op;
}

// Records fills, frames, lines and text runs in pixels as it draws them.
class CRecordingContext : public DrawingLib::CDeviceContext {
public:
    using CDeviceContext::CDeviceContext;
    void FillRect(const CRect& r, std::uint32_t colour) override
    {
        // The record needs final pixels, so the origin and the unit conversion are applied here.
        // The base class gets the untouched rectangle, because passing on the converted one would
        // apply both twice.
        const CRect p = ConvertRectGrow(Moved(r));
        ops.push_back(MakeOp(Op::Fill, {p.left, p.top, p.right, p.bottom}, colour, 0));
        CDeviceContext::FillRect(r, colour);
    }
    void FrameRect(const CRect& r, int width, std::uint32_t colour) override
    {
        const CRect p = ConvertRectGrow(Moved(r));
        // The width is recorded as 1 whatever was asked for, since the replay strokes frames and
        // lines with a single line width of 1. DrawLine does the same.
        ops.push_back(MakeOp(Op::Frame, {p.left, p.top, p.right, p.bottom}, colour, 1));
        CDeviceContext::FrameRect(r, width, colour);
    }
    void DrawLine(CPoint a, CPoint b, int width, std::uint32_t colour, int style) override
    {
        const CPoint pa = ConvertPoint(Moved(a)), pb = ConvertPoint(Moved(b));
        ops.push_back(MakeOp(Op::Line, {pa.x, pa.y, pb.x, pb.y}, colour, 1));
        CDeviceContext::DrawLine(a, b, width, colour, style);
    }
    void SelectFont(Platform::Font* font) override
    {
        // TextOut isn't told the font, so its family and height are remembered here for the runs
        // that follow. Selecting null keeps the last ones. A font height can be negative, hence
        // the absolute value.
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
    // The form's shapes are circles filled with one colour (option buttons).
    void DrawShape(const CstSharedPtr<DrawingLib::GraphicShape::CShape>& shape, const CRect& r) override
    {
        // The visitor yields a result only when the fill is a solid one; a shape with another
        // fill, or none, is recorded in colour 0.
        Utils::CCastVisitor<DrawingLib::Fill::CSolid, DrawingLib::Fill::CVisitor> solid;
        if (shape && shape->GetFill())
            shape->GetFill()->Accept(solid);
        const CRect p = ConvertRectGrow(Moved(r));
        Op op = MakeOp(Op::Ellipse, {p.left, p.top, p.right, p.bottom}, solid.Result() ? solid.Result()->Colour() : 0, 0);
        if (shape && shape->GetOutline()) {
            op.width = 1;
            op.outline = shape->GetOutline()->colour & 0xFFFFFF;
        }
        ops.push_back(std::move(op));
        CDeviceContext::DrawShape(shape, r);
    }
    // The icon where the device context puts it: centred or at an edge as
    // the flags say.
    void DrawIcon(const CRect& r, std::uint32_t imageId, std::uint32_t flags) override
    {
        const DrawingLib::Image::IconEntry& entry = DrawingLib::Image::CRegistry::Instance().Lookup(imageId);
        const CRect p = ConvertRectExact(Moved(r));
        int x = p.left, y = p.top;
        // Bit 2 centres across and wins over bit 4, which aligns right; without either the icon
        // stays at the left. 0x20 and 0x40 do the same downwards. A 16-pixel icon in a rectangle
        // from 0 to 20 lands at x = 2 when centred and at 4 when aligned right.
        if (flags & 2)
            x = p.left + (p.right - p.left - entry.width) / 2;
        else if (flags & 4)
            x = p.right - entry.width;
        if (flags & 0x20)
            y = p.top + (p.bottom - p.top - entry.height) / 2;
        else if (flags & 0x40)
            y = p.bottom - entry.height;
        RecordIcon(entry, x, y);
        CDeviceContext::DrawIcon(r, imageId, flags);
    }
    void DrawIcon(CPoint point, std::uint32_t imageId) override
    {
        const CPoint p = ConvertPoint(Moved(point));
        RecordIcon(DrawingLib::Image::CRegistry::Instance().Lookup(imageId), p.x, p.y);
        CDeviceContext::DrawIcon(point, imageId);
    }
    void RecordIcon(const DrawingLib::Image::IconEntry& entry, int x, int y)
    {
        // An entry without a picture adds no op, so the replay's list of icon surfaces has entries
        // only for icons that were recorded.
        if (!entry.icon)
            return;
        // The icon is drawn alone into an image of its own size and kept as PNG, so the replay can
        // load it with plain Cairo and needs nothing of the toolkit.
        Platform::ImageSurface pixels(entry.width, entry.height);
        pixels.Fill(0);
        Platform::Canvas::ForImage(pixels)->DrawPicture(entry.icon, {0, 0, double(entry.width), double(entry.height)});
        Op op = MakeOp(Op::Icon, {x, y, x + entry.width, y + entry.height}, 0, 0);
        op.png = pixels.PngBytes();
        ops.push_back(std::move(op));
    }
    bool TextOut(int x, int y, const char16_t* chars, int length) override
    {
        const CPoint p = ConvertPoint(Moved(CPoint{x, y}));
        std::string utf8;
        // One byte for each UTF-16 unit keeps the run's length, and a unit outside ASCII becomes a
        // question mark, so the replay has plain ASCII text only.
        for (int i = 0; i < length; ++i)
            utf8 += static_cast<char>(chars[i] < 0x80 ? chars[i] : u'?');
        Op op = MakeOp(Op::Text, {p.x, p.y, p.x, p.y}, textColour, 0);
        op.text = utf8;
        op.family = family;
        op.pixelHeight = pixelHeight;
        ops.push_back(std::move(op));
        return CDeviceContext::TextOut(x, y, chars, length);
    }
    using CDeviceContext::TextOut;
    std::vector<Op> ops;
    // These hold for text drawn before a font or a colour has been selected.
    std::string family = "sans";
    int pixelHeight = 15;
    std::uint32_t textColour = 0;
};

// Paints a control and then its visible children, depth first, so the ops lie in painting order
// with a parent below its children. A child's place is relative to its parent: one at 10, 20 in a
// parent at 100, 50 is painted with its origin at 110, 70.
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
    // The recorder passes each call on to the real device context, so it needs a real canvas, here
    // of the window's size; the image itself is thrown away.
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
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128 / 255 or about 0.5, and blue 1.
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// Cairo calls this again and again while it decodes a PNG. The closure is a span of the bytes not
// yet read, which moves forward with each call; a request for more than is left fails without
// copying.
cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* rest = static_cast<std::span<const std::uint8_t>*>(closure);
    if (rest->size() < length)
        return CAIRO_STATUS_READ_ERROR;
    std::copy_n(rest->begin(), length, data);
    *rest = rest->subspan(length);
    return CAIRO_STATUS_SUCCESS;
}

// The anchor does the measured side's work and no more: the form's own
// fill covers the frame, text is drawn as the canvas draws it (plain
// ASCII text as its characters' glyphs, shaped once per character, see
// StraightText.h), and with fresh strings the text boxes show new texts in
// every frame.
void FormStraightWithCairo(benchmark::State& state, bool fresh)
{
    std::vector<Op> ops;
    {
        // The scene lives only for the recording. It is gone before the timing starts, and the ops
        // keep their own strings and pixels.
        CBenchScene scene;
        ops = RecordFrame(scene);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    cairo_t* cr = cairo_create(surface);
    // One text drawer per font, one surface per icon drawn.
    std::map<std::pair<std::string, int>, std::unique_ptr<CStraightText>> fonts;
    // One entry for each text op, in op order, so the timed loop finds its font by counting and
    // does no map lookup. The icons work the same way.
    std::vector<CStraightText*> textFonts;
    std::vector<cairo_surface_t*> icons;
    for (const Op& op : ops) {
        if (op.kind == Op::Text) {
            // The first use of a family and height inserts a null pointer, which is then filled;
            // later runs in that font share the drawer.
            auto& text = fonts[{op.family, op.pixelHeight}];
            if (!text)
                text = std::make_unique<CStraightText>(StraightFontMap(BRINDLE_FONTCONFIG_FILE), op.family.c_str(),
                                                       op.pixelHeight);
            textFonts.push_back(text.get());
        } else if (op.kind == Op::Icon) {
            // The reader advances this span, not the op's own bytes, and it is needed only during
            // the call.
            std::span<const std::uint8_t> rest(op.png);
            icons.push_back(cairo_image_surface_create_from_png_stream(ReadPngBytes, &rest));
        }
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1);
        // Positions in the lists built above. They start over with each frame and must move once
        // for each op of their kind, or later runs and icons would get the wrong entry.
        std::size_t run = 0, textBox = 0, icon = 0;
        for (const Op& op : ops) {
            SetColour(cr, op.colour);
            // Cairo is given a corner and a size, so the ends are put in order first. Lines use
            // the raw ends instead, as ordering x and y separately would flip a line that rises to
            // the right.
            const double x0 = std::min(op.rect.left, op.rect.right), y0 = std::min(op.rect.top, op.rect.bottom);
            const double w = std::abs(op.rect.right - op.rect.left), h = std::abs(op.rect.bottom - op.rect.top);
            switch (op.kind) {
            case Op::Fill:
                cairo_rectangle(cr, x0, y0, w, h);
                cairo_fill(cr);
                break;
            case Op::Frame:
                // A stroke lies half on each side of its path, so half a pixel inwards puts it on
                // whole pixels. A frame from 0 to 10 has its path from 0.5 to 9.5 and covers
                // pixels 0 and 9.
                cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, w - 1, h - 1);
                cairo_stroke(cr);
                break;
            case Op::Line:
                cairo_move_to(cr, op.rect.left + 0.5, op.rect.top + 0.5);
                cairo_line_to(cr, op.rect.right + 0.5, op.rect.bottom + 0.5);
                cairo_stroke(cr);
                break;
            case Op::Ellipse:
                // Smooth edges, as the shape painter draws figures.
                cairo_save(cr);
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
                cairo_new_path(cr);
                // The scale turns a unit circle into the ellipse and must end before the stroke,
                // or the outline would be widened with it: at 12 x 12 pixels a width of 1 would
                // become 6. The path survives the restore, because Cairo doesn't keep it in the
                // saved state.
                cairo_save(cr);
                cairo_translate(cr, x0 + w / 2, y0 + h / 2);
                cairo_scale(cr, w / 2, h / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
                cairo_restore(cr);
                if (op.width) {
                    // Filling normally clears the path; here the outline still needs it.
                    cairo_fill_preserve(cr);
                    SetColour(cr, op.outline);
                    cairo_stroke(cr);
                } else {
                    cairo_fill(cr);
                }
                cairo_restore(cr);
                break;
            case Op::Icon:
                cairo_save(cr);
                // The clip limits the paint to the icon's rectangle, and the restore lifts it
                // again for the ops that follow.
                cairo_rectangle(cr, x0, y0, w, h);
                cairo_clip(cr);
                cairo_set_source_surface(cr, icons[icon++], x0, y0);
                cairo_paint(cr);
                cairo_restore(cr);
                break;
            case Op::Text: {
                // Advanced before the branch, so a run with a fresh string also uses up its entry.
                CStraightText* text = textFonts[run++];
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. The n-th such run of the frame takes index n, counted from 0.
                if (fresh && op.text.rfind("Text ", 0) == 0) {
                    const std::u16string suffix = FreshSuffix(frame, textBox++);
                    text->Show(cr, "Text " + std::string(suffix.begin(), suffix.end()), op.rect.left, op.rect.top);
                } else {
                    text->Show(cr, op.text, op.rect.left, op.rect.top);
                }
                break;
            }
            }
        }
        // Makes Cairo finish drawing it may have put off, so that the work falls within the frame
        // being timed.
        cairo_surface_flush(surface);
    }
    state.counters["ops"] = static_cast<double>(ops.size());
    // Cairo's objects are plain C handles, so the icon surfaces, the context and the image are
    // released by hand; the text drawers go with their map.
    for (cairo_surface_t* picture : icons)
        cairo_surface_destroy(picture);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK_CAPTURE(FormStraightWithCairo, same_strings, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormStraightWithCairo, fresh_strings, true)->Unit(benchmark::kMillisecond);

} // namespace
