#include "storage/vbaproject/ProjectStorage.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "storage/vbaproject/Compression.h"
#include "storage/vbaproject/DesignerStorage.h"
#include "storage/vbaproject/DirStream.h"
#include "storage/vbaproject/ProjectStreams.h"
#include "storage/vbaproject/ProjectText.h"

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
