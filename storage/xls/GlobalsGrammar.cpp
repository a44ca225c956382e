#include "storage/xls/GlobalsGrammar.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/GlobalsIds.h"

#include <set>

namespace Xls::Load {

namespace {

using namespace Records::Ids;

// The shared-string table and the CONTINUE records its strings run on in.
void TakeSharedStrings(CReader& reader)
{
    reader.TakeTyped(SST);
    if (reader.PassesSharedStrings())
        while (reader.Peek(Continue))
            reader.Pass();
}

} // namespace

// Writers order the book's records in their own ways (WriteAccess after
// RefreshAll, Country or RecalcId before Window1, the palette among the
// fonts, no Format record at all), and each record means the same wherever
// it stands: every record is taken in the order it comes, typed when a class
// reads it, up to EOF. What the load needs is looked for by id; a record it
// does not know is kept and means nothing.
void Globals(CReader& reader)
{
    // Fewer bytes than a record header left are padding.
    while (reader.Stream().Size() - reader.Stream().Tell() >= 4) {
        const std::uint16_t id = reader.PeekId();
        // A BOF here starts the first sheet of a book whose EOF is missing.
        if (id == Bof)
            break;
        if (id == SST) {
            TakeSharedStrings(reader);
            continue;
        }
        reader.TakeAny();
        if (id == Eof)
            break;
    }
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
