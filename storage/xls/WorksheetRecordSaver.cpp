// Bodies of the worksheet records and of the records that carry parsed
// formulas. A record read shorter than its full layout (older producers
// leave out trailing words) is written back at the length it was read.

#include "storage/xls/ContinueStream.h"
#include "storage/xls/FormulaWriter.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/WorksheetRecords.h"

#include <vector>

namespace Xls::Save {

namespace {

// A body assembled first, so that it can be cut to the size it was read at.
class CShortBody {
public:
    // Bytes are pushed low byte first whatever the host's own order is, so 0x1234 goes out as 34
    // 12.
    void U16(std::uint16_t v)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(v));
        m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    // size 0 (a record made in memory) writes the whole layout.
    void WriteTo(CComStreamWrapper& stream, std::uint16_t size) const
    {
        // A size above the layout is held to the layout, so the write never reads past the vector.
        // For the 14 bytes of a Dimensions body, size 10 stops after colMic, while 0, 14 and 20
        // all write 14.
        const std::size_t n = size != 0 && size < m_bytes.size() ? size : m_bytes.size();
        stream.Write(m_bytes.data(), static_cast<std::uint32_t>(n));
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

void WriteCell(CComStreamWrapper& stream, const Records::CCellRef& cell)
{
    stream.WriteU16(cell.rw);
    stream.WriteU16(cell.col);
    stream.WriteU16(cell.ixfe);
}

// Six bytes, since the columns take one byte each; the ranges of MergeCells have 16-bit columns
// and cannot go through here.
void WriteRefU(CComStreamWrapper& stream, const Records::CRefU& range)
{
    stream.WriteU16(range.rwFirst);
    stream.WriteU16(range.rwLast);
    stream.WriteU8(range.colFirst);
    stream.WriteU8(range.colLast);
}

// The parsed formula (cce, tokens, extra data) and the bytes that followed
// it; a formula whose token list could not be read goes back as it came.
void WriteFormula(CComStreamWrapper& stream, const Structures::ParsedFormula& formula, std::uint16_t cce,
                  const Records::CFormulaRest& tail)
{
    // In a truncated formula only the stored cce goes out here, and tail.rest has to begin with
    // the token bytes it counts. Otherwise the cce argument is ignored and rest holds just what
    // stood after the formula.
    if (tail.truncated)
        stream.WriteU16(cce);
    else
        WriteParsedFormula(stream, formula);
    stream.Write(tail.rest.data(), static_cast<std::uint32_t>(tail.rest.size()));
}

} // namespace

void CRecordSaver::Visit(const Records::CIndex& record)
{
    // WriteWorksheet writes this record twice: first with zeros in rgibRw to hold the place, then
    // over itself once the DBCell positions are known. The length depends only on the number of
    // entries, so both passes need the same number: 65 rows make 3 blocks, 16 + 3 * 4 = 28 bytes
    // each time.
    for (const std::uint32_t field : {record.reserved, record.rwMic, record.rwMac, record.ibXF})
        m_stream.WriteU32(field);
    for (const std::uint32_t position : record.rgibRw)
        m_stream.WriteU32(position);
}

void CRecordSaver::Visit(const Records::CDefaultRowHeight& record)
{
    m_stream.WriteU16(record.flags);
    // The layout has room for one height, so the DyZero bit picks which of the two members is
    // written and the other is not saved.
    m_stream.WriteU16((record.flags & Records::CDefaultRowHeight::DyZero) ? record.miyRwHidden : record.miyRw);
}

void CRecordSaver::Visit(const Records::CDefColWidth& record)
{
    m_stream.WriteU16(record.cchdefColWidth);
}

void CRecordSaver::Visit(const Records::CUncalced& record)
{
    CShortBody body;
    body.U16(record.reserved);
    body.WriteTo(m_stream, record.size);
}

void CRecordSaver::Visit(const Records::CColInfo& record)
{
    CShortBody body;
    // The order of the fields decides what a short record loses: one read at 10 bytes goes back
    // without unused and keeps the rest.
    for (const std::uint16_t field :
         {record.colFirst, record.colLast, record.coldx, record.ixfe, record.flags, record.unused})
        body.U16(field);
    body.WriteTo(m_stream, record.size);
}

void CRecordSaver::Visit(const Records::CDimensions& record)
{
    CShortBody body;
    // BuildWorksheet sets rwMac and colMac to one past the last used row and column: a last row of
    // 9 is stored as 10.
    body.U32(record.rwMic);
    body.U32(record.rwMac);
    body.U16(record.colMic);
    body.U16(record.colMac);
    body.U16(record.reserved);
    body.WriteTo(m_stream, record.size);
}

void CRecordSaver::Visit(const Records::CRow& record)
{
    // The row is 32 bits wide in memory and 16 in the file, so it must not pass 65535; 65536 would
    // come out as row 0. RowsToWrite stops at that limit.
    m_stream.WriteU16(static_cast<std::uint16_t>(record.rw));
    for (const std::uint16_t field : {record.colMic, record.colMac, record.miyRw, record.reserved1, record.unused1})
        m_stream.WriteU16(field);
    // The body has to stay 16 bytes long. With the 4-byte record header that makes the 20 bytes
    // CBlockWriter::EndBlock adds to step over the first Row record when it works out the first
    // cell offset.
    m_stream.WriteU8(record.flags);
    m_stream.WriteU8(record.reserved3);
    m_stream.WriteU16(record.format);
}

void CRecordSaver::Visit(const Records::CDBCell& record)
{
    m_stream.WriteU32(record.dbRtrw);
    for (const std::uint16_t offset : record.rgdb)
        m_stream.WriteU16(offset);
}

void CRecordSaver::Visit(const Records::CNumber& record)
{
    WriteCell(m_stream, record.cell);
    // The double is copied as it lies in memory, which matches the file's order on a little-endian
    // host.
    m_stream.Write(&record.num, 8);
}

void CRecordSaver::Visit(const Records::CRK& record)
{
    // WriteCell does not fit here because the format index sits in rkrec, next to the number.
    m_stream.WriteU16(record.rw);
    m_stream.WriteU16(record.col);
    m_stream.WriteU16(record.rkrec.ixfe);
    m_stream.WriteU32(record.rkrec.rk);
}

void CRecordSaver::Visit(const Records::CMulRk& record)
{
    m_stream.WriteU16(record.rw);
    m_stream.WriteU16(record.colFirst);
    // No count is written, so a reader works it out from the body size. The list must hold one
    // entry for each column from colFirst to colLast: columns 2 to 4 need 3 entries and give 4 + 3
    // * 6 + 2 = 24 bytes.
    for (const Records::CRkRec& rk : record.rgrkrec) {
        m_stream.WriteU16(rk.ixfe);
        m_stream.WriteU32(rk.rk);
    }
    m_stream.WriteU16(record.colLast);
}

void CRecordSaver::Visit(const Records::CLabelSst& record)
{
    WriteCell(m_stream, record.cell);
    m_stream.WriteU32(record.isst);
}

void CRecordSaver::Visit(const Records::CBlank& record)
{
    WriteCell(m_stream, record.cell);
}

void CRecordSaver::Visit(const Records::CMulBlank& record)
{
    m_stream.WriteU16(record.rw);
    m_stream.WriteU16(record.colFirst);
    // As in MulRk, the number of entries is implied by the body size and must match the columns.
    for (const std::uint16_t ixfe : record.rgixfe)
        m_stream.WriteU16(ixfe);
    m_stream.WriteU16(record.colLast);
}

void CRecordSaver::Visit(const Records::CBoolErr& record)
{
    // The cell comes first in the file, although the class declares it after the two bytes.
    WriteCell(m_stream, record.cell);
    m_stream.WriteU8(record.bBoolErr);
    m_stream.WriteU8(record.fError);
}

void CRecordSaver::Visit(const Records::CFormula& record)
{
    WriteCell(m_stream, record.cell);
    // The result is kept as raw bytes because it need not be a double: text, boolean and error
    // results are marked within the same eight bytes.
    m_stream.Write(record.value, 8);
    m_stream.WriteU16(record.grbit);
    m_stream.WriteU32(record.chn);
    WriteFormula(m_stream, record.formula, record.formula.cce, record.tail);
}

void CRecordSaver::Visit(const Records::CArray& record)
{
    WriteRefU(m_stream, record.range);
    m_stream.WriteU16(record.grbit);
    m_stream.WriteU32(record.chn);
    WriteFormula(m_stream, record.formula, record.formula.cce, record.tail);
}

void CRecordSaver::Visit(const Records::CShrFmla& record)
{
    WriteRefU(m_stream, record.range);
    m_stream.WriteU8(record.reserved);
    m_stream.WriteU8(record.cUse);
    WriteFormula(m_stream, record.formula, record.formula.cce, record.tail);
}

void CRecordSaver::Visit(const Records::CString& record)
{
    // A result longer than one record body runs on into Continue records,
    // each starting with the width of its characters, as the reader expects.
    CContinueWriter out(m_stream, 0);
    // count is in characters, but Write below takes bytes: a wide text of 5000 characters has
    // count 5000 and 10000 bytes. The count covers the whole text, including what runs on into
    // Continue records.
    out.WriteU16(record.value.count);
    out.WriteU8(record.value.flags);
    out.Write(record.value.characters.data(), static_cast<std::uint32_t>(record.value.characters.size()),
              record.value.IsWide() ? CContinueWriter::Data::Wide : CContinueWriter::Data::Narrow);
    out.Finish();
}

void CRecordSaver::Visit(const Records::CWindow2& record)
{
    CShortBody body;
    // The zeros hold the places of words the class does not keep. Without them the two scales
    // would move forward; a record read at 10 bytes ends before the scales.
    for (const std::uint16_t field : {record.grbit, record.rwTop, record.colLeft, record.icvHdr, std::uint16_t{0},
                                      record.wScaleSLV, record.wScaleNormal, std::uint16_t{0}, std::uint16_t{0}})
        body.U16(field);
    body.WriteTo(m_stream, record.size);
}

void CRecordSaver::Visit(const Records::CMergeCells& record)
{
    // The count is 16 bits and nothing is split here. MergeRecords starts a new record after 1026
    // ranges, which keeps a body at 2 + 1026 * 8 = 8210 bytes.
    m_stream.WriteU16(static_cast<std::uint16_t>(record.rgref.size()));
    for (const Records::CRef8& ref : record.rgref)
        for (const std::uint16_t field : {ref.rwFirst, ref.rwLast, ref.colFirst, ref.colLast})
            m_stream.WriteU16(field);
}

void CRecordSaver::Visit(const Records::CSupBook& record)
{
    m_stream.WriteU16(record.ctab);
    m_stream.WriteU16(record.cch);
    if (!record.HasPath())
        return;
    // cch above already gave the length, so the flags and characters follow without a count of
    // their own.
    m_stream.WriteU8(record.virtPath.flags);
    m_stream.Write(record.virtPath.characters.data(), static_cast<std::uint32_t>(record.virtPath.characters.size()));
    if (record.HasSheetNames())
        for (const CXlString& name : record.rgst)
            WriteXlString(m_stream, name);
}

void CRecordSaver::Visit(const Records::CExternName& record)
{
    m_stream.WriteU16(record.flags);
    // The two layouts differ after flags, but both put four bytes before the name.
    if (record.addin) {
        m_stream.WriteU32(record.reserved);
        WriteShortXlString(m_stream, record.name);
        m_stream.WriteU16(static_cast<std::uint16_t>(record.addinFormula.size()));
        m_stream.Write(record.addinFormula.data(), static_cast<std::uint32_t>(record.addinFormula.size()));
    } else {
        m_stream.WriteU16(record.itab);
        m_stream.WriteU16(record.reserved2);
        WriteShortXlString(m_stream, record.name);
        if (record.token)
            Ext::CPtgItemWriter(m_stream).Write(record.token.Get());
        else
            m_stream.WriteU16(record.cce);
    }
    m_stream.Write(record.rest.data(), static_cast<std::uint32_t>(record.rest.size()));
}

void CRecordSaver::Visit(const Records::CExternSheet& record)
{
    // This is the total over the record and its CONTINUE records. It is written before the
    // CContinueWriter exists, which is why that is told of 2 bytes already used.
    m_stream.WriteU16(static_cast<std::uint16_t>(record.rgXTI.size()));
    // More entries than a record holds (a book of many sheets has one for
    // each) run on in CONTINUE records, each starting with a whole entry.
    CContinueWriter out(m_stream, 2);
    for (const Xls::Structures::XTI& xti : record.rgXTI) {
        // An entry takes 6 bytes and is not split. With the BIFF8 limit of 8224 bytes the first
        // body takes 1370 entries, 2 + 8220 bytes, and the 2 bytes left over send the next entry
        // to a CONTINUE.
        if (MaxRecordBody - out.BytesInRecord() < 6)
            out.StartContinue();
        out.WriteU16(xti.iSupBook);
        out.WriteU16(xti.itabFirst);
        out.WriteU16(xti.itabLast);
    }
    out.Finish();
}

void CRecordSaver::Visit(const Records::CLbl& record)
{
    m_stream.WriteU16(record.grbit);
    m_stream.WriteU8(record.chKey);
    m_stream.WriteU8(record.cch);
    // cce stands before the name and the tokens, but its value is known only once the tokens are
    // written, so its place is remembered.
    const std::uint32_t cceField = m_stream.Tell();
    m_stream.WriteU16(record.cce);
    m_stream.WriteU16(record.reserved3);
    m_stream.WriteU16(record.itab);
    for (const std::uint8_t field : {record.reserved4, record.reserved5, record.reserved6, record.reserved7})
        m_stream.WriteU8(field);
    m_stream.WriteU8(record.name.flags);
    m_stream.Write(record.name.characters.data(), static_cast<std::uint32_t>(record.name.characters.size()));
    if (!record.truncated) {
        // The length returned replaces the stored cce. The stream must then go back to end, or
        // rest would overwrite the fields after cce. A truncated name skips this and keeps its
        // stored cce.
        const std::uint16_t cce = WriteNameFormula(m_stream, record.formula);
        const std::uint32_t end = m_stream.Tell();
        m_stream.Seek(cceField);
        m_stream.WriteU16(cce);
        m_stream.Seek(end);
    }
    m_stream.Write(record.rest.data(), static_cast<std::uint32_t>(record.rest.size()));
}

} // namespace Xls::Save
