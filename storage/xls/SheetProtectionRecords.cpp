#include "storage/xls/SheetProtectionRecords.h"

#include "storage/xls/SheetPageRecords.h"

#include "model/ProtectionOptions.h"
#include "model/Sheet.h"

namespace Xls::ProtectionRecords {

namespace {

namespace P = Spreadsheet::Protection;

constexpr std::uint16_t ProtectId = 0x0012;
constexpr std::uint16_t ScenarioProtectId = 0x00DD;
constexpr std::uint16_t ObjProtectId = 0x0063;
constexpr std::uint16_t PasswordId = 0x0013;
// The option bits the records hold.
constexpr std::uint32_t HeldBits = P::On | P::DrawingObjects | P::Scenarios;

struct Held {
    std::uint32_t first = CSubstream::None;  // the first of the records, if any
    std::uint32_t flags = 0;
    std::uint16_t verifier = 0;
};

Held ReadHeld(const CSubstream& substream)
{
    Held held;
    PageRecords::EachOwnRecord(substream, [&](std::uint32_t i, Records::CRecord* record) {
        const auto* kept = Records::Cast<Records::CUnknown>(record);
        if (!kept || !PageRecords::IsOneOf(kept->id, {ProtectId, ScenarioProtectId, ObjProtectId, PasswordId}))
            return;
        if (held.first == CSubstream::None)
            held.first = i;
        const std::uint16_t value =
            kept->body.size() >= 2 ? static_cast<std::uint16_t>(kept->body[0] | kept->body[1] << 8) : 0;
        switch (kept->id) {
        case ProtectId: held.flags |= value ? P::On : 0; break;
        case ScenarioProtectId: held.flags |= value ? P::Scenarios : 0; break;
        case ObjProtectId: held.flags |= value ? P::DrawingObjects : 0; break;
        default: held.verifier = value; break;
        }
    });
    return held;
}

// What the records read as: a sheet with none has fresh options.
Spreadsheet::SharedPtr<P::OptionsDatasheet> OptionsOf(const Held& held)
{
    auto options = Spreadsheet::MakeShared<P::OptionsDatasheet>();
    if (held.first != CSubstream::None) {
        options->SetFlags((options->Flags() & ~HeldBits) | held.flags);
        options->SetPasswordHash(held.verifier);
    }
    return options;
}

Records::Ptr Record(std::uint16_t id, std::uint32_t value)
{
    auto* record = new Records::CUnknown(id);
    Records::Ptr owned(record);
    record->body = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return owned;
}

} // namespace

void Apply(Spreadsheet::Sheet& sheet, const CSubstream& substream)
{
    const Held held = ReadHeld(substream);
    if (held.first != CSubstream::None)
        sheet.SetProtection(OptionsOf(held));
}

void Update(CSubstream& records, const Spreadsheet::Sheet& sheet)
{
    const Held held = ReadHeld(records);
    const P::Options& book = sheet.GetProtection();
    const auto source = OptionsOf(held);
    if ((book.Flags() & HeldBits) == (source->Flags() & HeldBits) && book.PasswordHash() == source->PasswordHash())
        return;
    // The new group, in the order the records keep; a sheet back to fresh
    // options needs none.
    std::vector<Records::Ptr> group;
    const auto fresh = Spreadsheet::MakeShared<P::OptionsDatasheet>();
    if ((book.Flags() & HeldBits) != (fresh->Flags() & HeldBits) || book.PasswordHash() != 0) {
        group.push_back(Record(ProtectId, book.HasFlag(P::On)));
        group.push_back(Record(ScenarioProtectId, book.HasFlag(P::Scenarios)));
        group.push_back(Record(ObjProtectId, book.HasFlag(P::DrawingObjects)));
        if (book.PasswordHash() != 0)
            group.push_back(Record(PasswordId, book.PasswordHash()));
    }
    // In the old group's place, else after the page setup and before the
    // columns, scenarios, sort and filter and Dimensions.
    const std::uint32_t at =
        held.first != CSubstream::None
            ? held.first
            : PageRecords::PlaceFor(records,
                                    {0x0014, 0x0015, 0x0083, 0x0084, 0x0026, 0x0027, 0x0028, 0x0029, 0x004D, 0x00A1,
                                     0x089C, 0x00E9, 0x0418, 0x043C},
                                    {0x0055, 0x007D, 0x00AE, 0x0090, 0x009B, 0x0874, 0x009D, 0x0200});
    std::vector<bool> old(records.Size(), false);
    PageRecords::EachOwnRecord(records, [&](std::uint32_t i, Records::CRecord* record) {
        old[i] = PageRecords::IsOneOf(record->id, {ProtectId, ScenarioProtectId, ObjProtectId, PasswordId});
    });
    CSubstream rebuilt(records.Name());
    for (std::uint32_t i = 0; i <= records.Size(); ++i) {
        if (i == at)
            for (Records::Ptr& record : group)
                rebuilt.Append(std::move(record));
        if (i == records.Size())
            break;
        if (!old[i])
            rebuilt.Append(records.Shared(i));
    }
    records = std::move(rebuilt);
}

} // namespace Xls::ProtectionRecords
