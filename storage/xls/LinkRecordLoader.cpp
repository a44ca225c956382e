// Bodies of SupBook, ExternName, ExternSheet and Lbl, and the texts of the
// built-in names.

#include "foundation/CharCase.h"
#include "storage/xls/ContinueStream.h"
#include "storage/xls/FormulaReader.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/RecordLoader.h"
#include "storage/xls/VirtualPath.h"
#include "model/Names.h"

#include <algorithm>
#include <array>

namespace Xls {

namespace Records {

std::u16string BuiltInNameText(std::uint32_t code)
{
    const auto& names = Spreadsheet::BuiltInNames();
    return code < names.size() ? std::u16string(Spreadsheet::BuiltInNamePrefix) + std::u16string(names[code])
                               : std::u16string();
}

int BuiltInNameCode(std::u16string_view text)
{
    const std::u16string builtIn = Spreadsheet::BuiltInNameText(text);
    if (builtIn.empty())
        return -1;
    const std::u16string_view bare = std::u16string_view(builtIn).substr(Spreadsheet::BuiltInNamePrefix.size());
    const auto& names = Spreadsheet::BuiltInNames();
    return static_cast<int>(std::find(names.begin(), names.end(), bare) - names.begin());
}

bool CSupBook::HasSheetNames() const
{
    if (!HasPath())
        return false;
    const std::u16string path = virtPath.Text();
    return (path.size() == 1 && path[0] == u' ') || !VirtualPath::IsDdeOrOle(path) || VirtualPath::IsVolume(path);
}

} // namespace Records

namespace Load {

void CRecordLoader::Visit(Records::CSupBook& record)
{
    m_reader.SetSupBookAt(m_substream.Size()); // where it is appended once read
    record.ctab = m_stream.ReadU16();
    record.cch = m_stream.ReadU16();
    if (!record.HasPath())
        return;
    record.virtPath.count = record.cch;
    record.virtPath.flags = m_stream.ReadU8();
    record.virtPath.characters = ReadCharacters(m_stream, record.cch, record.virtPath.flags);
    if (!record.HasSheetNames())
        return;
    // Each name takes at least its count and flags.
    m_stream.Require(std::uint64_t{record.ctab} * 3);
    record.rgst.reserve(record.ctab);
    for (std::uint16_t i = 0; i < record.ctab; ++i)
        record.rgst.push_back(ReadXlString(m_stream));
}

void CRecordLoader::Visit(Records::CExternName& record)
{
    auto* supBook = Records::Cast<Records::CSupBook>(m_substream.Item(m_reader.SupBookAt()));
    // A name without a book to belong to names nothing; one whose fields
    // stop early (the reader stops at the record's end) still counts in its
    // book's list, which formulas index.
    if (!supBook)
        return;
    supBook->externNames.push_back(&record);
    record.flags = m_stream.ReadU16();
    if (supBook->IsAddin()) {
        record.addin = true;
        record.reserved = m_stream.ReadU32();
        record.name = ReadShortXlString(m_stream);
        const std::uint16_t cb = m_stream.ReadU16();
        record.addinFormula = m_stream.ReadBytes(cb);
    } else {
        record.itab = m_stream.ReadU16();
        record.reserved2 = m_stream.ReadU16();
        record.name = ReadShortXlString(m_stream);
        record.cce = m_stream.ReadU16();
        if (record.cce != 0) {
            const std::uint8_t first = m_stream.ReadU8();
            record.token = ReadExtToken(m_stream, first);
            if (!record.token)
                m_stream.SeekBack(1);
        }
    }
    record.rest = m_stream.ReadBytes(m_stream.Available());
}

void CRecordLoader::Visit(Records::CExternSheet& record)
{
    // The table of a book of many sheets runs on in CONTINUE records: more
    // than 1,370 entries do not fit one record.
    if (record.size < 2)
        return; // no count: no entries
    CStreamWithContinueRecord in(m_stream, record.size);
    const std::uint16_t count = in.ReadU16();
    // Each entry takes six bytes of the stream: a count the rest of it
    // cannot hold is no promise of that many.
    record.rgXTI.reserve(std::min<std::uint32_t>(count, (m_stream.Size() - m_stream.Tell()) / 6));
    in.ReadEntries(count, [&] {
        Xls::Structures::XTI xti;
        xti.iSupBook = in.ReadU16();
        xti.itabFirst = in.ReadU16();
        xti.itabLast = in.ReadU16();
        record.rgXTI.push_back(xti);
    });
}

void CRecordLoader::Visit(Records::CLbl& record)
{
    record.grbit = m_stream.ReadU16();
    record.chKey = m_stream.ReadU8();
    record.cch = m_stream.ReadU8();
    record.cce = m_stream.ReadU16();
    record.reserved3 = m_stream.ReadU16();
    record.itab = m_stream.ReadU16();
    record.reserved4 = m_stream.ReadU8();
    record.reserved5 = m_stream.ReadU8();
    record.reserved6 = m_stream.ReadU8();
    record.reserved7 = m_stream.ReadU8();
    record.name.count = record.cch;
    record.name.flags = m_stream.ReadU8();
    record.name.characters = ReadCharacters(m_stream, record.cch, record.name.flags);
    const std::uint32_t start = m_stream.Tell();
    ReadParsedFormula(m_stream, record.formula, record.cce, &record.truncated);
    if (record.truncated)
        m_stream.Seek(start);
    record.rest = m_stream.ReadBytes(m_stream.Available());
}

} // namespace Load

} // namespace Xls
