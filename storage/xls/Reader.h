#pragma once
// The grammar reader: the primitives with which the substream grammars are
// written. Each reads at the stream's current position and appends every
// record it takes to the substream.

#include "storage/xls/Record.h"
#include "storage/xls/StreamWrapper.h"
#include "storage/xls/Substream.h"

#include <cstdint>
#include <functional>

namespace Xls::Records {
class CSST;
// A new object of the class that interprets records of this id, or null when
// the id is kept as CUnknown.
Ptr Create(std::uint16_t id);
} // namespace Xls::Records

namespace Xls::Load {

// Repetition bounds; a maximum of Unbounded means none.
struct CBounds {
    static constexpr std::int32_t Unbounded = -1;
    std::int32_t min = 0;
    std::int32_t max = Unbounded;
};

class CReader {
public:
    CReader(CSubstream& substream, CComStreamWrapper& stream) : m_substream(substream), m_stream(stream) {}

    // Whether the next record has that id; throws CUnexpectedEndOfData at
    // the stream's end.
    bool Peek(std::uint16_t id);
    std::uint16_t PeekId();
    // Takes the next record as CUnknown when it has that id. A missing
    // optional record leaves the position; a missing mandatory one throws
    // CInvalidRecord.
    bool Take(std::uint16_t id, bool optional = false);
    // Takes the next record into its typed class (Records::Create).
    Records::CRecord* TakeTyped(std::uint16_t id, bool optional = false);
    template <class T>
    T* TakeTyped(std::uint16_t id, bool optional = false)
    {
        return Records::Cast<T>(TakeTyped(id, optional));
    }
    // Takes the next record whatever its id, typed when a class reads it.
    Records::CRecord* TakeAny();
    // Takes records of that id (typed when typed is set) while they come;
    // throws CInvalidRepetition outside the bounds.
    std::uint32_t Repeat(std::uint16_t id, CBounds bounds, bool typed = false);
    // Calls the group reader while it answers true.
    std::uint32_t Repeat(const std::function<bool()>& group, CBounds bounds);
    // Reads past the next record without keeping it.
    void Pass();
    // Whether the grammar passes over the cell table instead of taking it:
    // the save's re-read, which writes the table new from the book.
    bool PassesCellTable() const { return m_passCellTable; }
    void SetPassCellTable(bool pass) { m_passCellTable = pass; }
    // Takes every record up to the one with that id (not taken); meeting
    // EOF (or id 0) first throws CRecordNotFound.
    void SkipUntil(std::uint16_t id);

    CSubstream& Substream() { return m_substream; }
    CComStreamWrapper& Stream() { return m_stream; }
    Records::CSST* CurrentSst() const { return m_sst; }
    void SetCurrentSst(Records::CSST* sst) { m_sst = sst; }
    // Whether the stream has no more bytes.
    bool AtEnd() const { return m_stream.Tell() >= m_stream.Size(); }

private:
    // Reads the record's size and body, keeps the bytes after the fields it
    // interprets out, and appends it.
    void Load(const Records::Ptr& record);
    [[noreturn]] void ThrowInvalid(std::uint16_t expected, std::uint32_t position) const;
    static void CheckBounds(std::uint32_t count, CBounds bounds);

    CSubstream& m_substream;
    CComStreamWrapper& m_stream;
    Records::CSST* m_sst = nullptr;
    bool m_passCellTable = false;
};

} // namespace Xls::Load
