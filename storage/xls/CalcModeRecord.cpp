#include "storage/xls/CalcModeRecord.h"

#include "storage/xls/SheetPageRecords.h"

#include "model/Book.h"

namespace Xls::CalcModeRecord {

namespace {

using Mode = Spreadsheet::CalculationProperties;

constexpr std::uint16_t CalcModeId = 0x000D;
// Automatic except data tables, as the program's mode and as the record's.
constexpr std::int32_t SemiAutomatic = 2;
constexpr std::uint16_t SemiAutomaticValue = 0xFFFF;

std::uint16_t ValueOf(std::int32_t mode)
{
    return mode == Mode::Manual ? 0 : mode == SemiAutomatic ? SemiAutomaticValue : 1;
}

std::uint32_t Find(const CSubstream& substream)
{
    std::uint32_t at = CSubstream::None;
    PageRecords::EachOwnRecord(substream, [&](std::uint32_t i, Records::CRecord* record) {
        if (at == CSubstream::None && record->id == CalcModeId)
            at = i;
    });
    return at;
}

} // namespace

std::int32_t ModeOf(const CSubstream& substream, std::int32_t mode)
{
    const std::uint32_t at = Find(substream);
    const auto* record = at == CSubstream::None ? nullptr : Records::Cast<Records::CUnknown>(substream.Item(at));
    if (!record || record->body.size() < 2)
        return mode;
    const std::uint16_t value = static_cast<std::uint16_t>(record->body[0] | record->body[1] << 8);
    // Automatic except tables leaves the mode as it was, as the package
    // format's autoNoTable does: read as the program's semi-automatic mode,
    // which recalculates nothing by itself, the book would stop updating.
    switch (value) {
    case 0: return Mode::Manual;
    case 1: return Mode::Automatic;
    default: return mode;
    }
}

void Update(CSubstream& records, Spreadsheet::Book& book)
{
    const std::int32_t mode = book.GetCalculationProperties().Calculation();
    const bool known = mode == Mode::Manual || mode == Mode::Automatic || mode == SemiAutomatic;
    if (!known || ModeOf(records, Mode::Automatic) == mode)
        return;
    auto* record = new Records::CUnknown(CalcModeId);
    Records::Ptr owned(record);
    const std::uint16_t value = ValueOf(mode);
    record->body = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    // In the old record's place, else first of the calculation settings:
    // after Index, before the rest.
    const std::uint32_t old = Find(records);
    const std::uint32_t at =
        old != CSubstream::None
            ? old
            : PageRecords::PlaceFor(records, {0x020B},
                                    {0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A, 0x002B, 0x0082, 0x0080, 0x0225,
                                     0x0081});
    std::vector<Records::Ptr> added;
    added.push_back(std::move(owned));
    PageRecords::Rebuild(records, at, std::move(added), [old](std::uint32_t i) { return i == old; });
}

} // namespace Xls::CalcModeRecord
