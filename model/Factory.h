#pragma once
// The object factory: every model object that other code creates comes from
// here, so that the application's factory can return the same classes with
// the logic, VBA and user-interface layers stacked on top. This base makes
// the plain model classes. Each operation returns a new object carrying the
// one reference of its construction; the caller takes it over.

#include "foundation/CellReference.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/MenuControlFactory.h"
#include "model/ViewFactory.h"
#include "model/vba/VbaFactory.h"

#include <cstdint>
#include <string>

namespace Spreadsheet {

class ArrayFormula;
class Book;
class Cell;
class Chartsheet;
class Clipboard;
class Comment;
class CustomIcons;
class Books;
class BookServices;
class Column;
class Condition;
class Datasheet;
class DefinedName;
class Expression;
class Hyperlink;
class OleObject;
class Row;
class SharedFormula;

namespace Charts {
class Area;
class AxisCat;
class AxisDate;
class AxisVal;
class Bar;
class DataSetRef;
class Line;
class Pie;
class Pie3D;
class Plot;
class Scatter;
class Serie;
} // namespace Charts
namespace ConditionalFormatting {
class Item;
namespace Rules {
class AboveAverage;
class CellIs;
class ColorScale;
class ContainsBlanks;
class ContainsErrors;
class ContainsText;
class DataBar;
class DuplicateValues;
class Formula;
class IconSet;
class NotContainsBlanks;
class NotContainsErrors;
class Top10;
} // namespace Rules
} // namespace ConditionalFormatting
namespace Sort {
class Sort;
}
namespace Tables {
class Column;
class Filter;
class Style;
class Table;
} // namespace Tables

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
    virtual Clipboard* CreateClipboard();
    virtual CustomIcons* CreateCustomIcons();
    virtual DefinedName* CreateDefinedName(std::uint16_t identifier);
    virtual Chartsheet* CreateChartsheet(BookServices* book, std::uint32_t sheetNumber);
    virtual Datasheet* CreateDatasheet(BookServices* book, std::uint32_t sheetNumber);
    virtual Condition* CreateCondition();
    virtual Expression* CreateExpression();
    virtual OleObject* CreateOleObject();
    virtual Row* CreateRow(Datasheet* datasheet, std::int32_t number);
    virtual Column* CreateColumn(Datasheet* owner, std::int32_t number);
    virtual SharedFormula* CreateSharedFormula();
    // Views and windows (ViewFactory).
    SharedPtr<View> CreateChartView() override;
    SharedPtr<View> CreateDataView() override;
    SharedPtr<Window> CreateWindow(WindowServices& book) override;
    SharedPtr<Object> CreateDatasheetLayout() override;
    // Conditional formats: the item and each kind of rule.
    virtual ConditionalFormatting::Item* CreateItem();
    virtual ConditionalFormatting::Rules::AboveAverage* CreateAboveAverage();
    virtual ConditionalFormatting::Rules::CellIs* CreateCellIs();
    virtual ConditionalFormatting::Rules::ColorScale* CreateColorScale();
    virtual ConditionalFormatting::Rules::DataBar* CreateDataBar();
    virtual ConditionalFormatting::Rules::DuplicateValues* CreateDuplicateValues();
    virtual ConditionalFormatting::Rules::IconSet* CreateIconSet();
    virtual ConditionalFormatting::Rules::ContainsBlanks* CreateContainsBlanks();
    virtual ConditionalFormatting::Rules::ContainsErrors* CreateContainsErrors();
    virtual ConditionalFormatting::Rules::ContainsText* CreateContainsText();
    virtual ConditionalFormatting::Rules::Formula* CreateFormula();
    virtual ConditionalFormatting::Rules::NotContainsBlanks* CreateNotContainsBlanks();
    virtual ConditionalFormatting::Rules::NotContainsErrors* CreateNotContainsErrors();
    virtual ConditionalFormatting::Rules::Top10* CreateTop10();
    virtual Comment* CreateComment();
    // A cell's hyperlink; the owner may be null.
    virtual Hyperlink* CreateHyperlink(Cell* owner);
    virtual Shapes::Hyperlink* CreateShapeHyperlink();
    // Command bars: the model's ControlFactory operations (CreateBars,
    // CreateBar, CreateMenuControl by kind 1 to 5, CreateControls).
    // Shapes by kind: 0, 1, 3 to 6, 8, 9 and 16 to 22 are shape kinds; every
    // other kind gives null (chart areas come from CreateArea, data
    // selections have no model class yet). The kind is stored in the shape.
    virtual Shapes::Shape* CreateShape(std::int32_t kind);
    virtual Sort::Sort* CreateSort(Datasheet* owner);
    // Tables, their columns, filters and styles.
    virtual Tables::Table* CreateTable();
    virtual Tables::Column* CreateTableColumn();
    virtual Tables::Filter* CreateFilter();
    virtual Tables::Style* CreateTableStyle(Tables::Table* owner);
    // Charts: the area, the chart groups, axes, data sets, plot and series.
    virtual Charts::Area* CreateArea(Book* book);
    virtual Charts::Bar* CreateChartBar();
    virtual Charts::Line* CreateLine();
    virtual Charts::Pie* CreatePie();
    virtual Charts::Pie3D* CreatePie3D();
    virtual Charts::Scatter* CreateScatter();
    virtual Charts::AxisCat* CreateAxisCat();
    virtual Charts::AxisDate* CreateAxisDate();
    virtual Charts::AxisVal* CreateAxisVal();
    virtual Charts::DataSetRef* CreateDataSetRef(const std::u16string& reference);
    virtual Charts::Plot* CreatePlot();
    virtual Charts::Serie* CreateSerie();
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
