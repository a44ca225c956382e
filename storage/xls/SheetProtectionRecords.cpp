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

// The sheet's protection feature header (FeatHdr of the protection
// feature) holds the actions allowed on the protected sheet: its flags'
// bits 2 to 14, each the option bit beside it; the two selection bits say
// allowed where the options say prevented. Objects and scenarios (bits 0
// and 1) the records above hold.
constexpr std::uint16_t FeatHdrId = 0x0867;
constexpr std::uint16_t ProtectionFeature = 2;
constexpr std::size_t FeatFlagsAt = 19;  // after the header, feature, reserved byte and data size
struct FeatureBit {
    std::uint32_t feature;
    std::uint32_t option;
    bool prevents;
};
constexpr FeatureBit FeatureBits[] = {
    {1u << 2, P::FormattingCells, false},    {1u << 3, P::FormattingColumns, false},
    {1u << 4, P::FormattingRows, false},     {1u << 5, P::InsertingColumns, false},
    {1u << 6, P::InsertingRows, false},      {1u << 7, P::InsertingHyperlinks, false},
    {1u << 8, P::DeletingColumns, false},    {1u << 9, P::DeletingRows, false},
    {1u << 10, P::SelectingLockedCells, true}, {1u << 11, P::Sorting, false},
    {1u << 12, P::Filtering, false},         {1u << 13, P::UsingPivotTables, false},
    {1u << 14, P::SelectingUnlockedCells, true},
};

constexpr std::uint32_t FeatureOptionBits()
{
    std::uint32_t bits = 0;
    for (const FeatureBit& entry : FeatureBits)
        bits |= entry.option;
    return bits;
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& body, std::size_t at)
{
    return static_cast<std::uint32_t>(body[at] | body[at + 1] << 8 | body[at + 2] << 16) |
           static_cast<std::uint32_t>(body[at + 3]) << 24;
}

// The sheet's own protection feature header (not an embedded chart's), or
// None: one whose data size says its flags follow.
std::uint32_t FindFeature(const CSubstream& substream)
{
    constexpr std::uint16_t BofId = 0x0809, EofId = 0x000A;
    int depth = 0;
    for (std::uint32_t i = 0; i < substream.Size(); ++i) {
        const std::uint16_t id = substream.Item(i)->id;
        if (i > 0 && id == BofId)
            ++depth;
        else if (id == EofId && depth > 0)
            --depth;
        else if (depth == 0 && id == FeatHdrId) {
            const auto* kept = Records::Cast<Records::CUnknown>(substream.Item(i));
            if (kept && kept->body.size() >= FeatFlagsAt + 4 &&
                (kept->body[12] | kept->body[13] << 8) == ProtectionFeature && ReadU32(kept->body, 15) == 0xFFFFFFFFu)
                return i;
        }
    }
    return CSubstream::None;
}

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

// The option bits a protected sheet's header gives; without one, or on
// a sheet the records leave unprotected (some writers give every sheet a
// header of cleared flags), those of fresh options: no action allowed,
// selecting not prevented.
std::uint32_t FeatureOptions(const CSubstream& substream)
{
    const std::uint32_t at = FindFeature(substream);
    if (at == CSubstream::None || (ReadHeld(substream).flags & P::On) == 0)
        return 0;
    const std::uint32_t flags = ReadU32(Records::Cast<Records::CUnknown>(substream.Item(at))->body, FeatFlagsAt);
    std::uint32_t options = 0;
    for (const FeatureBit& entry : FeatureBits)
        options |= ((flags & entry.feature) != 0) != entry.prevents ? entry.option : 0;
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
    if (held.first == CSubstream::None)
        return;
    auto options = OptionsOf(held);
    options->SetFlags((options->Flags() & ~FeatureOptionBits()) | FeatureOptions(substream));
    sheet.SetProtection(options);
}

void UpdateAllowed(CSubstream& records, const Spreadsheet::Sheet& sheet, std::uint32_t from, bool recordsChanged)
{
    // Compared with what the records as saved read as: their protection
    // records already carry the sheet's.
    const P::Options& options = sheet.GetProtection();
    if (!options.HasFlag(P::On))
        return;
    const std::uint32_t allowed = options.Flags() & FeatureOptionBits();
    // Bits 0 and 1 say objects and scenarios may be edited; readers take
    // them over the ObjProtect and ScenarioProtect records, so a header
    // left saying so would undo the protection those records now carry.
    const std::uint32_t editable =
        (options.HasFlag(P::DrawingObjects) ? 0 : 0x1) | (options.HasFlag(P::Scenarios) ? 0 : 0x2);
    const std::uint32_t old = FindFeature(records);
    const std::uint32_t oldFlags =
        old == CSubstream::None ? 0 : ReadU32(Records::Cast<Records::CUnknown>(records.Item(old))->body, FeatFlagsAt);
    const bool editableChanged = recordsChanged && old != CSubstream::None && (oldFlags & 0x3) != editable;
    if (allowed == FeatureOptions(records) && !editableChanged)
        return;
    // Bits past the actions stay as they were.
    std::uint32_t flags = (oldFlags & ~0x7FFFu) | editable;
    for (const FeatureBit& entry : FeatureBits)
        flags |= ((allowed & entry.option) != 0) != entry.prevents ? entry.feature : 0;
    auto* record = new Records::CUnknown(FeatHdrId);
    Records::Ptr owned(record);
    if (old != CSubstream::None)
        record->body = Records::Cast<Records::CUnknown>(records.Item(old))->body;
    else
        record->body = {0x67, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ProtectionFeature, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF,
                        0, 0, 0, 0};
    for (std::size_t i = 0; i < 4; ++i)
        record->body[FeatFlagsAt + i] = static_cast<std::uint8_t>(flags >> (8 * i));
    // In the old header's place, else before the table features, the
    // header and footer and the sheet's end.
    std::uint32_t at = old;
    if (at == CSubstream::None) {
        constexpr std::uint16_t BofId = 0x0809, EofId = 0x000A;
        int depth = 0;
        for (std::uint32_t i = 0; i < records.Size() && at == CSubstream::None; ++i) {
            const std::uint16_t id = records.Item(i)->id;
            if (i > 0 && id == BofId)
                ++depth;
            else if (id == EofId && depth > 0)
                --depth;
            else if (depth == 0 && i >= from && PageRecords::IsOneOf(id, {0x0871, 0x0872, 0x0878, 0x089C, EofId}))
                at = i;
        }
        if (at == CSubstream::None)
            at = records.Size();
    }
    std::vector<Records::Ptr> added;
    added.push_back(std::move(owned));
    PageRecords::Rebuild(records, at, std::move(added), [old](std::uint32_t i) { return i == old; });
}

bool Update(CSubstream& records, const Spreadsheet::Sheet& sheet)
{
    const Held held = ReadHeld(records);
    const P::Options& book = sheet.GetProtection();
    const auto source = OptionsOf(held);
    if ((book.Flags() & HeldBits) == (source->Flags() & HeldBits) && book.PasswordHash() == source->PasswordHash())
        return false;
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
    PageRecords::Rebuild(records, at, std::move(group), [&old](std::uint32_t i) { return old[i]; });
    return true;
}

} // namespace Xls::ProtectionRecords
