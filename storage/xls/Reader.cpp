#include "storage/xls/Reader.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/GlobalsIds.h"
#include "storage/xls/RecordLoader.h"
#include "storage/xls/WorksheetRecords.h"

#include "workbook/LoadBudget.h"

#include <optional>
#include <vector>

namespace Xls::Load {

std::uint16_t CReader::PeekIdSlow()
{
    const std::uint16_t id = m_stream.ReadU16();
    m_stream.SeekBack(2);
    return id;
}

bool CReader::Peek(std::uint16_t id)
{
    return PeekId() == id;
}

void CReader::ThrowInvalid(std::uint16_t expected, std::uint32_t position) const
{
    throw Exceptions::CInvalidRecord(m_lastId, expected, position);
}

namespace {
// The records of a sheet's hyperlinks, notes, drawing objects and
// validations, and those that carry their texts.
constexpr std::uint16_t HLinkId = 0x01B8, NoteId = 0x001C, ObjId = 0x005D, DvId = 0x01BE, HLinkTooltipId = 0x0800,
                        TxOId = 0x01B6;
// An object's common fields come first: the field's id, its size, then the
// object's type, 0x19 for a note.
constexpr std::uint16_t CommonFieldId = 0x0015, NoteObjectType = 0x0019;
} // namespace

void CReader::SpendObject(std::uint16_t id)
{
    if (!m_objectBudget)
        return;
    if (id == HLinkId)
        m_objectBudget->SpendObjects(1, WbLib::LoadKind::Hyperlinks);
    else if (id == NoteId)
        m_objectBudget->SpendObjects(1, WbLib::LoadKind::Comments);
    else if (id == ObjId)
        m_objectBudget->SpendObjects(1, WbLib::LoadKind::Shapes);
    else if (id == DvId)
        m_objectBudget->SpendObjects(1, WbLib::LoadKind::Validations);
}

void CReader::Load(const Records::Ptr& record)
{
    ReadBody(*record);
    SpendKeptText(*record);
    m_substream.Append(record);
}

void CReader::SpendKeptText(const Records::CRecord& record)
{
    const auto* kept = Records::Cast<Records::CUnknown>(&record);
    std::optional<WbLib::LoadKind> kind;
    if (record.id == ObjId && kept) {
        const std::vector<std::uint8_t>& body = kept->body;
        m_objectIsNote = body.size() >= 6 && (body[0] | body[1] << 8) == CommonFieldId &&
                         (body[4] | body[5] << 8) == NoteObjectType;
    } else if (record.id == HLinkId || record.id == HLinkTooltipId) {
        kind = WbLib::LoadKind::LinkTexts;
    } else if (record.id == NoteId) {
        kind = WbLib::LoadKind::CommentTexts;  // the author
    } else if (record.id == TxOId) {
        kind = m_objectIsNote ? WbLib::LoadKind::CommentTexts : WbLib::LoadKind::ShapeTexts;
    } else if (record.id == DvId) {
        kind = WbLib::LoadKind::PromptTexts;
    } else if (record.id == Records::Ids::Continue && m_keptTextKind != 0) {
        kind = static_cast<WbLib::LoadKind>(m_keptTextKind - 1);
    }
    m_keptTextKind = kind ? static_cast<std::uint8_t>(*kind) + 1 : 0;
    if (kind && kept && m_objectBudget)
        m_objectBudget->Spend(*kind, kept->body.size());
}

namespace {
// Records of those ids kept as CUnknown have no items to count.
bool RecordHoldsNoItem(const Records::CRecord& record)
{
    if (record.id == Records::Ids::MulRk) {
        const auto* mul = Records::Cast<Records::CMulRk>(&record);
        return mul && NoItemHeld(mul->colFirst, mul->colLast, mul->rgrkrec.size());
    }
    if (record.id == Records::Ids::MulBlank) {
        const auto* mul = Records::Cast<Records::CMulBlank>(&record);
        return mul && NoItemHeld(mul->colFirst, mul->colLast, mul->rgixfe.size());
    }
    return false;
}
} // namespace

void CReader::ReadBody(Records::CRecord& record)
{
    const std::uint32_t start = m_stream.Tell(); // at the size field
    {
        CReadLimit bound(m_stream, m_stream.Limit());
        CRecordLoader loader(*this, m_stream, m_substream);
        try {
            record.Accept(loader);
        } catch (const Exceptions::CUnexpectedEndOfData&) {
            // A field that would run past the end of a body the stream holds
            // whole: writers leave out trailing fields, or count them
            // otherwise. The reader stops at the record's end with the
            // fields it read, as other readers do.
            const std::uint64_t bodyEnd = std::uint64_t{start} + 2 + record.size;
            if (m_stream.Tell() < start + 2 || bodyEnd > m_stream.Size() || m_stream.Tell() > bodyEnd)
                throw;
        }
    }
    // A cell record's own fields are not trailing ones: a body cut short of
    // them is damaged, whichever field reader gave up on it.
    if (CellBodyCutShort(record.id, record.size) || RecordHoldsNoItem(record))
        throw Exceptions::CUnexpectedEndOfData();
    // Bytes after the interpreted fields are dropped (a record that ran on
    // into CONTINUE records is past its body already).
    const std::uint32_t end = start + 2 + record.size;
    if (m_stream.Tell() < end)
        m_stream.Seek(end);
    m_lastId = record.id;
}

const std::uint8_t* CReader::TakeBody(std::uint16_t id, std::uint16_t* size)
{
    const std::uint8_t* header = m_stream.Peek(4);
    if (!header || (header[0] | header[1] << 8) != id)
        return nullptr;
    const auto bytes = static_cast<std::uint16_t>(header[2] | header[3] << 8);
    const std::uint8_t* record = m_stream.Peek(4u + bytes);
    if (!record)
        return nullptr;
    m_stream.Seek(m_stream.Tell() + 4u + bytes);
    m_lastId = id;
    *size = bytes;
    return record + 4;
}

bool CReader::TakeInto(Records::CRecord& record, bool optional)
{
    const std::uint32_t position = m_stream.Tell();
    if (m_stream.ReadU16() != record.id) {
        m_stream.SeekBack(2);
        if (optional)
            return false;
        ThrowInvalid(record.id, position);
    }
    ReadBody(record);
    return true;
}

void CReader::Pass()
{
    m_stream.ReadU16();
    const std::uint16_t size = m_stream.ReadU16();
    if (std::uint64_t{m_stream.Tell()} + size > m_stream.Size())
        throw Exceptions::CUnexpectedEndOfData();
    m_stream.Seek(m_stream.Tell() + size);
}

void CReader::PassWhile(bool (*keep)(std::uint16_t id))
{
    const std::uint64_t size = m_stream.Size();
    for (;;) {
        // The headers the read window holds are walked in place, with one
        // seek for the run.
        std::uint32_t available = 0;
        const std::uint8_t* const start = m_stream.Run(4, &available);
        const std::uint64_t at = m_stream.Tell();
        std::uint64_t passed = 0;
        bool kept = true;
        while (start && passed + 4 <= available) {
            const std::uint8_t* header = start + passed;
            kept = keep(static_cast<std::uint16_t>(header[0] | header[1] << 8));
            if (!kept)
                break;
            const std::uint64_t next = passed + 4 + (header[2] | header[3] << 8);
            if (at + next > size)
                throw Exceptions::CUnexpectedEndOfData();
            passed = next;
        }
        m_stream.Seek(static_cast<std::uint32_t>(at + passed));
        if (!kept)
            return;
        if (passed != 0)
            continue;
        // Near the window's edge or the stream's end: the ordinary way.
        if (!keep(PeekId()))
            return;
        Pass();
    }
}

bool CReader::Take(std::uint16_t id, bool optional)
{
    const std::uint32_t position = m_stream.Tell();
    if (m_stream.ReadU16() != id) {
        m_stream.SeekBack(2);
        if (optional)
            return false;
        ThrowInvalid(id, position);
    }
    SpendObject(id);
    Load(Records::Ptr(new Records::CUnknown(id)));
    return true;
}

Records::CRecord* CReader::TakeTyped(std::uint16_t id, bool optional)
{
    const std::uint32_t position = m_stream.Tell();
    if (m_stream.ReadU16() != id) {
        m_stream.SeekBack(2);
        if (optional)
            return nullptr;
        ThrowInvalid(id, position);
    }
    SpendObject(id);
    Records::Ptr record = Records::Create(id);
    if (!record)
        record = Records::Ptr(new Records::CUnknown(id));
    Load(record);
    return record.Get();
}

Records::CRecord* CReader::TakeAny()
{
    return TakeTyped(PeekId());
}

void CReader::CheckBounds(std::uint32_t count, CBounds bounds)
{
    if (count == 0 && bounds.min > 0)
        throw Exceptions::CInvalidRepetition();
    if (bounds.max != CBounds::Unbounded && count > static_cast<std::uint32_t>(bounds.max))
        throw Exceptions::CInvalidRepetition();
}

std::uint32_t CReader::Repeat(std::uint16_t id, CBounds bounds, bool typed)
{
    std::uint32_t count = 0;
    while (Peek(id)) {
        if (typed)
            TakeTyped(id);
        else
            Take(id);
        ++count;
    }
    CheckBounds(count, bounds);
    return count;
}

std::uint32_t CReader::Repeat(const std::function<bool()>& group, CBounds bounds)
{
    std::uint32_t count = 0;
    while (group())
        ++count;
    CheckBounds(count, bounds);
    return count;
}

void CReader::SkipUntil(std::uint16_t id)
{
    for (;;) {
        const std::uint16_t next = PeekId();
        if (next == id)
            return;
        if (next == 0 || next == Records::Ids::Eof)
            throw Exceptions::CRecordNotFound(id);
        TakeAny();
    }
}

} // namespace Xls::Load
