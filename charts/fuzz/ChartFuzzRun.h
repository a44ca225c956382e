#pragma once
// One run of the charts over outside bytes: the bytes are read as a book in
// the XML format; when that succeeds, every chart on its sheets is
// refreshed, shown in a chart view, laid out at two sizes and zooms, and
// painted; then a cell its series may read changes and the book
// recalculates. A damaged book must end in the reader's own failure or in
// charts that draw; a crash, a hang or a sanitizer report is a finding.
// Shared by the fuzz target and the seeded-mutation test.

#include "charts/AreaView.h"
#include "charts/ChartFactory.h"

#include "drawing/DeviceContext.h"
#include "foundation/Assert.h"
#include "foundation/Stream.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"
#include "storage/xml/book/Storage.h"
#include "workbook/Factory.h"
#include "foundation/BytesStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace chart_fuzz {

class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

// Makes and registers the application the runs need: the chart logic over
// the workbook factory, and the XML storage.
inline void InstallApplication()
{
    auto* created = new CQuietApplication;
    Spreadsheet::Application::SetInstance(created);
    created->Release();
    created->SetFactory(Spreadsheet::MakeShared<ChartLib::CFactory<WbLib::CFactory>>());
    XmlStorage::Register(*created);
}

inline void ShowChart(Spreadsheet::Charts::Area& area)
{
    area.Rebuild();
    ChartUI::CAreaImpl view(&area);
    view.OnAttach();
    Platform::ImageSurface image(120, 90);
    std::unique_ptr<Platform::Canvas> canvas(Platform::Canvas::ForImage(image));
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    for (const double zoom : {1.0, 0.5}) {
        view.zoom = zoom;
        view.OnZoomChanged();
        // The host drops a paint that fails an internal check; so does this.
        try {
            view.Paint(dc);
        } catch (const CAssertException&) {
        }
    }
}

// False when the reader refused the bytes.
inline bool Run(const std::uint8_t* data, std::size_t size)
{
    Spreadsheet::Application& app = Spreadsheet::Application::Instance();
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    Spreadsheet::BytesStream stream(data, size);
    if (!book->LoadFromStream(stream, u".xml", u"Packed"))
        return false;
    Spreadsheet::Datasheet* firstSheet = nullptr;
    for (unsigned i = 0; i < book->GetSheets().Count(); ++i) {
        Spreadsheet::Sheet* sheet = book->GetSheets().Item(i);
        if (!sheet)
            continue;
        if (!firstSheet)
            firstSheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet);
        Spreadsheet::ShapeList& shapes = sheet->GetShapes();
        for (unsigned k = 0; k < shapes.Count() && k < 16; ++k)
            if (auto* area = Spreadsheet::Cast::To<Spreadsheet::Charts::Area>(shapes.Item(k).Get()))
                ShowChart(*area);
    }
    if (firstSheet) {
        firstSheet->GetCell(0, 1, true)->SetValue(_st_variant(7.5));
        book->Calculate(true, Spreadsheet::Book::NoSheet);
    }
    return true;
}

} // namespace chart_fuzz
