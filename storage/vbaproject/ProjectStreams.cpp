/*
 * Converts between a project's settings and the text of its "PROJECT" stream, and builds the bytes
 * of "PROJECTwm" and "_VBA_PROJECT". On load, ReadProjectInfo fills the settings from already
 * decoded text, while ReadDocuments and ReadBaseClasses pick out names by which the caller matches
 * document modules and orders forms. On save, ProjectInfoBytes writes the lines from the book, its
 * forms and the module list, and NameMapBytes uses that same list. Two key tables tie line names
 * to settings fields, one for reading and one for writing.
 */
#include "storage/vbaproject/ProjectStreams.h"

#include "foundation/CharCase.h"
#include "foundation/Strings.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "storage/vbaproject/ProjectText.h"
#include "storage/vbaproject/RecordBytes.h"

#include <string>

namespace VbStg::Impl {

namespace project_streams_detail {

using Spreadsheet::Vba::ProjectSettings;

// The properties a "PROJECT" line may set.
struct InfoKey {
    std::u16string_view key;
    std::u16string ProjectSettings::*field;
    // Looked at only when reading: a field that already holds text keeps it, so the first
    // non-empty Name line wins, while for keys without this mark the last line does.
    bool onlyWhenEmpty;
};

// ID has no entry in QuotedKeys because it is written on its own, ahead of the module lines. Any
// other property must be in both tables to survive a load and a save.
constexpr InfoKey InfoKeys[] = {
    {u"ID", &ProjectSettings::projectId, false},
    {u"HelpFile", &ProjectSettings::helpFile, true},
    {u"ExeName32", &ProjectSettings::exeName, false},
    {u"Name", &ProjectSettings::name, true},
    {u"HelpContextID", &ProjectSettings::helpContextText, false},
    {u"Description", &ProjectSettings::description, false},
    {u"VersionCompatible32", &ProjectSettings::compatibleVersion, false},
    {u"CMG", &ProjectSettings::protectionState, false},
    {u"DPB", &ProjectSettings::password, false},
    {u"GC", &ProjectSettings::visibility, false},
};

// The quoted properties written after the module lines, in their order.
constexpr InfoKey QuotedKeys[] = {
    {u"HelpFile", &ProjectSettings::helpFile, false},
    {u"ExeName32", &ProjectSettings::exeName, false},
    {u"Name", &ProjectSettings::name, false},
    {u"HelpContextID", &ProjectSettings::helpContextText, false},
    {u"Description", &ProjectSettings::description, false},
    {u"VersionCompatible32", &ProjectSettings::compatibleVersion, false},
    {u"CMG", &ProjectSettings::protectionState, false},
    {u"DPB", &ProjectSettings::password, false},
    {u"GC", &ProjectSettings::visibility, false},
};

// The class identifier of the designer package that user forms come from.
constexpr std::u16string_view FormsPackage = u"{AC9F2F90-E877-11CE-9F68-00AA00574A4F}";
// Follows the name in each Document line; ReadDocuments cuts it off again at the slash.
constexpr std::u16string_view DocumentVersion = u"/&H00000000";

// An empty value writes no line at all, so unset properties do not appear in the stream.
void AddLine(std::u16string& text, std::u16string_view key, std::u16string_view value, bool quoted)
{
    if (value.empty())
        return;
    text += key;
    text += u'=';
    if (quoted)
        text += u'"';
    text += value;
    if (quoted)
        text += u'"';
    text += u"\r\n";
}

} // namespace project_streams_detail

void ReadProjectInfo(std::u16string_view text, Spreadsheet::Vba::ProjectSettings& settings)
{
    using namespace project_streams_detail;
    std::vector<std::u16string> lines;
    Utils::Split(text, u"\r\n", lines);
    for (const std::u16string& line : lines) {
        // The sections that follow the properties hold the host's and the
        // editor's own settings, never the project's.
        if (Utils::EqualsNoCase(line, u"[Host Extender Info]") || Utils::EqualsNoCase(line, u"[Workspace]"))
            return;
        // Only the first "=" divides the line, so a value may contain more of them:
        // Description="a=b" has the key Description and the value "a=b", quotes included until
        // Unquote.
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string::npos)
            continue;
        const std::u16string_view key = std::u16string_view(line).substr(0, equals);
        const std::u16string value = Utils::Unquote(std::u16string_view(line).substr(equals + 1));
        for (const InfoKey& entry : InfoKeys) {
            if (!Utils::EqualsNoCase(key, entry.key))
                continue;
            std::u16string& field = settings.*entry.field;
            if (!entry.onlyWhenEmpty || field.empty())
                field = value;
            break;
        }
    }
}

namespace project_streams_detail {

// The values of the lines "key=value" before the first section.
std::vector<std::u16string> ReadKeyedValues(std::u16string_view text, std::u16string_view key)
{
    std::vector<std::u16string> lines;
    Utils::Split(text, u"\r\n", lines);
    std::vector<std::u16string> values;
    for (const std::u16string& line : lines) {
        if (Utils::EqualsNoCase(line, u"[Host Extender Info]") || Utils::EqualsNoCase(line, u"[Workspace]"))
            break;
        // The key passed in includes its "=", so Document=Sheet1/&H00000000 loses 9 characters and
        // yields Sheet1/&H00000000. A line with nothing after the key is skipped. Order and
        // duplicates are kept.
        if (line.size() > key.size() && Utils::EqualsNoCase(std::u16string_view(line).substr(0, key.size()), key))
            values.push_back(line.substr(key.size()));
    }
    return values;
}

} // namespace project_streams_detail

std::vector<std::u16string> ReadBaseClasses(std::u16string_view text)
{
    return project_streams_detail::ReadKeyedValues(text, u"BaseClass=");
}

std::vector<std::u16string> ReadDocuments(std::u16string_view text)
{
    std::vector<std::u16string> names = project_streams_detail::ReadKeyedValues(text, u"Document=");
    // Without a slash find gives npos, and the whole name stays.
    for (std::u16string& name : names)
        name = name.substr(0, name.find(u'/'));
    return names;
}

std::vector<std::uint8_t> ProjectInfoBytes(const Spreadsheet::Book& book, const Spreadsheet::Vba::Project& project,
                                           const ModuleList& modules)
{
    using namespace project_streams_detail;
    using namespace Spreadsheet;
    const Vba::ProjectSettings& settings = project.Settings();

    std::u16string text;
    AddLine(text, u"ID", settings.projectId, true);
    AddLine(text, u"Document", book.CodeName() + std::u16string(DocumentVersion), false);
    const Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        const Sheet* sheet = sheets.Item(i);
        if (!sheet)
            continue;
        // A sheet without a code name is listed by its tab name.
        const std::u16string& name = sheet->CodeName().empty() ? sheet->Name() : sheet->CodeName();
        AddLine(text, u"Document", name + std::u16string(DocumentVersion), false);
    }
    if (!project.Forms().Empty()) {
        AddLine(text, u"Package", FormsPackage, false);
        for (const SharedPtr<Vba::Form>& form : project.Forms())
            if (form)
                AddLine(text, u"BaseClass", form->ClassName(), false);
    }
    for (const Vba::Module* module : modules)
        if (Cast::To<Vba::CodeModule>(module))
            AddLine(text, u"Module", module->Name(), false);
    // An object module with an owner belongs to the workbook or a sheet, whose Document line is
    // written above, so only those without one are classes.
    for (const Vba::Module* module : modules)
        if (const auto* objectModule = Cast::To<Vba::ObjectModule>(module); objectModule && !objectModule->Owner())
            AddLine(text, u"Class", module->Name(), false);
    for (const InfoKey& entry : QuotedKeys)
        AddLine(text, entry.key, settings.*entry.field, true);

    // Loading decodes this stream in the code page named by "dir", so the text must be encoded in
    // the project's own code page.
    const std::string bytes = EncodeText(text, settings.codePage);
    return {bytes.begin(), bytes.end()};
}

// Each entry is the name in the code page, a zero byte, the name in UTF-16 and a 16-bit zero. In a
// single-byte code page "Mod" takes 3 + 1 + 6 + 2 = 12 bytes, and the closing 16-bit zero makes
// 14.
std::vector<std::uint8_t> NameMapBytes(const ModuleList& modules, unsigned codePage)
{
    ByteWriter out;
    for (const Spreadsheet::Vba::Module* module : modules) {
        // An entry for an empty name would begin with zeros, just like the mark that ends the map.
        if (module->Name().empty())
            continue;
        out.Bytes(EncodeText(module->Name(), codePage));
        out.U8(0);
        out.Utf16(module->Name());
        out.U16(0);
    }
    out.U16(0);
    return std::move(out.Buffer());
}

// These seven bytes are the whole stream and do not depend on the project or its modules.
std::vector<std::uint8_t> VersionHeaderBytes() { return {0xCC, 0x61, 0xFF, 0xFF, 0x00, 0x00, 0x00}; }

} // namespace VbStg::Impl
