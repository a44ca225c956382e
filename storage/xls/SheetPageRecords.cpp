/*
 * Carries page settings between a sheet's raw worksheet records and its model, in both directions.
 * Apply reads margins, page breaks, the fit flag and Setup into the sheet; Update compares the
 * sheet with what the records say and rebuilds the substream where they differ. Both go through
 * the same readers, ReadSetup and ReadFitToPage, so a value that a reader replaces with a default
 * is replaced alike on both sides and does not count as a change. Records are edited as copies of
 * their raw bytes, which keeps the fields not handled here. PlaceFor finds the position for a
 * record the file lacked.
 */
#include "storage/xls/SheetPageRecords.h"

#include "model/Datasheet.h"
#include "model/Sheet.h"
#include "model/PrintSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace Xls::PageRecords {

namespace {

constexpr std::uint16_t ContinueId = 0x003C;
constexpr std::uint16_t DimensionsId = 0x0200;
constexpr std::uint16_t WsBoolId = 0x0081;
constexpr std::uint16_t SetupId = 0x00A1;
constexpr std::uint16_t LeftMarginId = 0x0026;
constexpr std::uint16_t RightMarginId = 0x0027;
constexpr std::uint16_t TopMarginId = 0x0028;
constexpr std::uint16_t BottomMarginId = 0x0029;
constexpr std::uint16_t PlsId = 0x004D;
constexpr std::uint16_t HorizontalPageBreaksId = 0x001B;
constexpr std::uint16_t VerticalPageBreaksId = 0x001A;
// Zero-based last indexes, 256 columns and 65536 rows; a page break that starts beyond them is
// dropped by BreakStarts.
constexpr std::int32_t LastBiffColumn = 0xFF;
constexpr std::int32_t LastBiffRow = 0xFFFF;

// WsBool's fFitToPage.
constexpr std::uint16_t FitToPageBit = 0x0100;
// The options of Setup: fLeftToRight, fPortrait, fNoPls (paper, scale and
// orientation are not to be used) and fNoOrient (nor the orientation).
constexpr std::uint16_t LeftToRightBit = 0x0001;
constexpr std::uint16_t PortraitBit = 0x0002;
constexpr std::uint16_t NoPlsBit = 0x0004;
constexpr std::uint16_t NoOrientBit = 0x0040;
// iPaperSize, iScale, iPageStart, iFitWidth, iFitHeight, the options,
// iRes, iVRes, numHdr, numFtr (inches), iCopies.
constexpr std::size_t SetupSize = 34;
// Byte offsets that follow from the field list above: five 2-byte fields put the options at 10,
// the options and two resolutions end at 16, and two 8-byte doubles at 16 and 24 leave the copies
// at 32.
constexpr std::size_t OptionsAt = 10;
constexpr std::size_t HeaderMarginAt = 16;
constexpr std::size_t FooterMarginAt = 24;
constexpr std::size_t CopiesAt = 32;

// Little-endian, so bytes 2C 01 read as 0x012C, which is 300. There is no bounds check: the caller
// must have made sure that at + 1 lies inside the body. PutU16 has the same precondition.
std::uint16_t U16(const std::vector<std::uint8_t>& body, std::size_t at)
{
    return static_cast<std::uint16_t>(body[at] | body[at + 1] << 8);
}

void PutU16(std::vector<std::uint8_t>& body, std::size_t at, std::uint32_t value)
{
    body[at] = static_cast<std::uint8_t>(value);
    body[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Inches as thousandths, truncated toward zero; an odd value is 0.
std::int32_t Thousandths(const std::vector<std::uint8_t>& body, std::size_t at)
{
    double inches = 0;
    std::memcpy(&inches, body.data() + at, sizeof inches);
    // The limit keeps the product at 1e9 or less, which fits in 32 bits; converting a NaN, an
    // infinity or a larger value to an integer would be undefined.
    if (!std::isfinite(inches) || std::fabs(inches) > 1e6)
        return 0;
    // The small nudge away from zero keeps binary rounding from costing a unit: a product of
    // 699.9999999999999 becomes 700, not 699.
    return static_cast<std::int32_t>(inches * 1000.0 + (inches >= 0 ? 1e-9 : -1e-9));
}

void PutInches(std::vector<std::uint8_t>& body, std::size_t at, std::int32_t thousandths)
{
    const double inches = thousandths / 1000.0;
    std::memcpy(body.data() + at, &inches, sizeof inches);
}

// The first field of each 6-byte break after the count: the first row
// (column) of a new page. The count is bounded by the body.
std::vector<std::int32_t> BreakStarts(const Records::CUnknown& record, std::int32_t last)
{
    std::vector<std::int32_t> starts;
    const std::vector<std::uint8_t>& body = record.body;
    if (body.size() < 2)
        return starts;
    // A count larger than the data is cut to the whole entries present: a 20-byte body that claims
    // 10 breaks yields (20 - 2) / 6 = 3. The size check above also keeps this unsigned subtraction
    // from wrapping.
    const std::size_t count = std::min<std::size_t>(body[0] | body[1] << 8, (body.size() - 2) / 6);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = body.data() + 2 + 6 * i;
        const std::int32_t start = entry[0] | entry[1] << 8;
        if (start <= last)
            starts.push_back(start);
    }
    return starts;
}

// What a Setup body reads as; a body too short for its options is none.
struct Setup {
    // These defaults are also the answer for a sheet with no Setup record, so Update compares such
    // a sheet with paper 1, scale 100 and portrait (orientation 0; landscape is 1).
    std::int32_t paper = 1;
    std::int32_t scale = 100;
    std::int32_t orientation = 0;
    std::int32_t fitWide = Spreadsheet::PageSetup::None;
    std::int32_t fitTall = Spreadsheet::PageSetup::None;
    std::int32_t order = Spreadsheet::PageSetup::DownThenOver;
};

// Counts above 32767 read as None; zero is passed through as it is.
std::int32_t FitPages(std::uint16_t pages)
{
    return pages <= 32767 ? pages : Spreadsheet::PageSetup::None;
}

Setup ReadSetup(const Records::CUnknown* record)
{
    Setup setup;
    if (!record || record->body.size() < OptionsAt + 2)
        return setup;
    const std::vector<std::uint8_t>& body = record->body;
    const std::uint16_t options = U16(body, OptionsAt);
    // Page order and fit counts are read before the fNoPls test because that flag covers just
    // paper, scale and orientation; returning earlier would lose them.
    setup.order = options & LeftToRightBit ? Spreadsheet::PageSetup::OverThenDown : Spreadsheet::PageSetup::DownThenOver;
    setup.fitWide = FitPages(U16(body, 6));
    setup.fitTall = FitPages(U16(body, 8));
    if (options & NoPlsBit)
        return setup;
    setup.paper = U16(body, 0);
    const std::uint16_t scale = U16(body, 2);
    // A scale outside 10 to 400 is replaced by 100, not moved to the nearest limit: 5 reads as
    // 100. BookScale, for the model's value, clamps instead.
    setup.scale = scale >= 10 && scale <= 400 ? scale : 100;
    if (!(options & NoOrientBit))
        setup.orientation = options & PortraitBit ? 0 : 1;
    return setup;
}

// A missing record, or one shorter than its two flag bytes, reads as fit to page off.
bool ReadFitToPage(const Records::CUnknown* record)
{
    return record && record->body.size() >= 2 && (U16(record->body, 0) & FitToPageBit);
}

// The positions are indexes into the substream searched, and the pointers are borrowed from it, so
// both hold only while that substream is left unchanged.
struct OwnRecords {
    std::uint32_t setupAt = CSubstream::None;
    std::uint32_t wsBoolAt = CSubstream::None;
    const Records::CUnknown* setup = nullptr;
    const Records::CUnknown* wsBool = nullptr;
};

OwnRecords FindOwnRecords(const CSubstream& substream)
{
    OwnRecords found;
    EachOwnRecord(substream, [&](std::uint32_t i, Records::CRecord* record) {
        const auto* kept = Records::Cast<Records::CUnknown>(record);
        // The first record of each kind wins, as in Apply; otherwise Update would compare the
        // sheet with a different record from the one it was loaded from.
        if (kept && kept->id == SetupId && !found.setup) {
            found.setup = kept;
            found.setupAt = i;
        } else if (kept && kept->id == WsBoolId && !found.wsBool) {
            found.wsBool = kept;
            found.wsBoolAt = i;
        }
    });
    return found;
}

// Used both to detect a change and to write the field. With a model scale of 500 the record gets
// 400, and the next comparison sees 400 on both sides rather than another change.
std::int32_t BookScale(const Spreadsheet::Sheet& sheet)
{
    return std::clamp(sheet.GetPageSetup().Scale(), std::int32_t{10}, std::int32_t{400});
}

// A paper code the record's field cannot hold stays as the file had it.
bool PaperFits(std::int32_t paper)
{
    return paper >= 0 && paper <= 0xFFFF;
}

// The Setup record the file had, or a new one of the sheet's other
// settings, with the sheet's paper, scale and orientation.
Records::Ptr SetupCopy(const Records::CUnknown* source, const Spreadsheet::Sheet& sheet)
{
    auto* copy = new Records::CUnknown(SetupId);
    // Takes ownership at once, so the record is freed if a later step throws; the raw pointer is
    // then used just to fill the body.
    Records::Ptr held(copy);
    const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
    const Spreadsheet::PageSetup& page = sheet.GetPageSetup();
    std::vector<std::uint8_t>& body = copy->body;
    if (source) {
        body = source->body;
        // A body cut short of its margins gets the ones the load kept.
        if (body.size() < FooterMarginAt + 8) {
            body.resize(SetupSize, 0);
            PutInches(body, HeaderMarginAt, settings.margins.header);
            PutInches(body, FooterMarginAt, settings.margins.footer);
        }
        // Pads bodies of 32 or 33 bytes so that the copy count at offset 32 can be read below; a
        // body longer than 34 bytes keeps its extra bytes.
        body.resize(std::max(body.size(), SetupSize), 0);
    } else {
        body.assign(SetupSize, 0);
        // A fit count of None has no value of its own in a new record and is written as one page.
        const auto pages = [](std::int32_t count) { return count == Spreadsheet::PageSetup::None ? 1 : count; };
        PutU16(body, 4, 1);
        PutU16(body, 6, static_cast<std::uint32_t>(pages(page.FitToPagesWide())));
        PutU16(body, 8, static_cast<std::uint32_t>(pages(page.FitToPagesTall())));
        PutU16(body, OptionsAt, page.Order() == Spreadsheet::PageSetup::OverThenDown ? LeftToRightBit : 0);
        PutU16(body, 12, 600);
        PutU16(body, 14, 600);
        PutInches(body, HeaderMarginAt, settings.margins.header);
        PutInches(body, FooterMarginAt, settings.margins.footer);
    }
    // Clearing fNoPls makes the paper, scale and orientation fields the
    // record's: each is written, and a copy count of none becomes one.
    const Setup read = ReadSetup(copy);
    // The fallback was read while the old options were still in place, so a source with fNoPls set
    // falls back to paper 1 and not to the field that the flag had disabled.
    PutU16(body, 0, static_cast<std::uint32_t>(PaperFits(settings.format) ? settings.format : read.paper));
    PutU16(body, 2, static_cast<std::uint32_t>(BookScale(sheet)));
    std::uint16_t options = U16(body, OptionsAt);
    // For example, options 0x0045 on a portrait sheet become 0x0001 here, keeping the page order,
    // and then 0x0003 with the portrait bit. An orientation other than 1 counts as portrait, as in
    // Update's comparison.
    options = static_cast<std::uint16_t>(options & ~(NoPlsBit | NoOrientBit | PortraitBit));
    if (settings.orientation != 1)
        options |= PortraitBit;
    PutU16(body, OptionsAt, options);
    if (U16(body, CopiesAt) == 0)
        PutU16(body, CopiesAt, 1);
    return held;
}

// The WsBool record the file had (or the usual flags) with the sheet's fit
// flag.
Records::Ptr WsBoolCopy(const Records::CUnknown* source, const Spreadsheet::Sheet& sheet)
{
    auto* copy = new Records::CUnknown(WsBoolId);
    Records::Ptr held(copy);
    // Automatic breaks shown, outline summaries below and right, outline
    // symbols shown.
    copy->body = source ? source->body : std::vector<std::uint8_t>{0xC1, 0x04};
    // Guarantees the two bytes that U16 and PutU16 touch, while a longer source body keeps its
    // tail. The usual flags read as 0x04C1 and become 0x05C1 when the sheet fits to pages.
    copy->body.resize(std::max<std::size_t>(copy->body.size(), 2), 0);
    std::uint16_t flags = U16(copy->body, 0);
    flags = static_cast<std::uint16_t>(sheet.GetPageSetup().FitToPage() ? flags | FitToPageBit : flags & ~FitToPageBit);
    PutU16(copy->body, 0, flags);
    return held;
}

// The records a sheet's settings are kept in front of: the protection,
// columns, scenarios, sort and filter and Dimensions; in a chart sheet,
// PrintSize.
constexpr std::initializer_list<std::uint16_t> LaterGroups = {0x0012, 0x00DD, 0x0063, 0x0013, 0x0055, 0x007D, 0x00AE,
                                                              0x0090, 0x009B, 0x0874, 0x009D, DimensionsId, 0x0033};

} // namespace

// Returns the index at which a new record is to be inserted: behind the last record listed in
// follows, else in front of the first one listed in precedes, else at the end. A follows match
// wins even when a precedes record comes earlier.
std::uint32_t PlaceFor(const CSubstream& records, std::initializer_list<std::uint16_t> follows,
                       std::initializer_list<std::uint16_t> precedes)
{
    std::uint32_t after = CSubstream::None;
    std::uint32_t before = CSubstream::None;
    EachOwnRecord(records, [&](std::uint32_t i, Records::CRecord* record) {
        if (IsOneOf(record->id, follows))
            after = i + 1;
        else if (record->id == ContinueId && after == i)
            after = i + 1;
        else if (before == CSubstream::None && i > 0 && IsOneOf(record->id, precedes))
            before = i;
    });
    if (after != CSubstream::None)
        return after;
    return before != CSubstream::None ? before : records.Size();
}

void Apply(Spreadsheet::Sheet& sheet, const CSubstream& substream)
{
    // A working copy: margins, paper and orientation collect here and reach the sheet with
    // SetPageSettings at the end, whereas the page setup further down is changed in place.
    Spreadsheet::Print::PageSettings settings = sheet.GetPageSettings();
    const Records::CUnknown* setupRecord = nullptr;
    const Records::CUnknown* wsBool = nullptr;
    const Records::CUnknown* rowBreaks = nullptr;
    const Records::CUnknown* columnBreaks = nullptr;
    EachOwnRecord(substream, [&](std::uint32_t, Records::CRecord* record) {
        const auto* kept = Records::Cast<Records::CUnknown>(record);
        if (!kept)
            return;
        // A margin is one 8-byte double; a shorter body leaves the sheet's present margin alone.
        const bool margin = kept->body.size() >= 8;
        switch (kept->id) {
        // Setup and WsBool keep their first record, while for breaks and margins a later record
        // replaces an earlier one.
        case SetupId: setupRecord = setupRecord ? setupRecord : kept; break;
        case WsBoolId: wsBool = wsBool ? wsBool : kept; break;
        case HorizontalPageBreaksId: rowBreaks = kept; break;
        case VerticalPageBreaksId: columnBreaks = kept; break;
        case LeftMarginId: if (margin) settings.margins.left = Thousandths(kept->body, 0); break;
        case RightMarginId: if (margin) settings.margins.right = Thousandths(kept->body, 0); break;
        case TopMarginId: if (margin) settings.margins.top = Thousandths(kept->body, 0); break;
        case BottomMarginId: if (margin) settings.margins.bottom = Thousandths(kept->body, 0); break;
        default: break;
        }
    });
    Spreadsheet::PageSetup& page = sheet.GetPageSetup();
    // Set even when there is no WsBool record, which turns fitting off; missing break records, by
    // contrast, leave the sheet's breaks as they are.
    page.SetFitToPage(ReadFitToPage(wsBool));
    if (rowBreaks)
        page.SetRowBreaks(BreakStarts(*rowBreaks, LastBiffRow));
    if (columnBreaks)
        page.SetColumnBreaks(BreakStarts(*columnBreaks, LastBiffColumn));
    // A Setup too short to hold its options changes nothing on the sheet, instead of overwriting
    // its settings with ReadSetup's defaults.
    if (setupRecord && setupRecord->body.size() >= OptionsAt + 2) {
        const Setup setup = ReadSetup(setupRecord);
        page.SetOrder(setup.order);
        page.SetScale(setup.scale);
        page.SetFitToPagesWide(setup.fitWide);
        page.SetFitToPagesTall(setup.fitTall);
        settings.format = setup.paper;
        settings.customWidth = 0;
        settings.customHeight = 0;
        settings.orientation = setup.orientation;
        // The header and footer margins need 32 bytes, so a body that ends after its options still
        // gives paper, scale and order.
        if (setupRecord->body.size() >= FooterMarginAt + 8) {
            settings.margins.header = Thousandths(setupRecord->body, HeaderMarginAt);
            settings.margins.footer = Thousandths(setupRecord->body, FooterMarginAt);
        }
    }
    sheet.SetPageSettings(settings);
}

void Update(CSubstream& records, const Spreadsheet::Sheet& sheet)
{
    const OwnRecords own = FindOwnRecords(records);
    const Setup read = ReadSetup(own.setup);
    const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
    // Scale, orientation and paper alone decide whether Setup is rewritten. A paper code outside
    // 16 bits is left out of the test because SetupCopy could not store it.
    const bool setupChanged = read.scale != BookScale(sheet) || read.orientation != (settings.orientation == 1 ? 1 : 0) ||
                              (PaperFits(settings.format) && read.paper != settings.format);
    // Only a datasheet has its fit flag compared, so no WsBool record is added to another kind of
    // sheet.
    const bool fitChanged = sheet.SheetKind() == Spreadsheet::Sheet::DatasheetKind &&
                            ReadFitToPage(own.wsBool) != sheet.GetPageSetup().FitToPage();
    if (!setupChanged && !fitChanged)
        return;
    // Each new record's place is found before either is added.
    std::uint32_t setupAt = own.setupAt;
    bool setupNew = false;
    if (setupChanged && setupAt == CSubstream::None) {
        setupAt = PlaceFor(records, {0x0014, 0x0015, 0x0083, 0x0084, LeftMarginId, RightMarginId, TopMarginId,
                                     BottomMarginId, PlsId},
                           LaterGroups);
        setupNew = true;
    }
    std::uint32_t wsBoolAt = own.wsBoolAt;
    bool wsBoolNew = false;
    if (fitChanged && wsBoolAt == CSubstream::None) {
        wsBoolAt = PlaceFor(records, {0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A, 0x002B, 0x0082, 0x0080,
                                      0x0225},
                            {0x0097, 0x0098, 0x001B, 0x001A, 0x0014, 0x0015, 0x0083, 0x0084, LeftMarginId,
                             RightMarginId, TopMarginId, BottomMarginId, PlsId, SetupId, 0x0012, 0x00DD, 0x0063,
                             0x0013, 0x0055, 0x007D, DimensionsId});
        wsBoolNew = true;
    }
    CSubstream rebuilt(records.Name());
    // Runs one step past the last record so that a new record whose place is the end is still
    // added. Places are indexes into the old list, which is not altered meanwhile; when both new
    // records share a place, WsBool goes first.
    for (std::uint32_t i = 0; i <= records.Size(); ++i) {
        if (wsBoolNew && i == wsBoolAt)
            rebuilt.Append(WsBoolCopy(nullptr, sheet));
        if (setupNew && i == setupAt)
            rebuilt.Append(SetupCopy(nullptr, sheet));
        if (i == records.Size())
            break;
        // A record the file already had is replaced at its own position, and all others are passed
        // on through Shared in their old order.
        if (setupChanged && !setupNew && i == setupAt)
            rebuilt.Append(SetupCopy(own.setup, sheet));
        else if (fitChanged && !wsBoolNew && i == wsBoolAt)
            rebuilt.Append(WsBoolCopy(own.wsBool, sheet));
        else
            rebuilt.Append(records.Shared(i));
    }
    // Must come last: own points at records held by the old list, and SetupCopy and WsBoolCopy
    // read their bodies during the loop.
    records = std::move(rebuilt);
}

} // namespace Xls::PageRecords
