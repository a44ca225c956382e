#include "storage/xlsx/Loader.h"

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorkbookPart.h"
#include "storage/vbaproject/ProjectStorage.h"
#include "workbook/CodeNames.h"
#include "workbook/LoadNotes.h"

#include "foundation/FilePaths.h"
#include "foundation/CharCase.h"
#include "foundation/ComUtils.h"
#include "foundation/SerializationError.h"
#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/RichText.h"
#include "model/Sheets.h"
#include "model/SourceDigest.h"
#include "platform/CompoundFile.h"
#include "platform/DigestedFile.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>

namespace {

// A book saved with a password to open is a compound file that holds the
// encrypted package, not a ZIP archive: the load says so rather than that
// the archive is damaged.
template <class OpenCompound>
void XlsxRefuseEncrypted(const std::u16string& where, OpenCompound&& open)
{
    bool encrypted = false;
    try {
        encrypted = open().Root().HasElement(u"EncryptedPackage");
    } catch (const Platform::CompoundError&) {
    }
    if (encrypted)
        throw Serialization::CException(u"The file '" + where +
                                        u"' is password-protected; password-protected workbooks cannot be opened.");
}

} // namespace

namespace {

[[noreturn]] void XlsxNotOpened(const std::u16string& where, const std::string& why)
{
    throw Serialization::CException(u"Can't open file: '" + where + u"'.\n" + Xlsm::Xml::Wide(why));
}

} // namespace

CXlsmStgLoader::CXlsmStgLoader(Spreadsheet::Book& book, const Platform::ZipLimits& limits)
    : book(book), budget(book), m_limits(limits)
{
}

void CXlsmStgLoader::Load(const std::u16string& path)
{
    // The file is read through once for its digest, then each entry again
    // from the file as it is parsed, checked against that first read: the
    // package is never held whole beside the book it fills, and the digest
    // is that of the bytes parsed, so the save that reads the file again
    // finds it as the book was loaded from it, or refuses.
    std::optional<Platform::DigestedFile> file = Platform::DigestedFile::Open(::Utils::SystemPath(path));
    if (!file)
        XlsxNotOpened(path, "the file cannot be read or is not a regular file");
    const std::uint64_t digest = file->Digest();
    uint8_t head[8] = {};
    const bool compound = file->Read(0, head, sizeof head) && Platform::CompoundFile::HasSignature(head, sizeof head);
    if (compound) {
        // Not a package: read whole, to say whether it is an encrypted one.
        std::vector<uint8_t> bytes(static_cast<size_t>(file->Size()));
        if (!file->Read(0, bytes.data(), bytes.size()))
            XlsxNotOpened(path, file->FailureText());
        file.reset();
        Load(std::move(bytes), path);
        book.SetSourceDigest(Spreadsheet::DigestPath(path), digest);
    } else {
        // The book holds the file open from here on: its save reads the
        // parts it keeps through it, whatever is put at the path meanwhile.
        std::optional<Platform::DigestedFile> held = file->Twin(Platform::DigestedFile::Reads::Whole);
        try {
            m_zip.emplace(Platform::ZipReader::FromFile(std::move(*file), m_limits));
        } catch (const Platform::ZipError& error) {
            XlsxNotOpened(path, error.what());
        }
        file.reset();
        Run();
        if (held)
            book.SetSourceFile(Spreadsheet::DigestPath(path), std::make_shared<Platform::DigestedFile>(std::move(*held)));
        else
            book.SetSourceDigest(Spreadsheet::DigestPath(path), digest);
    }
}

void CXlsmStgLoader::Load(std::vector<uint8_t> bytes, const std::u16string& where)
{
    if (Platform::CompoundFile::HasSignature(bytes.data(), bytes.size()))
        XlsxRefuseEncrypted(where, [&] {
            return Platform::CompoundFile::FromBytes(bytes.data(), bytes.size(), Platform::CompoundAccess::Read);
        });
    try {
        m_zip.emplace(Platform::ZipReader::FromBytes(std::move(bytes), m_limits));
    } catch (const Platform::ZipError& error) {
        XlsxNotOpened(where, error.what());
    }
    Run();
}

void CXlsmStgLoader::Run()
{
    // The model's own failures (a formula that cannot be set, a sheet
    // that cannot be added) end the load with their text.
    try {
        const WbLib::CLoadLendsToLists lent(book, budget);
        RunSteps();
    } catch (const Spreadsheet::Exception& error) {
        throw Serialization::CException(error.Message());
    }
    // The lists the book fills from ranges once shown spend what is left.
    budget.HandOver(book);
}

void CXlsmStgLoader::RunSteps()
{
    // The parts are where the package's relationships say; most producers
    // put them at the usual names, which stand in when a relationship is
    // missing.
    Xlsm::Load::RefuseTwinEntries(*m_zip);
    XlsmRelations packageRelations;
    ReadRelations(u"", packageRelations);
    const std::u16string workbookPart = RelatedPart(u"", packageRelations, u"officeDocument", u"xl/workbook.xml");
    auto workbookText = ReadPart(workbookPart);
    if (!workbookText)
        throw Serialization::CException(u"The package has no workbook part: '" + workbookPart + u"' is missing.");
    LoadRelations(workbookPart);
    const XlsmRelations bookRelations = relations;
    RefuseTwinSingleParts(packageRelations, workbookPart, bookRelations);
    Xlsm::Load::Workbook(*this, *workbookText);
    workbookText.reset();
    relations.clear();
    LoadPart(RelatedPart(workbookPart, bookRelations, u"sharedStrings", u"xl/sharedStrings.xml"),
             Xlsm::Load::SharedStrings);
    // Theme colours must be known when the styles are read.
    LoadPart(RelatedPart(workbookPart, bookRelations, u"theme", u"xl/theme/theme1.xml"), Xlsm::Load::Theme);
    LoadPart(RelatedPart(workbookPart, bookRelations, u"styles", u"xl/styles.xml"), Xlsm::Load::Styles);
    LoadSheets();
    strings.clear();
    richStrings.clear();
    RunDeferredFormulas();
    // Beside the workbook part where no relationship names it, as a save
    // puts it.
    LoadVbaProject(RelatedPart(workbookPart, bookRelations, u"vbaProject",
                               workbookPart.substr(0, workbookPart.rfind(u'/') + 1) + u"vbaProject.bin"));
    m_zip.reset();
}

namespace {

// The kinds of part a package holds one of: two of a kind are shown one way
// here and the other way by another reader.
struct XlsxSinglePartKind {
    std::u16string_view relationship;  // the relationship type's last segment
    std::u16string_view name;          // for the message
    std::initializer_list<std::string_view> contentTypes;
};

const XlsxSinglePartKind kXlsxSinglePartKinds[] = {
    {u"officeDocument", u"workbook",
     {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
      "application/vnd.ms-excel.sheet.macroEnabled.main+xml", "application/vnd.ms-excel.template.macroEnabled.main+xml",
      "application/vnd.ms-excel.addin.macroEnabled.main+xml"}},
    {u"sharedStrings", u"shared strings",
     {"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"}},
    {u"styles", u"styles", {"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}},
    {u"theme", u"theme", {"application/vnd.openxmlformats-officedocument.theme+xml"}},
    {u"vbaProject", u"VBA project", {"application/vnd.ms-office.vbaProject"}},
};

// The parts of the package a relationships map relates of the type, as
// paths (a target spelt otherwise names the same part; one naming no entry
// names none).
std::set<std::string> XlsxRelatedParts(std::u16string_view source, const XlsmRelations& map,
                                       std::u16string_view typeName, const std::set<std::string>& entries)
{
    std::set<std::string> parts;
    for (const auto& [id, relation] : map)
        if (relation.typeName == typeName && !Xlsm::Xml::EqualsNoCase(Xlsm::Xml::Narrow(relation.targetMode), "External"))
            if (const std::u16string path = Xlsm::ResolveTarget(source, relation.target); !path.empty())
                if (std::string part = Xlsm::Load::PartPath(Xlsm::Xml::Narrow(path)); entries.count(part))
                    parts.insert(std::move(part));
    return parts;
}

// The load's message for an entry whose data cannot be read.
[[noreturn]] void XlsxPartNotLoaded(std::u16string_view entry, const Platform::ZipError& error)
{
    std::u16string message = u"'" + std::u16string(entry) + u"' data was not loaded.";
    // Damaged data is what the message says; a limit says which.
    if (error.Code() != Platform::ZipErrorCode::Corrupt)
        message += u"\n" + Xlsm::Xml::Wide(error.what());
    throw Serialization::CException(message);
}

class CXlsxZipPieces : public Xlsm::Load::CPartPieces {
public:
    CXlsxZipPieces(Platform::ZipEntryStream stream, std::u16string entry)
        : m_stream(std::move(stream)), m_entry(std::move(entry))
    {
    }
    // The part's text with its line ends as XML reads them, as a whole
    // part is parsed.
    size_t Read(char* into, size_t count) override
    {
        try {
            for (;;) {
                const size_t read = m_stream.Read(into, count);
                if (read == 0)
                    return 0;
                // A piece of only the LF of a CR LF gives nothing: read on.
                if (const size_t kept = Xlsm::Xml::NormaliseLineEnds(into, read, m_afterCr))
                    return kept;
            }
        } catch (const Platform::ZipError& error) {
            XlsxPartNotLoaded(m_entry, error);
        }
    }

private:
    Platform::ZipEntryStream m_stream;
    std::u16string m_entry;
    bool m_afterCr = false;
};

} // namespace

std::optional<std::string> CXlsmStgLoader::ReadPart(std::u16string_view entry, Xlsm::Load::CStartTagCounter* counter)
{
    // Parts in UTF-16, which other readers read, are read as UTF-8.
    std::optional<std::string> text = ReadPartBytes(entry, counter);
    if (text)
        Xlsm::Xml::Utf16PartToUtf8(*text);
    return text;
}

std::optional<std::string> CXlsmStgLoader::ReadPartBytes(std::u16string_view entry,
                                                         Xlsm::Load::CStartTagCounter* counter)
{
    const std::optional<size_t> index = m_zip->FindIgnoringCase(Xlsm::Xml::Narrow(entry));
    if (!index || m_zip->Entry(*index).isDirectory)
        return std::nullopt;
    try {
        // Inflated straight into the text the parser takes over: a worksheet
        // part is the largest thing a load holds, so it is held once.
        Platform::ZipEntryStream stream = m_zip->Open(*index);
        const auto size = static_cast<size_t>(stream.Size());
        if (counter) {
            // Grown a piece at a time, so that what the counter refuses
            // is refused before the rest is inflated.
            std::string text;
            while (text.size() < size) {
                const size_t old = text.size();
                text.resize(old + std::min(partPieceSize, size - old));
                const size_t read = stream.Read(text.data() + old, text.size() - old);
                text.resize(old + read);
                counter->Count(text, read == 0 || text.size() == size);
                if (read == 0)
                    break;
            }
            counter->Count(text, true);
            return text;
        }
        std::string text(size, '\0');
        size_t done = 0;
        while (done < text.size())
            done += stream.Read(text.data() + done, text.size() - done);
        return text;
    } catch (const Platform::ZipError& error) {
        XlsxPartNotLoaded(entry, error);
    }
}

void CXlsmStgLoader::RefusePassesPastTheLimit(std::u16string_view entry, unsigned passes)
{
    const std::optional<size_t> index = m_zip->FindIgnoringCase(Xlsm::Xml::Narrow(entry));
    if (!index)
        return;
    const uint64_t size = m_zip->Entry(*index).size;
    if (size <= m_zip->BytesLeft() / passes)
        return;
    const auto number = [](uint64_t value) { return Xlsm::Xml::Wide(std::to_string(value)); };
    throw Serialization::CException(u"'" + std::u16string(entry) + u"' is " + number(size) +
                                    u" bytes, too large to load: reading it takes more than the limit of " +
                                    number(m_zip->Limits().maxTotalSize) +
                                    u" bytes unpacked from one package. The book was not loaded.");
}

std::unique_ptr<Xlsm::Load::CPartPieces> CXlsmStgLoader::OpenPart(std::u16string_view entry)
{
    const std::optional<size_t> index = m_zip->FindIgnoringCase(Xlsm::Xml::Narrow(entry));
    if (!index || m_zip->Entry(*index).isDirectory)
        return nullptr;
    try {
        return std::make_unique<CXlsxZipPieces>(m_zip->OpenInPieces(*index), std::u16string(entry));
    } catch (const Platform::ZipError& error) {
        XlsxPartNotLoaded(entry, error);
    }
}

std::unique_ptr<Xlsm::Xml::CPart> CXlsmStgLoader::ParsePart(std::u16string_view entry, std::string text)
{
    try {
        Xlsm::Xml::NormaliseLineEnds(text);
        if (Xlsm::Xml::HasTextGreater(text))
            text = Xlsm::Xml::EscapeTextGreater(text);
        return std::make_unique<Xlsm::Xml::CPart>(XmlLib::Parser::ParseOwned(std::move(text)));
    } catch (const XmlLib::CExceptionInvalidFormat& error) {
        throw Serialization::CException(u"'" + std::u16string(entry) + u"' is not well-formed XML at offset " +
                                        Xlsm::Xml::Wide(std::to_string(error.Offset())) + u": " +
                                        Xlsm::Xml::Wide(error.Description()));
    }
}

std::unique_ptr<Xlsm::Xml::CPart> CXlsmStgLoader::ParseVmlPart(std::u16string_view entry, const std::string& text)
{
    try {
        if (text.find('\r') != std::string::npos) {
            std::string normalised = text;
            Xlsm::Xml::NormaliseLineEnds(normalised);
            return std::make_unique<Xlsm::Xml::CPart>(XmlLib::Parser::ParseHtmlBreaks(normalised));
        }
        return std::make_unique<Xlsm::Xml::CPart>(XmlLib::Parser::ParseHtmlBreaks(text));
    } catch (const XmlLib::CExceptionInvalidFormat& error) {
        throw Serialization::CException(u"'" + std::u16string(entry) + u"' is not well-formed XML at offset " +
                                        Xlsm::Xml::Wide(std::to_string(error.Offset())) + u": " +
                                        Xlsm::Xml::Wide(error.Description()));
    }
}

std::unique_ptr<Xlsm::Xml::CPart> CXlsmStgLoader::ReadXmlPart(std::u16string_view entry)
{
    auto text = ReadPart(entry);
    return text ? ParsePart(entry, std::move(*text)) : nullptr;
}

std::unique_ptr<Xlsm::Xml::CPart> CXlsmStgLoader::ReadFilledXmlPart(std::u16string_view entry)
{
    auto text = ReadPart(entry);
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
        return nullptr;
    return ParsePart(entry, std::move(*text));
}

void CXlsmStgLoader::ReadRelations(std::u16string_view partPath, XlsmRelations& map)
{
    const auto part = ReadXmlPart(Xlsm::Load::RelsPath(partPath));
    if (!part)
        return;
    using namespace Xlsm::Xml;
    for (const CElement& element : part->Root(PackageRelNs, "Relationships").Children(PackageRelNs, "Relationship")) {
        const auto [id, type, target, targetMode] =
            element.Attributes(NoNs, std::array<std::string_view, 4>{"Id", "Type", "Target", "TargetMode"});
        XlsmRelation relation;
        relation.id = Wide(id.value_or(std::string()));
        relation.type = Wide(type.value_or(std::string()));
        relation.target = Wide(target.value_or(std::string()));
        relation.targetMode = Wide(targetMode.value_or(std::string()));
        const size_t slash = relation.type.rfind(u'/');
        relation.typeName = slash == std::u16string::npos ? relation.type : relation.type.substr(slash + 1);
        relation.order = map.size();
        map.Add(std::move(relation));
    }
}

std::u16string CXlsmStgLoader::RelatedPart(std::u16string_view source,
                                           const XlsmRelations& map,
                                           std::u16string_view typeName, std::u16string_view usual)
{
    // The first of the type in the part's order whose part the package
    // holds, as other readers take it; else the first of the type at all
    // (its part then reported missing).
    const XlsmRelation* first = nullptr;
    const XlsmRelation* dangling = nullptr;
    for (const auto& [id, relation] : map) {
        if (relation.typeName != typeName || Xlsm::Xml::EqualsNoCase(Xlsm::Xml::Narrow(relation.targetMode), "External"))
            continue;
        const std::u16string path = Xlsm::ResolveTarget(source, relation.target);
        if (path.empty())
            continue;
        const std::optional<size_t> entry = m_zip->FindIgnoringCase(Xlsm::Xml::Narrow(path));
        const XlsmRelation*& kept = entry && !m_zip->Entry(*entry).isDirectory ? first : dangling;
        if (!kept || relation.order < kept->order)
            kept = &relation;
    }
    if (!first)
        first = dangling;
    return first ? Xlsm::ResolveTarget(source, first->target) : std::u16string(usual);
}

void CXlsmStgLoader::RefuseTwinSingleParts(const XlsmRelations& packageRelations, std::u16string_view workbookPart,
                                           const XlsmRelations& bookRelations)
{
    // The parts the content types list of each kind, that the package holds.
    std::set<std::string> entries;
    for (size_t i = 0; i < m_zip->EntryCount(); ++i)
        if (!m_zip->Entry(i).isDirectory)
            entries.insert(Xlsm::Load::PartPath(m_zip->Entry(i).name));
    std::vector<std::set<std::string>> typed(std::size(kXlsxSinglePartKinds));
    if (const auto types = ReadFilledXmlPart(u"[Content_Types].xml")) {
        using namespace Xlsm::Xml;
        for (const CElement& entry : types->Root(ContentTypesNs, "Types").Children(ContentTypesNs, "Override")) {
            const std::string type = entry.AttributeOr(NoNs, "ContentType");
            const std::string name = Xlsm::Load::PartPath(entry.AttributeOr(NoNs, "PartName"));
            for (size_t kind = 0; kind < typed.size(); ++kind)
                for (const std::string_view known : kXlsxSinglePartKinds[kind].contentTypes)
                    if (EqualsNoCase(type, known) && entries.count(name))
                        typed[kind].insert(name);
        }
    }
    for (size_t kind = 0; kind < typed.size(); ++kind) {
        const XlsxSinglePartKind& single = kXlsxSinglePartKinds[kind];
        const bool ofPackage = kind == 0;
        const size_t related =
            XlsxRelatedParts(ofPackage ? u"" : workbookPart, ofPackage ? packageRelations : bookRelations,
                             single.relationship, entries).size();
        if (related > 1 || typed[kind].size() > 1)
            throw Serialization::CException(u"The package holds two " + std::u16string(single.name) +
                                            u" parts; other programs could show the other one, so it is not opened.");
    }
}

void CXlsmStgLoader::LoadRelations(std::u16string_view partPath)
{
    relations.clear();
    relationsPart = partPath;
    ReadRelations(partPath, relations);
}

const XlsmRelation* CXlsmStgLoader::FindRelation(std::u16string_view id) const
{
    return FindRelation(relations, id);
}

void XlsmRelations::Add(XlsmRelation relation)
{
    const std::u16string id = relation.id;
    if (!m_byId.emplace(id, std::move(relation)).second)
        return;
    // An Id in another case stands for a relationship only when no other
    // could be meant, so that "rId1" and "RID1" side by side are two.
    const auto [folded, added] = m_byFoldedId.try_emplace(Utils::ToUpper(id), id);
    if (!added)
        folded->second.clear();
}

const XlsmRelation* XlsmRelations::Find(std::u16string_view id) const
{
    if (const auto found = m_byId.find(std::u16string(id)); found != m_byId.end())
        return &found->second;
    const auto folded = m_byFoldedId.find(Utils::ToUpper(id));
    if (folded == m_byFoldedId.end() || folded->second.empty())
        return nullptr;
    return &m_byId.find(folded->second)->second;
}

// Each sheet's tables are read with the sheet, after the formulas of the
// sheets before it: their names are known beforehand, from the table parts
// the sheets relate, so that those formulas wait for them. What the look
// reads (each sheet's relationships, each table part parsed) is kept for
// the sheets' own load, which then reads none of it again.
void CXlsmStgLoader::NoteLaterTables()
{
    m_noticedSheetRelations.assign(sheets.size(), std::nullopt);
    for (size_t position = 0; position < sheets.size(); ++position) {
        const SheetEntry& entry = sheets[position];
        if (entry.part.empty() || !dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(entry.index)))
            continue;
        // Only a look ahead: a part it cannot read is reported, or left
        // unread, by the sheet's own load, as it was before the look.
        try {
            XlsmRelations map;
            ReadRelations(entry.part, map);
            for (const auto& [id, relation] : map) {
                if (!Xlsm::Xml::EqualsNoCase(Xlsm::Xml::Narrow(relation.typeName), "table"))
                    continue;
                const std::u16string path = Xlsm::ResolveTarget(entry.part, relation.target);
                if (path.empty())
                    continue;
                // Each part once, however many relationships name it: the
                // package's entry is the part, as the read finds it.
                const std::optional<size_t> entryIndex = m_zip->FindIgnoringCase(Xlsm::Xml::Narrow(path));
                if (!entryIndex)
                    continue;
                const auto [noticed, added] = m_noticedTableParts.try_emplace(*entryIndex);
                if (!added)
                    continue;
                try {
                    TablePart table;
                    table.part = ReadFilledXmlPart(path);
                    table.root = table.part ? table.part->Root(Xlsm::Xml::MainNs, "table") : Xlsm::Xml::CElement();
                    if (table.root) {
                        laterTables.insert(
                            Utils::ToUpper(Xlsm::Xml::Wide(table.root.AttributeOr(Xlsm::Xml::NoNs, "name"))));
                        noticed->second = std::move(table);
                    }
                } catch (const Serialization::CException&) {
                }
            }
            m_noticedSheetRelations[position] = std::move(map);
        } catch (const Serialization::CException&) {
        }
    }
}

CXlsmStgLoader::TablePart CXlsmStgLoader::TakeTablePart(std::u16string_view entry)
{
    TablePart table;
    const std::optional<size_t> entryIndex = m_zip->FindIgnoringCase(Xlsm::Xml::Narrow(entry));
    if (const auto noticed = entryIndex ? m_noticedTableParts.find(*entryIndex) : m_noticedTableParts.end();
        noticed != m_noticedTableParts.end()) {
        table = std::move(noticed->second);
        m_noticedTableParts.erase(noticed);
    }
    if (!table.part) {
        // Read again, so that what fails is reported here.
        table.part = ReadFilledXmlPart(entry);
        table.root = table.part ? table.part->Root(Xlsm::Xml::MainNs, "table") : Xlsm::Xml::CElement();
    }
    return table;
}

void CXlsmStgLoader::LoadSheets()
{
    NoteLaterTables();
    std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>> codeNames;
    for (size_t position = 0; position < sheets.size(); ++position) {
        relations.clear();
        Spreadsheet::Sheet* sheet = book.GetSheets().Item(sheets[position].index);
        if (!sheet)
            continue;
        sheetCodeName.clear();
        LoadSheet(position, *sheet);
        codeNames.emplace_back(sheet, sheetCodeName);
    }
    relations.clear();
    m_noticedTableParts.clear();
    m_noticedSheetRelations.clear();
    for (const std::u16string& name : WbLib::ApplyCodeNames(codeNames))
        WbLib::NoteLoadLoss(book, u"Sheet code names another sheet or module has, given other names", name);
}

void CXlsmStgLoader::LoadSheet(size_t position, Spreadsheet::Sheet& sheet)
{
    const SheetEntry& entry = sheets[position];
    if (entry.part.empty())
        return;
    if (std::optional<XlsmRelations>& noticed = m_noticedSheetRelations[position]) {
        relations = std::move(*noticed);
        relationsPart = entry.part;
        noticed.reset();
    } else {
        LoadRelations(entry.part);
    }
    if (auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(&sheet)) {
        Xlsm::Load::Worksheet(*this, *datasheet, entry.part);
    } else if (dynamic_cast<Spreadsheet::Chartsheet*>(&sheet)) {
        if (auto text = ReadPart(entry.part))
            Xlsm::Load::Chartsheet(*this, sheet, entry.part, *text);
    }
}

void CXlsmStgLoader::RunDeferredFormulas()
{
    // After every sheet exists, so references to later sheets resolve.
    // A name over several sheets keeps the file's text: the book would
    // narrow it to one sheet (so does one naming another book's sheet's
    // name, or calling a newer function the program does not have).
    for (DeferredFormula& formula : deferred) {
        if (!Xlsm::Load::KeepsFileFormula(formula.formula)) {
            formula.name->SetFormula(formula.formula);
            continue;
        }
        formula.name->unreadFormula = formula.formula;
        WbLib::NoteLoadLoss(book, WbLib::KeptNameNote, formula.name->Name());
    }
    deferred.clear();
    for (const DeferredCell& at : deferredCells) {
        Spreadsheet::Cell* cell = at.sheet->FindCell(at.row, at.column);
        // An array formula waits over its range, its text with its first cell.
        Spreadsheet::ArrayFormula* array = at.array.Get();
        // (one the sheet let go meanwhile is left as it is).
        if (!cell || (array ? array->Index() == Spreadsheet::ArrayFormula::NoIndex : cell->HasFormula()) ||
            cell->UnreadFormula().empty())
            continue;
        const std::u16string text(cell->UnreadFormula());
        try {
            if (array)
                array->SetFormula(text);
            else
                cell->SetFormula(text);
        } catch (const Spreadsheet::Exception& refused) {
            book.GetConsole().WriteLine(refused.Message());
        }
        if (array && array->FormulaIndex() != Spreadsheet::ArrayFormula::NoFormula) {
            cell->SetUnreadFormula({});
            continue;
        }
        // Compiled, it dropped the kept text; refused, it keeps it.
        if (cell->HasFormula())
            continue;
        cell->SetUnreadFormula(text);
        WbLib::NoteLoadLoss(book, WbLib::UncompiledFormulaNote,
                            WbLib::LoadNotePlace(at.sheet->Name(), at.row, at.column));
    }
    deferredCells.clear();
}

void CXlsmStgLoader::LoadVbaProject(std::u16string_view part)
{
    const auto bytes = ReadPartBytes(part);
    if (!bytes || bytes->empty())
        return;
    try {
        const Platform::CompoundFile file = Platform::CompoundFile::FromBytes(
            reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), Platform::CompoundAccess::Read);
        VbStg::Load::Project(file.Root(), book);
        for (const std::u16string& name : VbStg::Load::SheetModulesWithoutSheets(book))
            WbLib::NoteLoadLoss(book, WbLib::SheetModulesAsClassesNote, name);
    } catch (const Platform::CompoundError&) {
        // A project storage that does not open is skipped, as the book
        // loads without it.
    } catch (const ComUtils::CError&) {
    }
}
