/*
 * Makes the model's objects as layered classes: the plain model type is the innermost template
 * argument, and the classes around it add behaviour, VBA's members among it. Callers receive the
 * model type and need not know the layers. Shape and menu kinds without a class here are passed on
 * to the WbLib factory.
 */
#include "vba/objects/ObjectFactory.h"

#include "vba/objects/Book.h"
#include "vba/objects/CommandBars.h"
#include "vba/objects/ModuleObjects.h"
#include "vba/objects/ShapeObject.h"
#include "vba/objects/Sheet.h"
#include "vba/objects/SortObject.h"
#include "vba/objects/Window.h"

#include "model/Chartsheet.h"
#include "model/ControlShapes.h"
#include "model/ShapeList.h"
#include "workbook/Cell.h"
#include "workbook/extractors/CustomIcons.h"
#include "workbook/extractors/SortApply.h"

namespace VBE {

Spreadsheet::Book* CFactory::CreateBook()
{
    // Inside this namespace the unqualified CBook is the VBA layer. It sits directly on the
    // model's book, and the workbook, format and serialization layers derive from it in turn, so
    // an outer override is reached first.
    return Made(new Serialization::CBook<FormatProcessor::CBook<WbLib::CBook<CBook<Spreadsheet::Book>>>>);
}

// The project's constructor subscribes to the book, which may itself still be under construction
// at this point.
Spreadsheet::Vba::Project* CFactory::CreateProject(Spreadsheet::Vba::BookLink* book) { return new CVbaProject(book); }

Spreadsheet::Vba::CodeModule* CFactory::CreateCodeModule() { return new CCodeModule; }

Spreadsheet::Vba::ObjectModule* CFactory::CreateObjectModule() { return new CObjectModule; }

Spreadsheet::Sort::Sort* CFactory::CreateSort(Spreadsheet::Datasheet* owner)
{
    return new CSort<SpreadsheetExtractors::Sort::CSort<Spreadsheet::Sort::Sort>>(owner);
}

Spreadsheet::CustomIcons* CFactory::CreateCustomIcons() { return new WinLib::CCustomIcons<Spreadsheet::CustomIcons>; }

Spreadsheet::Datasheet* CFactory::CreateDatasheet(Spreadsheet::BookServices* book, std::uint32_t sheetNumber)
{
    // The VBA layer again lies between the model sheet and the workbook layer, while a chart sheet
    // below gets the VBA layer alone.
    return new WbLib::CDatasheet<CDatasheet<Spreadsheet::Datasheet>>(book, sheetNumber);
}

Spreadsheet::Chartsheet* CFactory::CreateChartsheet(Spreadsheet::BookServices* book, std::uint32_t sheetNumber)
{
    return new CSheet<Spreadsheet::Chartsheet>(book, sheetNumber);
}

Spreadsheet::SharedPtr<Spreadsheet::Window> CFactory::CreateWindow(Spreadsheet::WindowServices& book)
{
    // The service is taken by reference, so the address passed on is that of an existing object.
    return Spreadsheet::MakeShared<CWindow<Spreadsheet::Window>>(&book);
}

Spreadsheet::Shapes::Shape* CFactory::CreateShape(std::int32_t kind)
{
    namespace S = Spreadsheet::Shapes;
    // Combo boxes and text boxes have VBA classes of their own; the other kinds listed share the
    // general shape wrapper.
    switch (kind) {
    case S::Unknown::KindCode: return new CShape<S::Unknown>;
    case S::Button::KindCode: return new CShape<S::Button>;
    case S::Checkbox::KindCode: return new CShape<S::Checkbox>;
    case S::ComboBox::KindCode: return new Shapes::CComboBox<S::ComboBox>;
    case S::Connector::KindCode: return new CShape<S::Connector>;
    case S::Frame::KindCode: return new CShape<S::Frame>;
    case S::Image::KindCode: return new CShape<S::Image>;
    case S::ListControl::KindCode: return new CShape<S::ListControl>;
    case S::Note::KindCode: return new CShape<S::Note>;
    case S::RadioButton::KindCode: return new CShape<S::RadioButton>;
    case S::Scroll::KindCode: return new CShape<S::Scroll>;
    case S::Spin::KindCode: return new CShape<S::Spin>;
    case S::Text::TextBoxKind: return new Shapes::CText<S::Text>;
    // The base class is named explicitly: an unqualified call would come back to this override and
    // recurse without end.
    default: return WbLib::CFactory::CreateShape(kind);
    }
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Bars> CFactory::CreateBars()
{
    return Spreadsheet::MakeShared<CCommandBars<Spreadsheet::Menu::Bars>>();
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Bar> CFactory::CreateBar()
{
    // The bar is handed this factory, as is the popup control below, so the factory's address has
    // to be valid when they are made.
    return Spreadsheet::MakeShared<CCommandBar<Spreadsheet::Menu::Bar>>(this);
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> CFactory::CreateMenuControl(std::int32_t kind)
{
    namespace Menu = Spreadsheet::Menu;
    switch (kind) {
    case Menu::KindCommand: return Spreadsheet::MakeShared<CCommandBarControlCommand<Menu::Command>>();
    case Menu::KindPopup: return Spreadsheet::MakeShared<CCommandBarControlPopup<Menu::Popup>>(this);
    case Menu::KindSeparator: return Spreadsheet::MakeShared<CCommandBarControlSeparator<Menu::Separator>>();
    // As with shapes, a kind not listed goes to the base factory by its qualified name.
    default: return WbLib::CFactory::CreateMenuControl(kind);
    }
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Controls> CFactory::CreateControls(Spreadsheet::Menu::ControlParent& owner)
{
    // The collection is tied to its parent from the start, through a pointer to the owner passed
    // in.
    return Spreadsheet::MakeShared<CCommandBarControls<Spreadsheet::Menu::Controls>>(&owner);
}

} // namespace VBE
