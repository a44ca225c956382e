/*
 * Moves a single position forward through the old substream, testing the id there before it
 * appends or steps on. An appended record is the same object in both substreams, so a later change
 * to it shows in both.
 */
#include "storage/xls/RecordCursor.h"

#include "foundation/Assert.h"
#include "storage/xls/ContinueStream.h"

namespace Xls::Save {

Records::CRecord& CRecordCursor::Current(const char16_t* message) const
{
    Records::CRecord* record = m_old.Item(m_index);
    Utils::Assert(record != nullptr, message);
    return *record;
}

void CRecordCursor::CopyWhile(std::uint16_t id)
{
    CopyWhileIn({id});
}

bool CRecordCursor::CopyWhileIn(const IdSet& ids)
{
    bool copied = false;
    while (!AtEnd() && ids.count(Current(u"RecordsUntil: Source records is NULL").id)) {
        m_out.Append(m_old.Shared(m_index++));
        copied = true;
    }
    return copied;
}

void CRecordCursor::SkipWhileIn(const IdSet& ids)
{
    while (!AtEnd() && ids.count(Current(u"Skip::Records: Invalid record").id))
        ++m_index;
}

void CRecordCursor::RecordsUntil(const IdSet& stop, const IdSet& drop)
{
    bool dropping = false;
    while (!AtEnd()) {
        const std::uint16_t id = Current(u"RecordsUntil: Source records is NULL").id;
        if (stop.count(id))
            return;
        // With A in drop, the run A, CONTINUE, CONTINUE, B loses its first three records. A
        // CONTINUE after a kept record is copied with it.
        dropping = drop.count(id) || (dropping && id == ContinueId);
        if (!dropping)
            m_out.Append(m_old.Shared(m_index));
        ++m_index;
    }
}

} // namespace Xls::Save
