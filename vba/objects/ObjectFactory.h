#pragma once
// The factory of the VBA object model: the workbook logic's objects, with
// the VBA project and its modules made with their executable sides. The
// application's factory derives from it.

#include "workbook/Factory.h"

namespace VBE {

class CFactory : public WbLib::CFactory {
public:
    // The book with its VBA layer right on the model's book.
    Spreadsheet::Book* CreateBook() override;
    Spreadsheet::Vba::Project* CreateProject(Spreadsheet::Vba::BookLink* book) override;
    Spreadsheet::Vba::CodeModule* CreateCodeModule() override;
    Spreadsheet::Vba::ObjectModule* CreateObjectModule() override;
    // A worksheet's sort settings that sort and are visible to VBA.
    Spreadsheet::Sort::Sort* CreateSort(Spreadsheet::Datasheet* owner) override;
    // Named icons that read their picture files.
    Spreadsheet::CustomIcons* CreateCustomIcons() override;
    // Sheets come with their VBA layer.
    Spreadsheet::Datasheet* CreateDatasheet(Spreadsheet::BookServices* book, std::uint32_t sheetNumber) override;
    Spreadsheet::Chartsheet* CreateChartsheet(Spreadsheet::BookServices* book, std::uint32_t sheetNumber) override;
    Spreadsheet::SharedPtr<Spreadsheet::Window> CreateWindow(Spreadsheet::WindowServices& book) override;
    // The shapes VBA reaches come with their VBA layer; the data-selection
    // drop-down, groups and other kinds as the model makes them.
    Spreadsheet::Shapes::Shape* CreateShape(std::int32_t kind) override;
    // User forms and their controls answer VBA and copy with their layers.
    Spreadsheet::Vba::Control* CreateControl(std::int32_t kind) override;
    Spreadsheet::Vba::Form* CreateForm() override;
    // Command bars and their commands, popups and separators answer VBA;
    // the image and push buttons have no VBA side.
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Bars> CreateBars() override;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Bar> CreateBar() override;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> CreateMenuControl(std::int32_t kind) override;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Controls> CreateControls(Spreadsheet::Menu::ControlParent& owner) override;
};

} // namespace VBE
