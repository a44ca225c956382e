#pragma once
// The grammar reader: the primitives with which the substream grammars are
// written. Each reads at the stream's current position and appends every
// record it takes to the substream.

#include "storage/xls/Record.h"
#include "storage/xls/StreamWrapper.h"
#include "storage/xls/Substream.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace WbLib {
class CLoadBudget;
}

namespace Xls::Records {
class CSST;
// A new object of the class that interprets records of this id, or null when
// the id is kept as CUnknown.
Ptr Create(std::uint16_t id);
} // namespace Xls::Records

namespace Xls::Load {

class CSharedTexts;

// Repetition bounds; a maximum of Unbounded means none.
struct CBounds {
    static constexpr std::int32_t Unbounded = -1;
    std::int32_t min = 0;
    std::int32_t max = Unbounded;
};

// Takes the cell table's records as they are read, so that none of them
// becomes a record object of the substream (the load; the save's re-read
// and the record tests keep them).
class CCellConsumer {
public:
    virtual ~CCellConsumer() = default;
    // Called where the cell table starts, with the records read before it;
    // false keeps the table's records in the substream instead.
    virtual bool Begin(const CSubstream& before) = 0;
    // A Row or cell record of the table (Formula, Array, ShrFmla, String).
    virtual void Apply(Records::CRecord& record) = 0;
    // The body of a Formula, Array, ShrFmla, MulRk or MulBlank record,
    // applied without a record object; false (before anything is applied) has the record read
    // the ordinary way and given to Apply.
    virtual bool ApplyBody(std::uint16_t, const std::uint8_t*, std::uint16_t) { return false; }
    // The Row, value cell and Formula records at the start of records (bytes
    // of the stream's window), applied in order up to the first of another kind,
    // one the bytes do not hold whole, or one ApplyBody or the size
    // FixedBodySize gives would refuse: one call for the run, not one a
    // record. Answers the bytes applied and, when there are any, the last
    // one's id.
    virtual std::uint32_t ApplyRun(const std::uint8_t* records, std::uint32_t bytes, std::uint16_t& lastId) = 0;
};

// Sees the Formula records of a cell table the grammar passes over (the
// save's re-read, which keeps some of them).
class CPassedFormulas {
public:
    virtual ~CPassedFormulas() = default;
    // A Formula record's body (whatever id the writer gave it).
    virtual void Passed(const std::uint8_t* body, std::uint16_t size) = 0;
};

// The body size of the records most of a cell table is made of (Row,
// Number, RK, LabelSst, Blank, BoolErr); 0 for every other id.
constexpr std::uint16_t FixedBodySize(std::uint16_t id)
{
    switch (id) {
    case 0x0208: return 16; // Row
    case 0x0203: return 14; // Number
    case 0x027E: return 10; // RK
    case 0x00FD: return 10; // LabelSst
    case 0x0201: return 6;  // Blank
    case 0x0205: return 8;  // BoolErr
    default: return 0;
    }
}

// Whether a cell record's body is too short for the fields that say which
// cell (or range) it is and, but for a formula's own tokens, what it holds:
// the row and column, the format and the value. Such a body is damaged, not
// one whose writer left out trailing fields: the load refuses it (ReadBody)
// rather than keep a cell of 0. A formula whose tokens cannot be read keeps
// its cached value, and a Label's or RString's text cut short keeps what
// reads, noted, as before.
constexpr bool CellBodyCutShort(std::uint16_t id, std::uint16_t size)
{
    switch (id) {
    case 0x0203: case 0x027E: case 0x00FD: case 0x0201: case 0x0205: // Number, RK, LabelSst, Blank, BoolErr
        return size < FixedBodySize(id);
    case 0x00BD: case 0x00BE: // MulRk, MulBlank: row, first column, last column
    case 0x0221: case 0x04BC: // Array, ShrFmla: the range
    case 0x0204: case 0x00D6: // Label, RString: the cell
        return size < 6;
    case 0x0006: case 0x0206: case 0x0406: return size < 14; // Formula: the cell, the cached value
    default: return false;
    }
}

// Whether a MulRk or MulBlank record holds no item for the columns from its
// first to its last. One holding some but fewer than those columns (a body
// cut by whole items reads its last column from an item's format, which may
// name any column) gives the items it holds, each at its own column.
constexpr bool NoItemHeld(std::uint16_t colFirst, std::uint16_t colLast, std::size_t items)
{
    return colLast >= colFirst && items == 0;
}

class CReader {
public:
    CReader(CSubstream& substream, CComStreamWrapper& stream) : m_substream(substream), m_stream(stream) {}

    // Whether the next record has that id; throws CUnexpectedEndOfData at
    // the stream's end.
    bool Peek(std::uint16_t id);
    std::uint16_t PeekId()
    {
        if (const std::uint8_t* bytes = m_stream.Peek(2))
            return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
        return PeekIdSlow();
    }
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
    // Reads the next record into record when it has record's id, without
    // keeping it; a missing optional record leaves the position, a missing
    // mandatory one throws CInvalidRecord.
    bool TakeInto(Records::CRecord& record, bool optional = false);
    // The body of the next record when it has that id and the bytes are at
    // hand in the stream's window; the record is then taken and its body
    // size set in size. Null otherwise, the position unchanged.
    const std::uint8_t* TakeBody(std::uint16_t id, std::uint16_t* size);
    // The bytes from the position to the end of the stream's read window
    // (refilled first when it holds fewer than want of them), within the
    // read bound; their count in available.
    const std::uint8_t* Run(std::uint32_t want, std::uint32_t* available) { return m_stream.Run(want, available); }
    // Moves past the first bytes of a run, whole records the caller took;
    // lastId is the last one's.
    void TakeRun(std::uint32_t bytes, std::uint16_t lastId)
    {
        m_stream.Seek(m_stream.Tell() + bytes);
        m_lastId = lastId;
    }
    // Takes records of that id (typed when typed is set) while they come;
    // throws CInvalidRepetition outside the bounds.
    std::uint32_t Repeat(std::uint16_t id, CBounds bounds, bool typed = false);
    // Calls the group reader while it answers true.
    std::uint32_t Repeat(const std::function<bool()>& group, CBounds bounds);
    // Reads past the next record without keeping it.
    void Pass();
    // Passes over records while keep(id) holds, their headers read in place
    // where the read window holds them: a cell table of a million records
    // passed over costs a few instructions a record.
    void PassWhile(bool (*keep)(std::uint16_t id));
    // Whether the grammar passes over the cell table instead of taking it:
    // the save's re-read, which writes the table new from the book.
    bool PassesCellTable() const { return m_passCellTable; }
    void SetPassCellTable(bool pass) { m_passCellTable = pass; }
    // Whether the SST's strings are passed over, its counts read: the save's
    // re-read, which writes the table new from the book's cells.
    bool PassesSharedStrings() const { return m_passSharedStrings; }
    void SetPassSharedStrings(bool pass) { m_passSharedStrings = pass; }
    CPassedFormulas* PassedFormulas() const { return m_passedFormulas; }
    void SetPassedFormulas(CPassedFormulas* formulas) { m_passedFormulas = formulas; }
    CCellConsumer* CellConsumer() const { return m_cells; }
    void SetCellConsumer(CCellConsumer* cells) { m_cells = cells; }
    // Where the SST's strings go instead of the record (the load); null
    // keeps them in the record.
    CSharedTexts* SharedTexts() const { return m_sharedTexts; }
    void SetSharedTexts(CSharedTexts* texts) { m_sharedTexts = texts; }
    // Where the sheet's hyperlinks, notes, drawing objects and validations
    // are spent, one item each before its record is made (the load); null
    // spends nothing.
    void SetObjectBudget(WbLib::CLoadBudget* budget) { m_objectBudget = budget; }
    // Takes every record up to the one with that id (not taken); meeting
    // EOF (or id 0) first throws CRecordNotFound.
    void SkipUntil(std::uint16_t id);

    CSubstream& Substream() { return m_substream; }
    CComStreamWrapper& Stream() { return m_stream; }
    Records::CSST* CurrentSst() const { return m_sst; }
    void SetCurrentSst(Records::CSST* sst) { m_sst = sst; }
    // The place in the substream of the last SupBook record read: the
    // ExternName records after it are its names. Held here so that each name
    // finds it in one step, not by a walk back over the names before it; a
    // place, not a pointer, so that a record the substream does not hold
    // is never reached.
    std::uint32_t SupBookAt() const { return m_supBookAt; }
    void SetSupBookAt(std::uint32_t at) { m_supBookAt = at; }
    // Whether the stream has no more bytes.
    bool AtEnd() const { return m_stream.Tell() >= m_stream.Size(); }

private:
    std::uint16_t PeekIdSlow();
    // Reads the record's size and body, keeps the bytes after the fields it
    // interprets out, and appends it.
    void Load(const Records::Ptr& record);
    // Spends the record about to be made when it is one of the sheet's
    // objects.
    void SpendObject(std::uint16_t id);
    // A sheet's links, notes, drawing objects and validations are kept as
    // their records' bytes for the save: the bytes of their texts spend
    // the budget as the text of their kind where the record is made.
    void SpendKeptText(const Records::CRecord& record);
    // Reads the size and body into record (Load without keeping it).
    void ReadBody(Records::CRecord& record);
    [[noreturn]] void ThrowInvalid(std::uint16_t expected, std::uint32_t position) const;
    static void CheckBounds(std::uint32_t count, CBounds bounds);

    CSubstream& m_substream;
    CComStreamWrapper& m_stream;
    Records::CSST* m_sst = nullptr;
    std::uint32_t m_supBookAt = CSubstream::None;
    bool m_passCellTable = false;
    bool m_passSharedStrings = false;
    CCellConsumer* m_cells = nullptr;
    CPassedFormulas* m_passedFormulas = nullptr;
    CSharedTexts* m_sharedTexts = nullptr;
    WbLib::CLoadBudget* m_objectBudget = nullptr;
    // The kind of text the last record held, which a Continue record after
    // it goes on with; whether the last drawing object was a note, whose
    // text box holds the comment's text.
    std::uint8_t m_keptTextKind = 0;
    bool m_objectIsNote = false;
    // The id of the last record read, for the message of a missing one.
    std::uint16_t m_lastId = 0xFFFF;
};

} // namespace Xls::Load
