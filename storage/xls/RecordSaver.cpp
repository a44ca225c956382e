/*
 * Turns record objects back into stream bytes. WriteRecord lays down a header with an empty size,
 * sends a CRecordSaver through the record's Accept to write the body, and then settles the size.
 * Bodies that may outgrow one record go through CContinueWriter, which breaks them into CONTINUE
 * records. Saving the shared string table also fills in the buckets of its index record, so the
 * table has to be written before that index.
 */
#include "storage/xls/RecordSaver.h"

#include "foundation/Assert.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/ContinueStream.h"
#include "storage/xls/SstRecords.h"

namespace Xls::Save {

// The size kept in the record from loading is not used. The stream must be readable as well as
// writable, because the size field is read back.
std::uint32_t WriteRecord(CComStreamWrapper& stream, const Records::CRecord& record)
{
    const std::uint32_t start = stream.Tell();
    stream.WriteU16(record.id);
    stream.WriteU16(0);
    CRecordSaver saver(stream);
    record.Accept(saver);
    const std::uint32_t end = stream.Tell();
    stream.Seek(start + 2);
    // Anything but 0 here was put in by the body's writer. It covers the first record alone, while
    // end - start would span the CONTINUE records too, so it must not be overwritten.
    const std::uint16_t written = stream.ReadU16();
    if (written == 0) {
        // The 4 bytes are the id and size fields. A header at 100 and an end at 124 give a body of
        // 20 bytes.
        const std::uint32_t body = end - start - 4;
        Utils::Assert(body <= 0xFFFF, u"WriteRecord: Record body too large");
        stream.Seek(start + 2);
        stream.WriteU16(static_cast<std::uint16_t>(body));
    }
    // Back to the end, so that the next record follows this one instead of overwriting its body.
    stream.Seek(end);
    return start;
}

void CRecordSaver::Visit(const Records::CUnknown& record)
{
    m_stream.Write(record.body.data(), static_cast<std::uint32_t>(record.body.size()));
}

// Writes the full 16 bytes, even for a record that was loaded from a shorter body.
void CRecordSaver::Visit(const Records::CBof& record)
{
    m_stream.WriteU16(record.vers);
    m_stream.WriteU16(record.dt);
    m_stream.WriteU16(record.rupBuild);
    m_stream.WriteU16(record.rupYear);
    m_stream.WriteU32(record.bfh);
    m_stream.WriteU32(record.sfo);
}

void CRecordSaver::Visit(const Records::CBoundSheet8& record)
{
    m_stream.WriteU32(record.lbPlyPos);
    m_stream.WriteU8(record.hsState);
    m_stream.WriteU8(record.dt);
    WriteShortXlString(m_stream, record.stName);
}

void CRecordSaver::Visit(const Records::CRRTabId& record)
{
    // More identifiers than a record holds run on in CONTINUE records.
    CContinueWriter out(m_stream, 0);
    for (const std::uint16_t id : record.sheetIds)
        out.WriteU16(id);
    out.Finish();
}

void CRecordSaver::Visit(const Records::CCodeName& record)
{
    WriteXlString(m_stream, record.name);
}

void CRecordSaver::Visit(const Records::CWindow1& record)
{
    for (const std::uint16_t field : {record.xWn, record.yWn, record.dxWn, record.dyWn, record.grbit, record.itabCur,
                                      record.itabFirst, record.ctabSel, record.wTabRatio})
        m_stream.WriteU16(field);
}

// Strings come from record.texts when it is set and from record.strings otherwise. The two counts
// are written from the record's fields, not from the number of strings in the loop.
void CRecordSaver::Visit(const Records::CSST& record)
{
    using Records::CSharedString;
    m_stream.WriteU32(record.cstTotal);
    m_stream.WriteU32(record.cstUnique);
    // The 8 bytes are the two counts just written, which already use up part of the first record's
    // room.
    CContinueWriter out(m_stream, 8);
    // Null when there is no index record; the table is then written without noting positions.
    Records::CExtSST* ext = Records::Cast<Records::CExtSST>(record.extSst.Get());
    const std::size_t count = record.texts ? record.texts->size() : record.strings.size();
    CXlString encoded;
    CSharedString plain;
    // Steps through richRuns alongside k, moving on after a match, so the entries must be in
    // ascending order of number.
    std::size_t nextRich = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (record.texts) {
            // The buffers go back and forth between the two and keep their room.
            encoded.Assign((*record.texts)[k], 0xFFFF);
            plain.count = encoded.count;
            plain.flags = encoded.flags;
            plain.characters.swap(encoded.characters);
            // plain is reused for every string, so runs left from the one before would otherwise
            // be carried over.
            plain.runs.clear();
            const std::vector<Records::CRichRuns>* rich = record.richRuns;
            if (rich && nextRich < rich->size() && (*rich)[nextRich].number == k) {
                // Runs past a text cut to the string's length have nothing to format.
                for (const CSharedString::Run& run : (*rich)[nextRich++].runs)
                    if (run.firstChar < plain.count)
                        plain.runs.push_back(run);
                // The flag decides whether a run count is written, so it is set once it is known
                // that some runs remain.
                if (!plain.runs.empty())
                    plain.flags |= CSharedString::RunsFlag;
            }
        }
        const CSharedString& item = record.texts ? plain : record.strings[k];
        // A string's header (count, flags and, for a rich string, its run
        // count and phonetic size) stays together in one record.
        const std::uint16_t header = static_cast<std::uint16_t>(
            3 + ((item.flags & CSharedString::RunsFlag) ? 2 : 0) + ((item.flags & CSharedString::PhoneticFlag) ? 4 : 0));
        // A string with both runs and a phonetic block needs 3 + 2 + 4 = 9 bytes; with 8 left, a
        // new record is started first.
        if (MaxRecordBody - out.BytesInRecord() < header)
            out.StartContinue();
        // Must follow the possible StartContinue, or the position noted would not be where the
        // string begins. With a dsst of 8, strings 0, 8 and 16 fill buckets 0, 1 and 2. The
        // buckets must have been sized beforehand, as strings beyond them are not noted.
        if (ext && ext->dsst && k % ext->dsst == 0 && k / ext->dsst < ext->buckets.size()) {
            Records::CExtSST::Bucket& bucket = ext->buckets[k / ext->dsst];
            bucket.ib = m_stream.Tell();
            // The offset counts from the record's id, 2 bytes before its size field. In a record
            // at 1000 the first string is at 1012, giving 1012 - 1002 + 2 = 12: the header and the
            // two counts.
            bucket.cbOffset = static_cast<std::uint16_t>(bucket.ib - out.SizeFieldPosition() + 2);
        }
        out.WriteU16(item.count);
        out.WriteU8(item.flags);
        if (item.flags & CSharedString::RunsFlag)
            out.WriteU16(static_cast<std::uint16_t>(item.runs.size()));
        if (item.flags & CSharedString::PhoneticFlag)
            out.WriteU32(item.phoneticSize);
        // The writer must know the character width, since text continued in another record starts
        // there with a new flags byte and a wide character may not be split.
        out.Write(item.characters.data(), static_cast<std::uint32_t>(item.characters.size()),
                  (item.flags & CSharedString::WideFlag) ? CContinueWriter::Data::Wide
                                                         : CContinueWriter::Data::Narrow);
        if (item.flags & CSharedString::RunsFlag) {
            for (const CSharedString::Run& run : item.runs) {
                // Readers take a run whole from one record.
                if (MaxRecordBody - out.BytesInRecord() < 4)
                    out.StartContinue();
                out.WriteU16(run.firstChar);
                out.WriteU16(run.font);
            }
        }
        if (item.flags & CSharedString::PhoneticFlag) {
            const CSharedString::Phonetic& phonetic = item.phonetic;
            // The order mirrors ReadPhonetic, which takes the text length from the seventh value.
            for (const std::uint16_t value : {phonetic.reserved, phonetic.size, phonetic.font, phonetic.typeAndAlignment,
                                              phonetic.runCount, phonetic.charCount,
                                              static_cast<std::uint16_t>(phonetic.text.size())})
                out.WriteU16(value);
            for (const char16_t unit : phonetic.text)
                out.WriteU16(unit);
            for (const CSharedString::PhoneticRun& run : phonetic.runs) {
                out.WriteU16(run.firstChar);
                out.WriteU16(run.baseFirstChar);
                out.WriteU16(run.baseCount);
            }
        }
    }
    out.Finish();
}

// The ib and cbOffset values are those noted while the string table was saved.
void CRecordSaver::Visit(const Records::CExtSST& record)
{
    m_stream.WriteU16(record.dsst);
    for (const Records::CExtSST::Bucket& bucket : record.buckets) {
        m_stream.WriteU32(bucket.ib);
        m_stream.WriteU16(bucket.cbOffset);
        m_stream.WriteU16(bucket.reserved);
    }
}

} // namespace Xls::Save
