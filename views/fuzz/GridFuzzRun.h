#pragma once
// One run of the grid over outside bytes: the bytes are read as a book in
// the XML format; when that succeeds, its first worksheet is shown in a grid
// view on a headless window, laid out, scrolled, selected and painted. A
// damaged book must end in the reader's own failure or in a grid that
// draws; a crash, a hang or a sanitizer report is a finding. Shared by the
// fuzz target and the seeded-mutation test.

#include "views/CellLinkFactory.h"
#include "views/DatasheetView.h"
#include "views/GridViewFactory.h"

#include "controls/FormImpl.h"
#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ClipboardModel.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/SheetViews.h"
#include "platform/HeadlessWindow.h"
#include "storage/xml/book/Storage.h"
#include "workbook/Factory.h"
#include "workbook/Serialization.h"
#include "foundation/Stream.h"
#include "foundation/BytesStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <vector>

namespace grid_fuzz {

class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

class CFuzzForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

// Makes and registers the application the runs need, with the workbook
// factory (with the cell links of form controls), the XML storage and the
// grid's view factory.
inline void InstallApplication()
{
    auto* created = new CQuietApplication;
    Spreadsheet::Application::SetInstance(created);
    created->Release();
    // Form controls come with their cell links, as in the program: a
    // file's ControlSource and RowSource texts bind when the book opens.
    created->SetFactory(Spreadsheet::MakeShared<SpreadsheetControls::CFactory<WbLib::CFactory>>());
    XmlStorage::Register(*created);
    VirtualControls::CProxyFactory::SetInstance(
        CstSharedPtr<VirtualControls::CProxyFactory>(new VirtualControls::CGridViewFactory));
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
        book->Open();
    } catch (const CAssertException&) {
        // An internal check of a linked control; the grid still shows.
    }
    Spreadsheet::Datasheet* sheet = nullptr;
    for (unsigned i = 0; i < book->GetSheets().Count() && !sheet; ++i)
        sheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(book->GetSheets().Item(i));
    if (!sheet)
        return true;
    auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
        new Spreadsheet::Vba::Controls::DatasheetView);
    if (book->GetWindows().Count() > 0)
        if (auto* settings = book->GetWindows().Item(0u)->View(sheet)) {
            model->SetViewModel(settings);
            if (auto* pane = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetLayout>(settings->ActivePane().Get()))
                model->SetLayout(pane);
        }
    model->SetWidth(4000);
    model->SetHeight(2500);
    model->SetSheet(sheet);
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window(clock, {384, 240});
    CFuzzForm form;
    form.roots.push_back(model.Get());
    try {
        form.Attach(window);
        form.Start();
        for (const auto& control : form.Controls())
            if (auto* grid = Spreadsheet::Cast::To<VirtualControls::CDatasheetView>(control.Get())) {
                window.Paint();
                grid->OnVerticalScroll(7);
                grid->OnHorizontalScroll(3);
                grid->OnMouseWheel(0, -120, {0, 0});
                grid->Select(_st_range({2, 1}, {2, 1}), _st_range({9, 4}, {9, 4}), 3);
                window.KeyDown(40);
                window.KeyDown(39, {false, true});
                window.Paint();
            }
    } catch (const CAssertException&) {
        // An internal check the message loop reports; nothing broke.
    }
    app.GetClipboard().Clear();
    form.Detach();
    model->SetSheet(nullptr);
    model->SetViewModel(nullptr);
    return true;
}

} // namespace grid_fuzz
