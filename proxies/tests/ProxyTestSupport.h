#pragma once
// Shared by the factory's tests: an application with the workbook factory,
// a book with one worksheet, and the program's view factory installed.

#include "model/Anchors.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "proxies/ControlProxyFactory.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

namespace proxies_test {

class ProxyFixture : public ::testing::Test {
protected:
    ProxyFixture()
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
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    }
    ~ProxyFixture() override
    {
        sheet = nullptr;
        book = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // A shape of the kind on the sheet at {x, y, w, h} (units, y down).
    template <class S>
    S* AddShape(int x, int y, int w, int h)
    {
        auto shape = Spreadsheet::SharedPtr<S>::Adopt(new S);
        shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(x, y, w, h));
        shape->GetTransformation().extentWidth = w * 9144 / 10;
        shape->GetTransformation().extentHeight = h * 9144 / 10;
        // The size a sheet view gives the shape's view.
        shape->SetWidth(w);
        shape->SetHeight(h);
        sheet->GetShapes().Add(shape);
        return shape.Get();
    }

    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
};

} // namespace proxies_test
