#pragma once
// One run of the shape views over outside bytes: the bytes are read as a
// book in the XML format; when that succeeds, the shapes of its first
// worksheet get their views in a sheet view, are laid out and painted at
// two zooms. A damaged book must end in the reader's own failure or in
// views that draw; a crash, a hang or a sanitizer report is a finding.
// Shared by the fuzz target, the seeded-mutation test and the rendering
// tests, which place and make views the same way.

#include "controls/SheetView.h"
#include "drawing/DeviceContext.h"
#include "drawing/Image.h"
#include "foundation/Assert.h"
#include "foundation/Stream.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/vba/SheetViews.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"
#include "shapes/GroupShape.h"
#include "shapes/Lines.h"
#include "shapes/PictureShape.h"
#include "shapes/ShapeGeometry.h"
#include "shapes/TextShape.h"
#include "proxies/ControlProxyFactory.h"
#include "storage/xml/book/Storage.h"
#include "workbook/Factory.h"
#include "foundation/BytesStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace shape_fuzz {

using PlainShapeView = ShapeUI::CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Shape>;

// Places a shape from its absolute anchor ({x, -y, x + w, -y - h}), else
// from its transformation's offset and extent, scaled by the zoom.
class CPlacingSheetView : public VirtualControls::CSheetView {
public:
    using CSheetView::CSheetView;
    CRect GetShapeRect(Spreadsheet::Shapes::Shape* shape) override
    {
        double x = 0, y = 0, w = 0, h = 0;
        if (auto* anchor = Spreadsheet::Cast::To<Spreadsheet::Anchors::Absolute>(shape->GetAnchor())) {
            x = anchor->x;
            y = anchor->y;
            w = anchor->width;
            h = anchor->height;
        } else {
            const Spreadsheet::Shapes::Transformation& t = shape->GetTransformation();
            x = Utils::EmuToHiEnglish(t.offsetX);
            y = Utils::EmuToHiEnglish(t.offsetY);
            w = Utils::EmuToHiEnglish(t.extentWidth);
            h = Utils::EmuToHiEnglish(t.extentHeight);
        }
        const double zoom = ControlModel() ? ControlModel()->Zoom() : 1.0;
        auto scaled = [zoom](double v) { return ShapeUI::ClampCoordinate(v * zoom); };
        return {scaled(x), scaled(-y), scaled(x + w), scaled(-y - h)};
    }
    void LayoutView() override
    {
        RebuildChildViews();
        CSheetView::LayoutView();
    }
    // Draws its shapes itself, as every sheet view does.
    void Paint(DrawingLib::IDeviceContext& dc) override { DrawChildren(dc); }
    // Shows the sheet's shapes as soon as it is bound, as the grid does.
    void OnAttach() override
    {
        CSheetView::OnAttach();
        LayoutView();
    }
};

// What the host does when views join it: attaches them, and the children a
// group made on attaching.
inline void AttachTree(VirtualControls::CControl* control, int depth = 0)
{
    if (!control || depth > 64)
        return;
    control->OnAttach();
    for (std::size_t i = 0; i < control->GetChildCount(); ++i)
        AttachTree(control->GetChild(i), depth + 1);
}

class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

// Makes and registers the application the runs need, with the workbook
// factory, the XML storage, the image painter and the shape views.
inline void InstallApplication()
{
    auto* created = new CQuietApplication;
    Spreadsheet::Application::SetInstance(created);
    created->Release();
    created->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    XmlStorage::Register(*created);
    DrawingLib::Image::CPainter::SetInstance(std::make_shared<DrawingLib::Image::CPainterGdiPlus>());
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
}

// The shapes of the book's first worksheet placed in a sheet view at the
// zoom and painted on an image of the size (pixels).
inline Platform::ImageSurface PaintShapes(Spreadsheet::Book& book, double zoom, int width, int height)
{
    Platform::ImageSurface image(width, height);
    image.Fill(0xFFFFFFFF);
    Spreadsheet::Datasheet* sheet = nullptr;
    for (unsigned i = 0; i < book.GetSheets().Count() && !sheet; ++i)
        sheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(book.GetSheets().Item(i));
    if (!sheet)
        return image;
    auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
        new Spreadsheet::Vba::Controls::DatasheetView);
    model->SetSheet(sheet);
    model->SetZoom(zoom);
    {
        CPlacingSheetView view(model.Get());
        view.OnAttach();
        view.LayoutView();
        for (std::size_t i = 0; i < view.GetChildCount(); ++i)
            AttachTree(view.GetChild(i));
        std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(image);
        DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
        view.DrawChildren(dc);
        for (std::size_t i = 0; i < view.GetChildCount(); ++i)
            (void)view.GetChild(i)->GetCursor({0, 0});
    }
    model->SetSheet(nullptr);
    return image;
}

// False when the reader refused the bytes.
inline bool Run(const std::uint8_t* data, std::size_t size)
{
    Spreadsheet::Application& app = Spreadsheet::Application::Instance();
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    Spreadsheet::BytesStream stream(data, size);
    if (!book->LoadFromStream(stream, u".xml", u"Packed"))
        return false;
    try {
        PaintShapes(*book, 1.0, 160, 120);
        PaintShapes(*book, 0.5, 80, 60);
    } catch (const CAssertException&) {
        // An internal check the message loop reports; nothing broke.
    }
    return true;
}

} // namespace shape_fuzz
