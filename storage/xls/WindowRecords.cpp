/*
 * Compares the gridline, heading and zoom settings in a sheet's Window2 record with those of the
 * book's view and, when one differs, rebuilds the record list around an edited copy. Update looks
 * for the view, then the record, then the differences, and edits nothing until all three are
 * found, so an early return leaves the list as it was. The helpers choose the zoom field by the
 * SLV bit, set a flag and build the Scl record.
 */
#include "storage/xls/WindowRecords.h"

#include "storage/xls/WorksheetRecords.h"

#include "model/Book.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Window.h"
#include "model/Windows.h"

#include <cmath>

namespace Xls::WindowRecords {

namespace {

using Records::CWindow2;

constexpr std::uint16_t BofId = 0x0809, EofId = 0x000A, PlvId = 0x088B, SclId = 0x00A0;
// The zooms the load takes from Window2; others leave the view's.
constexpr std::uint16_t LeastZoom = 10, MostZoom = 400;

// The zoom field the load reads: page break preview's in that view.
std::uint16_t& ZoomField(CWindow2& window)
{
    return window.grbit & CWindow2::SLV ? window.wScaleSLV : window.wScaleNormal;
}

std::uint16_t ZoomRead(const CWindow2& window)
{
    return window.grbit & CWindow2::SLV ? window.wScaleSLV : window.wScaleNormal;
}

Records::Ptr SclRecord(std::uint16_t percent)
{
    auto* scl = new Records::CUnknown(SclId);
    // A fraction, low byte first, with the denominator fixed at 100: 400 percent gives 144, 1,
    // 100, 0.
    scl->body = {static_cast<std::uint8_t>(percent), static_cast<std::uint8_t>(percent >> 8), 100, 0};
    return Records::Ptr(scl);
}

std::uint16_t SetFlag(std::uint16_t grbit, std::uint16_t flag, bool on)
{
    return static_cast<std::uint16_t>(on ? grbit | flag : grbit & ~flag);
}

} // namespace

void Update(CSubstream& records, Spreadsheet::Datasheet& sheet)
{
    Spreadsheet::Book* book = sheet.GetBook();
    const auto* view =
        book ? dynamic_cast<const Spreadsheet::DataView*>(book->GetWindows().FirstWindowView(sheet)) : nullptr;
    if (!view)
        return;
    std::uint32_t at = CSubstream::None;
    int depth = 0;
    for (std::uint32_t i = 0; i < records.Size() && at == CSubstream::None; ++i) {
        const std::uint16_t id = records.Item(i)->id;
        // Record 0 is the sheet's own BOF, so only a later one opens a nested substream, whose
        // Window2 is passed over until its EOF brings depth back to 0.
        if (id == BofId && i > 0)
            ++depth;
        else if (id == EofId && depth > 0)
            --depth;
        else if (depth == 0 && id == Records::Ids::Window2)
            at = i;
    }
    const auto* window = Records::Cast<CWindow2>(records.Item(at));
    if (!window)
        return;

    const std::uint16_t read = ZoomRead(*window);
    // A stored zoom out of range counts as 100 percent, so a field of 0 and a view at 1.0 are no
    // change.
    const double zoomRead = read >= LeastZoom && read <= MostZoom ? read / 100.0 : 1.0;
    const auto percent = static_cast<std::uint16_t>(std::lround(view->Zoom() * 100));
    // Whole percents are compared, so floating-point noise is no change; a view zoom outside 10 to
    // 400 is not written, as the load would not take it back.
    const bool zoomChanged = std::lround(zoomRead * 100) != percent && percent >= LeastZoom && percent <= MostZoom;
    const bool gridChanged = ((window->grbit & CWindow2::DspGrid) != 0) != view->DisplayGridlines();
    const bool headingsChanged = ((window->grbit & CWindow2::DspRwCol) != 0) != view->DisplayHeadings();
    if (!zoomChanged && !gridChanged && !headingsChanged)
        return;

    auto* copy = new CWindow2(*window);
    const Records::Ptr copyHeld(copy);
    copy->grbit = SetFlag(copy->grbit, CWindow2::DspGrid, view->DisplayGridlines());
    copy->grbit = SetFlag(copy->grbit, CWindow2::DspRwCol, view->DisplayHeadings());
    std::uint32_t sclAt = CSubstream::None;
    std::uint32_t afterWindow = at + 1;
    if (zoomChanged) {
        // A short record (a worksheet's is 18 bytes) gets its zoom fields.
        copy->size = 0;
        ZoomField(*copy) = percent;
        if (records.Item(afterWindow) && records.Item(afterWindow)->id == PlvId)
            ++afterWindow;
        if (records.Item(afterWindow) && records.Item(afterWindow)->id == SclId)
            sclAt = afterWindow;
    }
    // The copy in the old one's place, the Scl record after it and PLV.
    const bool writesScl = zoomChanged && (sclAt != CSubstream::None || percent != 100);
    CSubstream rebuilt(records.Name());
    // Runs one step past the last record so that an Scl can still be added when Window2 or PLV
    // ends the list. With Window2 at 5, PLV at 6 and Scl at 7, the new Scl goes in at 7 and the
    // old one is dropped.
    for (std::uint32_t i = 0; i <= records.Size(); ++i) {
        if (i == afterWindow && writesScl)
            rebuilt.Append(SclRecord(percent));
        if (i == records.Size())
            break;
        if (i == at)
            rebuilt.Append(copyHeld);
        else if (i != sclAt)
            rebuilt.Append(records.Shared(i));
    }
    records = std::move(rebuilt);
}

} // namespace Xls::WindowRecords
