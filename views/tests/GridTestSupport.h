/*
 * Builds the surroundings a grid test needs and takes them down again. The fixture's constructor
 * installs the application and the factories, makes a book with one sheet and a control model
 * sized in pixels; Show then hands the model to the form, starts it and finds the grid view among
 * the form's controls. Tests act on the sheet, the model or the window, and turn cells into window
 * pixels through the view. Message boxes and popup menus are recorded for the test to read. The
 * application is reached through a process-wide instance, so one fixture should live at a time.
 */
#pragma once
// A worksheet view hosted the way the book window hosts it: made by the
// view factory for a worksheet control model, in a form attached to a
// headless window. Input goes through the window's events.

#include "views/DatasheetView.h"
#include "views/GridViewFactory.h"
#include "views/fuzz/GridFuzzRun.h"

#include "controls/FormImpl.h"
#include "drawing/Image.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ClipboardModel.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/SheetViews.h"
#include "platform/HeadlessWindow.h"
#include "storage/xml/book/Storage.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace grid_test {

// Keeps the prompt of a message box and answers 0 at once, so a test never waits for a user.
class CRecordingApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        messages.push_back(prompt);
        return 0;
    }
    std::vector<std::u16string> messages;
};

class CGridForm : public VirtualForm::CFormImpl {
public:
    // Adds to the caller's list and leaves what is already there.
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    void ShowPopupMenu(VirtualControls::CControl* control, CPoint point) override
    {
        // A menu asked for without a control is still recorded, with an empty name, so a test can
        // count it and check its point.
        menus.push_back({control ? control->GetPopupMenu() : std::u16string(), point});
    }
    struct Menu {
        std::u16string name;
        CPoint at;
    };
    // Plain pointers: the fixture's model reference keeps the entry alive, which is why the form
    // is detached before that reference is dropped.
    std::deque<Spreadsheet::Vba::ControlData*> roots;
    std::vector<Menu> menus;
};

// Units of n pixels.
inline int Px(int n) { return Utils::PixelsToHiEnglishX(n); }

// Show must come before Middle, Layout and Selected, which use the view pointer without checking
// it. Put and AddSheet need only the book and work before or after it.
class CGridFixture {
public:
    explicit CGridFixture(int widthPx = 640, int heightPx = 400)
        : window(clock, {widthPx, heightPx}), app(new CRecordingApplication)
    {
        Spreadsheet::Application::SetInstance(app);
        // Gives up the reference held since construction; the installed instance then keeps the
        // application alive, and app stays a plain pointer to it.
        app->Release();
        // Has to be in place before the book, the sheet and any defined name are created, as they
        // all come from this factory.
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        XmlStorage::Register(*app);
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new VirtualControls::CGridViewFactory));
        DrawingLib::Image::CPainter::SetInstance(std::make_shared<DrawingLib::Image::CPainterGdiPlus>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        // The book gets its first sheet before it is opened.
        sheet = AddSheet(u"Sheet1");
        book->Open();
        model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        model->SetWidth(Utils::PixelsToHiEnglishX(widthPx));
        model->SetHeight(Utils::PixelsToHiEnglishY(heightPx));
        width = widthPx;
        height = heightPx;
    }
    virtual ~CGridFixture()
    {
        // The clipboard does not hold its book: let it go first.
        app->GetClipboard().Clear();
        // The form goes before the model, the sheet and the book it shows; the application goes
        // last, since the steps before it may still ask for it.
        form.Detach();
        model = nullptr;
        sheet = nullptr;
        book = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }

    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> AddSheet(const std::u16string& name)
    {
        // The current count serves as the new sheet's index, so it goes to the end: with one sheet
        // present the new one gets index 1.
        auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            app->GetFactory().CreateDatasheet(book.Get(), book->GetSheets().Count()));
        added->SetName(name);
        book->GetSheets().Add(added.Get());
        return added;
    }

    // Shows the sheet in the form; the view is the one the factory made.
    VirtualControls::CDatasheetView& Show(Spreadsheet::Datasheet* shown = nullptr)
    {
        // Without an argument the fixture's first sheet is shown.
        model->SetSheet(shown ? shown : sheet.Get());
        // The model must be among the roots before the form starts. Each call adds it again, so
        // call Show once per fixture.
        form.roots.push_back(model.Get());
        form.Attach(window);
        form.Start();
        for (const auto& control : form.Controls())
            if (auto* grid = Spreadsheet::Cast::To<VirtualControls::CDatasheetView>(control.Get()))
                view = grid;
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // The window pixel at a point of the view (units, y up).
    static Platform::IntPoint At(CPoint p)
    {
        // Units are thousandths of an inch and window y grows downwards, hence the minus sign: at
        // 96 dpi the point (1000, -500) becomes pixel (96, 48).
        return {static_cast<int>(std::lround(p.x * Utils::GetScreenDpi(true) / 1000.0)),
                static_cast<int>(std::lround(-p.y * Utils::GetScreenDpi(false) / 1000.0))};
    }
    // The middle of a cell's rectangle.
    Platform::IntPoint Middle(const _st_range& cell)
    {
        const CRect r = view->RangeToRect(cell);
        return At({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    static _st_range Cell(const char* a1) { return _st_range::FromText(a1); }
    Spreadsheet::Vba::Controls::DatasheetLayout& Layout() { return *view->Layout(); }
    // Gives the first selected range only, or a default range when nothing is selected.
    _st_range Selected() const
    {
        const auto& ranges = view->Layout()->Selection().ranges;
        return ranges.empty() ? _st_range() : ranges.front();
    }
    Spreadsheet::Cell& Put(const char* a1, const _st_variant& value)
    {
        // For a text that names an area, only its first cell gets the value.
        const _st_range r = Cell(a1);
        Spreadsheet::Cell* cell = sheet->GetCell(r.first.row, r.first.column, true);
        cell->SetValue(value);
        return *cell;
    }

    // Declared before the window, which is constructed with it and so is also destroyed before it.
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window;
    CRecordingApplication* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> model;
    CGridForm form;
    // Null until Show has found the view.
    VirtualControls::CDatasheetView* view = nullptr;
    int width;
    int height;
};

// The book as the XML format writes it, loaded into a new book.
inline Spreadsheet::SharedPtr<Spreadsheet::Book> ThroughXml(Spreadsheet::Application& app, Spreadsheet::Book& book)
{
    const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(book, false);
    auto loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    Spreadsheet::BytesStream stream(bytes.data(), bytes.size());
    // A failed load is reported but does not stop the test, and the book is returned all the same.
    EXPECT_TRUE(loaded->LoadFromStream(stream, u".xml", u"Packed"));
    return loaded;
}

} // namespace grid_test
