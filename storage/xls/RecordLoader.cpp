#include "storage/xls/RecordLoader.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/ContinueStream.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/SharedTexts.h"
#include "storage/xls/SstRecords.h"

namespace Xls::Load {

void CRecordLoader::Visit(Records::CRecord& record)
{
    record.size = m_stream.ReadU16();
    // A body that runs past the stream's end is refused here, and every
    // field read after this stays inside the body.
    m_stream.SetLimit(CComStreamWrapper::NoLimit);
    m_stream.Require(record.size);
    m_stream.SetLimit(m_stream.Tell() + record.size);
}

void CRecordLoader::Visit(Records::CUnknown& record)
{
    record.body = m_stream.ReadBytes(record.size);
}

void CRecordLoader::Visit(Records::CBof& record)
{
    record.vers = m_stream.ReadU16();
    record.dt = m_stream.ReadU16();
    record.rupBuild = m_stream.ReadU16();
    record.rupYear = m_stream.ReadU16();
    // Some older writers end the record after the build year.
    if (record.size < 16)
        return;
    record.bfh = m_stream.ReadU32();
    record.sfo = m_stream.ReadU32();
}

void CRecordLoader::Visit(Records::CBoundSheet8& record)
{
    record.lbPlyPos = m_stream.ReadU32();
    record.hsState = m_stream.ReadU8();
    record.dt = m_stream.ReadU8();
    record.stName = ReadShortXlString(m_stream);
}

void CRecordLoader::Visit(Records::CRRTabId& record)
{
    for (std::uint16_t i = 0; i < record.size / 2; ++i)
        record.sheetIds.push_back(m_stream.ReadU16());
}

void CRecordLoader::Visit(Records::CCodeName& record)
{
    record.name = ReadXlString(m_stream);
}

void CRecordLoader::Visit(Records::CWindow1& record)
{
    for (std::uint16_t* field : {&record.xWn, &record.yWn, &record.dxWn, &record.dyWn, &record.grbit, &record.itabCur,
                                 &record.itabFirst, &record.ctabSel, &record.wTabRatio})
        *field = m_stream.ReadU16();
}

namespace {

// The smallest string is its count and flags byte.
constexpr std::uint32_t SmallestSharedString = 3;

// What follows a string's count and flags: its characters, runs and
// phonetic block.
void ReadSharedStringBody(CStreamWithContinueRecord& in, Records::CSharedString& item)
{
    using Records::CSharedString;
    std::uint16_t runCount = 0;
    if (item.flags & CSharedString::RunsFlag)
        runCount = in.ReadU16();
    if (item.flags & CSharedString::PhoneticFlag)
        item.phoneticSize = in.ReadU32();
    item.characters = in.ReadCharacters(item.count, item.flags);
    for (std::uint16_t i = 0; i < runCount; ++i) {
        CSharedString::Run run;
        run.firstChar = in.ReadU16();
        run.font = in.ReadU16();
        item.runs.push_back(run);
    }
    if (item.flags & CSharedString::PhoneticFlag) {
        CSharedString::Phonetic& phonetic = item.phonetic;
        phonetic.reserved = in.ReadU16();
        phonetic.size = in.ReadU16();
        const std::uint32_t mark = in.Consumed();
        phonetic.font = in.ReadU16();
        phonetic.typeAndAlignment = in.ReadU16();
        phonetic.runCount = in.ReadU16();
        phonetic.charCount = in.ReadU16();
        const std::uint16_t textCount = in.ReadU16();
        std::uint8_t textFlags = CSharedString::WideFlag;
        const std::vector<std::uint8_t> units = in.ReadCharacters(textCount, textFlags);
        for (size_t i = 0; i + 1 < units.size(); i += 2)
            phonetic.text.push_back(static_cast<char16_t>(units[i] | (units[i + 1] << 8)));
        for (std::uint16_t i = 0; i < phonetic.runCount; ++i) {
            CSharedString::PhoneticRun run;
            run.firstChar = in.ReadU16();
            run.baseFirstChar = in.ReadU16();
            run.baseCount = in.ReadU16();
            phonetic.runs.push_back(run);
        }
        while (in.Consumed() - mark < phonetic.size)
            in.ReadU8();
    }
}

Records::CSharedString ReadSharedString(CStreamWithContinueRecord& in)
{
    Records::CSharedString item;
    item.count = in.ReadU16();
    item.flags = in.ReadU8();
    ReadSharedStringBody(in, item);
    return item;
}

// One string straight into the load's texts: the cells keep plain text, so
// the formatting runs are passed over. A string with a phonetic block, which
// is rare, is read whole the ordinary way.
void ReadSharedText(CStreamWithContinueRecord& in, Load::CSharedTexts& texts)
{
    using Records::CSharedString;
    const std::uint16_t count = in.ReadU16();
    std::uint8_t flags = in.ReadU8();
    if (flags & CSharedString::PhoneticFlag) {
        CSharedString item;
        item.count = count;
        item.flags = flags;
        ReadSharedStringBody(in, item);
        texts.Add(item.characters.data(), item.characters.size(), (item.flags & CSharedString::WideFlag) != 0, count);
        return;
    }
    const std::uint16_t runCount = flags & CSharedString::RunsFlag ? in.ReadU16() : 0;
    const bool wide = (flags & CSharedString::WideFlag) != 0;
    if (const std::uint8_t* bytes = in.TakeCharactersInPlace(count, wide)) {
        texts.Add(bytes, std::size_t{count} * (wide ? 2 : 1), wide, count);
    } else {
        const std::vector<std::uint8_t> characters = in.ReadCharacters(count, flags);
        texts.Add(characters.data(), characters.size(), (flags & CSharedString::WideFlag) != 0, count);
    }
    in.Skip(std::uint32_t{runCount} * 4);
}

} // namespace

void CRecordLoader::Visit(Records::CSST& record)
{
    record.cstTotal = m_stream.ReadU32();
    record.cstUnique = m_stream.ReadU32();
    // Every string takes bytes of the stream: a count the rest of the stream
    // cannot hold fails before anything is read or allocated.
    const std::uint32_t streamLeft = m_stream.Size() - m_stream.Tell();
    if (record.cstUnique > streamLeft / SmallestSharedString)
        throw Exceptions::CUnexpectedEndOfData();
    if (m_reader.PassesSharedStrings()) {
        m_reader.SetCurrentSst(&record);
        return;
    }
    CStreamWithContinueRecord in(m_stream, record.size - 8u);
    if (Load::CSharedTexts* texts = m_reader.SharedTexts()) {
        texts->SetRead();
        texts->Reserve(record.cstUnique);
        for (std::uint32_t i = 0; i < record.cstUnique; ++i)
            ReadSharedText(in, *texts);
        if (record.cstUnique == 0) {
            while (!in.AtEnd())
                ReadSharedText(in, *texts);
            record.cstUnique = static_cast<std::uint32_t>(texts->Size());
        }
        m_reader.SetCurrentSst(&record);
        return;
    }
    record.strings.reserve(record.cstUnique);
    for (std::uint32_t i = 0; i < record.cstUnique; ++i)
        record.strings.push_back(ReadSharedString(in));
    // Some writers leave both counts 0 and write the strings all the same:
    // the record's data says how many there are. Each takes bytes, so the
    // reading ends.
    if (record.cstUnique == 0) {
        while (!in.AtEnd())
            record.strings.push_back(ReadSharedString(in));
        record.cstUnique = static_cast<std::uint32_t>(record.strings.size());
    }
    m_reader.SetCurrentSst(&record);
}

void CRecordLoader::Visit(Records::CExtSST& record)
{
    record.dsst = m_stream.ReadU16();
    const Records::CSST* sst = m_reader.CurrentSst();
    if (!sst || record.dsst == 0)
        return;
    const std::uint32_t count = sst->cstUnique / record.dsst + (sst->cstUnique % record.dsst ? 1 : 0);
    m_stream.Require(static_cast<std::uint64_t>(count) * 8);
    record.buckets.resize(count);
    for (Records::CExtSST::Bucket& bucket : record.buckets) {
        bucket.ib = m_stream.ReadU32();
        bucket.cbOffset = m_stream.ReadU16();
        bucket.reserved = m_stream.ReadU16();
    }
}

} // namespace Xls::Load
