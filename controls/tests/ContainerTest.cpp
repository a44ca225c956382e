/*
 * Runs form, frame and scrollable views against real models and checks that child views follow the
 * models, that pictures and colours reach the pixels, and that scroll bars drive their view. The
 * fixture installs a global view factory and a global image painter before each test and clears
 * both afterwards. Views obtain their children through that factory, while the painter logs each
 * rectangle it paints for the tiling checks. Control colours hold red in the low byte, whereas
 * surface pixels hold blue there, so 0x0000FF set on a control reads back as 0xFF0000.
 */
#include "controls/ControlContainer.h"
#include "controls/FrameView.h"
#include "controls/Scrollbar.h"
#include "controls/UserForm.h"

#include "PaintLogSupport.h"
#include "drawing/Image.h"
#include "foundation/Units.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

using Spreadsheet::SharedPtr;
using VirtualControls::CControl;
using VirtualControls::CControlVba;
namespace Controls = Spreadsheet::Vba::Controls;

namespace {

template <class T>
SharedPtr<T> New()
{
    return SharedPtr<T>::Adopt(new T);
}

// Plain views for every model; scroll bars get theirs.
class CContainerViewFactory : public VirtualControls::CProxyFactory {
public:
    // The cast gives null for a model that is not a scroll bar, and such a model gets a plain
    // view. The const_cast is there because the view constructors take a mutable model.
    CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* bar = Spreadsheet::Cast::To<Controls::Scrollbar>(data))
            return new VirtualControls::CScrollbarVba(bar);
        return new CControlVba(data);
    }
};

// The program's image painter, counting what it paints.
class CCountingImagePainter : public DrawingLib::Image::CPainterGdiPlus {
public:
    void Paint(DrawingLib::IDeviceContext& dc, const DrawingLib::Image::CContext* context, const CRect& rect) override
    {
        // Logged before the real painting, so the order of the entries is the order of painting.
        rects.push_back(rect);
        CPainterGdiPlus::Paint(dc, context, rect);
    }
    std::vector<CRect> rects;
};

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CContainerViewFactory));
        DrawingLib::Image::CPainter::SetInstance(painter);
    }
    // Both instances are global, so they are reset here to keep one test's factory and painter
    // from reaching the next.
    void TearDown() override
    {
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        DrawingLib::Image::CPainter::SetInstance(nullptr);
    }
    // Counts direct children only, and counts a model twice when two views show it. Views nested
    // deeper are not found.
    static int ViewsOf(const CControl& container, const Spreadsheet::Vba::ControlData* model)
    {
        int n = 0;
        for (const auto& child : container.Children())
            n += VirtualControls::GetModel(child.Get()) == model;
        return n;
    }
    static std::vector<std::uint8_t> Png(int w, int h)
    {
        Platform::ImageSurface image(w, h);
        // Opaque blue in the surface's pixel order, which the pixel checks read back as 0x0000FF.
        image.Fill(0xFF0000FF);
        return image.PngBytes();
    }

    std::shared_ptr<CCountingImagePainter> painter = std::make_shared<CCountingImagePainter>();
    SharedPtr<Controls::UserForm> form = New<Controls::UserForm>();
};

} // namespace

TEST_F(ContainerTest, ChildViewsFollowAttachAndTheModel)
{
    auto first = New<Controls::Button>();
    auto second = New<Controls::Label>();
    form->Insert(first);
    form->Insert(second);
    VirtualControls::CUserForm view(form.Get());
    view.OnAttach();
    view.OnDetach();
    EXPECT_EQ(view.GetChildCount(), 0u);
    // Attaching again must rebuild the views without doubling them: two models, two children.
    view.OnAttach();
    ASSERT_EQ(view.GetChildCount(), 2u);
    EXPECT_EQ(ViewsOf(view, first.Get()), 1);

    // Added while shown: a view at once, after the others.
    auto third = New<Controls::Label>();
    form->Insert(third);
    ASSERT_EQ(view.GetChildCount(), 3u);
    EXPECT_EQ(VirtualControls::GetModel(view.GetChild(2)), third.Get());

    // Removing a model removes only the first view that shows it.
    view.CreateChild(first.Get());
    // CreateChild does not look for an existing view, so the first model now has two and the form
    // four children.
    EXPECT_EQ(ViewsOf(view, first.Get()), 2);
    form->RemoveAt(0);
    EXPECT_EQ(ViewsOf(view, first.Get()), 1);
    // Four children less the one removed view leaves three, although only two models remain in the
    // form.
    EXPECT_EQ(view.GetChildCount(), 3u);

    // A control inserted into another container is not ours.
    auto frame = New<Controls::Frame>();
    // The frame is not in the form yet, so this insertion must not reach the form's view.
    frame->Insert(New<Controls::Label>());
    EXPECT_EQ(view.GetChildCount(), 3u);
    // Not even inside a container of ours.
    form->Insert(frame);
    // The frame itself adds one child; the label it already holds is not counted among the form's
    // children.
    ASSERT_EQ(view.GetChildCount(), 4u);
    frame->Insert(New<Controls::Label>());
    EXPECT_EQ(view.GetChildCount(), 4u);
}

TEST_F(ContainerTest, TiledPictureRepeatsInWholeTiles)
{
    form->SetPicture(Png(10, 10));
    // The last argument selects tiling; the test below passes false and gets a single picture at
    // the top left.
    form->LoadPicture(0, 0, true);
    // 25 by 15 pixels with a 10 pixel tile needs columns at 0, 10 and 20 and rows at 0 and 10, so
    // the last tiles run past the form's edges.
    form->SetWidth(Utils::PixelsToHiEnglishX(25));
    form->SetHeight(Utils::PixelsToHiEnglishY(15));
    VirtualControls::CUserForm view(form.Get());
    view.OnAttach();
    paint_log::PainterTarget t(30, 20);
    view.Paint(t.dc);
    ASSERT_EQ(painter->rects.size(), 6u); // 3 x 2
    EXPECT_EQ(painter->rects[1].left, Utils::PixelsToHiEnglishX(10));
    // Entry 3 starts the second row because tiles are painted row by row, three to a row.
    EXPECT_EQ(painter->rects[3].top, -Utils::PixelsToHiEnglishY(10));

    // A picture that cannot be decoded has no size and tiles nothing.
    painter->rects.clear();
    // The log is shared by all views of this test, hence the clearing above before the second view
    // paints.
    form->SetPicture({1, 2, 3});
    VirtualControls::CUserForm broken(form.Get());
    broken.OnAttach();
    broken.Paint(t.dc);
    EXPECT_TRUE(painter->rects.empty());
}

TEST_F(ContainerTest, UserFormFillsWithItsColourUnderThePicture)
{
    form->SetWidth(Utils::PixelsToHiEnglishX(40));
    form->SetHeight(Utils::PixelsToHiEnglishY(40));
    {
        // The inner scope ends this view before the model gets its colour and picture.
        VirtualControls::CUserForm view(form.Get());
        paint_log::PainterTarget t(40, 40);
        view.Paint(t.dc);
        EXPECT_EQ(t.image.Pixel(20, 20) & 0xFFFFFF, 0xF0F0F0u); // BackColor 0 is not black
    }
    form->SetBackColor(0x00FF00);
    form->SetPicture(Png(10, 10));
    form->LoadPicture(0, 0, false); // clipped, top left
    VirtualControls::CUserForm view(form.Get());
    view.OnAttach();
    paint_log::PainterTarget t(40, 40);
    view.Paint(t.dc);
    EXPECT_EQ(t.image.Pixel(5, 5) & 0xFFFFFF, 0x0000FFu); // the blue picture over the fill
    // Pixel 30 lies outside the 10 pixel picture, so the fill shows there.
    EXPECT_EQ(t.image.Pixel(30, 30) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(ContainerTest, FrameShowsItsChildrenItsBorderAndASetColour)
{
    auto frame = New<Controls::Frame>();
    frame->SetWidth(Utils::PixelsToHiEnglishX(40));
    frame->SetHeight(Utils::PixelsToHiEnglishY(40));
    auto label = New<Controls::Label>();
    frame->Insert(label);
    VirtualControls::CFrameView view(frame.Get());
    view.OnAttach();
    EXPECT_EQ(ViewsOf(view, label.Get()), 1);
    // Without a colour of its own the parent shows through.
    EXPECT_TRUE(view.IsTransparent());
    frame->SetBackColor(0x00FF00);
    frame->SetBorderStyle(1);
    frame->SetBorderColor(0x0000FF);
    EXPECT_FALSE(view.IsTransparent());
    paint_log::PainterTarget t(40, 40);
    view.Paint(t.dc);
    EXPECT_EQ(t.image.Pixel(20, 20) & 0xFFFFFF, 0x00FF00u);
    // The leftmost pixel column belongs to the border, while the centre pixel above shows the
    // fill.
    EXPECT_EQ(t.image.Pixel(0, 20) & 0xFFFFFF, 0xFF0000u); // the red border
}

namespace {

// Records what the scroll bar mixin reports: each vertical scroll value in order, and how often a
// vertical bar was created after construction.
class CScrollingView : public VirtualControls::CControlWithScrollbars<CControlVba> {
public:
    using CControlWithScrollbars::CControlWithScrollbars;
    void OnVerticalScroll(std::uint32_t value) override { vertical.push_back(value); }
    void OnVerticalScrollbarCreated() override { ++created; }
    std::vector<std::uint32_t> vertical;
    int created = 0;
};

} // namespace

TEST_F(ContainerTest, ScrollBarsAreMirroredAndOnlyTheCurrentOneScrolls)
{
    auto list = New<Controls::List>();
    auto bar = New<Controls::Scrollbar>();
    list->SetVerticalScrollbar(bar.Get());
    CScrollingView view(list.Get());
    // The bar has its view straight after construction; no OnAttach is needed.
    EXPECT_EQ(ViewsOf(view, bar.Get()), 1);
    bar->SetScrollValue(7);
    EXPECT_EQ(view.vertical, (std::vector<std::uint32_t>{7}));

    auto replacement = New<Controls::Scrollbar>();
    list->SetVerticalScrollbar(replacement.Get());
    EXPECT_EQ(ViewsOf(view, bar.Get()), 0);
    EXPECT_EQ(ViewsOf(view, replacement.Get()), 1);
    // The first bar was mirrored during base class construction, when a virtual call cannot reach
    // the override in CScrollingView. Only the replacement is counted.
    EXPECT_EQ(view.created, 1);
    // The old bar, still heard, no longer scrolls the view.
    view.Subscribe(&bar->Sender());
    bar->SetScrollValue(9);
    replacement->SetScrollValue(3);
    // The 9 from the old bar is absent; 7 came while that bar was current and 3 from its
    // replacement.
    EXPECT_EQ(view.vertical, (std::vector<std::uint32_t>{7, 3}));
}
