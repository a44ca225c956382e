#include "storage/xls/SaveDriver.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/WorksheetSave.h"
#include "storage/vbaproject/ProjectStorage.h"

#include "foundation/ComUtils.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "foundation/Assert.h"
#include "model/Exception.h"
#include "model/vba/Project.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace Xls::Save {

namespace {

std::vector<std::uint8_t> ReadSource(const std::u16string& source, const std::u16string& target)
{
    std::ifstream in(Utils::ToUtf8(source), std::ios::binary);
    if (!in)
        throw Spreadsheet::Exception(u"File '" + target + u"' is not accessible");
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sheet substreams that follow the globals: one per RRTabId entry, or
// one per BoundSheet8 record when the file has no RRTabId.
std::vector<CSheetSubstream> ReadSheets(CComStreamWrapper& stream, const CSubstream& globals)
{
    std::vector<std::uint16_t> tabIds;
    if (const auto* rrTabId = Records::Cast<Records::CRRTabId>(globals.Item(globals.Find(Records::Ids::RRTabId)))) {
        tabIds = rrTabId->sheetIds;
    } else {
        std::uint16_t next = 1;
        for (const Records::Ptr& record : globals.All())
            if (record->id == Records::Ids::BoundSheet8)
                tabIds.push_back(next++);
    }
    std::vector<CSheetSubstream> sheets(tabIds.size());
    for (std::size_t j = 0; j < tabIds.size(); ++j) {
        sheets[j].tabId = tabIds[j];
        Load::ReadWorksheet(stream, sheets[j].records);
    }
    return sheets;
}

} // namespace

void WriteWorkbook(CContext& context, const CSubstream& globals, std::vector<CSheetSubstream>& sheets)
{
    CSubstream newGlobals(u"Globals");
    Globals(context, globals, newGlobals);
    CComStreamWrapper& stream = *context.stream;
    stream.Seek(0);

    // The BoundSheet8 records get their substreams' positions once those
    // are written; their places are noted as the globals are written.
    const Spreadsheet::Sheets& bookSheets = context.book->GetSheets();
    const std::uint32_t first = newGlobals.Find(Records::Ids::BoundSheet8);
    std::vector<Records::CBoundSheet8*> boundSheets;
    for (std::uint32_t j = 0; j < bookSheets.Count(); ++j) {
        auto* boundSheet = Records::Cast<Records::CBoundSheet8>(newGlobals.Item(first + j));
        Utils::Assert(boundSheet != nullptr, u"SaveBook: Missed BoundSheet record");
        boundSheets.push_back(const_cast<Records::CBoundSheet8*>(boundSheet));
    }
    std::vector<std::uint32_t> boundSheetAt(boundSheets.size(), 0);
    for (std::uint32_t i = 0; i < newGlobals.Size(); ++i) {
        const std::uint32_t at = stream.Tell();
        for (std::size_t j = 0; j < boundSheets.size(); ++j)
            if (newGlobals.Item(i) == boundSheets[j])
                boundSheetAt[j] = at;
        WriteRecord(stream, *newGlobals.Item(i));
    }

    for (std::uint32_t j = 0; j < bookSheets.Count(); ++j) {
        const Spreadsheet::Sheet& sheet = *bookSheets.Item(j);
        const auto old = std::find_if(sheets.begin(), sheets.end(),
                                      [&sheet](const CSheetSubstream& s) { return s.tabId == sheet.SheetIndex(); });
        if (old == sheets.end())
            throw Spreadsheet::Exception(u"The sheet '" + sheet.Name() +
                                         u"' was added after the file was opened; this file format cannot save it.");
        boundSheets[j]->lbPlyPos = stream.Tell();
        if (sheet.SheetKind() == Spreadsheet::Datasheet::DatasheetKind) {
            CSubstream out(u"Worksheet");
            Worksheet(context, out, old->records, sheet.SheetIndex());
        } else {
            // Chart sheets keep their substream as it was.
            for (std::uint32_t i = 0; i < old->records.Size(); ++i)
                WriteRecord(stream, *old->records.Item(i));
        }
    }

    const std::uint32_t end = stream.Tell();
    for (std::size_t j = 0; j < boundSheets.size(); ++j) {
        stream.Seek(boundSheetAt[j]);
        WriteRecord(stream, *boundSheets[j]);
    }
    stream.Seek(end);
}

void Book(const std::u16string& path, Spreadsheet::Book& book)
{
    const std::u16string source = book.FullPath();
    // The save rewrites the loaded file's records: without a source there
    // is nothing to write, and reporting success would lose the book.
    if (source.empty())
        throw Spreadsheet::Exception(u"File '' doesn't exist.");
    const std::vector<std::uint8_t> bytes = ReadSource(source, path);
    const Platform::CompoundFile file =
        Platform::CompoundFile::FromBytes(bytes.data(), bytes.size(), Platform::CompoundAccess::ReadWrite);
    const ComUtils::Storage root = file.Root();
    std::optional<Platform::CompoundStream> stream;
    stream.emplace(root.OpenStream(u"Workbook", Platform::CompoundAccess::ReadWrite));
    CComStreamWrapper wrapper(*stream);

    CSubstream globals(u"Globals");
    Load::ReadGlobals(wrapper, globals);
    std::vector<CSheetSubstream> sheets = ReadSheets(wrapper, globals);

    CContext context;
    context.stream = &wrapper;
    context.book = &book;
    context.strings.Collect(&book);
    context.hasVbaProject = root.HasElement(u"_VBA_PROJECT_CUR") || book.GetProject().Changed();
    WriteWorkbook(context, globals, sheets);
    stream->SetSize(wrapper.Tell());
    stream->Commit();

    if (book.GetProject().Changed())
        VbStg::Save::Project(ComUtils::OpenOrCreateStorage(root, u"_VBA_PROJECT_CUR"), book);
    root.Commit();
    file.SaveToFile(Utils::ToUtf8(path));
}

} // namespace Xls::Save
