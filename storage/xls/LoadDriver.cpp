#include "storage/xls/LoadDriver.h"

#include "storage/xls/BookLinksLoad.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsIds.h"
#include "storage/xls/LoadContext.h"
#include "storage/xls/SheetLoader.h"
#include "storage/xls/SheetPageRecords.h"
#include "storage/xls/SstRecords.h"
#include "storage/xls/StyleImport.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/vbaproject/ProjectStorage.h"
#include "model/vba/Project.h"
#include "workbook/CodeNames.h"
#include "foundation/CharCase.h"
#include "workbook/LoadNotes.h"

#include "foundation/ComUtils.h"
#include "foundation/SerializationError.h"
#include "model/Book.h"
#include "model/Factory.h"
#include "model/Sheet.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"

#include <algorithm>
#include <optional>
#include <set>

namespace Xls::Load {

namespace {

using namespace Records::Ids;
constexpr std::uint16_t SupBookId = 430;
constexpr std::uint16_t ExternSheetId = 23;

struct CSheetSlot {
    const Records::CBoundSheet8* record;
    std::uint16_t sheetIndex;
};

// The first `length` code units of `text`, one fewer where the cut would
// split a surrogate pair: a lone half is no character.
std::u16string SheetNameHead(const std::u16string& text, std::size_t length)
{
    if (length >= text.size())
        return text;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

// The file's name for a sheet, or, when an earlier sheet of the file has
// it already (other readers open such books), that name with " (2)", " (3)"
// ... within the 31 characters a sheet name holds; the open's message says
// so.
std::u16string UnusedSheetName(CContext& context, const std::u16string& name)
{
    const Spreadsheet::Sheets& sheets = context.book.GetSheets();
    if (!sheets.Item(std::u16string_view(name)))
        return name;
    unsigned& next = context.nextSheetNumber.try_emplace(Utils::ToUpper(name), 2).first->second;
    for (;; ++next) {
        const std::u16string suffix = u" (" + DecimalText(next) + u")";
        const std::u16string candidate = SheetNameHead(name, 31 - std::min<std::size_t>(31, suffix.size())) + suffix;
        if (!sheets.Item(std::u16string_view(candidate))) {
            ++next;
            WbLib::NoteLoadLoss(context.book, u"Sheets renamed: an earlier sheet had the same name", candidate);
            return candidate;
        }
    }
}

Spreadsheet::Sheet* CreateSheet(CContext& context, const Records::CBoundSheet8& record, std::uint16_t sheetIndex)
{
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    Spreadsheet::SharedPtr<Spreadsheet::Sheet> sheet;
    if (record.dt == 0)
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateDatasheet(&context.book, sheetIndex));
    else if (record.dt == 2)
        sheet =
            Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(factory.CreateChartsheet(&context.book, sheetIndex));
    context.boundSheets.push_back(&record);
    context.sheets.push_back(sheet.Get());
    if (!sheet)
        return nullptr;
    sheet->SetName(UnusedSheetName(context, record.stName.Text()));
    context.book.GetSheets().Add(sheet.Get());
    // Visibility is set once the sheet belongs to the book, which keeps one
    // sheet visible.
    if (record.hsState != 0)
        sheet->SetVisibility(record.hsState);
    return sheet.Get();
}

// The sheet list: every BoundSheet8 record with its identifier.
std::vector<CSheetSlot> SheetSlots(const CSubstream& globals)
{
    if (globals.Find(BoundSheet8) == CSubstream::None)
        throw Serialization::CException(u"File doesn't contain BoundSheet record");
    const std::vector<std::uint16_t> ids = SheetTabIds(globals);
    std::vector<CSheetSlot> slots;
    for (const Records::Ptr& shared : globals.All())
        if (const auto* record = Records::Cast<Records::CBoundSheet8>(shared.Get()); record && slots.size() < ids.size())
            slots.push_back({record, ids[slots.size()]});
    return slots;
}

void ApplyCodeName(Spreadsheet::Book& book, const CSubstream& globals)
{
    const auto* codeName = Records::Cast<Records::CCodeName>(globals.Item(globals.Find(CodeName)));
    if (!codeName)
        return;
    const std::u16string name = codeName->name.Text();
    if (name.empty() || name == book.CodeName())
        return;
    book.SetCodeName(name);
    book.SetModified(true, true);
}

// The book's date system: the record's flag word says whether its dates
// count from 1904.
void ApplyDateSystem(Spreadsheet::Book& book, const CSubstream& globals)
{
    const auto* record = Records::Cast<Records::CUnknown>(globals.Item(globals.Find(Date1904)));
    book.SetDate1904(record && record->body.size() >= 2 && (record->body[0] | record->body[1]) != 0);
}

void CreateWindows(Spreadsheet::Book& book, const CSubstream& globals)
{
    for (std::uint32_t i = globals.Find(Window1); i < globals.Size(); ++i) {
        const auto* record = Records::Cast<Records::CWindow1>(globals.Item(i));
        if (!record)
            break;
        auto window = Spreadsheet::Factory::Current().CreateWindow(book);
        if (!window)
            continue;
        book.GetWindows().Add(window);
        window->SetDisplayWorkbookTabs((record->grbit & 0x20) != 0);
        window->SetVisible((record->grbit & 0x01) == 0);
    }
}

// Passes over a substream the book has no sheet for: BOF, then every record
// up to and including its EOF (embedded BOF ... EOF pairs included). The
// records whole in the bytes at hand are walked in place, with one seek for
// the run; one near the end of those bytes or of the stream is read the
// ordinary way, which stops where a record runs past the stream.
void SkipSubstream(CComStreamWrapper& stream)
{
    const auto fits = [&](std::uint64_t n) { return stream.Tell() + n <= stream.Size(); };
    const auto passBody = [&]() {
        if (!fits(2))
            return false;
        const std::uint16_t size = stream.ReadU16();
        if (!fits(size))
            return false;
        stream.Seek(stream.Tell() + size);
        return true;
    };
    if (!fits(2) || stream.ReadU16() != Bof || !passBody())
        return;
    // At a record's header from here on.
    std::uint32_t depth = 0;
    for (;;) {
        std::uint32_t available = 0;
        const std::uint8_t* const held = stream.Ahead(4, &available);
        std::uint32_t walked = 0;
        while (held && walked + 4 <= available) {
            const std::uint8_t* header = held + walked;
            const auto id = static_cast<std::uint16_t>(header[0] | header[1] << 8);
            const std::uint32_t next = walked + 4 + static_cast<std::uint32_t>(header[2] | header[3] << 8);
            if (next > available)
                break;
            walked = next;
            if (id == Bof) {
                ++depth;
            } else if (id == Eof) {
                if (depth == 0) {
                    stream.Seek(stream.Tell() + walked);
                    return;
                }
                --depth;
            }
        }
        if (walked != 0) {
            stream.Seek(stream.Tell() + walked);
            continue;
        }
        if (!fits(2))
            return;
        const std::uint16_t id = stream.ReadU16();
        if (id == Bof) {
            ++depth;
        } else if (id == Eof) {
            if (depth == 0) {
                if (fits(2)) {
                    const std::uint16_t eofSize = stream.ReadU16();
                    stream.Seek(stream.Tell() + (fits(eofSize) ? eofSize : 0));
                }
                return;
            }
            --depth;
        }
        if (!passBody())
            return;
    }
}

} // namespace

std::vector<std::uint32_t> SubstreamStarts(CComStreamWrapper& stream, const CSubstream& globals)
{
    const std::size_t count = SheetTabIds(globals).size();
    std::vector<std::uint32_t> byRecord;
    for (const Records::Ptr& shared : globals.All())
        if (const auto* record = Records::Cast<Records::CBoundSheet8>(shared.Get()); record && byRecord.size() < count)
            byRecord.push_back(record->lbPlyPos);
    // Positions in the list's order already are either the stream's own or
    // not each one's: the sheets are read one after another either way, and
    // the pass over every record of the book is spared.
    if (std::is_sorted(byRecord.begin(), byRecord.end()))
        return {};
    const std::uint32_t end = stream.Tell();
    std::vector<std::uint32_t> inOrder;
    // One pass over the record headers, as the sequential read would go.
    while (inOrder.size() < byRecord.size() && stream.Tell() + 4 <= stream.Size()) {
        const std::uint32_t at = stream.Tell();
        if (stream.ReadU16() != Bof)
            break;
        stream.Seek(at);
        SkipSubstream(stream);
        inOrder.push_back(at);
    }
    stream.Seek(end);
    if (byRecord == inOrder)
        return {};
    // Sorted, not compared pairwise: a sheet list may hold 65535 entries
    // (the stream-order positions ascend already).
    std::vector<std::uint32_t> sorted = byRecord;
    std::sort(sorted.begin(), sorted.end());
    return sorted == inOrder ? byRecord : std::vector<std::uint32_t>();
}

namespace {

// A chart sheet's page setup from its substream's own records. A substream
// too damaged to read keeps the defaults, as one skipped did.
void LoadChartsheetSubstream(CComStreamWrapper& stream, Spreadsheet::Sheet& sheet)
{
    const std::uint32_t start = stream.Tell();
    CSubstream records(u"Chart");
    try {
        ReadWholeSubstream(stream, records);
    } catch (const Exceptions::CException&) {
        stream.Seek(start);
        SkipSubstream(stream);
        return;
    }
    PageRecords::Apply(sheet, records);
}

void LoadSubstream(CContext& context, CComStreamWrapper& stream, Spreadsheet::Sheet* sheet)
{
    if (sheet && sheet->SheetKind() == Spreadsheet::Chartsheet::ChartsheetKind) {
        LoadChartsheetSubstream(stream, *sheet);
        return;
    }
    if (!sheet || sheet->SheetKind() != Spreadsheet::Sheet::DatasheetKind) {
        SkipSubstream(stream);
        return;
    }
    // Each substream's records are freed once its sheet is loaded; its cell
    // records are applied as they are read and never kept.
    CSubstream worksheet(u"Worksheet");
    auto* datasheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet);
    if (!datasheet) {
        SkipSubstream(stream);
        return;
    }
    CCellTableApplier cells(context, *datasheet);
    ReadWorksheet(stream, worksheet, false, &cells, nullptr, &context.budget);
    cells.Finish();
    CSheetLoader loader(context, worksheet, cells.Began());
    sheet->Accept(loader);
}

// An older book's records have other layouts, and the bodies after an
// encrypted book's FilePass record are noise: the BOF's version and the
// globals' record headers say so before any body is read.
void RefuseUnreadable(CComStreamWrapper& stream)
{
    const std::uint32_t start = stream.Tell();
    const auto fits = [&stream](std::uint64_t n) { return stream.Tell() + n <= stream.Size(); };
    if (!fits(6) || stream.ReadU16() != Bof) {
        stream.Seek(start);
        return;
    }
    const std::uint16_t size = stream.ReadU16();
    if (size >= 2 && stream.ReadU16() < 0x0600)
        throw Serialization::CException(OlderFormatMessage(u"BIFF5"));
    stream.Seek(start + 4 + size);
    while (fits(4)) {
        const std::uint16_t id = stream.ReadU16();
        const std::uint16_t bytes = stream.ReadU16();
        if (id == FilePass)
            throw Serialization::CException(PasswordMessage());
        if (id == Eof || !fits(bytes))
            break;
        stream.Seek(stream.Tell() + bytes);
    }
    stream.Seek(start);
}

void LoadVbaProject(const Platform::CompoundFile& file, Spreadsheet::Book& book)
{
    std::optional<ComUtils::Storage> project;
    try {
        project.emplace(file.Root().OpenStorage(u"_VBA_PROJECT_CUR", Platform::CompoundAccess::Read));
    } catch (const Platform::CompoundError&) {
        return; // no project: no error
    }
    VbStg::Load::Project(*project, book);
    for (const std::u16string& name : VbStg::Load::SheetModulesWithoutSheets(book))
        WbLib::NoteLoadLoss(book, WbLib::SheetModulesAsClassesNote, name);
}

} // namespace

std::u16string PasswordMessage()
{
    return u"The book is protected by a password";
}

bool IsBareBiff8(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 6 && (bytes[0] | bytes[1] << 8) == Bof && (bytes[4] | bytes[5] << 8) == 0x0600;
}

Platform::CompoundFile WrapBareStream(const std::uint8_t* bytes, std::size_t size)
{
    Platform::CompoundFile file = Platform::CompoundFile::Create();
    file.Root().CreateStream(u"Workbook").Write(bytes, size);
    return file;
}

std::u16string OlderFormatMessage(const char16_t* format)
{
    return u"The book is in an older .xls format (" + std::u16string(format) + u") that is not supported";
}

void Book(const Platform::CompoundFile& file, const std::u16string& path, Spreadsheet::Book& book)
{
    // Older formats name the stream "Book"; its BOF then tells the version.
    const ComUtils::Storage root = file.Root();
    const char16_t* const streamName = root.HasElement(u"Workbook") ? u"Workbook"
                                     : root.HasElement(u"Book")   ? u"Book"
                                                                  : nullptr;
    if (!streamName) {
        if (root.HasElement(u"EncryptedPackage"))
            throw Serialization::CException(PasswordMessage());
        throw Serialization::CException(u"The file '" + path + u"' holds no workbook stream.");
    }
    std::optional<Platform::CompoundStream> stream;
    stream.emplace(root.OpenStream(streamName, Platform::CompoundAccess::Read));
    CComStreamWrapper wrapper(*stream);
    // The stream is read once, start to end: the bytes passed go back.
    wrapper.SetReleasesPassed(true);
    RefuseUnreadable(wrapper);
    CContext context(book);
    const WbLib::CLoadLendsToLists lent(book, context.budget);
    CSubstream globals(u"Globals");
    ReadGlobals(wrapper, globals, &context.sharedTexts);
    const std::vector<std::uint32_t> starts = SubstreamStarts(wrapper, globals);

    context.path = path;
    context.rrTabId = UsableRRTabId(globals);
    context.externSheet = globals.Item(globals.Find(ExternSheetId));
    for (const Records::Ptr& record : globals.All())
        if (record->id == SupBookId)
            context.supBooks.push_back(record.Get());
    EmptyStyleTables(book);
    Formatting(book, globals);
    ExternalLinks(context, globals);

    const std::vector<CSheetSlot> slots = SheetSlots(globals);
    for (const CSheetSlot& slot : slots)
        CreateSheet(context, *slot.record, slot.sheetIndex);
    ApplyCodeName(book, globals);
    ApplyDateSystem(book, globals);
    CreateWindows(book, globals);
    DefinedNames(context, globals);

    // One substream per sheet of the list, where its BoundSheet8 record
    // says, else in stream order.
    for (std::size_t i = 0; i < context.sheets.size(); ++i) {
        if (i < starts.size())
            wrapper.Seek(starts[i]);
        if (wrapper.Tell() >= wrapper.Size())
            break;
        LoadSubstream(context, wrapper, context.sheets[i]);
    }
    std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>> codeNames;
    for (Spreadsheet::Sheet* sheet : context.sheets)
        if (sheet)
            codeNames.emplace_back(sheet, context.codeNames[sheet]);
    for (const std::u16string& name : WbLib::ApplyCodeNames(codeNames))
        WbLib::NoteLoadLoss(book, u"Sheet code names another sheet or module has, given other names", name);
    Theme(book, globals);
    LoadVbaProject(file, book);
    // The project now is the file's (or, without one, the sheets' document
    // modules the load made): a save writes it only when the user changes it.
    book.GetProject().SetChanged(false);
    // The lists the book fills from ranges once shown spend what is left.
    context.budget.HandOver(book);
}

} // namespace Xls::Load
