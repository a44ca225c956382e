#pragma once
// The application's factory: the VBA object model's factory, plus the
// application's workbook window with its main frame, the command-bar
// controls the program has (commands, popups, separators), and the table
// filter button. Charts come with their logic layers, which read their
// series from cells; the form controls of sheets and of user forms follow
// their linked cells.

#include "charts/ChartFactory.h"
#include "views/CellLinkFactory.h"
#include "vba/objects/ObjectFactory.h"

namespace Quillan {

class CFactory : public ChartLib::CFactory<SpreadsheetControls::CFactory<VBE::CFactory>> {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // The program's book type (Quillan::CBook).
    Spreadsheet::Book* CreateBook() override;
    // The first window of the first book creates the main frame; a window
    // made while the main frame shows one gets a frame of its own.
    Spreadsheet::SharedPtr<Spreadsheet::Window> CreateWindow(Spreadsheet::WindowServices& book) override;
    // Commands (1), popups (3) and separators (5); every other kind is null.
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> CreateMenuControl(std::int32_t kind) override;
    // 4098: the table filter drop-down button (a drop-down button, kind
    // 4097, border style 1); other kinds as the model makes them.
    Spreadsheet::Shapes::Shape* CreateShape(std::int32_t kind) override;
    // The screen's theme (WinLib::CTheme) for every book.
    Spreadsheet::Theme::Theme* CreateTheme() override;
    // Embedded documents the desktop opens (WinLib::COleObject).
    Spreadsheet::OleObject* CreateOleObject() override;
    // User forms with their windows; their list and combo boxes fill from
    // their RowSource range and follow their ControlSource cell.
    Spreadsheet::Vba::Form* CreateForm() override;
    Spreadsheet::Vba::Control* CreateControl(std::int32_t kind) override;
};

} // namespace Quillan
