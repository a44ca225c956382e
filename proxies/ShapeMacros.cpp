#include "proxies/ShapeMacros.h"

#include "model/ControlShapes.h"
#include "model/Shape.h"
#include "model/ShapeEvents.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/vba/VbaError.h"
#include "workbook/CellValueShowing.h"
#include "workbook/VbaEngine.h"

namespace Quillan {

namespace shape_macros_detail {

// An ActiveX control's procedures live in its sheet's module: that
// module's procedure wins over one of the same name elsewhere. An assigned
// macro that no module has is reported, as a typing error in it should be,
// and so is one of a book whose macros are disabled, saying so.
void Run(const std::u16string& procedure, Spreadsheet::Shapes::Shape& shape)
{
    Spreadsheet::Book* book = shape.GetBook();
    WbLib::IVbaEngine* engine = WbLib::VbaEngine();
    if (procedure.empty() || !book || !engine || !engine->Enabled())
        return;
    std::u16string name = procedure;
    if (shape.ActiveX()) {
        const Spreadsheet::Sheet* sheet = shape.Owner();
        const std::u16string module = !sheet ? std::u16string() : sheet->CodeName().empty() ? sheet->Name()
                                                                                             : sheet->CodeName();
        if (!module.empty() && engine->HasProcedure(module + u"." + procedure, *book))
            name = module + u"." + procedure;
    } else if (!engine->HasProcedure(procedure, *book)) {
        Spreadsheet::Vba::Error error;
        error.message = engine->MissingMacroMessage(procedure, *book);
        error.number = 95;
        Spreadsheet::Application::Instance().ReportError(error);
        return;
    }
    // The shape may be gone once the macro returns; nothing touches it after.
    engine->RunMacro(name, *book);
}

// Whether the shape still stands on a sheet of an open book.
bool StillShown(Spreadsheet::Shapes::Shape& shape)
{
    Spreadsheet::Sheet* sheet = shape.Owner();
    Spreadsheet::Book* book = sheet ? sheet->GetBook() : nullptr;
    Spreadsheet::Application* application = Spreadsheet::Application::Existing();
    return book && application && book->GetSheets().IndexOf(sheet) != Utils::Invalid<std::uint32_t> &&
           application->GetBooks().IndexOf(book) != Utils::Invalid<unsigned>;
}

} // namespace shape_macros_detail

CShapeMacros::CShapeMacros(Spreadsheet::Sheet& sheet)
{
    Subscribe(&sheet.GetShapes());
}

std::u16string CShapeMacros::ClickProcedure(const Spreadsheet::Shapes::Shape& shape)
{
    return shape.ActiveX() ? shape.Name() + u"_Click" : shape.Macro();
}

std::u16string CShapeMacros::ChangeProcedure(const Spreadsheet::Shapes::Shape& shape)
{
    if (shape.ActiveX())
        return shape.Name() + u"_Change";
    // Buttons, check boxes and option buttons announce their change as a
    // click, which already runs the macro.
    if (Spreadsheet::Cast::To<Spreadsheet::Shapes::Button>(&shape))
        return {};
    return shape.Macro();
}

void CShapeMacros::OnEventFired(const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::Shapes::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id != Types::Shape_Click && id != Types::Shape_ValueChanged)
        return;
    const auto* shapeEvent = dynamic_cast<const Spreadsheet::Shapes::Event*>(&event);
    Spreadsheet::Shapes::Shape* shape = shapeEvent ? shapeEvent->GetShape() : nullptr;
    if (!shape)
        return;
    const std::u16string procedure = id == Types::Shape_Click ? ClickProcedure(*shape) : ChangeProcedure(*shape);
    if (id == Types::Shape_ValueChanged && !procedure.empty() && WbLib::CellValuesShowing() > 0) {
        // The linked cell's change under way still holds the cell, its row
        // and its sheet, and the control showing the value: its procedure
        // runs at the safe point, if the shape is still there.
        const Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape> held(shape);
        Spreadsheet::Application::Instance().Defer([held, procedure] {
            if (shape_macros_detail::StillShown(*held))
                shape_macros_detail::Run(procedure, *held);
        });
        return;
    }
    shape_macros_detail::Run(procedure, *shape);
}

} // namespace Quillan
