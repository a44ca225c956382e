#pragma once
// Shared by the shape view tests: an application with a book and a sheet,
// a sheet view that places shapes from their absolute anchors, and a view
// factory that maps shape kinds to the shape views.

#include "controls/SheetView.h"
#include "controls/tests/PaintLogSupport.h"
#include "shapes/fuzz/ShapeFuzzRun.h"
#include "drawing/Fill.h"
#include "model/Anchors.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/vba/SheetViews.h"
#include "model/ControlShapes.h"
#include "shapes/GroupShape.h"
#include "shapes/Lines.h"
#include "shapes/PictureShape.h"
#include "shapes/ShapeControl.h"
#include "shapes/TextShape.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace shapes_test {

using Spreadsheet::Shapes::Shape;
using shape_fuzz::PlainShapeView;

// The program's factory; a bare shape, which the program never shows,
// gets the plain shape view so that tests can reach the shape base alone.
class CTestShapeFactory : public Quillan::ControlProxy::CFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        if (VirtualControls::CControl* view = CFactory::Control(model))
            return view;
        auto* shape = Spreadsheet::Cast::To<Shape>(const_cast<Spreadsheet::Vba::ControlData*>(model));
        if (shape && shape->Kind() == 1)
            return new PlainShapeView(shape);
        return nullptr;
    }
};
using CAnchorSheetView = shape_fuzz::CPlacingSheetView;

class ShapeFixture : public ::testing::Test {
protected:
    ShapeFixture()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new CTestShapeFactory));
    }
    ~ShapeFixture() override
    {
        sheetView.reset();
        sheetModel = nullptr;
        sheet = nullptr;
        book = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // A shape of the kind on the sheet at {x, y, w, h} (units, y down from
    // the sheet's top), its extent in EMU to match.
    template <class S = Shape>
    S* AddShape(int x, int y, int w, int h, std::int32_t geometry = 12)
    {
        Spreadsheet::SharedPtr<S> shape;
        if constexpr (std::is_same_v<S, Shape>)
            shape = Spreadsheet::SharedPtr<Shape>::Adopt(new Shape(1));
        else
            shape = Spreadsheet::SharedPtr<S>::Adopt(new S);
        shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(x, y, w, h));
        shape->GetStyle().SetGeometry(geometry);
        shape->GetTransformation().extentWidth = w * 9144 / 10;
        shape->GetTransformation().extentHeight = h * 9144 / 10;
        sheet->GetShapes().Add(shape);
        return shape.Get();
    }

    // A sheet view over the sheet, laid out.
    CAnchorSheetView& SheetView()
    {
        if (!sheetView) {
            sheetModel = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
                new Spreadsheet::Vba::Controls::DatasheetView);
            sheetModel->SetSheet(sheet.Get());
            sheetView = std::make_unique<CAnchorSheetView>(sheetModel.Get());
            sheetView->OnAttach();
        }
        sheetView->LayoutView();
        return *sheetView;
    }
    VirtualControls::CControl* ViewOf(const Shape* shape) { return SheetView().FindChild(shape); }

    static void SetLine(Shape& shape, std::uint32_t rgb, int width)
    {
        auto line = Spreadsheet::MakeShared<Spreadsheet::Shapes::Style::Line>();
        line->SetColor(Spreadsheet::Color::FromRgb(rgb));
        line->width = width;
        shape.GetStyle().SetLine(line);
    }
    static void SetSolidFill(Shape& shape, std::uint32_t rgb)
    {
        shape.GetStyle().SetFill(
            Spreadsheet::MakeShared<Spreadsheet::Shapes::Style::FillSolid>(Spreadsheet::Color::FromRgb(rgb)));
    }

    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> sheetModel;
    std::unique_ptr<CAnchorSheetView> sheetView;
};

} // namespace shapes_test
