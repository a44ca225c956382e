#include "storage/xls/SaveDriver.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/KeptFormulas.h"
#include "storage/xls/LoadDriver.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/SheetPageRecords.h"
#include "storage/xls/SstRecords.h"
#include "storage/xls/WorksheetSave.h"
#include "model/SourceDigest.h"
#include "storage/vbaproject/ProjectStorage.h"

#include "foundation/FilePaths.h"
#include "foundation/ComUtils.h"
#include "foundation/SerializationError.h"
#include "platform/FileSystem.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "foundation/Assert.h"
#include "model/Exception.h"
#include "model/vba/Project.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace Xls::Save {

namespace {

Platform::BulkBytes ReadSource(const std::u16string& source, const std::u16string& target, std::size_t& size)
{
    // One read of the whole file: the book's source may be tens of megabytes.
    Platform::BulkBytes bytes;
    if (!Platform::ReadWholeFile(Utils::SystemPath(source), bytes, size))
        throw Spreadsheet::Exception(u"File '" + target + u"' is not accessible");
    return bytes;
}

constexpr std::uint8_t ChartSheetType = 2;

// Sheet types of BoundSheet8 that the book makes no sheet for: their
// substreams are copied, never rebuilt.
bool IsKeptSheetType(std::uint8_t dt)
{
    return dt != 0 && dt != ChartSheetType;
}

std::uint8_t SheetType(const CSheetSubstream& substream)
{
    const auto* boundSheet = Records::Cast<Records::CBoundSheet8>(substream.boundSheet.Get());
    return boundSheet ? boundSheet->dt : 0;
}

// The sheet substreams that follow the globals: one per RRTabId entry, or
// one per BoundSheet8 record when the file has no RRTabId, each matched to
// its sheet as the load matched it.
std::vector<CSheetSubstream> ReadSheets(CComStreamWrapper& stream, const CSubstream& globals,
                                        CKeptFormulas* kept = nullptr)
{
    std::vector<std::uint16_t> tabIds;
    std::vector<Records::Ptr> boundSheets;
    for (std::uint32_t i = 0; i < globals.Size(); ++i)
        if (globals.Item(i)->id == Records::Ids::BoundSheet8)
            boundSheets.push_back(globals.Shared(i));
    tabIds = Load::SheetTabIds(globals);
    // Each sheet's substream where the load read it.
    const std::vector<std::uint32_t> starts = Load::SubstreamStarts(stream, globals);
    std::vector<CSheetSubstream> sheets(tabIds.size());
    for (std::size_t j = 0; j < tabIds.size(); ++j) {
        if (j < starts.size())
            stream.Seek(starts[j]);
        sheets[j].tabId = tabIds[j];
        if (j < boundSheets.size())
            sheets[j].boundSheet = boundSheets[j];
        if (kept)
            kept->SetSheet(tabIds[j]);
        // A chart sheet's substream is copied but for its page setup: its
        // series' cached values look like a cell table to the worksheet
        // grammar, which would drop them.
        if (IsKeptSheetType(SheetType(sheets[j])) || SheetType(sheets[j]) == ChartSheetType)
            Load::ReadWholeSubstream(stream, sheets[j].records);
        else
            // The old cells are written new from the book: not kept, but
            // for the formulas the book could not read or compile.
            Load::ReadWorksheet(stream, sheets[j].records, true, nullptr, kept);
    }
    return sheets;
}

// The saved sheet list: the book's sheets in tab order, each sheet the book
// does not hold after the sheet that came before it in the file (first when
// none of the sheets before it is still in the book).
std::vector<CSheetEntry> PlanSheets(const Spreadsheet::Book& book, const std::vector<CSheetSubstream>& old)
{
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    std::vector<std::vector<CSheetEntry>> keptAfter(sheets.Count() + 1);
    // Each sheet's tab position by its identifier, made once.
    std::map<std::uint16_t, std::size_t> positions;
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        positions[sheets.Item(i)->SheetIndex()] = i;
    std::size_t slot = 0;
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (IsKeptSheetType(SheetType(old[j]))) {
            keptAfter[slot].push_back({old[j].tabId, nullptr, old[j].boundSheet, j});
            continue;
        }
        if (const auto found = positions.find(old[j].tabId); found != positions.end())
            slot = found->second + 1;
    }
    std::vector<CSheetEntry> list = keptAfter[0];
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        list.push_back({sheets.Item(i)->SheetIndex(), sheets.Item(i), {}, 0});
        list.insert(list.end(), keptAfter[i + 1].begin(), keptAfter[i + 1].end());
    }
    return list;
}

// The windows name their active and first shown tabs by place: they go on
// naming the same sheets after sheets were deleted or moved since (the
// nearest place left standing in for a sheet gone), never a place past
// the last sheet.
void RenumberWindowTabs(const CSubstream& newGlobals, const CSubstream& globals, const std::vector<CSheetEntry>& list)
{
    const std::vector<std::uint16_t> oldTabs = Load::SheetTabIds(globals);
    const auto place = [&](std::uint16_t itab) {
        for (std::size_t j = 0; itab < oldTabs.size() && j < list.size(); ++j)
            if (list[j].tabId == oldTabs[itab])
                return static_cast<std::uint16_t>(j);
        return static_cast<std::uint16_t>(std::min<std::size_t>(itab, list.size() - 1));
    };
    for (std::uint32_t i = 0; i < newGlobals.Size(); ++i)
        if (auto* window = const_cast<Records::CWindow1*>(Records::Cast<Records::CWindow1>(newGlobals.Item(i)))) {
            window->itabCur = place(window->itabCur);
            window->itabFirst = place(window->itabFirst);
        }
}

} // namespace

void WriteWorkbook(CContext& context, const CSubstream& globals, std::vector<CSheetSubstream>& sheets)
{
    context.sheetList = PlanSheets(*context.book, sheets);
    // A book stream without sheets is no book any reader opens.
    if (context.sheetList.empty())
        throw Serialization::CException(u"A workbook without sheets cannot be saved.");
    if (context.keptFormulas)
        context.sheetRanges = context.keptFormulas->SheetRanges(&context.linkSheetRanges, &context.keptBookEntry);
    CSubstream newGlobals(u"Globals");
    Globals(context, globals, newGlobals);
    RenumberWindowTabs(newGlobals, globals, context.sheetList);
    // Every sheet's kept charts, validations and objects, written as they
    // were, reach their cells and names through the new sheet table from
    // here on (before the table is written: it may gain the whole book's
    // entry).
    if (context.keptFormulas)
        for (CSheetSubstream& substream : sheets)
            context.keptFormulas->RewriteKeptReferences(substream.records, context);
    CComStreamWrapper& stream = *context.stream;
    stream.Seek(0);

    // The BoundSheet8 records get their substreams' positions once those
    // are written; their places are noted as the globals are written.
    const std::vector<CSheetEntry>& sheetList = context.sheetList;
    const std::uint32_t first = newGlobals.Find(Records::Ids::BoundSheet8);
    std::vector<Records::CBoundSheet8*> boundSheets;
    for (std::uint32_t j = 0; j < sheetList.size(); ++j) {
        auto* boundSheet = Records::Cast<Records::CBoundSheet8>(newGlobals.Item(first + j));
        Utils::Assert(boundSheet != nullptr, u"SaveBook: Missed BoundSheet record");
        boundSheets.push_back(const_cast<Records::CBoundSheet8*>(boundSheet));
    }
    // They stand together from `first` on.
    std::vector<std::uint32_t> boundSheetAt(boundSheets.size(), 0);
    for (std::uint32_t i = 0; i < newGlobals.Size(); ++i) {
        if (i >= first && i - first < boundSheets.size())
            boundSheetAt[i - first] = stream.Tell();
        WriteRecord(stream, *newGlobals.Item(i));
    }

    // The re-read worksheet or chart sheet of each identifier (a sheet made
    // since loading may carry the identifier of a sheet the book does not
    // hold; only a worksheet or chart sheet matches), made once.
    std::map<std::uint16_t, const CSheetSubstream*> oldSheets;
    for (const CSheetSubstream& substream : sheets)
        if (!IsKeptSheetType(SheetType(substream)))
            oldSheets.try_emplace(substream.tabId, &substream);
    const auto copyWhole = [&stream](const CSubstream& records) {
        for (std::uint32_t i = 0; i < records.Size(); ++i)
            WriteRecord(stream, *records.Item(i));
    };
    for (std::size_t j = 0; j < sheetList.size(); ++j) {
        boundSheets[j]->lbPlyPos = stream.Tell();
        if (!sheetList[j].sheet) {
            copyWhole(sheets.at(sheetList[j].keptSubstream).records);
            continue;
        }
        const Spreadsheet::Sheet& sheet = *sheetList[j].sheet;
        const auto found = oldSheets.find(sheet.SheetIndex());
        const CSheetSubstream* old = found == oldSheets.end() ? nullptr : found->second;
        if (!old)
            throw Spreadsheet::Exception(u"The sheet '" + sheet.Name() +
                                         u"' was added after the file was opened; this file format cannot save it.");
        if (sheet.SheetKind() == Spreadsheet::Datasheet::DatasheetKind) {
            CSubstream out(u"Worksheet");
            Worksheet(context, out, old->records, sheet.SheetIndex());
        } else {
            // Chart sheets keep their substream as it was, but for the
            // page setup a user or a macro changed.
            CSubstream chart = old->records;
            PageRecords::Update(chart, sheet);
            copyWhole(chart);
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
    Spreadsheet::RefuseSourceOfOtherFormat(source, true, u"an .xls file");
    // The save takes the sheets' drawings, charts and kept records from the
    // file the load read, held open since: deleted, renamed or another put
    // at its path, it still holds what was loaded; written into by another
    // program, it is refused rather than mixed into this book.
    // Saved where the book's file was, the file another program put there
    // since is not written over.
    Spreadsheet::RefuseOverwritingReplacement(book, path);
    std::size_t size = 0;
    Platform::BulkBytes bytes;
    if (!Spreadsheet::ReadHeldSource(book, source, bytes, size)) {
        bytes = ReadSource(source, path, size);
        Spreadsheet::RefuseReplacedSource(book, source, bytes.get(), size);
    }
    // The save writes the records of the book's own .xls file anew: a book
    // opened from another format (an .xlsx package, a data file) has none,
    // which is no damage of the file.
    Spreadsheet::RefuseSourceOfOtherFormat(
        source, Load::IsBareBiff8(bytes.get(), size) || Platform::CompoundFile::HasSignature(bytes.get(), size),
        u"an .xls file");
    // The document keeps the file's bytes: streams the save leaves alone
    // are written from them, never copied first.
    const Platform::CompoundFile file =
        Load::IsBareBiff8(bytes.get(), size)
            ? Load::WrapBareStream(bytes.get(), size)
            : Platform::CompoundFile::FromBytes(std::move(bytes), size, Platform::CompoundAccess::ReadWrite);
    const ComUtils::Storage root = file.Root();
    // Some writers name a BIFF8 book's stream "Book", as the older formats
    // do; the save rewrites the stream the book came from.
    const char16_t* const streamName = root.HasElement(u"Workbook") ? u"Workbook" : u"Book";
    std::optional<Platform::CompoundStream> stream;
    stream.emplace(root.OpenStream(streamName, Platform::CompoundAccess::ReadWrite));
    CComStreamWrapper wrapper(*stream);

    CSubstream globals(u"Globals");
    // The strings of the old table are not needed: the save writes the
    // table new from the cells.
    Load::ReadGlobals(wrapper, globals, nullptr, true);
    CKeptFormulas kept;
    kept.WantUnreadCells(book);
    kept.ReadOldLinks(globals);
    std::vector<CSheetSubstream> sheets = ReadSheets(wrapper, globals, &kept);

    // Every record the save keeps is read: the stream is written anew,
    // straight into the new file as its records are made.
    stream->SetSize(0);
    // The old file's bytes are done with: the tables of the save and the
    // new file take their memory.
    file.ReleaseTakenBytes();
    CContext context;
    context.book = &book;
    context.keptFormulas = &kept;
    const auto* oldSst = Records::Cast<Records::CSST>(globals.Item(globals.Find(Records::Ids::SST)));
    context.strings.Collect(&book, oldSst ? oldSst->cstUnique : 0);
    context.hasVbaProject = root.HasElement(u"_VBA_PROJECT_CUR") || book.GetProject().Changed();

    if (book.GetProject().Changed())
        VbStg::Save::Project(ComUtils::OpenOrCreateStorage(root, u"_VBA_PROJECT_CUR"), book);
    root.Commit();
    file.SaveToFileMaking(Utils::SystemPath(path), streamName, [&](Platform::CompoundStream& out) {
        CComStreamWrapper writer(out, true);
        context.stream = &writer;
        WriteWorkbook(context, globals, sheets);
        writer.Flush();
        context.stream = nullptr;
    });
    // The file just written is the book's from now on: saved in place, or
    // under the name the book then takes.
    Spreadsheet::HoldSavedSource(book, path);
}

} // namespace Xls::Save
