/*
 * Creates the model's objects, one operation for each class or family of classes. Most operations
 * only construct the plain class and pass their arguments on; CreateShape and CreateValidationRule
 * choose the class from a number. Callers reach the factory through Current(), and since the
 * operations are virtual, a derived factory can substitute its own classes without any change to
 * the callers. The header only forward-declares most of these classes, so the includes here supply
 * the full definitions that new requires.
 */
#include "model/Factory.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/ChartView.h"
#include "model/Chartsheet.h"
#include "model/ClipboardModel.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/CustomIcons.h"
#include "model/ControlShapes.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Hyperlink.h"
#include "model/Names.h"
#include "model/OleObject.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/SharedFormulas.h"
#include "model/SortSettings.h"
#include "model/Table.h"
#include "model/TableStyle.h"
#include "model/Theme.h"
#include "model/ValidationRule.h"
#include "model/Window.h"
#include "model/vba/Form.h"
#include "model/vba/Module.h"
#include "model/vba/Project.h"
#include "model/vba/SheetViews.h"
#include "model/vba/Tree.h"

namespace Spreadsheet {

// The answer can change during a run: it is the plain factory until an application exists and the
// application's own afterwards. Ask again for each creation, as Expressions::Add does, because a
// stored reference would go on naming the earlier factory.
Factory& Factory::Current()
{
    if (Application* application = Application::Existing())
        return application->GetFactory();
    // Constructed on the first call that finds no application, then shared by all later such
    // calls.
    static Factory plain;
    return plain;
}

Book* Factory::CreateBook() { return new Book; }

// Operations that return a raw pointer leave its single reference to the caller. Expressions::Add
// shows the pattern: it adopts the pointer into a SharedPtr at once, then inserts it.
ArrayFormula* Factory::CreateArrayFormula(const _st_ref& range) { return new ArrayFormula(range); }

Books* Factory::CreateBooks() { return new Books; }

Clipboard* Factory::CreateClipboard() { return new Clipboard; }

CustomIcons* Factory::CreateCustomIcons() { return new CustomIcons; }

DefinedName* Factory::CreateDefinedName(std::uint16_t identifier) { return new DefinedName(identifier); }

Chartsheet* Factory::CreateChartsheet(BookServices* book, std::uint32_t sheetNumber)
{
    return new Chartsheet(book, sheetNumber);
}

Datasheet* Factory::CreateDatasheet(BookServices* book, std::uint32_t sheetNumber)
{
    return new Datasheet(book, sheetNumber);
}

Condition* Factory::CreateCondition() { return new Condition; }

Expression* Factory::CreateExpression() { return new Expression; }

OleObject* Factory::CreateOleObject() { return new OleObject; }

Row* Factory::CreateRow(Datasheet* datasheet, std::int32_t number) { return new Row(datasheet, number); }

Column* Factory::CreateColumn(Datasheet* owner, std::int32_t number) { return new Column(owner, number); }

SharedFormula* Factory::CreateSharedFormula() { return new SharedFormula; }

// Views, windows and the datasheet layout come back already held by a SharedPtr, so the caller
// must not adopt them a second time.
SharedPtr<View> Factory::CreateChartView() { return MakeShared<ChartView>(); }

// Typed as a plain Object, so a caller that needs the layout's own members has to cast.
SharedPtr<Object> Factory::CreateDatasheetLayout() { return MakeShared<Vba::Controls::DatasheetLayout>(); }

// The view receives this very factory, not Current(). In a derived factory that inherits this
// method, the pointer names the derived object.
SharedPtr<View> Factory::CreateDataView() { return MakeShared<DataView>(this); }

SharedPtr<Window> Factory::CreateWindow(WindowServices& book) { return MakeShared<Window>(&book); }

namespace Rules = ConditionalFormatting::Rules;

// Each rule has its own operation instead of a kind number, so the caller gets the concrete type
// and can set it up without a cast.
ConditionalFormatting::Item* Factory::CreateItem() { return new ConditionalFormatting::Item; }
Rules::AboveAverage* Factory::CreateAboveAverage() { return new Rules::AboveAverage; }
Rules::CellIs* Factory::CreateCellIs() { return new Rules::CellIs; }
Rules::ColorScale* Factory::CreateColorScale() { return new Rules::ColorScale; }
Rules::DataBar* Factory::CreateDataBar() { return new Rules::DataBar; }
Rules::DuplicateValues* Factory::CreateDuplicateValues() { return new Rules::DuplicateValues; }
Rules::IconSet* Factory::CreateIconSet() { return new Rules::IconSet; }
Rules::ContainsBlanks* Factory::CreateContainsBlanks() { return new Rules::ContainsBlanks; }
Rules::ContainsErrors* Factory::CreateContainsErrors() { return new Rules::ContainsErrors; }
Rules::ContainsText* Factory::CreateContainsText() { return new Rules::ContainsText; }
// This is the conditional formatting rule, a different class from the Formula that Expression
// derives from.
Rules::Formula* Factory::CreateFormula() { return new Rules::Formula; }
Rules::NotContainsBlanks* Factory::CreateNotContainsBlanks() { return new Rules::NotContainsBlanks; }
Rules::NotContainsErrors* Factory::CreateNotContainsErrors() { return new Rules::NotContainsErrors; }
Rules::Top10* Factory::CreateTop10() { return new Rules::Top10; }

Comment* Factory::CreateComment() { return new Comment; }

Hyperlink* Factory::CreateHyperlink(Cell* owner) { return new Hyperlink(owner); }

// Not the same class as the cell hyperlink above; this one takes no owner.
Shapes::Hyperlink* Factory::CreateShapeHyperlink() { return new Shapes::Hyperlink; }

Shapes::Shape* Factory::CreateShape(std::int32_t kind)
{
    using namespace Shapes;
    // The case labels are compile-time constants, so giving two shapes the same code breaks the
    // build here instead of silently picking one. A new shape class needs its own case, or its
    // kind falls through to null.
    switch (kind) {
    case Unknown::KindCode: return new Unknown;
    case Button::KindCode: return new Button;
    case Checkbox::KindCode: return new Checkbox;
    case ComboBox::KindCode: return new ComboBox;
    case Connector::KindCode: return new Connector;
    case DataSelection::KindCode: return new DataSelection;
    case Frame::KindCode: return new Frame;
    case Image::KindCode: return new Image;
    case Group::KindCode: return new Group;
    case ListControl::KindCode: return new ListControl;
    case Note::KindCode: return new Note;
    case RadioButton::KindCode: return new RadioButton;
    case Scroll::KindCode: return new Scroll;
    case Spin::KindCode: return new Spin;
    // Text is selected by TextBoxKind, where the other cases use the class's KindCode.
    case Text::TextBoxKind: return new Text;
    // An unknown kind is not an error at this point; the caller has to test for null before using
    // the result.
    default: return nullptr;
    }
}

Sort::Sort* Factory::CreateSort(Datasheet* owner) { return new Sort::Sort(owner); }

Tables::Table* Factory::CreateTable() { return new Tables::Table; }
Tables::Column* Factory::CreateTableColumn() { return new Tables::Column; }
Tables::Filter* Factory::CreateFilter() { return new Tables::Filter; }
// The owner is unused here, but it stays in the signature for overriding factories.
Tables::Style* Factory::CreateTableStyle(Tables::Table* /*owner*/) { return new Tables::Style; }

Charts::Area* Factory::CreateArea(Book* book) { return new Charts::Area(book); }
Charts::Bar* Factory::CreateChartBar() { return new Charts::Bar; }
Charts::Line* Factory::CreateLine() { return new Charts::Line; }
Charts::Pie* Factory::CreatePie() { return new Charts::Pie; }
Charts::Pie3D* Factory::CreatePie3D() { return new Charts::Pie3D; }
Charts::Scatter* Factory::CreateScatter() { return new Charts::Scatter; }
Charts::AxisCat* Factory::CreateAxisCat() { return new Charts::AxisCat; }
Charts::AxisDate* Factory::CreateAxisDate() { return new Charts::AxisDate; }
Charts::AxisVal* Factory::CreateAxisVal() { return new Charts::AxisVal; }
Charts::DataSetRef* Factory::CreateDataSetRef(const std::u16string& reference)
{
    return new Charts::DataSetRef(reference);
}
Charts::Plot* Factory::CreatePlot() { return new Charts::Plot; }
Charts::Serie* Factory::CreateSerie() { return new Charts::Serie; }

Theme::Theme* Factory::CreateTheme() { return new Theme::Theme; }

Validation::Rule* Factory::CreateValidationRule(std::int32_t kind)
{
    // Unlike CreateShape, an unknown kind is refused, not answered with null: 0 and 4 fail the
    // assertion, while 1, 2 and 3 go on to NewRule.
    Utils::Assert(kind >= 1 && kind <= 3, u"This type of Data Validation Rules is not supported");
    return Validation::NewRule(kind);
}

Vba::Controls::TreeItem* Factory::CreateTreeItem(Vba::Controls::TreeItem* parent)
{
    return new Vba::Controls::TreeItem(parent);
}

Vba::Form* Factory::CreateForm() { return new Vba::Form; }

Vba::Project* Factory::CreateProject(Vba::BookLink* book) { return new Vba::Project(book); }

Vba::CodeModule* Factory::CreateCodeModule() { return new Vba::CodeModule; }

Vba::ObjectModule* Factory::CreateObjectModule() { return new Vba::ObjectModule; }

} // namespace Spreadsheet
