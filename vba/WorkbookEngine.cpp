/*
 * Answers the workbook layer's requests by passing them to the single engine instance, its host,
 * the compiler or the linker. The adapter holds no state of its own. CallFunction does the most:
 * it runs a procedure for a cell and turns the failures of that run into a cell value, so that the
 * calculation goes on.
 */
#include "vba/WorkbookEngine.h"

#include "vba/Compiler.h"
#include "vba/Engine.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Project.h"

namespace VBE {

bool CWorkbookEngine::Enabled() const { return CEngine::Instance().enabled; }

bool CWorkbookEngine::EventsEnabled() const
{
    const CEngine& engine = CEngine::Instance();
    return engine.enabled && engine.eventsEnabled;
}

bool CWorkbookEngine::HasExecutablePart(const Spreadsheet::Vba::Module& module) const
{
    // The same cast decides in CompileModule and InitializeModule, which pass over a module that
    // fails it without an error.
    return Spreadsheet::Cast::To<CModuleImpl>(&module) != nullptr;
}

void CWorkbookEngine::CompileModule(const std::u16string& source, Spreadsheet::Vba::Module& module,
                                    Spreadsheet::Book& book)
{
    if (auto* impl = Spreadsheet::Cast::To<CModuleImpl>(&module))
        VbCompiler::CompileModule(source, *impl, &book);
}

void CWorkbookEngine::InitializeModule(Spreadsheet::Vba::Module& module, Spreadsheet::Book& book)
{
    if (auto* impl = Spreadsheet::Cast::To<CModuleImpl>(&module))
        LinkModule(*impl, &book);
}

bool CWorkbookEngine::HasProcedure(const std::u16string& name, const Spreadsheet::Book& book) const
{
    // The lookup takes a book that is not const; only whether it found something is used here.
    return CEngine::Instance().FindProcedure(const_cast<Spreadsheet::Book*>(&book), name) != nullptr;
}

std::u16string CWorkbookEngine::MissingMacroMessage(const std::u16string& name, Spreadsheet::Book& book) const
{
    return CEngine::Instance().MissingMacroMessage(&book, name);
}

void CWorkbookEngine::RunMacro(const std::u16string& name, Spreadsheet::Book& book)
{
    // Books run their event handlers by name: a book without the handler
    // has nothing to run, which is no error to show.
    CEngine::Instance().RunMacro(name, &book, true);
}

bool CWorkbookEngine::CallFunction(const std::u16string& name, Spreadsheet::Book& book,
                                   const std::vector<_st_variant>& arguments, _st_variant& result)
{
    CEngine& engine = CEngine::Instance();
    // A disabled engine is not searched at all. False then tells the caller that nothing was run,
    // and result is left untouched; once a procedure is found the answer is true, even if its run
    // fails.
    Nodes::CFunction* procedure = engine.enabled ? engine.FindProcedure(&book, name) : nullptr;
    if (!procedure)
        return false;
    // A formula's call is an outermost entry: nothing may reach the
    // calculation; a failure is reported and leaves the result Empty. A
    // change of the book it asked for ends it with #VALUE!, unreported.
    _st_variant value;
    try {
        // Lives only inside the try block, so it is already destroyed when a handler below or
        // FinishOutermostRun executes.
        const CCellCall cellCall(engine);
        engine.CallProcedureWithValues(*procedure, &book, arguments, value);
    } catch (const CChangeFromCell&) {
        value = Spreadsheet::ErrorValue;
    } catch (const Spreadsheet::Vba::Error& error) {
        Spreadsheet::Application::Instance().ReportError(error);
        // The run may have written a partial result before it failed; clearing keeps that out of
        // the cell.
        value.Clear();
    } catch (const CInterrupt&) {
        value.Clear();
        engine.EndStoppedEntry();
    } catch (const Exceptions::CQuit&) {
        value.Clear();
    } catch (const CAssertException& failure) {
        Spreadsheet::Application::Instance().MsgBox(failure.Message(), 0);
        value.Clear();
    } catch (...) {
        // A lack of memory or a failure of an object: the cell stays Empty.
        value.Clear();
    }
    // Reached after a normal return and after a handled failure alike, which is why the handlers
    // do not return by themselves.
    engine.FinishOutermostRun();
    result = value;
    return true;
}

Spreadsheet::Book* CWorkbookEngine::CurrentBook() const
{
    // No context means that no code is running, and there is no current book.
    const CCallContext* context = CEngine::Instance().CurrentContext();
    return context ? context->book : nullptr;
}

bool CWorkbookEngine::RangeReference(const _st_variant& value, _st_ref& reference) const
{
    CHost::Areas areas;
    if (!CEngine::Instance().Host().AreasOf(value, areas))
        return false;
    // A range object without areas still answers true, with a default reference. Of several areas,
    // say A1:B2 and D4, only A1:B2 is passed on.
    reference = areas.ranges.empty() ? _st_ref() : _st_ref(areas.sheet, areas.ranges.front());
    return true;
}

_st_variant CWorkbookEngine::NewRange(Spreadsheet::Book& book, const _st_ref& reference)
{
    CHost::Areas areas;
    areas.book = &book;
    areas.sheet = reference.sheet;
    // A reference that is no area leaves the list empty, and the host is asked for a range over no
    // cells.
    if (reference.IsArea())
        areas.ranges.push_back(reference.range);
    _st_variant value;
    if (auto range = CEngine::Instance().Host().MakeRange(CHost::RangeKind::Cells, areas))
        value.SetObject(range.Get(), true);
    else
        value = reference;
    return value;
}

void InstallWorkbookEngine()
{
    // Static because the workbook layer is handed its address; a repeated call installs the same
    // adapter again.
    static CWorkbookEngine adapter;
    WbLib::InstallVbaEngine(&adapter);
}

} // namespace VBE
