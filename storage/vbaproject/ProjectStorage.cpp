#include "storage/vbaproject/ProjectStorage.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "foundation/Cast.h"
#include "foundation/CharCase.h"
#include "model/vba/Modules.h"
#include "model/vba/Module.h"
#include "model/Chartsheet.h"
#include "model/Sheets.h"
#include "model/Sheet.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "storage/vbaproject/Compression.h"
#include "storage/vbaproject/DesignerStorage.h"
#include "storage/vbaproject/DirStream.h"
#include "storage/vbaproject/ProjectStreams.h"
#include "storage/vbaproject/ProjectText.h"

#include <algorithm>
#include <optional>

namespace VbStg {

namespace project_storage_detail {

using namespace Spreadsheet;

std::vector<std::uint8_t> ReadStream(const ComUtils::Storage& storage, std::u16string_view name)
{
    Platform::CompoundStream stream = ComUtils::OpenStream(storage, name);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

void ReportIncomplete(Book& book, const Impl::LoadFailures& failures)
{
    if (failures.empty())
        return;
    std::u16string line = u"VBA project incomplete, could not read:";
    for (std::size_t i = 0; i < failures.size(); ++i) {
        line += i == 0 ? u" \"" : u", \"";
        line += failures[i];
        line += u"\"";
    }
    book.GetConsole().WriteLine(line);
    book.GetProject().SetIncomplete(true);
}

// The decompressed "dir" of the storage's "VBA", or nothing (with the
// failure named) when it is missing or damaged.
std::optional<std::vector<std::uint8_t>> ReadDirBytes(const ComUtils::Storage& storage,
                                                      std::optional<ComUtils::Storage>& vba,
                                                      Impl::LoadFailures& failures)
{
    if (!ComUtils::HasElement(storage, u"VBA")) {
        failures.push_back(u"VBA");
        return std::nullopt;
    }
    vba = ComUtils::OpenStorage(storage, u"VBA");
    if (!ComUtils::HasElement(*vba, u"dir")) {
        failures.push_back(u"VBA/dir");
        return std::nullopt;
    }
    std::vector<std::uint8_t> dir = ReadStream(*vba, u"dir");
    if (!Compression::Decompress(dir)) {
        failures.push_back(u"VBA/dir");
        return std::nullopt;
    }
    return dir;
}

// The class a document module's VB_Base attribute names: the workbook's, a
// worksheet's or a chart sheet's.
constexpr std::u16string_view kWorkbookBase = u"\"0{00020819-0000-0000-C000-000000000046}\"";
constexpr std::u16string_view kSheetBase = u"\"0{00020820-0000-0000-C000-000000000046}\"";
constexpr std::u16string_view kChartBase = u"\"0{00020821-0000-0000-C000-000000000046}\"";

bool HasBase(const Vba::Module& module, std::u16string_view base)
{
    for (const auto& attribute : module.Attributes())
        if (attribute && Utils::EqualsNoCase(attribute->Name(), u"VB_Base"))
            return attribute->Value() == base;
    return false;
}

bool IsDocument(const std::vector<std::u16string>& documents, const Vba::Module* module)
{
    return module && std::any_of(documents.begin(), documents.end(), [module](const std::u16string& name) {
               return Utils::EqualsNoCase(name, module->Name());
           });
}

// The owner takes the project's document module in place of the one the
// book made for it, and its code name becomes the module's.
template <class Owner>
void AdoptModule(Owner& owner, Vba::ObjectModule& module, Vba::Modules& modules)
{
    Vba::ObjectModule* made = owner.Module();
    if (made)
        made->SetOwner(nullptr);
    owner.SetModule(&module);
    owner.SetCodeName(module.Name());
    if (made)
        modules.RemoveAt(modules.IndexOf(made));
}

// A book whose file names no code names (as some producers write them)
// has document modules the project does not list, and the project's own
// load as classes. The project names its documents: the workbook's is the
// one of the workbook's class. A worksheet's or chart sheet's module goes to
// a sheet of its kind whose modules the project does not list, by what the
// project says: the module named as the sheet's tab, else the one module of
// the kind left for the one sheet of the kind left. The project's order is
// not the tab order, so no module is bound to a guessed sheet: the rest
// stay classes.
void AdoptDocumentModules(Book& book, const std::vector<std::u16string>& documents)
{
    Vba::Modules& modules = book.GetProject().Modules();
    std::vector<Vba::ObjectModule*> workbookModules, sheetModules, chartModules;
    for (unsigned i = 0; i < modules.Count(); ++i) {
        auto* module = Cast::To<Vba::ObjectModule>(modules.Item(i).Get());
        if (!module || module->Owner() || !IsDocument(documents, module))
            continue;
        if (HasBase(*module, kWorkbookBase))
            workbookModules.push_back(module);
        else if (HasBase(*module, kSheetBase))
            sheetModules.push_back(module);
        else if (HasBase(*module, kChartBase))
            chartModules.push_back(module);
    }
    if (workbookModules.size() == 1 && !IsDocument(documents, book.Module()))
        AdoptModule(book, *workbookModules.front(), modules);
    std::vector<Sheet*> sheetsLeft, chartsLeft;
    const Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (Sheet* sheet = sheets.Item(i); sheet && !IsDocument(documents, sheet->Module()))
            (dynamic_cast<Chartsheet*>(sheet) ? chartsLeft : sheetsLeft).push_back(sheet);
    const auto pair = [&](std::vector<Sheet*>& left, std::vector<Vba::ObjectModule*>& kind) {
        for (auto sheet = left.begin(); sheet != left.end();) {
            const auto named = std::find_if(kind.begin(), kind.end(), [&](const Vba::ObjectModule* module) {
                return Utils::EqualsNoCase(module->Name(), (*sheet)->Name());
            });
            if (named == kind.end()) {
                ++sheet;
                continue;
            }
            AdoptModule(**sheet, **named, modules);
            kind.erase(named);
            sheet = left.erase(sheet);
        }
        if (left.size() == 1 && kind.size() == 1)
            AdoptModule(*left.front(), *kind.front(), modules);
    };
    pair(sheetsLeft, sheetModules);
    pair(chartsLeft, chartModules);
}

bool LoadProject(const ComUtils::Storage& storage, Book& book, Impl::LoadFailures& failures)
{
    Vba::Project& project = book.GetProject();
    if (!ComUtils::HasElement(storage, u"PROJECT")) {
        // An empty storage holds no project; anything else is a damaged one.
        if (!storage.Elements().empty())
            failures.push_back(u"PROJECT");
        return false;
    }
    const std::vector<std::uint8_t> info = ReadStream(storage, u"PROJECT");
    std::optional<ComUtils::Storage> vba;
    const auto dir = ReadDirBytes(storage, vba, failures);
    // The project's text is in the code page its dir names.
    if (dir)
        project.Settings().codePage = Impl::DirCodePage(*dir);
    const std::u16string infoText = Impl::DecodeText(info, project.Settings().codePage);
    Impl::ReadProjectInfo(infoText, project.Settings());
    if (!dir)
        return false;
    if (Impl::ReadDir(*dir, book, storage, *vba, failures)) {
        AdoptDocumentModules(book, Impl::ReadDocuments(infoText));
        // The forms come in the order the project lists them, not the
        // order of their modules.
        unsigned at = 0;
        for (const std::u16string& name : Impl::ReadBaseClasses(infoText))
            if (Vba::Form* form = project.Forms().FindByClassName(name); form && project.Forms().IndexOf(form) >= at)
                project.Forms().Move(form, at++);
        return true;
    }
    failures.push_back(u"VBA/dir");
    return false;
}

} // namespace project_storage_detail

SaveError::SaveError(std::u16string text) : Serialization::CException(std::move(text)) {}

std::vector<std::u16string> Load::SheetModulesWithoutSheets(const Spreadsheet::Book& book)
{
    using namespace project_storage_detail;
    std::vector<std::u16string> names;
    for (const auto& item : const_cast<Spreadsheet::Book&>(book).GetProject().Modules()) {
        const auto* module = Cast::To<Vba::ObjectModule>(item.Get());
        if (module && !module->Owner() && (HasBase(*module, kSheetBase) || HasBase(*module, kChartBase)))
            names.push_back(module->Name());
    }
    return names;
}

bool Load::Project(const ComUtils::Storage& storage, Spreadsheet::Book& book)
{
    using namespace project_storage_detail;
    Impl::LoadFailures failures;
    bool complete = false;
    try {
        complete = LoadProject(storage, book, failures);
    } catch (const ComUtils::CError& error) {
        failures.push_back(ComUtils::GetErrorText(error));
    } catch (const ComUtils::Exceptions::CStreamCompleted&) {
        failures.push_back(u"VBA/dir");
    }
    ReportIncomplete(book, failures);
    return complete;
}

void Save::Project(const ComUtils::Storage& storage, Spreadsheet::Book& book)
{
    using namespace project_storage_detail;
    Vba::Project& project = book.GetProject();
    if (project.Incomplete()) {
        book.GetConsole().WriteLine(u"VBA project not saved: it did not load completely");
        return;
    }
    Impl::ModuleList modules;
    for (const SharedPtr<Vba::Module>& module : project.Modules())
        if (module)
            modules.push_back(module.Get());
    try {
        ComUtils::ClearStorage(storage);
        for (Vba::Module* module : modules)
            module->SetStreamName(module->Name());
        const unsigned codePage = project.Settings().codePage;
        ComUtils::WriteStream(storage, u"PROJECT", Impl::ProjectInfoBytes(book, project, modules));
        ComUtils::WriteStream(storage, u"PROJECTwm", Impl::NameMapBytes(modules, codePage));
        const ComUtils::Storage vba = ComUtils::OpenOrCreateStorage(storage, u"VBA");
        ComUtils::WriteStream(vba, u"_VBA_PROJECT", Impl::VersionHeaderBytes());
        ComUtils::WriteStream(vba, u"dir", Compression::Compress(Impl::DirBytes(project, modules)));
        for (const Vba::Module* module : modules)
            ComUtils::WriteStream(vba, module->StreamName(), Impl::ModuleStreamBytes(*module, codePage));
        Impl::WriteDesigners(storage, project);
        ComUtils::Commit(vba);
    } catch (const ComUtils::CError& error) {
        throw SaveError(ComUtils::GetErrorText(error));
    }
}

} // namespace VbStg
