/*
 * Sets up one book whose VBA modules run on the real compiler and engine, with doubles standing in
 * for the application and the host. The constructor installs the application and a new engine as
 * global instances, then compiles and links the modules; Run starts a macro, and the destructor
 * takes everything down again. What a program passes to Out.Log is kept in the Out object, and
 * Output joins it with the errors reported to the application. Because the instances are global,
 * two fixtures must not be alive at once.
 */
#include "EngineFixture.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "workbook/FormatBook.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace VbaTest {

std::string TextOf(const _st_variant& value)
{
    // Empty is spelled out so that expected output can tell it from a zero-length string.
    switch (value.Type()) {
    case VariantType::Empty: return "Empty";
    case VariantType::Boolean: return value.ToBool() ? "True" : "False";
    case VariantType::Object: return "Object";
    default: return Utils::ToUtf8(value.ToString());
    }
}

bool COut::Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant&)
{
    // A slow statement, and a stop asked for as DoEvents asks for one.
    if (Utils::EqualsNoCase(name, u"Sleep")) {
        // No argument, or an omitted one, sleeps for 0 ms; a fraction is cut off, so 2.9 waits 2
        // ms.
        const _st_variant* ms = arguments.Count() ? arguments.Value(0) : nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms ? static_cast<int>(ms->ToDouble()) : 0));
        return true;
    }
    if (Utils::EqualsNoCase(name, u"RequestStop")) {
        VBE::CEngine::Instance().RequestStop();
        return true;
    }
    // The host ends the running code, as when its book closes.
    if (Utils::EqualsNoCase(name, u"EndCode")) {
        VBE::CEngine::Instance().EndRunningCode();
        return true;
    }
    // Returning false reports the member as not handled.
    if (!Utils::EqualsNoCase(name, u"Log"))
        return false;
    std::string line;
    // An omitted argument has a null value and is logged as "Missing", so it keeps its place in
    // the line.
    for (std::size_t i = 0; i < arguments.Count(); ++i)
        line += (i ? " " : "") + (arguments.Value(i) ? TextOf(*arguments.Value(i)) : std::string("Missing"));
    lines.push_back(line);
    // One value is stored per Log call, an empty variant if there is no first argument, so
    // values[i] always belongs to lines[i].
    values.push_back(arguments.Count() && arguments.Value(0) ? *arguments.Value(0) : _st_variant());
    return true;
}

bool CErrObject::Invoke(const std::u16string& name, const VBE::CArguments&, _st_variant&)
{
    if (!Utils::EqualsNoCase(name, u"Clear"))
        return false;
    // With the error set to null, Number reads 0 and Description reads as empty text again.
    VBE::CEngine::Instance().SetLastError(nullptr);
    return true;
}

bool CErrObject::GetProperty(const std::u16string& name, _st_variant& result)
{
    // Read from the engine at each access, so the object holds no copy that could go stale.
    const auto& error = VBE::CEngine::Instance().LastError();
    if (Utils::EqualsNoCase(name, u"Number")) {
        result = error ? error->number : 0;
        return true;
    }
    if (Utils::EqualsNoCase(name, u"Description")) {
        result = error ? error->message : std::u16string();
        return true;
    }
    return CTestObject::GetProperty(name, result);
}

void CTestHost::DeclareGlobals(VBE::CModuleImpl&, VBE::CVariableContainer& scope, Spreadsheet::Book*)
{
    const auto declare = [&](const std::u16string& name, Spreadsheet::Object* object) {
        VBE::CVariable* variable = scope.Get(scope.Declare(name, u"Object"));
        variable->value.SetObject(object, true);
    };
    declare(u"OUT", out.Get());
    declare(u"ERR", err.Get());
    // Every sheet name is bound to the same Out object, so a Log call through a sheet name lands
    // in the same lines.
    for (const auto& name : sheetNames)
        declare(name, out.Get());
    for (const auto& [name, object] : globals)
        declare(name, object.Get());
}

void CTestHost::DeclareModuleObjects(VBE::CModuleImpl& module, VBE::CVariableContainer& scope)
{
    // The comparison is exact, including case. The controls declared below all refer to the shared
    // Out object too.
    if (module.ModuleName() != formModule)
        return;
    for (const auto& name : controlNames)
        scope.Get(scope.Declare(name, u"Object", true))->value.SetObject(out.Get(), true);
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CTestHost::CreateObject(const std::u16string& className,
                                                                   Spreadsheet::Book*)
{
    // Recorded before the check, so the list also holds class names that are refused with null.
    createdClasses.push_back(className);
    // A Collection is a new COut with lines of its own; what is logged to it does not show up in
    // Output.
    if (Utils::EqualsNoCase(className, u"Collection"))
        return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new COut);
    return nullptr;
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CTestHost::MakeRange(RangeKind kind, const Areas& areas)
{
    auto range = Spreadsheet::SharedPtr<CTestRange>::Adopt(new CTestRange);
    range->kind = kind;
    range->areas = areas;
    // The list and the caller share one object, so a test can inspect the kind and areas of a
    // range the program was given.
    ranges.push_back(range);
    return range;
}

bool CTestHost::AreasOf(const _st_variant& value, Areas& areas)
{
    // The cast gives null for a null pointer or any other object type; areas is then left
    // untouched.
    const auto* range = dynamic_cast<const CTestRange*>(value.GetObject());
    if (!range)
        return false;
    areas = range->areas;
    return true;
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CTestHost::MakeSheets(Spreadsheet::Book&,
                                                                 const std::vector<Spreadsheet::Sheet*>& sheets)
{
    auto collection = Spreadsheet::SharedPtr<CTestSheets>::Adopt(new CTestSheets);
    // These are plain pointers, so the sheets must outlive the collection.
    collection->sheets = sheets;
    return collection;
}

// The order matters: Out and Err exist before prepare runs, and prepare runs before any module is
// compiled or linked, so the names and globals it adds to the host are in place by then.
CEngineFixture::CEngineFixture(const std::vector<std::pair<std::string, std::string>>& modules,
                               const std::function<void(CTestHost&)>& prepare)
    : application(Spreadsheet::SharedPtr<CRecordingApplication>::Adopt(new CRecordingApplication)),
      book(Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new FormatProcessor::CBook<Spreadsheet::Book>))
{
    Spreadsheet::Application::SetInstance(application.Get());
    host.out = Spreadsheet::SharedPtr<COut>::Adopt(new COut);
    host.err = Spreadsheet::SharedPtr<CErrObject>::Adopt(new CErrObject);
    VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
    VBE::CEngine::Instance().SetHost(&host);
    if (prepare)
        prepare(host);
    book->SetName(u"Book1.xlsm");
    application->GetBooks().Insert(book);
    std::vector<CTestModule*> added;
    for (const auto& [name, source] : modules) {
        auto* module = new CTestModule;
        module->SetName(Utils::DecodeUtf8(name));
        module->SetCode(Utils::DecodeUtf8(source));
        book->GetProject().Modules().Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(module));
        added.push_back(module);
    }
    Spreadsheet::ConsolePrefix prefix(book->GetConsole(), u"VBA> ");
    // All modules are compiled before the first is linked. Errors from every module are gathered
    // in list order, and linking goes ahead even if there are some.
    for (CTestModule* module : added) {
        auto found = VbCompiler::CompileModule(module->Code(), *module, book.Get());
        errors.insert(errors.end(), found.begin(), found.end());
    }
    for (CTestModule* module : added)
        VBE::LinkModule(*module, book.Get());
}

CEngineFixture::~CEngineFixture()
{
    // As a closing book does: scopes let go of the objects they hold.
    VBE::ResetProject(book->GetProject());
    // The project is reset while the engine is still installed. Both instances are cleared here
    // because the application and book members are destroyed only after this body ends.
    VBE::CEngine::SetInstance(nullptr);
    Spreadsheet::Application::SetInstance(nullptr);
    if (!m_folder.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

void CEngineFixture::PlaceBookInTemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vbafixtureXXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, hence the writable string. On failure m_folder stays
    // empty, so the book gets no path and the destructor has nothing to remove.
    if (!::mkdtemp(pattern.data()))
        return;
    m_folder = pattern;
    book->SetFullPath(Utils::DecodeUtf8((m_folder / "Book1.xlsm").string()));
    application->SetActiveBook(book.Get());
}

void CEngineFixture::Run(const std::string& name, bool quiet)
{
    VBE::CEngine::Instance().RunMacro(Utils::DecodeUtf8(name), book.Get(), quiet);
}

std::string CEngineFixture::Output() const
{
    std::string out;
    // Log lines come first and reports after them, whatever order they happened in. A report
    // numbered 5 with the text "Bad" becomes "! 5 Bad".
    for (const auto& line : host.out->lines)
        out += line + "\n";
    for (const auto& report : application->reports)
        out += "! " + std::to_string(report.number) + " " + Utils::ToUtf8(report.message) + "\n";
    return out;
}

VBE::CModuleImpl* CEngineFixture::Module(const std::u16string& name) const
{
    const auto& modules = book->GetProject().Modules();
    // The name must match exactly, case included. The pointer returned is not owned by the caller.
    for (unsigned i = 0; i < modules.Count(); ++i)
        if (modules.Item(i)->Name() == name)
            return Spreadsheet::Cast::To<VBE::CModuleImpl>(modules.Item(i).Get());
    return nullptr;
}

std::string CEngineFixture::Console() const { return Utils::ToUtf8(book->GetConsole().Text()); }

} // namespace VbaTest
