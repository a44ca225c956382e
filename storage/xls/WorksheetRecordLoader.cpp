// Bodies of the worksheet records. Every read stays inside the record's body
// (the base visit bounds it), so counts derived from the size cannot make a
// reader allocate beyond the bytes that are there.

#include "storage/xls/ContinueStream.h"
#include "storage/xls/FormulaReader.h"
#include "storage/xls/RecordLoader.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/WorksheetRecords.h"

#include <algorithm>
#include <cstring>

namespace Xls::Load {

namespace {

Records::CCellRef ReadCellRef(CComStreamWrapper& stream)
{
    Records::CCellRef cell;
    cell.rw = stream.ReadU16();
    cell.col = stream.ReadU16();
    cell.ixfe = stream.ReadU16();
    return cell;
}

Records::CRefU ReadRefU(CComStreamWrapper& stream)
{
    Records::CRefU range;
    range.rwFirst = stream.ReadU16();
    range.rwLast = stream.ReadU16();
    range.colFirst = stream.ReadU8();
    range.colLast = stream.ReadU8();
    return range;
}

// cce, the tokens and their extra data, then whatever the body holds after
// them. A token list that stops at an unknown byte keeps the formula's bytes
// as read, so that the record writes back unchanged.
template <class Formula>
void ReadFormulaOf(CComStreamWrapper& stream, Formula& formula, Records::CFormulaRest& tail)
{
    const std::uint32_t start = stream.Tell();
    try {
        ReadParsedFormula(stream, formula, &tail.truncated);
    } catch (const Exceptions::CUnexpectedEndOfData&) {
        // Tokens or extra data that would run past the body (a token the
        // reader cannot size, a count that claims more): the formula cannot
        // be read, and its cell keeps the cached value; the load goes on.
        formula.rgce.clear();
        formula.rgcb.clear();
        tail.truncated = true;
    }
    if (tail.truncated && std::uint64_t{start} + 2 <= stream.Limit())
        stream.Seek(start + 2);
    tail.rest = stream.ReadBytes(stream.Available());
}

// A 16-bit field that short bodies (written by older producers) may omit.
std::uint16_t ReadWordIfThere(CComStreamWrapper& stream)
{
    return stream.Available() >= 2 ? stream.ReadU16() : 0;
}

} // namespace

void CRecordLoader::Visit(Records::CIndex& record)
{
    record.reserved = m_stream.ReadU32();
    record.rwMic = m_stream.ReadU32();
    record.rwMac = m_stream.ReadU32();
    record.ibXF = m_stream.ReadU32();
    const std::uint32_t count = m_stream.Available() / 4;
    record.rgibRw.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        record.rgibRw.push_back(m_stream.ReadU32());
}

void CRecordLoader::Visit(Records::CDefaultRowHeight& record)
{
    record.flags = m_stream.ReadU16();
    const std::uint16_t height = m_stream.ReadU16();
    (record.flags & Records::CDefaultRowHeight::DyZero ? record.miyRwHidden : record.miyRw) = height;
}

void CRecordLoader::Visit(Records::CDefColWidth& record)
{
    record.cchdefColWidth = m_stream.ReadU16();
}

void CRecordLoader::Visit(Records::CUncalced& record)
{
    record.reserved = ReadWordIfThere(m_stream);
}

void CRecordLoader::Visit(Records::CColInfo& record)
{
    for (std::uint16_t* field :
         {&record.colFirst, &record.colLast, &record.coldx, &record.ixfe, &record.flags})
        *field = m_stream.ReadU16();
    // Some producers end the record after the flags.
    record.unused = ReadWordIfThere(m_stream);
}

void CRecordLoader::Visit(Records::CDimensions& record)
{
    record.rwMic = m_stream.ReadU32();
    record.rwMac = m_stream.ReadU32();
    record.colMic = m_stream.ReadU16();
    record.colMac = m_stream.ReadU16();
    record.reserved = ReadWordIfThere(m_stream);
}

void CRecordLoader::Visit(Records::CRow& record)
{
    record.rw = m_stream.ReadU16();
    record.colMic = m_stream.ReadU16();
    record.colMac = m_stream.ReadU16();
    record.miyRw = m_stream.ReadU16();
    record.reserved1 = m_stream.ReadU16();
    record.unused1 = m_stream.ReadU16();
    record.flags = m_stream.ReadU8();
    record.reserved3 = m_stream.ReadU8();
    record.format = m_stream.ReadU16();
}

void CRecordLoader::Visit(Records::CDBCell& record)
{
    record.dbRtrw = m_stream.ReadU32();
    const std::uint32_t count = m_stream.Available() / 2;
    record.rgdb.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        record.rgdb.push_back(m_stream.ReadU16());
}

void CRecordLoader::Visit(Records::CNumber& record)
{
    record.cell = ReadCellRef(m_stream);
    std::uint8_t bytes[8];
    m_stream.Read(bytes, 8);
    std::memcpy(&record.num, bytes, 8);
}

void CRecordLoader::Visit(Records::CRK& record)
{
    record.rw = m_stream.ReadU16();
    record.col = m_stream.ReadU16();
    record.rkrec.ixfe = m_stream.ReadU16();
    record.rkrec.rk = m_stream.ReadU32();
}

void CRecordLoader::Visit(Records::CMulRk& record)
{
    record.rw = m_stream.ReadU16();
    record.colFirst = m_stream.ReadU16();
    const std::uint32_t count = m_stream.Available() >= 2 ? (m_stream.Available() - 2) / 6 : 0;
    record.rgrkrec.resize(count);
    for (Records::CRkRec& item : record.rgrkrec) {
        item.ixfe = m_stream.ReadU16();
        item.rk = m_stream.ReadU32();
    }
    record.colLast = m_stream.ReadU16();
}

void CRecordLoader::Visit(Records::CLabelSst& record)
{
    record.cell = ReadCellRef(m_stream);
    record.isst = m_stream.ReadU32();
}

void CRecordLoader::Visit(Records::CLabel& record)
{
    record.cell = ReadCellRef(m_stream);
    // A long text runs on into Continue records as a formula's string
    // does. A text its records do not hold whole (a count past the body,
    // half a 16-bit character) keeps the characters its own body holds and
    // is marked damaged, never left empty unseen.
    const std::uint32_t bodyEnd = m_stream.Limit();
    record.damaged = true;
    if (bodyEnd < m_stream.Tell() + 3) // no count and flags to read
        return;
    CStreamWithContinueRecord in(m_stream, bodyEnd - m_stream.Tell());
    record.value.count = in.ReadU16();
    record.value.flags = in.ReadU8();
    const std::uint32_t characters = m_stream.Tell();
    try {
        record.value.characters = in.ReadCharacters(record.value.count, record.value.flags);
        record.damaged = false;
        // Past the rest of the Continue record the text ended in (an
        // RString's runs): the next record starts after it.
        if (in.Segments().size() > 1)
            m_stream.Seek(m_stream.Limit());
        return;
    } catch (const Exceptions::CUnexpectedEndOfData&) {
    } catch (const Exceptions::CMissedContinueRecord&) {
    }
    const std::uint32_t unit = record.value.IsWide() ? 2 : 1;
    const std::uint32_t held = std::min(std::uint32_t{record.value.count} * unit, bodyEnd - characters) / unit * unit;
    m_stream.SetLimit(bodyEnd);
    m_stream.Seek(characters);
    record.value.characters = m_stream.ReadBytes(held);
}

void CRecordLoader::Visit(Records::CBlank& record)
{
    record.cell = ReadCellRef(m_stream);
}

void CRecordLoader::Visit(Records::CMulBlank& record)
{
    record.rw = m_stream.ReadU16();
    record.colFirst = m_stream.ReadU16();
    const std::uint32_t count = m_stream.Available() >= 2 ? (m_stream.Available() - 2) / 2 : 0;
    record.rgixfe.resize(count);
    for (std::uint16_t& ixfe : record.rgixfe)
        ixfe = m_stream.ReadU16();
    record.colLast = m_stream.ReadU16();
}

void CRecordLoader::Visit(Records::CBoolErr& record)
{
    record.cell = ReadCellRef(m_stream);
    record.bBoolErr = m_stream.ReadU8();
    record.fError = m_stream.ReadU8();
}

void CRecordLoader::Visit(Records::CFormula& record)
{
    record.cell = ReadCellRef(m_stream);
    m_stream.Read(record.value, 8);
    record.grbit = m_stream.ReadU16();
    record.chn = m_stream.ReadU32();
    ReadFormulaOf(m_stream, record.formula, record.tail);
}

void CRecordLoader::Visit(Records::CArray& record)
{
    record.range = ReadRefU(m_stream);
    record.grbit = m_stream.ReadU16();
    record.chn = m_stream.ReadU32();
    ReadFormulaOf(m_stream, record.formula, record.tail);
}

void CRecordLoader::Visit(Records::CShrFmla& record)
{
    record.range = ReadRefU(m_stream);
    record.reserved = m_stream.ReadU8();
    record.cUse = m_stream.ReadU8();
    ReadFormulaOf(m_stream, record.formula, record.tail);
}

void CRecordLoader::Visit(Records::CString& record)
{
    // A long result runs on into Continue records, each starting with the
    // width of the characters it holds.
    CStreamWithContinueRecord in(m_stream, record.size);
    record.value.count = in.ReadU16();
    record.value.flags = in.ReadU8();
    record.value.characters = in.ReadCharacters(record.value.count, record.value.flags);
}

void CRecordLoader::Visit(Records::CWindow2& record)
{
    record.grbit = m_stream.ReadU16();
    record.rwTop = m_stream.ReadU16();
    record.colLeft = m_stream.ReadU16();
    // A chart sheet's Window2 ends here.
    record.icvHdr = ReadWordIfThere(m_stream);
    ReadWordIfThere(m_stream);
    record.wScaleSLV = ReadWordIfThere(m_stream);
    record.wScaleNormal = ReadWordIfThere(m_stream);
}

void CRecordLoader::Visit(Records::CMergeCells& record)
{
    const std::uint16_t count = m_stream.ReadU16();
    m_stream.Require(static_cast<std::uint64_t>(count) * 8);
    record.rgref.resize(count);
    for (Records::CRef8& ref : record.rgref) {
        ref.rwFirst = m_stream.ReadU16();
        ref.rwLast = m_stream.ReadU16();
        ref.colFirst = m_stream.ReadU16();
        ref.colLast = m_stream.ReadU16();
    }
}

} // namespace Xls::Load

namespace Xls::Records {

double DecodeRk(std::uint32_t rk)
{
    double value;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return rk & 0x01 ? value / 100.0 : value;
}

} // namespace Xls::Records
