#include "model/Factory.h"

#include "foundation/Assert.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Names.h"
#include "model/SharedFormulas.h"
#include "model/Theme.h"
#include "model/Window.h"
#include "model/vba/Form.h"
#include "model/vba/Module.h"
#include "model/vba/Project.h"

namespace Spreadsheet {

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

// Chart views and worksheet pane layouts arrive with their models.
SharedPtr<View> Factory::CreateChartView() { return nullptr; }

SharedPtr<Object> Factory::CreateDatasheetLayout() { return nullptr; }

SharedPtr<View> Factory::CreateDataView() { return MakeShared<DataView>(this); }

SharedPtr<Window> Factory::CreateWindow(WindowServices& book) { return MakeShared<Window>(&book); }

Shapes::Shape* Factory::CreateShape(std::int32_t /*kind*/)
{
    // No shape kind has its model class yet.
    return nullptr;
}

Theme::Theme* Factory::CreateTheme() { return new Theme::Theme; }

Validation::Rule* Factory::CreateValidationRule(std::int32_t kind)
{
    Utils::Assert(kind >= 1 && kind <= 3, u"This type of Data Validation Rules is not supported");
    // The date, list and number rules arrive with the validation model.
    return nullptr;
}

Vba::Form* Factory::CreateForm() { return new Vba::Form; }

Vba::Project* Factory::CreateProject(Vba::BookLink* book) { return new Vba::Project(book); }

Vba::CodeModule* Factory::CreateCodeModule() { return new Vba::CodeModule; }

Vba::ObjectModule* Factory::CreateObjectModule() { return new Vba::ObjectModule; }

} // namespace Spreadsheet
