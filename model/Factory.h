#pragma once
// The object factory: every model object that other code creates comes from
// here, so that the application's factory can return the same classes with
// the logic, VBA and user-interface layers stacked on top. This base makes
// the plain model classes. Each operation returns a new object carrying the
// one reference of its construction; the caller takes it over.
//
// Still to come, with their model classes: chart sheets, the clipboard,
// custom icons, OLE objects, chart views, conditional-format items and rules,
// cell hyperlinks, sort settings, tables with their columns, filters and
// styles, chart areas, groups, axes, data sets, plots and series; the shape
// kind 6 and the validation rules of kinds 1 to 3 give null until their model
// classes exist.

#include "foundation/CellReference.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/MenuControlFactory.h"
#include "model/ViewFactory.h"
#include "model/vba/VbaFactory.h"

#include <cstdint>

namespace Spreadsheet {

class ArrayFormula;
class Book;
class Comment;
class Books;
class BookServices;
class Column;
class Condition;
class Datasheet;
class DefinedName;
class Expression;
class Row;
class SharedFormula;

namespace Shapes {
class Hyperlink;
class Shape;
} // namespace Shapes
namespace Theme {
class Theme;
}
namespace Validation {
class Rule;
}
namespace Vba {
class CodeModule;
class Form;
class ObjectModule;
class Project;
class BookLink;
namespace Controls {
class TreeItem;
}
} // namespace Vba

class Factory : public Object, public Vba::ObjectFactory, public Menu::ControlFactory, public ViewFactory {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // The registered application's factory; a plain one while no application
    // exists, so that parts of the model can be made on their own.
    static Factory& Current();

    virtual Book* CreateBook();
    virtual ArrayFormula* CreateArrayFormula(const _st_ref& range);
    virtual Books* CreateBooks();
    virtual DefinedName* CreateDefinedName(std::uint16_t identifier);
    virtual Datasheet* CreateDatasheet(BookServices* book, std::uint32_t sheetNumber);
    virtual Condition* CreateCondition();
    virtual Expression* CreateExpression();
    virtual Row* CreateRow(Datasheet* datasheet, std::int32_t number);
    virtual Column* CreateColumn(Datasheet* owner, std::int32_t number);
    virtual SharedFormula* CreateSharedFormula();
    // Views and windows (ViewFactory).
    SharedPtr<View> CreateChartView() override;
    SharedPtr<View> CreateDataView() override;
    SharedPtr<Window> CreateWindow(WindowServices& book) override;
    SharedPtr<Object> CreateDatasheetLayout() override;
    virtual Comment* CreateComment();
    virtual Shapes::Hyperlink* CreateShapeHyperlink();
    // Command bars: the model's ControlFactory operations (CreateBars,
    // CreateBar, CreateMenuControl by kind 1 to 5, CreateControls).
    // Shapes by kind: 0, 1, 3 to 6, 8, 9 and 16 to 22 are shape kinds; every
    // other kind gives null. The kind is stored in the shape.
    virtual Shapes::Shape* CreateShape(std::int32_t kind);
    virtual Theme::Theme* CreateTheme();
    // Kinds 1 (date), 2 (list) and 3 (number); any other kind throws.
    virtual Validation::Rule* CreateValidationRule(std::int32_t kind);
    // VBA (CreateCodeLine and CreateControl by kind come from Vba::ObjectFactory).
    virtual Vba::Form* CreateForm();
    virtual Vba::Project* CreateProject(Vba::BookLink* book);
    virtual Vba::CodeModule* CreateCodeModule();
    virtual Vba::ObjectModule* CreateObjectModule();
    // parent may be null.
    virtual Vba::Controls::TreeItem* CreateTreeItem(Vba::Controls::TreeItem* parent);
};

} // namespace Spreadsheet
