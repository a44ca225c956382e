#include "vba/objects/ModuleObjects.h"

#include "model/Book.h"
#include "model/Application.h"
#include "model/BookEvents.h"

namespace VBE {

bool InvokeModuleProcedure(CModuleImpl& module, const std::u16string& name, const CArguments& arguments,
                           _st_variant& result)
{
    Nodes::CFunction* procedure = FindProcedureInModule(name, module, KindRegular);
    if (!procedure)
        return false;
    CEngine::Instance().CallProcedureWithArguments(*procedure, arguments, result);
    return true;
}

void ListenForBookClose(EventService::CReceiver& project, Spreadsheet::Vba::BookLink* book)
{
    // Made while the book is being built: its own part already is.
    if (auto* owner = dynamic_cast<Spreadsheet::Book*>(book))
        project.Subscribe(owner);
}

bool ReleaseOnBookClose(const EventService::CEvent& event, const Spreadsheet::Vba::Project& project)
{
    if (event.GetId() != Spreadsheet::EventTypes::Book_Close)
        return false;
    // Running code may still stand on the scopes (a macro closing its own
    // book): they stay, at the price of the book staying in memory.
    if (!CEngine::Instance().CurrentContext())
        ResetProject(project);
    return true;
}

void ReleaseOpenBooks()
{
    const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    for (unsigned i = 0; i < books.Count(); ++i)
        if (const auto book = books.Item(i))
            ResetProject(book->GetProject());
}

} // namespace VBE
