// The worksheet view on a 1920 x 1080 image: a sheet of numbers and text.
// GridRepaintNewTexts lays out and paints a page whose texts no cache holds
// (as after scrolling a page); the anchor draws the same cell fills, grid
// lines, header bands and texts straight with Cairo and Pango.
// GridScrollOneRow moves the top row by one with warm caches.
// Goals: a repaint under 16 ms and within 1.5 times the anchor; a one-row
// scroll under 8 ms.

#include "views/DatasheetView.h"

#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/SheetViews.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// Page steps wrap at kRows - kPage = 5,940, which is 99 pages of 60, so the top row never passes
// 5,880 and a full page below it still lies inside the sheet.
constexpr int kRows = 6000, kColumns = 40;
// Each repaint shows the next page of rows, so no text of it was shaped or
// laid out before (the run ends long before the pages wrap).
constexpr int kPage = 60;

// Each byte becomes one UTF-16 unit, which is right for ASCII alone; CellText makes nothing else.
std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// The text depends on row and column alone, so the sheet's cells and the straight drawing get the
// same content without sharing data. Row 2 gives "Item 85" in column 3 (2 * 41 + 3) and "201.15"
// in column 1 (2 * 100 + 1, then 2 * 7 + 1).
std::string CellText(int row, int column)
{
    char text[32];
    if (column % 3 == 0)
        std::snprintf(text, sizeof text, "Item %d", (row * 41 + column) % 9999);
    else
        std::snprintf(text, sizeof text, "%d.%02d", row * 100 + column, (row * 7 + column) % 100);
    return text;
}

class CBenchGridView : public VirtualControls::CDatasheetView {
public:
    using CDatasheetView::CDatasheetView;
    using CDatasheetView::ClearCaches;
};

struct GridScene {
    GridScene()
    {
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // The instance keeps its own reference, so the one from new can go; released before
        // SetInstance, the application would be destroyed at once. The raw pointer app is good
        // until SetInstance(nullptr).
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                // The column test below has to match the one in CellText, as std::stod throws on
                // "Item" texts. The other columns hold numbers, so "10.10" in row 0, column 10 is
                // stored as 10.1.
                const std::string text = CellText(row, column);
                Spreadsheet::Cell* cell = sheet->GetCell(row, column, true);
                if (column % 3 == 0)
                    cell->SetValue(_st_variant(Wide(text)));
                else
                    cell->SetValue(_st_variant(std::stod(text)));
            }
        model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        model->SetWidth(Utils::PixelsToHiEnglishX(kWidth));
        model->SetHeight(Utils::PixelsToHiEnglishY(kHeight));
        model->SetSheet(sheet.Get());
        view = std::make_unique<CBenchGridView>(model.Get());
        view->OnAttach();
    }
    ~GridScene()
    {
        // Taken down by hand, the view first because it was built on the model. Left to the member
        // destructors, which run after this body, these objects would go only once
        // SetInstance(nullptr) had dropped the application.
        view.reset();
        model = nullptr;
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }
    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> model;
    std::unique_ptr<CBenchGridView> view;
};

void GridRepaintNewTexts(benchmark::State& state)
{
    GridScene scene;
    Platform::ImageSurface image(kWidth, kHeight);
    auto canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    std::int32_t top = 0;
    for (auto _ : state) {
        // Clearing and moving are timed along with the paint, so the figure covers preparing the
        // new page as well as drawing it.
        scene.view->ClearCaches();
        top = (top + kPage) % (kRows - kPage);
        scene.view->SetTopRow(top);
        scene.view->Paint(dc);
    }
    state.counters["records"] = static_cast<double>(scene.view->Records().size());
}
BENCHMARK(GridRepaintNewTexts)->Unit(benchmark::kMillisecond);

void GridScrollOneRow(benchmark::State& state)
{
    GridScene scene;
    // Both tops are visited once before timing, so the loop goes back and forth between rows
    // already seen. It times SetTopRow alone, without a Paint.
    scene.view->SetTopRow(100);
    scene.view->SetTopRow(101);
    std::int32_t top = 100;
    for (auto _ : state) {
        top = top == 100 ? 101 : 100;
        scene.view->SetTopRow(top);
    }
}
BENCHMARK(GridScrollOneRow)->Unit(benchmark::kMillisecond);

// The same page straight with Cairo and Pango: header bands, grid lines,
// cell texts.
void GridStraightWithCairo(benchmark::State& state)
{
    Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* font = pango_font_description_from_string("Calibri");
    pango_font_description_set_absolute_size(font, 15 * PANGO_SCALE);
    constexpr int kCellW = 64, kCellH = 20, kHeaderW = 40, kHeaderH = 20;
    // Whole cells that fit, plus one for a cut-off rest: 1,880 / 64 + 1 = 30 columns, the last
    // starting at x = 1,896 with 24 pixels on the image. Rows come to 1,060 / 20 + 1 = 54.
    const int rows = (kHeight - kHeaderH) / kCellH + 1;
    const int columns = (kWidth - kHeaderW) / kCellW + 1;
    int top = 0;
    for (auto _ : state) {
        top = (top + kPage) % (kRows - kPage);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
        cairo_rectangle(cr, 0, 0, kWidth, kHeaderH);
        cairo_rectangle(cr, 0, 0, kHeaderW, kHeight);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0xDA / 255.0, 0xDC / 255.0, 0xDD / 255.0);
        cairo_set_line_width(cr, 1);
        for (int c = 0; c <= columns; ++c) {
            // Half a pixel puts the centre of the one-pixel line in the middle of a pixel column,
            // so it covers that column instead of straddling two.
            cairo_move_to(cr, kHeaderW + c * kCellW + 0.5, 0);
            cairo_line_to(cr, kHeaderW + c * kCellW + 0.5, kHeight);
        }
        for (int r = 0; r <= rows; ++r) {
            cairo_move_to(cr, 0, kHeaderH + r * kCellH + 0.5);
            cairo_line_to(cr, kWidth, kHeaderH + r * kCellH + 0.5);
        }
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns && c < kColumns; ++c) {
                // Each cell gets a layout of its own, made and released inside the timed loop;
                // making its text is timed too.
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(layout, font);
                const std::string text = CellText(top + r, c);
                pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
                cairo_move_to(cr, kHeaderW + c * kCellW + 3, kHeaderH + r * kCellH + 2);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
            }
    }
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(GridStraightWithCairo)->Unit(benchmark::kMillisecond);

} // namespace
