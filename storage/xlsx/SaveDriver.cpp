#include "storage/xlsx/SaveDriver.h"
#include "foundation/FilePaths.h"

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartPaths.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorkbookPart.h"
#include "storage/xlsx/WorksheetPart.h"
#include "storage/vbaproject/ProjectStorage.h"

#include "model/Book.h"
#include "workbook/extractors/SharedStrings.h"
#include "model/Exception.h"
#include "model/SourceDigest.h"
#include "platform/CompoundFile.h"
#include "platform/FileSystem.h"

#include <cstring>

namespace Xlsm {

using Xml::CElement;
using XmlLib::Parser::NodePtr;

namespace {

constexpr std::u16string_view kMainContentType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr std::u16string_view kMacroContentType = u"application/vnd.ms-excel.sheet.macroEnabled.main+xml";

bool XlsxEndsWithNoCase(std::u16string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && Xml::EqualsNoCase(Xml::Narrow(text.substr(text.size() - tail.size())), tail);
}

CDataFile* XlsxXmlPart(CRoot& root, std::u16string_view path)
{
    CDataFile* part = AsDataFile(Utils::FindItem(root, path));
    return part && part->Document() ? part : nullptr;
}

void XlsxRemoveItem(CRoot& root, std::u16string_view path)
{
    if (CItem* item = Utils::FindItem(root, path); item && item->Parent())
        item->Parent()->Remove(item);
}

// The package's content types: each Override naming the part (ignoring case)
// gets the callback.
template <class Edit>
void XlsxEachOverride(CRoot& root, std::u16string_view partName, Edit&& edit)
{
    CDataFile* types = XlsxXmlPart(root, u"[Content_Types].xml");
    if (!types)
        return;
    const Xml::CPart parsed(types->Document());
    std::vector<NodePtr> matching;
    for (const CElement& element : parsed.Root(Xml::ContentTypesNs, "Types").Children(Xml::ContentTypesNs, "Override"))
        if (Xml::EqualsNoCase(element.AttributeOr(Xml::NoNs, "PartName"), Xml::Narrow(partName)))
            matching.push_back(Xml::NodeOf(element));
    for (const NodePtr& node : matching)
        edit(node);
    types->Document()->Text();
}

// The VBA project part: where the workbook's relationships put it, else
// beside the workbook part.
std::u16string XlsxVbaProjectPath(const CRoot& root)
{
    const std::u16string workbook = Save::WorkbookPath(root);
    return Save::BookPartPath(root, u"vbaProject", workbook.substr(0, workbook.rfind(u'/') + 1) + u"vbaProject.bin");
}

} // namespace

void Save::Book(const std::u16string& target, Spreadsheet::Book& book, const Platform::ZipLimits& limits)
{
    // The parts the save does not model are taken from the book's file
    // again: a file another program put in its place since the open would
    // mix that book's parts into this one.
    const std::u16string& source = book.FullPath();
    constexpr std::u16string_view format = u"an .xlsx or .xlsm package";
    Spreadsheet::RefuseSourceOfOtherFormat(source, true, format);
    // Saved where the book's file was, the file another program put there
    // since is not written over.
    Spreadsheet::RefuseOverwritingReplacement(book, target);
    // The package as loaded, through the file held open since the load:
    // deleted, renamed or another put at its path, it still holds the parts
    // the save keeps; written into, it is refused.
    std::vector<uint8_t> bytes;
    Platform::BulkBytes held;
    std::size_t heldSize = 0;
    if (Spreadsheet::ReadHeldSource(book, source, held, heldSize)) {
        bytes.assign(held.get(), held.get() + heldSize);
        held.reset();
    } else {
        if (!Platform::ReadWholeFile(::Utils::SystemPath(source), bytes))
            throw Spreadsheet::Exception(u"File can't be opened: '" + source + u"'");
        Spreadsheet::RefuseReplacedSource(book, source, bytes.data(), bytes.size());
    }
    // The save edits the parts of the book's own package: a book opened
    // from an .xls file or a data file has none, which is no damage of the
    // file. Every ZIP archive starts with a "PK" record signature.
    Spreadsheet::RefuseSourceOfOtherFormat(source, bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K', format);
    CRoot root;
    Load::ReadPackage(std::move(bytes), source, root, limits);
    DefinedNames(root, book);
    CalcMode(root, book);
    Styles(root, book);
    const std::vector<std::u16string> sourceStrings =
        LeavesWorksheets(root, book) ? SourceStrings(root) : std::vector<std::u16string>();
    SpreadsheetExtractors::CSharedStrings strings;
    SharedStrings(root, strings, book);
    Sheets(root, strings, book, &sourceStrings);
    AppProperties(root, book);
    RemoveCalcChain(root);
    const bool macros = !XlsxEndsWithNoCase(target, ".xlsx");
    if (macros)
        VbaProject(root, book);
    else
        DropVbaProject(root);
    WorkbookContentType(root, macros);
    WritePackage(root, target);
    // The file just written is the book's from now on: saved in place, or
    // under the name the book then takes.
    Spreadsheet::HoldSavedSource(book, target);
}

void Save::RemoveCalcChain(CRoot& root)
{
    XlsxRemoveItem(root, BookPartPath(root, u"calcChain", u"xl/calcChain.xml"));
    CDataFile* workbook = AsDataFile(Utils::FindItem(root, WorkbookPath(root)));
    if (!workbook)
        throw Spreadsheet::Exception(u"File not found: workbook.xml");
    CRelationsFile* relations = workbook->Relations();
    if (!relations)
        throw Spreadsheet::Exception(u"File not found: workbook.xml.rels");
    for (const auto& [id, relation] : relations->Map()) {
        const std::u16string& type = relation.type;
        if (Xml::EqualsNoCase(Xml::Narrow(type.substr(type.rfind(u'/') + 1)), "calcChain")) {
            relations->Remove(std::u16string(id));
            return;
        }
    }
}

void Save::VbaProject(CRoot& root, Spreadsheet::Book& book)
{
    const std::u16string workbookPath = WorkbookPath(root);
    const std::u16string projectPath = XlsxVbaProjectPath(root);
    CBinaryFile* project = AsBinaryFile(Utils::FindItem(root, projectPath));
    const size_t slash = projectPath.rfind(u'/');
    CFolder* folder = slash == std::u16string::npos ? &root
                                                     : AsFolder(Utils::FindItem(root, projectPath.substr(0, slash)));
    if (!project && folder) {
        auto created = std::make_shared<CBinaryFile>();
        created->SetName(projectPath.substr(slash + 1));
        project = created.get();
        folder->Append(std::move(created));
    }
    if (project) {
        std::optional<Platform::CompoundFile> file;
        try {
            file.emplace(project->bytes.empty()
                             ? Platform::CompoundFile::Create()
                             : Platform::CompoundFile::FromBytes(project->bytes.data(), project->bytes.size(),
                                                                 Platform::CompoundAccess::ReadWrite));
        } catch (const Platform::CompoundError&) {
            // A project part that is no compound file stays as it is.
        }
        if (file) {
            VbStg::Save::Project(file->Root(), book);
            std::vector<uint8_t> bytes;
            try {
                bytes = file->SaveToBytes();
            } catch (const Platform::CompoundError& error) {
                throw Spreadsheet::Exception(u"VBA: " + Xml::Wide(error.what()));
            }
            if (!bytes.empty())
                project->bytes = std::move(bytes);
        }
    }

    CDataFile* workbook = AsDataFile(Utils::FindItem(root, workbookPath));
    if (!workbook)
        throw Spreadsheet::Exception(u"VBA: File not found: workbook.xml");
    if (workbook->Document()) {
        const Xml::CPart parsed(workbook->Document());
        if (NodePtr fileVersion = Xml::NodeOf(parsed.Root(Xml::MainNs, "workbook").Child(Xml::MainNs, "fileVersion"))) {
            fileVersion->SetAttributeText("codeName", CodeName);
            fileVersion->Commit();
        }
    }
    CRelationsFile* relations = workbook->Relations();
    if (!relations)
        throw Spreadsheet::Exception(u"VBA: File not found: workbook.xml.rels");
    bool linked = false;
    for (const auto& [id, relation] : relations->Map())
        linked = linked || Xml::EqualsNoCase(Xml::Narrow(ResolveTarget(workbookPath, relation.target)),
                                             Xml::Narrow(projectPath));
    if (!linked)
        relations->Add(VbaProjectType, projectPath.substr(workbookPath.rfind(u'/') + 1));

    CDataFile* types = XlsxXmlPart(root, u"[Content_Types].xml");
    if (!types)
        return;
    const Xml::CPart parsed(types->Document());
    const CElement typesElement = parsed.Root(Xml::ContentTypesNs, "Types");
    if (!typesElement)
        return;
    for (const CElement& entry : typesElement.Children(Xml::ContentTypesNs, "Default"))
        if (Xml::EqualsNoCase(entry.AttributeOr(Xml::NoNs, "Extension"), "bin"))
            return;
    const std::string prefix(typesElement.Prefix());
    NodePtr added = Xml::NodeOf(typesElement)->AppendChild(prefix.empty() ? "Default" : prefix + ":Default");
    added->SetAttributeText("Extension", u"bin");
    added->SetAttributeText("ContentType", u"application/vnd.ms-office.vbaProject");
    added->Commit();
}

void Save::DropVbaProject(CRoot& root)
{
    const std::u16string workbookPath = WorkbookPath(root);
    const std::u16string projectPath = XlsxVbaProjectPath(root);
    if (!Utils::FindItem(root, projectPath))
        return;
    XlsxRemoveItem(root, projectPath);
    XlsxRemoveItem(root, Load::RelsPath(projectPath));
    if (CDataFile* workbook = AsDataFile(Utils::FindItem(root, workbookPath))) {
        if (CRelationsFile* relations = workbook->Relations()) {
            std::vector<std::u16string> ids;
            for (const auto& [id, relation] : relations->Map())
                if (Xml::EqualsNoCase(Xml::Narrow(ResolveTarget(workbookPath, relation.target)), Xml::Narrow(projectPath)))
                    ids.push_back(id);
            for (const auto& id : ids)
                relations->Remove(id);
        }
    }
    XlsxEachOverride(root, u"/" + projectPath, [](const NodePtr& node) { node->Parent()->RemoveChild(node); });
}

void Save::WorkbookContentType(CRoot& root, bool macroEnabled)
{
    const std::u16string type(macroEnabled ? kMacroContentType : kMainContentType);
    XlsxEachOverride(root, u"/" + WorkbookPath(root), [&](const NodePtr& node) {
        node->SetAttributeText("ContentType", type);
        node->Commit();
    });
}

void Save::WritePackage(const CRoot& root, const std::u16string& target)
{
    const std::vector<uint8_t> bytes = PackageBytes(root);
    // The new package replaces the old file in one step: a failed write
    // leaves the target as it was.
    if (const int error = Platform::ReplaceFile(::Utils::SystemPath(target), bytes.data(), bytes.size()))
        throw Spreadsheet::Exception(u"Can't create file at this location: '" + target + u"'" + u": " +
                                     Xml::Wide(std::strerror(error)));
}

} // namespace Xlsm
