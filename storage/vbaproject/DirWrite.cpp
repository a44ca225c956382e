/*
 * Turns a project's settings, references and modules into the flat record sequence that makes up
 * "dir" before compression. DirBytes drives it from top to bottom, since the records have a fixed
 * order: settings, references, then the module count and one group per module, closed by an end
 * marker. The writer class holds the one output buffer and the code page, and frames records as an
 * identifier, a 32-bit size and the content. It is also the visitor of the references, so a
 * reference appends its records to that same buffer.
 */
#include "model/vba/Project.h"
#include "storage/vbaproject/DirStream.h"
#include "storage/vbaproject/ProjectText.h"
#include "storage/vbaproject/RecordBytes.h"

namespace VbStg::Impl {

namespace dir_write_detail {

using namespace Spreadsheet;

// Nothing in here checks the order of records, so the caller has to issue them in the order the
// format wants.
class DirWriter : public Visitors::Vba::Reference {
public:
    explicit DirWriter(unsigned codePage) : m_codePage(codePage) { m_out.Buffer().reserve(1000); }

    void Fixed32(std::uint16_t id, std::uint32_t value)
    {
        m_out.U16(id);
        m_out.U32(4);
        m_out.U32(value);
    }
    void Fixed16(std::uint16_t id, std::uint16_t value)
    {
        m_out.U16(id);
        m_out.U32(2);
        m_out.U16(value);
    }
    // An identifier followed by a reserved 32-bit zero.
    void Marker(std::uint16_t id)
    {
        m_out.U16(id);
        m_out.U32(0);
    }
    // A 32-bit byte count, then the text in the project's code page.
    void Narrow(std::u16string_view text)
    {
        // The count is taken after encoding, because a character may need more than one byte in a
        // multi-byte code page.
        const std::string bytes = EncodeText(text, m_codePage);
        m_out.U32(static_cast<std::uint32_t>(bytes.size()));
        m_out.Bytes(bytes);
    }
    void Wide(std::u16string_view text)
    {
        m_out.U32(static_cast<std::uint32_t>(text.size() * 2));
        m_out.Utf16(text);
    }
    void NarrowRecord(std::uint16_t id, std::u16string_view text)
    {
        m_out.U16(id);
        Narrow(text);
    }
    void WideRecord(std::uint16_t id, std::u16string_view text)
    {
        m_out.U16(id);
        Wide(text);
    }
    std::size_t NarrowSize(std::u16string_view text) const { return EncodeText(text, m_codePage).size(); }

    void Visit(const Vba::References::Registered& reference) override
    {
        m_out.U16(0x000D);
        // The size covers the text and 10 bytes around it: 4 for the text's own length, then 4 and
        // 2 for the zeros. A 50-byte library id gives 60.
        m_out.U32(static_cast<std::uint32_t>(NarrowSize(reference.libraryId) + 10));
        Narrow(reference.libraryId);
        m_out.U32(0);
        m_out.U16(0);
    }
    void Visit(const Vba::References::Project& reference) override
    {
        m_out.U16(0x000E);
        // The 14 extra bytes are two text lengths of 4 each, the major version of 4 and the minor
        // version of 2.
        m_out.U32(static_cast<std::uint32_t>(NarrowSize(reference.absoluteLibraryId) +
                                             NarrowSize(reference.relativeLibraryId) + 14));
        Narrow(reference.absoluteLibraryId);
        Narrow(reference.relativeLibraryId);
        m_out.U32(reference.majorVersion);
        m_out.U16(reference.minorVersion);
    }
    void Visit(const Vba::References::Control& reference) override
    {
        NarrowRecord(0x0033, reference.originalLibraryId);
        m_out.U16(0x002F);
        m_out.U32(static_cast<std::uint32_t>(NarrowSize(reference.twiddledLibraryId) + 10));
        Narrow(reference.twiddledLibraryId);
        m_out.U32(0);
        m_out.U16(0);
        if (!reference.extendedName.empty()) {
            NarrowRecord(0x0016, reference.extendedName);
            WideRecord(0x003E, reference.extendedName);
        }
        m_out.U16(0x0030);
        // 30 is 4 for the text length, 4 and 2 for the zeros, 16 for the GUID and 4 for the
        // cookie, so it holds only while typeLibraryGuid is 16 bytes long.
        m_out.U32(static_cast<std::uint32_t>(NarrowSize(reference.extendedLibraryId) + 30));
        Narrow(reference.extendedLibraryId);
        m_out.U32(0);
        m_out.U16(0);
        m_out.Bytes(reference.typeLibraryGuid);
        m_out.U32(reference.cookie);
    }

    ByteWriter& Out() { return m_out; }

private:
    unsigned m_codePage;
    ByteWriter m_out;
};

} // namespace dir_write_detail

std::vector<std::uint8_t> DirBytes(const Spreadsheet::Vba::Project& project, const ModuleList& modules)
{
    using namespace dir_write_detail;
    const Vba::ProjectSettings& settings = project.Settings();
    // The text below is in this code page, so it is the one the dir names.
    const unsigned codePage = EffectiveCodePage(settings.codePage);
    DirWriter dir(codePage);
    ByteWriter& out = dir.Out();

    dir.Fixed32(0x0001, settings.systemKind);
    dir.Fixed32(0x0002, settings.locale);
    dir.Fixed32(0x0014, settings.invokeLocale);
    dir.Fixed16(0x0003, static_cast<std::uint16_t>(codePage));
    dir.NarrowRecord(0x0004, settings.name);
    dir.NarrowRecord(0x0005, settings.docString);
    dir.WideRecord(0x0040, settings.docString);
    dir.NarrowRecord(0x0006, settings.helpFile);
    // The help file goes out twice in the code page; unlike the other pairs, its second record is
    // not UTF-16.
    dir.NarrowRecord(0x003D, settings.helpFile);
    dir.Fixed32(0x0007, settings.helpContext);
    dir.Fixed32(0x0008, settings.libFlags);
    out.U16(0x0009);
    // The version record states 4 although six bytes follow, so a reader cannot step over it by
    // this field alone.
    out.U32(4);
    out.U32(settings.majorVersion);
    out.U16(settings.minorVersion);
    dir.NarrowRecord(0x000C, settings.constants);
    dir.WideRecord(0x003C, settings.constants);

    for (const SharedPtr<Vba::References::Reference>& reference : project.References()) {
        if (!reference)
            continue;
        // The name records come before the reference they name; a null reference writes neither.
        dir.NarrowRecord(0x0016, reference->name);
        dir.WideRecord(0x003E, reference->name);
        static_cast<const Vba::References::Reference&>(*reference).Accept(dir);
    }

    dir.Fixed16(0x000F, static_cast<std::uint16_t>(modules.size()));
    dir.Fixed16(0x0013, 0xFFFF);
    for (const Vba::Module* module : modules) {
        dir.NarrowRecord(0x0019, module->Name());
        dir.WideRecord(0x0047, module->Name());
        // The stream name is the module's own name, so the module stream has to be stored under
        // that name.
        dir.NarrowRecord(0x001A, module->Name());
        dir.WideRecord(0x0032, module->Name());
        dir.NarrowRecord(0x001C, module->DocString());
        dir.WideRecord(0x0048, module->DocString());
        dir.Fixed32(0x0031, 0); // no compiled code before the source
        dir.Fixed32(0x001E, module->HelpContext());
        dir.Fixed16(0x002C, 0xFFFF);
        dir.Marker(Cast::To<Vba::CodeModule>(module) ? 0x0021 : 0x0022);
        // These two markers carry no value: their presence alone means true.
        if (module->ReadOnly())
            dir.Marker(0x0025);
        if (module->Private())
            dir.Marker(0x0028);
        dir.Marker(0x002B);
    }
    dir.Marker(0x0010);
    return std::move(out.Buffer());
}

} // namespace VbStg::Impl
