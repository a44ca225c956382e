#include "storage/xls/GlobalsGrammar.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/GlobalsIds.h"

#include <initializer_list>
#include <set>

namespace Xls::Load {

namespace {

using namespace Records::Ids;
constexpr bool Optional = true;
constexpr bool Typed = true;
constexpr CBounds AnyCount{0, CBounds::Unbounded};
constexpr CBounds AtLeastOne{1, CBounds::Unbounded};

void TakeEach(CReader& reader, std::initializer_list<std::uint16_t> ids)
{
    for (const std::uint16_t id : ids)
        reader.Take(id, Optional);
}

void Header(CReader& reader)
{
    reader.Take(Unnamed135, Optional);
    reader.TakeTyped(WriteProtect, Optional);
    TakeEach(reader, {FilePass, Template});
    if (reader.Peek(InterfaceHdr)) {
        reader.Take(InterfaceHdr);
        reader.Take(Mms);
        reader.Take(InterfaceEnd);
    }
    TakeEach(reader, {WriteAccess, FileSharing, CodePage});
    reader.Repeat(Lel, {0, 2047});
    TakeEach(reader, {DSF, Excel9File});
    for (const std::uint16_t id : {RRTabId, ObProj, ObNoMacros, CodeName})
        reader.TakeTyped(id, Optional);
    if (reader.Peek(BuiltInFnGroupCount)) {
        reader.Take(BuiltInFnGroupCount);
        reader.Repeat(FnGroupName, AnyCount);
        reader.Repeat(FnGrp12, AnyCount);
    }
    reader.Repeat(Lbl, AnyCount, Typed);
    reader.Take(OleObjectSize, Optional);
    // The protection records, the windows and the book settings after them
    // are taken in any order: writers differ (revision protection without
    // WinProtect, ObjProtect, Backup and HideObj before Window1), and each
    // means the same wherever it stands here. At least one Window1 is needed.
    std::uint32_t windows = 0;
    for (;;) {
        const std::uint16_t next = reader.PeekId();
        if (next == Window1) {
            reader.TakeTyped(next);
            ++windows;
            continue;
        }
        if (next != WinProtect && next != Protect && next != Password && next != Prot4Rev && next != Prot4RevPass &&
            next != ObjProtect && next != Backup && next != HideObj && next != Date1904 && next != CalcPrecision &&
            next != RefreshAll && next != BookBool)
            break;
        reader.Take(next);
    }
    if (windows == 0)
        throw Exceptions::CInvalidRepetition();
}

void Formatting(CReader& reader)
{
    // The block must start with a Font: whatever else stands there is
    // refused as the wrong record. Minimums above one are enforced as "at
    // least one".
    reader.TakeTyped(Font);
    reader.Repeat(Font, {0, 511}, Typed);
    reader.Repeat(Format, {1, 218}, Typed);
    reader.Repeat(XF, AtLeastOne, Typed);
    if (reader.Peek(XFCRC)) {
        reader.TakeTyped(XFCRC);
        reader.Repeat(XFExt, {1, 4050}, Typed);
    }
    reader.Repeat(DXF, AnyCount);
    reader.Repeat(
        [&] {
            if (!reader.Peek(Style))
                return false;
            reader.TakeTyped(Style);
            reader.TakeTyped(StyleExt, Optional);
            return true;
        },
        AtLeastOne);
    if (reader.Peek(TableStyles)) {
        reader.Take(TableStyles);
        while (reader.Peek(TableStyle)) {
            reader.Take(TableStyle);
            reader.Repeat(TableStyleElement, {0, 28});
        }
    }
    reader.TakeTyped(Palette, Optional);
    reader.Take(ClrtClient, Optional);
}

// A record and the ContinueFrt12 records after it, while it comes.
void WithFrt12(CReader& reader, std::uint16_t id)
{
    while (reader.Peek(id)) {
        reader.Take(id);
        reader.Repeat(ContinueFrt12, AnyCount);
    }
}

void Metadata(CReader& reader)
{
    WithFrt12(reader, MDTInfo);
    WithFrt12(reader, MDXStr);
    for (;;) {
        const std::uint16_t id = reader.PeekId();
        if (id == MDXTuple || id == MDXSet) {
            reader.Take(id);
            reader.Repeat(ContinueFrt12, AnyCount);
        } else if (id == MDXProp || id == MDXKPI) {
            reader.Take(id);
        } else {
            break;
        }
    }
    WithFrt12(reader, MDB);
    TakeEach(reader, {MTRSettings, ForceFullCalculation, Country});
}

void References(CReader& reader)
{
    reader.Repeat(
        [&] {
            if (!reader.Peek(SupBook))
                return false;
            reader.TakeTyped(SupBook);
            if (reader.Peek(ExternName) || reader.Peek(XCT)) {
                reader.Repeat(ExternName, AnyCount, Typed);
                while (reader.Peek(XCT)) {
                    reader.Take(XCT);
                    reader.Repeat(CRN, AnyCount);
                }
            }
            reader.TakeTyped(ExternSheet, Optional);
            reader.Repeat(Continue, AnyCount);
            return true;
        },
        AnyCount);
    reader.Repeat(
        [&] {
            if (!reader.Peek(Lbl))
                return false;
            reader.TakeTyped(Lbl);
            TakeEach(reader, {NameCmt, NameFnGrp12, NamePublish});
            return true;
        },
        AnyCount);
}

void Tail(CReader& reader)
{
    while (reader.Peek(RealTimeData)) {
        reader.Take(RealTimeData);
        reader.Repeat(ContinueFrt, AnyCount);
    }
    reader.Take(RecalcId, Optional);
    reader.Repeat(HFPicture, AnyCount);
    while (reader.Peek(MsoDrawingGroup)) {
        reader.Take(MsoDrawingGroup);
        reader.Repeat(Continue, AnyCount);
    }
    if (reader.Peek(SST)) {
        reader.TakeTyped(SST);
        if (reader.PassesSharedStrings())
            while (reader.Peek(Continue))
                reader.Pass();
        reader.Repeat(Continue, AnyCount);
        reader.TakeTyped(ExtSST, Optional);
    }
    reader.Repeat(WebPub, AnyCount);
    TakeEach(reader, {WOpt, CrErr, BookExt});
    reader.Repeat(FeatHdr, AnyCount);
    reader.Repeat(DConn, AnyCount);
    if (reader.Peek(Theme)) {
        reader.TakeTyped(Theme);
        reader.Repeat(ContinueFrt12, AnyCount);
    }
    TakeEach(reader, {CompressPictures, Compat12, GUIDTypeLib});
    while (!reader.AtEnd()) {
        if (reader.TakeAny()->id == Eof)
            break;
    }
}

} // namespace

void Globals(CReader& reader)
{
    Header(reader);
    Formatting(reader);
    reader.SkipUntil(BoundSheet8);
    reader.Repeat(BoundSheet8, AtLeastOne, Typed);
    Metadata(reader);
    References(reader);
    Tail(reader);
}

void ReadGlobals(CComStreamWrapper& stream, CSubstream& globals, CSharedTexts* sharedTexts, bool passSharedStrings)
{
    CReader reader(globals, stream);
    reader.SetSharedTexts(sharedTexts);
    reader.SetPassSharedStrings(passSharedStrings);
    reader.TakeTyped(Bof);
    Globals(reader);
}

const Records::CRRTabId* UsableRRTabId(const CSubstream& globals)
{
    const auto* rrTabId = Records::Cast<Records::CRRTabId>(globals.Item(globals.Find(RRTabId)));
    if (!rrTabId)
        return nullptr;
    std::size_t boundSheets = 0;
    for (const Records::Ptr& record : globals.All())
        boundSheets += record->id == BoundSheet8 ? 1 : 0;
    if (rrTabId->sheetIds.size() != boundSheets)
        return nullptr;
    std::set<std::uint16_t> seen;
    for (const std::uint16_t id : rrTabId->sheetIds)
        if (id == 0 || !seen.insert(id).second)
            return nullptr;
    return rrTabId;
}

std::vector<std::uint16_t> SheetTabIds(const CSubstream& globals)
{
    if (const Records::CRRTabId* rrTabId = UsableRRTabId(globals))
        return rrTabId->sheetIds;
    std::vector<std::uint16_t> ids;
    for (const Records::Ptr& record : globals.All())
        if (record->id == BoundSheet8 && ids.size() < 0xFFFF)
            ids.push_back(static_cast<std::uint16_t>(ids.size() + 1));
    return ids;
}

} // namespace Xls::Load
