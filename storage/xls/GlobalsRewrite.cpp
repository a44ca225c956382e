#include "storage/xls/GlobalsRewrite.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/Chartsheet.h"
#include "model/Sheets.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/GlobalsIds.h"
#include "storage/xls/RecordCursor.h"
#include "storage/xls/SharedStrings.h"

namespace Xls::Save {

namespace {

using namespace Records::Ids;

// Records the rewrite writes new: an old one is never copied, wherever the
// grammar met it, so the new substream holds each of them once.
const IdSet& Regenerated()
{
    static const IdSet ids{BoundSheet8, RRTabId,     CodeName, ObProj,     ObNoMacros, Palette, Lbl,
                           NameCmt,     NameFnGrp12, NamePublish, SupBook, ExternName, XCT,     CRN,
                           ExternSheet, SST,         ExtSST,   Font,       Format,     XF,      XFCRC,
                           XFExt};
    return ids;
}

const IdSet& ExternalIds()
{
    static const IdSet ids{SupBook, ExternName, XCT, CRN, ExternSheet, Continue};
    return ids;
}

const IdSet& ExternalStart()
{
    static const IdSet ids{SupBook, ExternName, XCT, CRN, ExternSheet};
    return ids;
}

const IdSet& SstIds()
{
    static const IdSet ids{SST, ExtSST};
    return ids;
}

const IdSet& NameIds()
{
    static const IdSet ids{Lbl, NameCmt, NameFnGrp12, NamePublish};
    return ids;
}

// Where the SST's place has passed: the records from WebPub to EOF.
const IdSet& AfterSst()
{
    static const IdSet ids{WebPub, WOpt, CrErr, BookExt, FeatHdr, DConn, Theme, CompressPictures, Compat12,
                           GUIDTypeLib, Eof};
    return ids;
}

IdSet Union(std::initializer_list<const IdSet*> sets)
{
    IdSet all;
    for (const IdSet* set : sets)
        all.insert(set->begin(), set->end());
    return all;
}

Records::Ptr NewRRTabId(const std::vector<CSheetEntry>& sheetList)
{
    auto* record = new Records::CRRTabId;
    for (const CSheetEntry& entry : sheetList)
        record->sheetIds.push_back(entry.tabId);
    return Records::Ptr(record);
}

void AppendBoundSheets(const std::vector<CSheetEntry>& sheetList, CSubstream& out)
{
    for (const CSheetEntry& entry : sheetList) {
        if (!entry.sheet) {
            out.Append(entry.keptBoundSheet);
            continue;
        }
        const Spreadsheet::Sheet& sheet = *entry.sheet;
        auto* record = new Records::CBoundSheet8;
        record->hsState = sheet.Visibility();
        // A chart sheet keeps its type: its substream is a chart's.
        record->dt = sheet.SheetKind() == Spreadsheet::Chartsheet::ChartsheetKind ? 2 : 0;
        record->stName = CXlString::FromText(sheet.Name(), 0xFF);
        out.Append(Records::Ptr(record));
    }
}

} // namespace

bool WritesCodeName(std::u16string_view codeName)
{
    return !codeName.empty() && !Utils::EqualsNoCase(codeName, u"ThisWorkbook");
}

void Globals(CContext& context, const CSubstream& old, CSubstream& out)
{
    Utils::Assert(context.book != nullptr, u"Save:Globals: Book is NULL");
    const Spreadsheet::Book& book = *context.book;
    CRecordCursor cursor(old, out);

    if (context.sheetList.empty()) {
        const Spreadsheet::Sheets& sheets = book.GetSheets();
        for (std::uint32_t i = 0; i < sheets.Count(); ++i)
            context.sheetList.push_back({sheets.Item(i)->SheetIndex(), sheets.Item(i), {}, 0});
    }
    context.rrTabId = NewRRTabId(context.sheetList);
    for (const std::uint16_t id : {Bof, Unnamed135, WriteProtect, FilePass, Template, InterfaceHdr, Mms,
                                   InterfaceEnd, WriteAccess, FileSharing, CodePage, Lel, DSF, Excel9File})
        cursor.CopyWhile(id);

    // The book-identity records are written new; an old ObProj stays when
    // the file keeps its VBA project, since it tells readers there is one.
    Records::Ptr obProj;
    while (!cursor.AtEnd()) {
        const Records::CRecord& record = cursor.Current(u"Skip::Records: Invalid record");
        if (record.id == ObProj && context.hasVbaProject)
            obProj = cursor.CurrentShared();
        else if (record.id != RRTabId && record.id != ObNoMacros && record.id != CodeName && record.id != ObProj)
            break;
        cursor.SkipWhileIn({record.id});
    }
    if (context.hasVbaProject && !obProj)
        obProj = Records::Ptr(new Records::CObProj);
    out.Append(context.rrTabId);
    if (obProj)
        out.Append(obProj);
    if (WritesCodeName(book.CodeName())) {
        auto* codeName = new Records::CCodeName;
        codeName->name = CXlString::FromText(book.CodeName(), 0xFFFF);
        out.Append(Records::Ptr(codeName));
    }

    // Through Window1 and BookBool; the names there are written new below.
    // The formatting block starts at its first record, whichever comes
    // first (a book may have no Font or Format record before the others).
    cursor.RecordsUntil({Font, Format, XF, XFCRC, XFExt, Style, Palette, BoundSheet8}, Regenerated());
    // The differential formats stay in place with the table styles naming them.
    cursor.SkipWhileIn({Font, Format, XF, XFCRC, XFExt});
    AppendFormatting(context, out);
    cursor.CopyWhileIn({DXF, Style, StyleExt, TableStyles, TableStyle, TableStyleElement});
    AppendPalette(context, out);
    cursor.SkipWhileIn({Palette});
    // ClrtClient, UsesELFs and whatever else lies before the sheet list.
    cursor.RecordsUntil({BoundSheet8}, Regenerated());
    cursor.SkipWhileIn({BoundSheet8});
    AppendBoundSheets(context.sheetList, out);

    // Metadata, Country and anything unnamed before the references.
    cursor.RecordsUntil(Union({&ExternalStart(), &NameIds(), &SstIds(), &AfterSst()}), Regenerated());
    cursor.SkipWhileIn(ExternalIds());
    AppendExternalReferences(context, out);
    cursor.RecordsUntil(Union({&NameIds(), &SstIds(), &AfterSst()}), Regenerated());
    cursor.SkipWhileIn(NameIds());
    AppendNames(context, out);
    // RealTimeData, RecalcId, HFPicture, MsoDrawingGroup and their CONTINUE
    // records.
    cursor.RecordsUntil(Union({&SstIds(), &AfterSst()}), Regenerated());
    // The old table with the CONTINUE records it did not need.
    cursor.SkipWhileIn({SST, ExtSST, Continue});
    BuildSst(context.strings, out);
    cursor.CopyRest(Regenerated());
}

} // namespace Xls::Save
