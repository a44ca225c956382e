/*
 * Renders a user form with buttons, check boxes, options, a label and a picture, and compares the
 * result with a stored golden image. The models are inserted into the form first; the form's view
 * then gets its child views by way of the installed factory, and the test paints the form and each
 * child on one target. Factory and painters are process-wide, so they are installed before the
 * view exists and cleared at the end.
 */
#include "controls/Buttons.h"
#include "controls/Labels.h"
#include "controls/UserForm.h"

#include "PaintLogSupport.h"
#include "drawing/Image.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "platform/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;
using VirtualControls::CControl;

namespace {

// The form views of this scene's models.
class CSceneViewFactory : public VirtualControls::CProxyFactory {
public:
    CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        // The view constructors take non-const models, hence the cast. The first match wins, so a
        // class derived from another one tested here has to come before it. ToggleButton has no
        // branch of its own and can match only through a base class.
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* box = dynamic_cast<Controls::Checkbox*>(data))
            return new VirtualControls::CCheckBoxControl(box);
        if (auto* option = dynamic_cast<Controls::OptionButton*>(data))
            return new VirtualControls::COptionButtonControl(option);
        if (auto* button = dynamic_cast<Controls::Button*>(data))
            return new VirtualControls::CCommandButton(button);
        if (auto* label = dynamic_cast<Controls::Label*>(data))
            return new VirtualControls::CLabel(label);
        if (auto* image = dynamic_cast<Controls::Image*>(data))
            return new VirtualControls::CImageVba(image);
        return nullptr;
    }
};

template <class T>
SharedPtr<T> Add(Controls::UserForm& form, int left, int top, int width, int height, const std::u16string& caption = {})
{
    // Tops are negative because y falls downwards: -100 lies 100 below the form's top edge.
    auto model = SharedPtr<T>::Adopt(new T);
    model->SetPosition(left, top);
    model->SetSize(width, height);
    // Decided at compile time, so a type outside this base needs no SetCaption; a caption passed
    // for it is ignored.
    if constexpr (std::is_base_of_v<Controls::ControlWithCaption, T>)
        model->SetCaption(caption);
    form.Insert(model);
    return model;
}

} // namespace

TEST(UserFormScene, MatchesItsGolden)
{
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CSceneViewFactory));
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    DrawingLib::Image::CPainter::SetInstance(std::make_shared<DrawingLib::Image::CPainterGdiPlus>());

    auto form = SharedPtr<Controls::UserForm>::Adopt(new Controls::UserForm);
    form->SetSize(2500, 1500);
    Add<Controls::Button>(*form, 100, -100, 1000, 300, u"OK");
    Add<Controls::Button>(*form, 1300, -100, 1000, 300, u"Cancel")->SetEnabled(false);
    auto toggle = Add<Controls::ToggleButton>(*form, 100, -500, 1000, 300, u"Toggle");
    toggle->SetPushed(true);
    Add<Controls::Checkbox>(*form, 1300, -500, 1000, 250, u"Check")->SetValue(_st_variant(1.0));
    Add<Controls::Checkbox>(*form, 1300, -800, 1000, 250, u"Mixed")->SetValue(_st_variant(2.0));
    Add<Controls::OptionButton>(*form, 100, -900, 1000, 250, u"One")->SetChecked(true);
    Add<Controls::OptionButton>(*form, 100, -1150, 1000, 250, u"Two");
    auto label = Add<Controls::Label>(*form, 1300, -1100, 1000, 250, u"Label");
    label->SetBackColor(0xC0FFFF);
    // Overlaps the label, which runs from 1300 to 2300 at the same top, so the order of painting
    // shows in the picture.
    auto image = Add<Controls::Image>(*form, 2000, -1100, 300, 300);
    Platform::ImageSurface picture(8, 8);
    picture.Fill(0xFF2060C0);
    image->SetPictureData(picture.PngBytes());

    VirtualControls::CUserForm view(form.Get());
    view.OnAttach();
    // One child for each of the nine Add calls. An ASSERT, because children are fetched by index
    // next.
    ASSERT_EQ(view.GetChildCount(), 9u);
    view.GetChild(0)->SetFocused(true, nullptr);
    view.GetChild(2)->SetHovered(true);
    // The form's 2500 by 1500 thousandths of an inch make 240 by 144 pixels at 96 dpi; the target
    // has one row more.
    paint_log::PainterTarget t(240, 145);
    view.Paint(t.dc);
    for (const auto& child : view.Children()) {
        child->OnAttach();
        // A child paints in its own coordinates, so the origin moves to its corner first; it is
        // put back after the loop.
        t.dc.SetOrigin({child->GetLeft(), child->GetTop()});
        child->Paint(t.dc);
    }
    t.dc.SetOrigin({0, 0});

    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "controls/tests/data") + "/golden";
    // Text edges may differ by a shade between font rasterisers.
    EXPECT_EQ(Platform::CompareWithGolden(t.image, folder, "user_form_controls", Platform::RenderTolerance()), "");

    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    DrawingLib::CControlPainter::SetInstance(nullptr);
    DrawingLib::Image::CPainter::SetInstance(nullptr);
}
