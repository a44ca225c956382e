/*
 * Builds small xlsx packages in memory as XML text, loads them through the real workbook loader,
 * and collects what the loader reports. XML helpers produce fragments, the book builders assemble
 * them into an ordered list of parts, and MakePackage zips that list into bytes. The fixture
 * installs an application object, writes the bytes into a temporary folder and loads the book from
 * that path. Message boxes raised along the way land in a list owned by the application object,
 * which the fixture reads through a pointer.
 */
#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Factory.h"
#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "workbook/Factory.h"
#include "workbook/LoadNotes.h"

#include <filesystem>
#include <stdlib.h>

namespace XlsxTest {

namespace {

// Stands in for the interactive application: prompts are stored in order instead of being shown,
// and the answer is 0 each time, so a load never waits for a user.
class CXlsxMessageApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        messages.push_back(prompt);
        return 0;
    }
    std::vector<std::u16string> messages;
};

} // namespace

std::vector<uint8_t> MakePackage(const Entries& entries)
{
    Platform::ZipWriter writer;
    for (const auto& [name, text] : entries)
        writer.Add(name, text);
    return writer.Finish();
}

// Keyed by part name, so the result is sorted, and if a name occurs twice the later entry wins.
// Use EntryNames when archive order or duplicates matter.
std::map<std::string, std::string> ReadPackageEntries(const std::vector<uint8_t>& bytes)
{
    std::map<std::string, std::string> entries;
    Platform::ZipReader reader = Platform::ZipReader::FromBytes(bytes);
    for (size_t i = 0; i < reader.EntryCount(); ++i) {
        const auto data = reader.ReadAll(i);
        entries[reader.Entry(i).name] = std::string(data.begin(), data.end());
    }
    return entries;
}

std::vector<std::string> EntryNames(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> names;
    Platform::ZipReader reader = Platform::ZipReader::FromBytes(bytes);
    for (size_t i = 0; i < reader.EntryCount(); ++i)
        names.push_back(reader.Entry(i).name);
    return names;
}

// The children are pasted in unescaped, so callers pass finished markup; the r prefix is already
// bound for r:id attributes.
std::string WorkbookXml(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           children + "</workbook>";
}

std::string RelsXml(const std::string& relationships)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           relationships + "</Relationships>";
}

// The number counts only when target is empty: WorksheetRel(2, "rId2") points to
// worksheets/sheet2.xml, while an explicit target is used verbatim.
std::string WorksheetRel(int n, const std::string& id, const std::string& target)
{
    return "<Relationship Id=\"" + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
           (target.empty() ? "worksheets/sheet" + std::to_string(n) + ".xml" : target) + "\"/>";
}

// Begins with a space because it is joined directly onto "<worksheet".
const std::string kSheetNs =
    " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Fills in a two-sheet workbook around the given sheet contents. The ids rId1, rId2 and rId9 are
// taken, so relationships passed in bookRels need other ids.
Entries OneSheetBook(const std::string& worksheet, const std::string& sheetRels, const std::string& second,
                     const std::string& workbookExtra, const std::string& bookRels)
{
    Entries entries = BookEntries(WorkbookXml("<bookViews><workbookView/></bookViews><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                              "<sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\"/></sheets>" + workbookExtra),
                                  RelsXml(WorksheetRel(1, "rId1") + WorksheetRel(2, "rId2") +
                                          "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/"
                                          "officeDocument/2006/relationships/sharedStrings\" "
                                          "Target=\"sharedStrings.xml\"/>" + bookRels));
    // BookEntries has already made an empty part for both sheets, so their text is replaced in
    // place; appending would put the same name in the package twice.
    for (auto& entry : entries)
        if (entry.first == "xl/worksheets/sheet1.xml")
            entry.second = "<worksheet" + kSheetNs + ">" + worksheet + "</worksheet>";
        else if (entry.first == "xl/worksheets/sheet2.xml")
            entry.second = "<worksheet" + kSheetNs + ">" + second + "</worksheet>";
    // Shared string indexes match their words, 0 being "zero" and 4 "four", so a cell of type s
    // holding 2 should read "two".
    entries.push_back({"xl/sharedStrings.xml",
                       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"5\" "
                       "uniqueCount=\"5\"><si><t>zero</t></si><si><t>one</t></si><si><t>two</t></si>"
                       "<si><t>three</t></si><si><t>four</t></si></sst>"});
    if (!sheetRels.empty())
        entries.push_back({"xl/worksheets/_rels/sheet1.xml.rels", RelsXml(sheetRels)});
    return entries;
}

Entries BookEntries(const std::string& workbook, const std::string& relationships, const Entries& extra)
{
    // Only the workbook has its own content type; sheets and shared strings fall under the general
    // xml default and are tied in by relationships.
    Entries entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         RelsXml("<Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"xl/workbook.xml\"/>")},
        {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels", relationships},
    };
    // Creates an empty sheet for each worksheet target, so the relationships don't dangle. The
    // trailing slash in the search text matters: the relationship Type ends in worksheet and a
    // quote, so it doesn't match. For Target="worksheets/sheet1.xml" the text up to the closing
    // quote gives xl/worksheets/sheet1.xml.
    for (size_t at = relationships.find("worksheets/"); at != std::string::npos;
         at = relationships.find("worksheets/", at + 1)) {
        const std::string target = relationships.substr(at, relationships.find('"', at) - at);
        entries.push_back({"xl/" + target,
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<sheetData/></worksheet>"});
    }
    // Extra parts are appended, not merged, so one named like a part above becomes a second entry.
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

CXlsxFixture::CXlsxFixture()
{
    auto* application = new CXlsxMessageApplication;
    app = application;
    messages = &application->messages;
    Spreadsheet::Application::SetInstance(app);
    // Gives up the creating reference after the object is installed. The fixture keeps using app
    // and messages, so the installed instance must keep the object alive.
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    Xlsm::Register(*app);
    std::string pattern = Platform::TempFolder() + "xlsx-XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer itself, so pattern then holds the real folder
    // name. An empty folder marks failure.
    folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
}

CXlsxFixture::~CXlsxFixture()
{
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
    Spreadsheet::Application::SetInstance(nullptr);
}

Spreadsheet::SharedPtr<Spreadsheet::Book> CXlsxFixture::NewBook()
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    // Limits are applied before any loading and read afresh for each book, so a test can change
    // loadLimits between loads.
    WbLib::SetLoadLimits(*book, loadLimits);
    return book;
}

Spreadsheet::SharedPtr<Spreadsheet::Book> CXlsxFixture::LoadFile(const std::u16string& path)
{
    auto book = NewBook();
    book->LoadFromPath(path);
    return book;
}

Spreadsheet::SharedPtr<Spreadsheet::Book> CXlsxFixture::LoadEntries(const Entries& entries, const std::string& name)
{
    return LoadFile(WriteFile(name, MakePackage(entries)));
}

std::u16string CXlsxFixture::PathOf(const std::string& name) const { return Utils::DecodeUtf8(folder + "/" + name); }

std::u16string CXlsxFixture::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::u16string path = PathOf(name);
    // A failed write is recorded as a test failure but doesn't stop the test, and the path is
    // still returned.
    EXPECT_TRUE(Platform::WriteWholeFile(Utils::ToUtf8(path), bytes.data(), bytes.size()));
    return path;
}

std::vector<uint8_t> CXlsxFixture::ReadFile(const std::u16string& path) const
{
    std::vector<uint8_t> bytes;
    Platform::ReadWholeFile(Utils::ToUtf8(path), bytes);
    return bytes;
}

// Returns the error text, or an empty string on success. Only Serialization::CException is turned
// into text; other exceptions reach the caller.
std::u16string CXlsxFixture::Save(Spreadsheet::Book& book, const std::u16string& target)
{
    CXlsmFormatStorage storage;
    try {
        storage.Save(target, book);
    } catch (const Serialization::CException& error) {
        return error.Message();
    }
    return {};
}

std::u16string CXlsxFixture::ConsoleOf(Spreadsheet::Book& book) { return book.GetConsole().Text(); }

// Messages opening with the load notes heading are left out, since they report notes on a load;
// the rest count as failures, in the order shown.
std::vector<std::u16string> CXlsxFixture::Failures() const
{
    std::vector<std::u16string> failures;
    for (const std::u16string& message : *messages)
        if (!message.starts_with(WbLib::LoadNotesHeading))
            failures.push_back(message);
    return failures;
}

} // namespace XlsxTest
