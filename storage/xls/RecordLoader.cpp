#include "storage/xls/RecordLoader.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/ContinueStream.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/SharedTexts.h"
#include "storage/xls/SstRecords.h"

#include <algorithm>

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
    // The list of a book of more than 4,112 sheets runs on in CONTINUE
    // records.
    CStreamWithContinueRecord in(m_stream, record.size);
    in.ReadEntries(0xFFFFFFFFu, [&] { record.sheetIds.push_back(in.ReadU16()); });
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

// The phonetic block takes the bytes its size gives, whatever it holds:
// some writers leave its reserved field out. A block whose fields need more
// bytes than it has is passed over and the string keeps none.
void ReadPhonetic(CStreamWithContinueRecord& in, Records::CSharedString& item)
{
    using Records::CSharedString;
    constexpr std::uint32_t FixedPart = 14;
    const std::uint32_t size = item.phoneticSize;
    std::uint16_t fields[7] = {};
    if (size >= FixedPart)
        for (std::uint16_t& field : fields)
            field = in.ReadU16();
    const std::uint64_t filled = FixedPart + std::uint64_t{fields[6]} * 2 + std::uint64_t{fields[4]} * 6;
    if (size < FixedPart || filled > size) {
        in.Skip(size - (size >= FixedPart ? FixedPart : 0));
        item.flags = static_cast<std::uint8_t>(item.flags & ~CSharedString::PhoneticFlag);
        item.phoneticSize = 0;
        return;
    }
    CSharedString::Phonetic& phonetic = item.phonetic;
    phonetic.reserved = fields[0];
    phonetic.size = fields[1];
    phonetic.font = fields[2];
    phonetic.typeAndAlignment = fields[3];
    phonetic.runCount = fields[4];
    phonetic.charCount = fields[5];
    for (std::uint16_t i = 0; i < fields[6]; ++i)
        phonetic.text.push_back(static_cast<char16_t>(in.ReadU16()));
    for (std::uint16_t i = 0; i < phonetic.runCount; ++i) {
        CSharedString::PhoneticRun run;
        run.firstChar = in.ReadU16();
        run.baseFirstChar = in.ReadU16();
        run.baseCount = in.ReadU16();
        phonetic.runs.push_back(run);
    }
    in.Skip(static_cast<std::uint32_t>(size - filled)); // padding the size covers
}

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
    if (item.flags & CSharedString::PhoneticFlag)
        ReadPhonetic(in, item);
}

Records::CSharedString ReadSharedString(CStreamWithContinueRecord& in)
{
    Records::CSharedString item;
    item.count = in.ReadU16();
    item.flags = in.ReadU8();
    ReadSharedStringBody(in, item);
    return item;
}

// One string straight into the load's texts, with its formatting runs. A
// string with a phonetic block, which is rare, is read whole the ordinary
// way.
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
        texts.AddRuns(std::move(item.runs));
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
    if (runCount == 0)
        return;
    // Runs may cross into a CONTINUE record like any other data.
    std::vector<CSharedString::Run> runs(runCount);
    for (CSharedString::Run& run : runs) {
        run.firstChar = in.ReadU16();
        run.font = in.ReadU16();
    }
    texts.AddRuns(std::move(runs));
}

} // namespace

void CRecordLoader::Visit(Records::CSST& record)
{
    record.cstTotal = m_stream.ReadU32();
    record.cstUnique = m_stream.ReadU32();
    // Every string takes bytes of the stream: a count the rest of the stream
    // cannot hold is no promise of that many strings. The strings are read
    // while the table's data lasts, up to the count (some writers leave the
    // counts 0 and write the strings all the same): the reading ends, and
    // nothing is allocated for strings that are not there.
    const std::uint32_t streamLeft = m_stream.Size() - m_stream.Tell();
    const std::uint32_t most = std::min(record.cstUnique == 0 ? 0xFFFFFFFFu : record.cstUnique,
                                        streamLeft / SmallestSharedString);
    if (m_reader.PassesSharedStrings()) {
        record.cstUnique = std::min(record.cstUnique, most);
        m_reader.SetCurrentSst(&record);
        return;
    }
    CStreamWithContinueRecord in(m_stream, record.size - 8u);
    std::uint32_t read = 0;
    if (Load::CSharedTexts* texts = m_reader.SharedTexts()) {
        texts->SetRead();
        texts->Reserve(std::min(most, record.cstUnique));
        for (; read < most && !in.AtEnd(); ++read)
            ReadSharedText(in, *texts);
    } else {
        record.strings.reserve(std::min(most, record.cstUnique));
        for (; read < most && !in.AtEnd(); ++read)
            record.strings.push_back(ReadSharedString(in));
    }
    record.cstUnique = read;
    m_reader.SetCurrentSst(&record);
}

void CRecordLoader::Visit(Records::CExtSST& record)
{
    record.dsst = m_stream.ReadU16();
    const Records::CSST* sst = m_reader.CurrentSst();
    if (!sst || record.dsst == 0)
        return;
    // The index is only a help to readers: some writers give fewer buckets
    // than the table's strings call for, and the reader takes what is there.
    const std::uint32_t count = std::min(sst->cstUnique / record.dsst + (sst->cstUnique % record.dsst ? 1 : 0),
                                         m_stream.Available() / 8);
    record.buckets.resize(count);
    for (Records::CExtSST::Bucket& bucket : record.buckets) {
        bucket.ib = m_stream.ReadU32();
        bucket.cbOffset = m_stream.ReadU16();
        bucket.reserved = m_stream.ReadU16();
    }
}

} // namespace Xls::Load
