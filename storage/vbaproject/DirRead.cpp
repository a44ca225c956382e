/*
 * Turns the records of a VBA project's dir stream into model settings, references and modules.
 * RecordCursor cuts the bytes into records, and DirLoader offers each one to the project settings,
 * then to the references, then to the modules. Control references and modules span several
 * records, so the loader gathers them in members and completes them at their closing record. A
 * finished module also pulls in its source stream and, unless it is standard, its form designer.
 * BindOwner links an object module to the workbook, sheet or form its base attribute points to.
 */
#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/Factory.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "storage/vbaproject/Compression.h"
#include "storage/vbaproject/DesignerStorage.h"
#include "storage/vbaproject/DirStream.h"
#include "storage/vbaproject/ProjectText.h"
#include "storage/vbaproject/RecordBytes.h"

#include <memory>
#include <optional>

namespace VbStg::Impl {

namespace dir_read_detail {

using namespace Spreadsheet;

// Record identifiers of the dir stream.
enum DirId : std::uint16_t {
    SysKind = 0x0001,
    Lcid = 0x0002,
    CodePage = 0x0003,
    ProjectName = 0x0004,
    DocString = 0x0005,
    HelpFile = 0x0006,
    HelpContext = 0x0007,
    LibFlags = 0x0008,
    Version = 0x0009,
    Constants = 0x000C,
    RefRegistered = 0x000D,
    RefProject = 0x000E,
    ModuleCount = 0x000F,
    DirEnd = 0x0010,
    ProjectCookie = 0x0013,
    LcidInvoke = 0x0014,
    RefName = 0x0016,
    ModuleName = 0x0019,
    ModuleStreamName = 0x001A,
    ModuleDocString = 0x001C,
    ModuleHelpContext = 0x001E,
    ModuleStandard = 0x0021,
    ModuleOther = 0x0022,
    ModuleReadOnly = 0x0025,
    ModulePrivate = 0x0028,
    ModuleEnd = 0x002B,
    ModuleCookie = 0x002C,
    RefControl = 0x002F,
    RefExtended = 0x0030,
    ModuleOffset = 0x0031,
    ModuleStreamNameUnicode = 0x0032,
    RefOriginal = 0x0033,
    DocStringUnicode = 0x0040,
    ModuleNameUnicode = 0x0047,
    ModuleDocStringUnicode = 0x0048,
};

// PROJECTVERSION's size field is a fixed reserved 4, though 6 bytes follow.
constexpr std::size_t VersionDataBytes = 6;

// The data is a view into the bytes the cursor walks, so a record is good only while that buffer
// lives.
struct Record {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> data;
};

// Walks the records one at a time; false at the end, with truncated set
// when the data end inside a record.
class RecordCursor {
public:
    explicit RecordCursor(std::span<const std::uint8_t> bytes) : m_in(bytes) {}

    bool Next(Record& record)
    {
        if (m_in.AtEnd())
            return false;
        // A header is six bytes, a 2-byte id and a 4-byte size; one to five bytes left over mean a
        // cut-off stream, not a regular end.
        if (m_in.Remaining() < 6) {
            m_truncated = true;
            return false;
        }
        record.id = m_in.U16();
        std::size_t size = m_in.U32();
        // Going by the stated 4 would leave two bytes of the version unread, and the next record's
        // id would be taken from them.
        if (record.id == Version)
            size = VersionDataBytes;
        // Checked before the data is taken, so a record is handed out whole or not at all: a size
        // of 20 with 12 bytes left ends the walk.
        if (m_in.Remaining() < size) {
            m_truncated = true;
            return false;
        }
        record.data = m_in.Bytes(size);
        return true;
    }
    bool Truncated() const { return m_truncated; }

private:
    ByteReader m_in;
    bool m_truncated = false;
};

// Gathers one module's values from its ModuleName to its ModuleEnd record, because names, kind and
// offset arrive separately and are needed together. The fields ending in 8 come from code page
// text, their partners from UTF-16.
struct PendingModule {
    std::u16string name8, name;
    std::u16string streamName8, streamName;
    std::u16string docString8, docString;
    std::uint32_t offset = 0;
    std::uint32_t helpContext = 0;
    std::uint16_t cookie = 0;
    bool standard = false;
    bool readOnly = false;
    bool isPrivate = false;
};

// Returns a reference to one of its arguments, so neither may be a temporary that ends before the
// result is used.
const std::u16string& Preferred(const std::u16string& unicode, const std::u16string& narrow)
{
    return unicode.empty() ? narrow : unicode;
}

class DirLoader {
public:
    DirLoader(Book& book, const ComUtils::Storage& root, const ComUtils::Storage& vba, LoadFailures& failures)
        : m_book(book), m_project(book.GetProject()), m_root(root), m_vba(vba), m_failures(failures)
    {
    }

    // Succeeds only when the announced number of modules was completed: a count of 3 with two
    // ModuleEnd records gives false, as does a stream with no count. The test runs before Next, so
    // nothing after the last module is read.
    bool Read(std::span<const std::uint8_t> dir)
    {
        // The modules take their places in one sort once all are read.
        const Vba::Modules::OrderHold hold(m_project.Modules());
        RecordCursor cursor(dir);
        Record record;
        while (!AllModulesRead() && cursor.Next(record)) {
            if (record.id == DirEnd)
                break;
            Handle(record);
        }
        return AllModulesRead();
    }

private:
    bool AllModulesRead() const { return m_moduleCount && m_modulesRead >= *m_moduleCount; }

    // Uses the code page set at the time of the call, so text that arrives before the CodePage
    // record is decoded with the earlier setting.
    std::u16string Text(std::span<const std::uint8_t> bytes) const
    {
        return DecodeText(bytes, m_project.Settings().codePage);
    }

    // Ids without a case here go to HandleReference, whose true result means the record was taken,
    // and only otherwise to HandleModule.
    void Handle(const Record& record)
    {
        Vba::ProjectSettings& settings = m_project.Settings();
        ByteReader in(record.data);
        switch (record.id) {
        case SysKind: settings.systemKind = in.U32(); break;
        case Lcid: settings.locale = in.U32(); break;
        case LcidInvoke: settings.invokeLocale = in.U32(); break;
        case CodePage: settings.codePage = in.U16(); break;
        case ProjectName: settings.name = Text(record.data); break;
        case DocStringUnicode: settings.docString = Utf16FromBytes(record.data); break;
        case HelpFile: settings.helpFile = Text(record.data); break;
        case HelpContext: settings.helpContext = in.U32(); break;
        case LibFlags: settings.libFlags = in.U32(); break;
        case Version:
            settings.majorVersion = in.U32();
            settings.minorVersion = in.U16();
            break;
        case Constants: settings.constants = Text(record.data); break;
        case ModuleCount: m_moduleCount = in.U16(); break;
        case ProjectCookie: settings.cookie = in.U16(); break;
        default:
            if (!HandleReference(record, in))
                HandleModule(record, in);
            break;
        }
    }

    // A reference's name comes first and waits in m_refName for the record that gives its kind.
    // Registered and project references are complete with that one record; a control reference
    // runs through RefOriginal if present, RefControl, an optional extended name and RefExtended,
    // which inserts it.
    bool HandleReference(const Record& record, ByteReader& in)
    {
        switch (record.id) {
        case RefName:
            // Inside a control reference the name record is its extended name.
            if (m_control && m_controlTwiddled) {
                m_control->extendedName = Text(record.data);
            } else {
                // A new reference begins here, so a control still waiting for its RefControl
                // record is dropped without being inserted.
                m_control.Reset();
                m_refName = Text(record.data);
            }
            return true;
        case RefRegistered: {
            auto reference = MakeShared<Vba::References::Registered>();
            reference->name = TakeName();
            reference->libraryId = Text(in.CountedBytes());
            m_project.References().Insert(reference);
            return true;
        }
        case RefProject: {
            auto reference = MakeShared<Vba::References::Project>();
            reference->name = TakeName();
            reference->absoluteLibraryId = Text(in.CountedBytes());
            reference->relativeLibraryId = Text(in.CountedBytes());
            reference->majorVersion = in.U32();
            reference->minorVersion = in.U16();
            m_project.References().Insert(reference);
            return true;
        }
        case RefOriginal:
            StartControl();
            m_control->originalLibraryId = Text(record.data);
            return true;
        case RefControl:
            // Continues the control RefOriginal started, which already took the name. A new one is
            // started if there is none or if the current one has had its RefControl.
            if (!m_control || m_controlTwiddled)
                StartControl();
            m_control->twiddledLibraryId = Text(in.CountedBytes());
            m_controlTwiddled = true;
            return true;
        case RefExtended: {
            if (!m_control)
                return true;
            m_control->extendedLibraryId = Text(in.CountedBytes());
            // These two reads step over six bytes that are not kept; without them the GUID would
            // be read from the wrong place.
            in.U32();
            in.U16();
            const auto guid = in.Bytes(m_control->typeLibraryGuid.size());
            std::copy(guid.begin(), guid.end(), m_control->typeLibraryGuid.begin());
            m_control->cookie = in.U32();
            m_project.References().Insert(m_control);
            m_control.Reset();
            m_controlTwiddled = false;
            return true;
        }
        default:
            return false;
        }
    }

    void StartControl()
    {
        m_control = MakeShared<Vba::References::Control>();
        m_control->name = TakeName();
        m_controlTwiddled = false;
    }

    // Empties m_refName as it hands the name over, so a following reference without a name record
    // gets an empty name, not its predecessor's.
    std::u16string TakeName() { return std::exchange(m_refName, std::u16string()); }

    // ModuleName opens a group and replaces an unfinished one. A group with no kind record counts
    // as not standard, since that flag starts out false.
    void HandleModule(const Record& record, ByteReader& in)
    {
        if (record.id == ModuleName) {
            m_module.emplace();
            m_module->name8 = Text(record.data);
            return;
        }
        if (!m_module)
            return; // outside a module group: not ours to read
        PendingModule& module = *m_module;
        switch (record.id) {
        case ModuleNameUnicode: module.name = Utf16FromBytes(record.data); break;
        case ModuleStreamName: module.streamName8 = Text(record.data); break;
        case ModuleStreamNameUnicode: module.streamName = Utf16FromBytes(record.data); break;
        case ModuleDocString: module.docString8 = Text(record.data); break;
        case ModuleDocStringUnicode: module.docString = Utf16FromBytes(record.data); break;
        case ModuleOffset: module.offset = in.U32(); break;
        case ModuleHelpContext: module.helpContext = in.U32(); break;
        case ModuleCookie: module.cookie = in.U16(); break;
        case ModuleStandard: module.standard = true; break;
        case ModuleOther: module.standard = false; break;
        case ModuleReadOnly: module.readOnly = true; break;
        case ModulePrivate: module.isPrivate = true; break;
        case ModuleEnd:
            // Must come before the reset, because module refers to the value inside m_module.
            LoadModule(module);
            m_module.reset();
            ++m_modulesRead;
            break;
        default: break;
        }
    }

    // The document, form or class module the project has under the name,
    // which the directory's entry fills instead of adding a twin; a code
    // module of that name is no place for it. Twins come only from a broken
    // project: the one listed first then.
    Vba::Module* FindObjectModule(const std::u16string& name) const
    {
        Vba::Module* found = nullptr;
        unsigned foundAt = Utils::Invalid<unsigned>;
        for (Vba::Module* module : m_project.Modules().AllNamed(name)) {
            if (!Cast::To<Vba::ObjectModule>(module))
                continue;
            if (!found) {
                found = module;
                continue;
            }
            // Positions are looked up only once a second match turns up, so a single match costs
            // no search. With twins at 5 and 2 the one at 2 is returned, whichever is met first.
            if (foundAt == Utils::Invalid<unsigned>)
                foundAt = m_project.Modules().IndexOf(found);
            if (const unsigned at = m_project.Modules().IndexOf(module); at < foundAt) {
                found = module;
                foundAt = at;
            }
        }
        return found;
    }

    // Fills the project's object module of that name or makes a new one; a standard module is made
    // new each time. When the source stream fails, it is listed, but the module is kept with its
    // other settings.
    void LoadModule(const PendingModule& pending)
    {
        const std::u16string& name = Preferred(pending.name, pending.name8);
        const std::u16string& streamName = Preferred(pending.streamName, pending.streamName8);
        Factory& factory = Factory::Current();
        SharedPtr<Vba::Module> created;
        Vba::Module* module = pending.standard ? nullptr : FindObjectModule(name);
        if (!module) {
            if (pending.standard)
                created = SharedPtr<Vba::Module>::Adopt(factory.CreateCodeModule());
            else
                created = SharedPtr<Vba::Module>::Adopt(factory.CreateObjectModule());
            module = created.Get();
            module->SetName(name);
        }
        module->SetDocString(Preferred(pending.docString, pending.docString8));
        module->SetHelpContext(pending.helpContext);
        module->SetCookie(pending.cookie);
        module->SetReadOnly(pending.readOnly);
        module->SetPrivate(pending.isPrivate);

        const unsigned codePage = m_project.Settings().codePage;
        if (ReadModuleStream(m_vba, streamName, pending.offset, *module, codePage, m_sourceLeft) == ModuleText::Failed)
            m_failures.push_back(u"VBA/" + streamName);

        // Standard modules are not looked up among the designers. For an object module that is no
        // form, ReadDesigner returns false and nothing is bound.
        if (!pending.standard && !streamName.empty() && ComUtils::HasElement(m_root, streamName)) {
            const bool formRead = ReadDesigner(m_root, streamName, m_book, *module, m_failures);
            // BindOwner looks the form up among the project's forms, where ReadDesigner has just
            // put it, so this binding has to follow that call.
            if (formRead && created)
                for (const SharedPtr<Vba::ModuleAttribute>& attribute : module->Attributes())
                    if (attribute)
                        BindOwner(*attribute, *module, m_book);
        }
        // Only a new module is inserted; one that FindObjectModule returned is already in the
        // project.
        if (created)
            m_project.Modules().Insert(created);
    }

    Book& m_book;
    Vba::Project& m_project;
    const ComUtils::Storage& m_root;
    const ComUtils::Storage& m_vba;
    LoadFailures& m_failures;

    std::u16string m_refName;
    SharedPtr<Vba::References::Control> m_control;
    // Tells whether the control has had its RefControl record, which decides if the next RefName
    // is its extended name or starts another reference.
    bool m_controlTwiddled = false;
    // Empty until the count record arrives, which keeps a missing count, a failure, apart from a
    // count of zero, a success.
    std::optional<std::uint16_t> m_moduleCount;
    unsigned m_modulesRead = 0;
    // What the modules' sources may still decompress to: tens of thousands
    // of modules of a few kilobytes each, every one near the limit, must not
    // take gigabytes.
    std::size_t m_sourceLeft = Compression::StreamLimit();
    std::optional<PendingModule> m_module;
};

// Owners named by a module's "VB_Base" value.
constexpr std::u16string_view WorkbookBase = u"\"0{00020819-0000-0000-C000-000000000046}\"";
constexpr std::u16string_view SheetBase = u"\"0{00020820-0000-0000-C000-000000000046}\"";

} // namespace dir_read_detail

// Looks ahead for the code page without filling a project. Returns 0 if the module count, the end
// record or the end of the bytes comes first.
std::uint16_t DirCodePage(std::span<const std::uint8_t> dir)
{
    using namespace dir_read_detail;
    RecordCursor cursor(dir);
    Record record;
    while (cursor.Next(record)) {
        if (record.id == CodePage)
            return ByteReader(record.data).U16();
        if (record.id == ModuleCount || record.id == DirEnd)
            break;
    }
    return 0;
}

bool ReadDir(std::span<const std::uint8_t> dir, Spreadsheet::Book& book, const ComUtils::Storage& root,
             const ComUtils::Storage& vba, LoadFailures& failures)
{
    return dir_read_detail::DirLoader(book, root, vba, failures).Read(dir);
}

// Acts only on the VB_Base attribute of an object module. The value is compared with its quotes
// and with regard to case, unlike the attribute's name.
void BindOwner(const Spreadsheet::Vba::ModuleAttribute& attribute, Spreadsheet::Vba::Module& module,
               Spreadsheet::Book& book)
{
    using namespace dir_read_detail;
    auto* objectModule = Spreadsheet::Cast::To<Spreadsheet::Vba::ObjectModule>(&module);
    if (!objectModule || !Utils::EqualsNoCase(attribute.Name(), u"VB_Base"))
        return;
    const std::u16string& value = attribute.Value();
    if (value == WorkbookBase) {
        book.SetModule(objectModule);
    } else if (value == SheetBase) {
        const Spreadsheet::Sheets& sheets = book.GetSheets();
        for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
            Spreadsheet::Sheet* sheet = sheets.Item(i);
            if (!sheet)
                continue;
            // The code name identifies a sheet that has one, the sheet's own name otherwise. The
            // first match is bound and the search stops.
            const std::u16string& name = sheet->CodeName().empty() ? sheet->Name() : sheet->CodeName();
            if (Utils::EqualsNoCase(name, module.Name())) {
                sheet->SetModule(objectModule);
                break;
            }
        }
    } else if (value.find(u"}{") != std::u16string::npos) {
        // Two brace groups side by side mark a form's base. The form must already be in the
        // project with the module's name as its class name; if none is found, nothing is bound.
        if (Spreadsheet::Vba::Form* form = book.GetProject().Forms().FindByClassName(module.Name()))
            form->SetModule(objectModule);
    }
}

} // namespace VbStg::Impl
