#include "model/Factory.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Comment.h"
#include "model/ControlShapes.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Names.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/SharedFormulas.h"
#include "model/Theme.h"
#include "model/Window.h"
#include "model/vba/Form.h"
#include "model/vba/Module.h"
#include "model/vba/Project.h"
#include "model/vba/SheetViews.h"
#include "model/vba/Tree.h"

namespace Spreadsheet {

Factory& Factory::Current()
{
    if (Application* application = Application::Existing())
        return application->GetFactory();
    static Factory plain;
    return plain;
}

Book* Factory::CreateBook() { return new Book; }

ArrayFormula* Factory::CreateArrayFormula(const _st_ref& range) { return new ArrayFormula(range); }

Books* Factory::CreateBooks() { return new Books; }

DefinedName* Factory::CreateDefinedName(std::uint16_t identifier) { return new DefinedName(identifier); }

Datasheet* Factory::CreateDatasheet(BookServices* book, std::uint32_t sheetNumber)
{
    return new Datasheet(book, sheetNumber);
}

Condition* Factory::CreateCondition() { return new Condition; }

Expression* Factory::CreateExpression() { return new Expression; }

Row* Factory::CreateRow(Datasheet* datasheet, std::int32_t number) { return new Row(datasheet, number); }

Column* Factory::CreateColumn(Datasheet* owner, std::int32_t number) { return new Column(owner, number); }

SharedFormula* Factory::CreateSharedFormula() { return new SharedFormula; }

// Chart views arrive with the chart model.
SharedPtr<View> Factory::CreateChartView() { return nullptr; }

SharedPtr<Object> Factory::CreateDatasheetLayout() { return MakeShared<Vba::Controls::DatasheetLayout>(); }

SharedPtr<View> Factory::CreateDataView() { return MakeShared<DataView>(this); }

SharedPtr<Window> Factory::CreateWindow(WindowServices& book) { return MakeShared<Window>(&book); }

Comment* Factory::CreateComment() { return new Comment; }

Shapes::Hyperlink* Factory::CreateShapeHyperlink() { return new Shapes::Hyperlink; }

Shapes::Shape* Factory::CreateShape(std::int32_t kind)
{
    using namespace Shapes;
    switch (kind) {
    case Unknown::KindCode: return new Unknown;
    case Button::KindCode: return new Button;
    case Checkbox::KindCode: return new Checkbox;
    case ComboBox::KindCode: return new ComboBox;
    case Connector::KindCode: return new Connector;
    case Frame::KindCode: return new Frame;
    case Image::KindCode: return new Image;
    case Group::KindCode: return new Group;
    case ListControl::KindCode: return new ListControl;
    case Note::KindCode: return new Note;
    case RadioButton::KindCode: return new RadioButton;
    case Scroll::KindCode: return new Scroll;
    case Spin::KindCode: return new Spin;
    case Text::TextBoxKind: return new Text;
    // Data selections (6) come with their model class.
    default: return nullptr;
    }
}

Theme::Theme* Factory::CreateTheme() { return new Theme::Theme; }

Validation::Rule* Factory::CreateValidationRule(std::int32_t kind)
{
    Utils::Assert(kind >= 1 && kind <= 3, u"This type of Data Validation Rules is not supported");
    // The date, list and number rules arrive with the validation model.
    return nullptr;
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
