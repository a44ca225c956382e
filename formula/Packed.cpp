/*
 * Turns a formula's items into compact bytes and back. Pack writes an item as a header byte, kind
 * in the low four bits and flags in the high, then what that kind needs; values go through
 * CValueWriter, whose layout CReader must match byte for byte. Unpack reads into a table kept for
 * reuse, checks the structure, and on damage hands back a single error item.
 * ResolveRelativeReferences then turns relative references into cells for one origin. The tables
 * are globals chosen by a level, so a caller that unpacks while still using earlier items must
 * hold a CUnpackScope.
 */
#include "formula/Packed.h"

#include "formula/FunctionRegistry.h"
#include "formula/Limits.h"

#include "foundation/Console.h"
#include "foundation/VariantArray.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace CalculationTree {

namespace {

// The id of the ItemCall that an ItemIfJump or ItemIfCondition must point at; CheckStructure
// refuses a different target.
constexpr uint16_t kIfId = 600;

// ---- writing -------------------------------------------------------------

class CEmitter {
public:
    explicit CEmitter(std::vector<uint8_t>& out) : m_out(out) {}

    void Byte(uint8_t v) { m_out.push_back(v); }
    void U16(uint16_t v) { Bytes<2>(v); }
    void U32(uint32_t v) { Bytes<4>(v); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Double(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Bytes<8>(bits);
    }

private:
    // Lowest byte first, appended in one step: a formula's numbers and
    // references are written as several bytes each.
    template <size_t N>
    void Bytes(uint64_t v)
    {
        // Shifts rather than a copy of memory, so the bytes are the same on every machine: 0x1234
        // is written as 34 12.
        uint8_t bytes[N];
        for (size_t k = 0; k < N; ++k)
            bytes[k] = static_cast<uint8_t>(v >> (8 * k));
        m_out.insert(m_out.end(), bytes, bytes + N);
    }

    std::vector<uint8_t>& m_out;
};

// Writes a value as a header byte, type in the low four bits and form in the high, then its data.
// A false return may leave part of the value written; Pack cuts it off. The home reference is
// kept, not copied, and must outlive the writer.
class CValueWriter {
public:
    CValueWriter(CEmitter& emit, const _st_ref& home) : m_emit(emit), m_home(home) {}

    // nested is true for the elements of an array, which may be neither arrays nor references.
    bool Value(const _st_variant& value, bool nested)
    {
        switch (value.Type()) {
        case VariantType::Number: Number(value.ToDouble()); return true;
        case VariantType::String: return String(value.GetString());
        case VariantType::Boolean: m_emit.Byte(value.ToBool() ? 0x13 : 0x03); return true;
        case VariantType::Error:
            if (value.GetError() > 0xFF)
                return false;
            m_emit.Byte(0x07);
            m_emit.Byte(static_cast<uint8_t>(value.GetError()));
            return true;
        case VariantType::Array: return !nested && Array(*value.GetArray());
        case VariantType::Reference: return !nested && Reference(*value.GetRef());
        default:
            // Dates, empty values and objects have no packed form; writing the
            // item without them would shift every later item.
            return false;
        }
    }

private:
    void Number(double d)
    {
        // Whole numbers below 2^32 in size take a short form, the rest a full double. 5 is 11 05,
        // -300 is A1 2C 01, 0.5 is 01 and eight bytes. The range is tested before the cast below,
        // which would be undefined for a larger value.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 4294967296.0) {
            m_emit.Byte(0x01);
            m_emit.Double(d);
            return;
        }
        const uint8_t sign = d < 0 ? 0x80 : 0x00;
        const uint32_t m = static_cast<uint32_t>(std::fabs(d));
        if (m < 0x100) {
            m_emit.Byte(0x11 | sign);
            m_emit.Byte(static_cast<uint8_t>(m));
        } else if (m < 0x10000) {
            m_emit.Byte(0x21 | sign);
            m_emit.U16(static_cast<uint16_t>(m));
        } else {
            m_emit.Byte(0x41 | sign);
            m_emit.U32(m);
        }
    }

    bool String(std::u16string_view text)
    {
        // Text ends at its first NUL; what follows is dropped, not refused. The length check comes
        // after the cut and uses the limit the reader also applies.
        const size_t nul = text.find(u'\0');
        if (nul != std::u16string_view::npos)
            text = text.substr(0, nul);
        if (text.size() > MaxStringLength)
            return false;
        m_emit.Byte(0x02);
        m_emit.U16(static_cast<uint16_t>(text.size()));
        for (char16_t c : text)
            m_emit.U16(c);
        return true;
    }

    bool Array(const _st_variant::Array& array)
    {
        // Each bound has one byte and the reader accepts only 0 as the first row and column, so an
        // array holds at most 256 by 256 elements.
        if (array.firstRow != 0 || array.firstColumn != 0 || array.lastRow < 0 || array.lastColumn < 0 ||
            array.lastRow > 0xFF || array.lastColumn > 0xFF)
            return false;
        m_emit.Byte(0x06);
        m_emit.Byte(static_cast<uint8_t>(array.firstRow));
        m_emit.Byte(static_cast<uint8_t>(array.lastRow));
        m_emit.Byte(static_cast<uint8_t>(array.firstColumn));
        m_emit.Byte(static_cast<uint8_t>(array.lastColumn));
        // Elements carry no position: the reader fills its own array in the same order.
        for (const _st_variant& element : array.elements)
            if (!Value(element, true))
                return false;  // an empty element (ragged rows) has no packed form
        return true;
    }

    bool Reference(const _st_ref& ref)
    {
        const bool external = ref.book != _st_ref::ThisBook;
        switch (ref.Kind()) {
        case _st_ref::KindName:
            // A name of another workbook carries its link's position.
            m_emit.Byte(external ? 0x55 : 0x15);
            if (external) {
                m_emit.Byte(0x01);
                m_emit.Byte(ref.book);
            }
            // For a name the sheet field holds the number that MakeName takes when it is read
            // back.
            m_emit.U16(ref.sheet);
            return true;
        case _st_ref::KindTable:
            m_emit.Byte(0x45);
            m_emit.Byte(0x02);
            m_emit.U16(ref.sheet);
            m_emit.U16(static_cast<uint16_t>(ref.range.first.row));
            m_emit.Byte(static_cast<uint8_t>(ref.range.last.row));
            return true;
        case _st_ref::KindArea: {
            const bool single = ref.range.IsSingleCell();
            const bool homeSheet = !external && m_home.IsArea() && ref.sheet == m_home.sheet;
            // 0x20 drops the second corner, 0x80 the sheet, 0x40 adds an extra byte and the book.
            // One cell on the home sheet is A5, flags, row, column: 10 bytes, against 20 for a
            // range on another sheet of this book.
            AreaHead(ref, 0x05 | (single ? 0x20 : 0) | (homeSheet ? 0x80 : 0) | (external ? 0x40 : 0));
            m_emit.I32(ref.range.first.row);
            m_emit.I32(ref.range.first.column);
            if (!single) {
                m_emit.I32(ref.range.last.row);
                m_emit.I32(ref.range.last.column);
            }
            return true;
        }
        case _st_ref::KindNone: {
            // The #REF! reference: no coordinates. The sheet is left out only
            // where the reader can restore it exactly.
            const bool implied = external ? ref.sheet == _st_ref::NoSheet
                                          : (m_home.IsArea() && ref.sheet == m_home.sheet);
            AreaHead(ref, 0x05 | (implied ? 0x80 : 0) | (external ? 0x40 : 0));
            return true;
        }
        default: return false;
        }
    }

    // Header, extra byte, flags, book, sheet: CReader::Reference takes them in this order, so a
    // change here needs the same change there.
    void AreaHead(const _st_ref& ref, int header)
    {
        m_emit.Byte(static_cast<uint8_t>(header));
        if (header & 0x40)
            m_emit.Byte(0x01);
        m_emit.Byte(ref.flags);
        if (header & 0x40)
            m_emit.Byte(ref.book);
        if (!(header & 0x80))
            m_emit.U16(ref.sheet);
    }

    CEmitter& m_emit;
    const _st_ref& m_home;
};

// ---- reading -------------------------------------------------------------

struct CDamaged {
    const char16_t* what;
};

// Empties the value; a reference's storage goes to the spare when that is
// free, to be taken back by the next reference read into the same place.
void ParkReference(_st_variant& value, _st_variant& spare)
{
    // The swap leaves value empty because spare was. An alias on either side, or a spare already
    // filled, means a plain clear.
    if (!value.IsAlias() && value.GetRef() != nullptr && !spare.IsAlias() && spare.IsEmpty())
        std::swap(value, spare);
    else
        value.Clear();
}

// Reads in step with CValueWriter and throws CDamaged at the first thing it does not accept. The
// bytes and the home reference are not copied, so both must outlive the reader.
class CReader {
public:
    CReader(const Packed::CArray& packed, const _st_ref& home) : m_packed(packed), m_home(home) {}

    bool AtEnd() const { return m_pos >= m_packed.length; }
    uint32_t Position() const { return m_pos; }

    void Need(uint64_t bytes) const
    {
        // bytes is 64 bits wide, so the sum cannot wrap even near the end of the 32-bit position.
        if (m_pos + bytes > m_packed.length)
            throw CDamaged{u"data ends inside an item"};
    }
    uint8_t Byte()
    {
        Need(1);
        return m_packed.data[m_pos++];
    }
    uint16_t U16()
    {
        Need(2);
        const uint8_t* p = m_packed.data + m_pos;
        m_pos += 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t U32()
    {
        Need(4);
        const uint8_t* p = m_packed.data + m_pos;
        m_pos += 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double Double()
    {
        // Two statements, because the order of two calls inside one expression is not fixed and
        // the low half must be read first.
        const uint64_t low = U32();
        const uint64_t bits = low | (static_cast<uint64_t>(U32()) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    _st_variant Value(bool nested) { return ValueAfter(Byte(), nested); }

    // Reads a value into a place that may already hold a reference: a
    // reference is then written over the old one instead of allocating anew.
    // The spare keeps the storage of a reference the place gave up for
    // another value, so that formulas of differing shapes do not allocate
    // and free it by turns.
    void ValueInto(_st_variant& target, _st_variant& spare)
    {
        const uint8_t header = Byte();
        if ((header & 0x0F) == 5) {
            // A place without a reference takes the spare's storage back, so the assignment below
            // can write over it.
            if (target.GetRef() == nullptr && spare.GetRef() != nullptr) {
                std::swap(target, spare);
                spare.Clear();
            }
            target = Reference(header);
        } else {
            ParkReference(target, spare);
            target = ValueAfter(header, false);
        }
    }

private:
    _st_variant ValueAfter(uint8_t header, bool nested)
    {
        // The low four bits choose the type; the whole header is then checked for that type, so
        // stray high bits count as damage.
        switch (header & 0x0F) {
        case 1: return Number(header);
        case 2: {
            if (header != 0x02)
                throw CDamaged{u"bad string header"};
            const uint16_t length = U16();
            if (length > MaxStringLength)
                throw CDamaged{u"string too long"};
            Need(uint64_t{length} * 2);
            std::u16string text(length, u'\0');
            for (char16_t& c : text)
                c = static_cast<char16_t>(U16());
            return _st_variant(text);
        }
        case 3:
            if (header != 0x03 && header != 0x13)
                throw CDamaged{u"bad Boolean header"};
            return _st_variant(header == 0x13);
        case 7: {
            if (header != 0x07)
                throw CDamaged{u"bad error header"};
            const uint8_t code = Byte();
            if (Spreadsheet::ErrorText(code).empty())
                throw CDamaged{u"unknown error code"};
            return _st_variant::Error(code);
        }
        case 6:
            // Arrays inside arrays are refused, so Value and Array call each other at most one
            // level deep.
            if (header != 0x06 || nested)
                throw CDamaged{u"bad array header"};
            return Array();
        case 5:
            if (nested)
                throw CDamaged{u"reference inside an array"};
            return _st_variant(Reference(header));
        default: throw CDamaged{u"unknown value type"};
        }
    }

    _st_variant Number(uint8_t header)
    {
        double magnitude;
        // The sign bit is set aside for the three whole number forms: A1 2C 01 gives -300. A full
        // double carries its own sign, so 0x81 is refused.
        switch (header & 0x7F) {
        case 0x01:
            if (header & 0x80)
                throw CDamaged{u"bad number header"};
            return _st_variant(Double());
        case 0x11: magnitude = Byte(); break;
        case 0x21: magnitude = U16(); break;
        case 0x41: magnitude = U32(); break;
        default: throw CDamaged{u"bad number header"};
        }
        return _st_variant((header & 0x80) ? -magnitude : magnitude);
    }

    _st_variant Array()
    {
        // Declarators are initialised from left to right, so the bytes are taken in the order
        // written: both rows, then both columns.
        const uint8_t firstRow = Byte(), lastRow = Byte(), firstColumn = Byte(), lastColumn = Byte();
        if (firstRow != 0 || firstColumn != 0)
            throw CDamaged{u"bad array bounds"};
        const uint32_t rows = lastRow + 1u, columns = lastColumn + 1u;
        // Tested before SetArray allocates: last bounds of 255 and 255 claim 65536 elements, and
        // data with fewer bytes left than that is damaged.
        Need(uint64_t{rows} * columns);  // every element takes at least one byte
        _st_variant value;
        _st_variant::Array& array = value.SetArray(rows, columns);
        for (_st_variant& element : array.elements)
            element = Value(true);
        return value;
    }

    _st_ref Reference(uint8_t header)
    {
        // The extra byte tells the longer forms apart: 1 announces another book, 2 a table.
        const uint8_t extra = (header & 0x40) ? Byte() : 0;
        if (header & 0x10) {
            if (header != 0x15 && (header != 0x55 || extra != 0x01))
                throw CDamaged{u"bad name reference"};
            const uint8_t book = header == 0x55 ? Byte() : _st_ref::ThisBook;
            _st_ref name = _st_ref::MakeName(U16());
            name.book = book;
            return name;
        }
        if (extra & 0x02) {
            if (header != 0x45 || extra != 0x02)
                throw CDamaged{u"bad table reference"};
            const uint16_t table = U16();
            const uint16_t column = U16();
            return _st_ref::MakeTable(table, column, Byte());
        }
        if ((header & 0x40) && extra != 0x01)
            throw CDamaged{u"bad reference header"};
        _st_ref ref;
        ref.flags = Byte();
        const uint8_t kind = ref.Kind();
        if (kind != _st_ref::KindArea && kind != _st_ref::KindNone)
            throw CDamaged{u"bad reference kind"};
        if (extra & 0x01)
            ref.book = Byte();
        // Without 0x80 the sheet is in the data. With it, another book means NoSheet and this book
        // means the sheet of the formula itself, which a formula without a home area cannot
        // supply.
        if (!(header & 0x80))
            ref.sheet = U16();
        else if (extra & 0x01)
            ref.sheet = _st_ref::NoSheet;
        else if (m_home.IsArea())
            ref.sheet = m_home.sheet;
        else
            throw CDamaged{u"home sheet of a formula without one"};
        if (kind == _st_ref::KindNone) {
            if (header & 0x20)
                throw CDamaged{u"bad reference header"};
            return ref;
        }
        ref.range.first.row = Row(I32());
        ref.range.first.column = Column(I32());
        if (header & 0x20) {
            ref.range.last = ref.range.first;
        } else {
            ref.range.last.row = Row(I32());
            ref.range.last.column = Column(I32());
        }
        return ref;
    }

    // Absolute coordinates and relative offsets both lie within the sheet's size.
    static int32_t Row(int32_t row)
    {
        if (row < -_st_range::LastRow || row > _st_range::LastRow)
            throw CDamaged{u"row out of range"};
        return row;
    }
    static int32_t Column(int32_t column)
    {
        if (column < -_st_range::LastColumn || column > _st_range::LastColumn)
            throw CDamaged{u"column out of range"};
        return column;
    }

    const Packed::CArray& m_packed;
    const _st_ref& m_home;
    uint32_t m_pos = 0;
};

// Every call must find its arguments on the stack, the formula must leave
// exactly one value, and control items must point forward to where the
// interpreter expects them.
void CheckStructure(const CItem* items, uint16_t count)
{
    // depth follows the stack in written order, without following the jumps. Two operands and a
    // call with count 2 go 1, 2, then 2 - 2 + 1 = 1. The count is compared first, since depth is
    // unsigned and would wrap.
    uint32_t depth = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const CItem& item = items[i];
        switch (item.Kind()) {
        case ItemOperand:
        case ItemEmptyArgument: ++depth; break;
        case ItemCall:
        case ItemUserCall:
            if (item.count > depth)
                throw CDamaged{u"call without its arguments"};
            depth = depth - item.count + 1;
            break;
        case ItemIfJump:
        case ItemIfCondition:
            // The target must lie ahead, which rules out loops, and must be the IF call itself.
            if (item.id <= i || item.id >= count || items[item.id].Kind() != ItemCall || items[item.id].id != kIfId)
                throw CDamaged{u"bad IF target"};
            break;
        case ItemIfBranch:
            if (item.id <= i || item.id >= count)
                throw CDamaged{u"bad IF target"};
            break;
        case ItemZeroShortCircuit:
            // count itself is a valid target here, one past the last item: the short circuit may
            // end the formula.
            if (item.id <= i || item.id > count)
                throw CDamaged{u"bad short-circuit target"};
            break;
        default: break;
        }
    }
    if (count != 0 && depth != 1)
        throw CDamaged{u"operands left over"};
}

// Fixed arrays, so the pointers Unpack returns stay valid while the table lives, and item i keeps
// its spare at the same index.
struct CUnpackTable {
    CItem items[MaxItems];
    // Beside each item: the storage of a reference it held before (see
    // ParkReference).
    _st_variant spares[MaxItems];
};

// One table per nesting level of unpackings in use; see CUnpackScope.
std::vector<std::unique_ptr<CUnpackTable>> g_unpackTables;
// How many CUnpackScope objects are alive, which is the index of the table in use. It and the
// tables are changed without a lock, so unpacking belongs to one thread.
size_t g_unpackLevel = 0;

CUnpackTable& CurrentUnpackTable()
{
    // Tables are made on first use of a level and kept. The vector holds pointers, so its growth
    // does not move a table whose items are in use.
    while (g_unpackTables.size() <= g_unpackLevel)
        g_unpackTables.push_back(std::make_unique<CUnpackTable>());
    return *g_unpackTables[g_unpackLevel];
}

} // namespace

bool Pack(const CItem* items, size_t count, const _st_ref& home, std::vector<uint8_t>& out)
{
    // Written straight into out (the compiler reuses its buffer); a failure
    // takes the partial bytes back off.
    const size_t start = out.size();
    CEmitter emit(out);
    CValueWriter values(emit, home);
    for (size_t i = 0; i < count; ++i) {
        const CItem& item = items[i];
        emit.Byte(item.kindAndFlags);
        switch (item.Kind()) {
        case ItemOperand:
        case ItemSpaceBefore:
        case ItemSpaceAfter:
            if (!values.Value(item.value, false)) {
                out.resize(start);
                return false;
            }
            break;
        case ItemCall:
        case ItemZeroShortCircuit:
        case ItemUserCall:
            // Id and count are stored; a value held by such an item is not, and will be empty
            // after Unpack.
            emit.U16(item.id);
            emit.U16(item.count);
            break;
        case ItemIfJump:
        case ItemIfCondition:
        case ItemIfBranch: emit.U16(item.id); break;
        case ItemNone:
        case ItemEmptyArgument: break;
        default:
            out.resize(start);
            return false;
        }
    }
    return true;
}

// Does not let CDamaged out: bad data yields one error item and false. The items lie in the table
// of the current level and are overwritten by the next Unpack there, so use them first or hold a
// CUnpackScope.
CUnpacked Unpack(const Packed::CArray& packed, const _st_origin& origin, const CUnpackChecks& checks)
{
    const _st_ref home(origin);
    CReader reader(packed, home);
    CUnpackTable& table = CurrentUnpackTable();
    CItem* const items = table.items;
    _st_variant* const spares = table.spares;
    uint16_t count = 0;
    try {
        if (packed.data == nullptr && packed.length != 0)
            throw CDamaged{u"no data"};
        while (!reader.AtEnd()) {
            if (count == MaxItems)
                throw CDamaged{u"more items than a formula holds"};
            CItem& item = items[count];
            // The value is kept until overwritten: a reference operand then
            // reuses the storage of the one unpacked here before.
            item.id = 0;
            item.count = 0;
            const uint8_t header = reader.Byte();
            const uint8_t kind = header & 0x0F;
            if (kind == ItemOperand) {
                // Its value is read next: the flags alone, keeping the storage.
                item.kindAndFlags = header;
            } else {
                item.kindAndFlags = kind;
                // The other kinds have no use for a reference left from an earlier formula;
                // parking it lets a later operand here take it back.
                ParkReference(item.value, spares[count]);
                item.SetFlags(header & 0xF0);
            }
            switch (kind) {
            case ItemOperand: reader.ValueInto(item.value, spares[count]); break;
            case ItemSpaceBefore:
            case ItemSpaceAfter:
                item.value = reader.Value(false);
                if (!item.value.IsString())
                    throw CDamaged{u"whitespace that is not text"};
                break;
            case ItemCall:
            case ItemZeroShortCircuit:
            case ItemUserCall:
                item.id = reader.U16();
                item.count = reader.U16();
                // A null registry skips this check; user function ids are checked against the
                // count in either case.
                if (kind == ItemCall && checks.registry != nullptr && checks.registry->NameById(item.id).empty())
                    throw CDamaged{u"unknown function"};
                if (kind == ItemUserCall && item.id >= checks.userFunctionCount)
                    throw CDamaged{u"unknown user function"};
                break;
            case ItemIfJump:
            case ItemIfCondition:
            case ItemIfBranch: item.id = reader.U16(); break;
            case ItemEmptyArgument: ParkReference(item.value, spares[count]); break;
            default: throw CDamaged{u"unknown item kind"};
            }
            ++count;
        }
        CheckStructure(items, count);
        return {items, count, true};
    } catch (const CDamaged& damage) {
        // What was read so far is given up, so a half-read formula is not calculated. The position
        // logged is where reading stopped, just past the last bytes taken.
        items[0] = CItem();
        items[0].SetKind(ItemOperand);
        items[0].value = _st_variant::Error(Spreadsheet::ErrorValue);
        if (checks.console != nullptr) {
            const std::string at = std::to_string(reader.Position());
            checks.console->WriteLine(u"Damaged formula data at byte " + std::u16string(at.begin(), at.end()) + u": " +
                                      damage.what);
        }
        return {items, 1, false};
    }
}

// Held while unpacked items are in use and other formulas may be unpacked: inside the scope Unpack
// works in the next table. When it ends, the former table is current again.
CUnpackScope::CUnpackScope() { ++g_unpackLevel; }

CUnpackScope::~CUnpackScope() { --g_unpackLevel; }

// Overwrites the items in place, so the relative offsets are gone afterwards and another origin
// needs a new Unpack. Names, tables and plain values are left as they are.
void ResolveRelativeReferences(CItem* items, size_t count, const _st_origin& origin)
{
    for (size_t i = 0; i < count; ++i) {
        CItem& item = items[i];
        if (item.Kind() != ItemOperand && item.Kind() != ItemZeroShortCircuit)
            continue;
        const _st_ref* ref = item.value.GetRef();
        if (ref == nullptr || !ref->IsArea())
            continue;
        // A reference moved off the sheet (a copy, a fill) is the #REF!
        // a user types or a deleted line leaves: every function reads
        // the one value, not a reference to no cell.
        const _st_ref resolved = ref->Resolve(origin);
        if (resolved.IsRefError())
            item.value = Spreadsheet::ErrorRef;
        else
            item.value = resolved;
    }
}

// Moves the relative bounds of a reference and leaves the absolute ones. False means nothing was
// relative and ref is untouched.
bool OffsetReference(_st_ref& ref, int32_t rows, int32_t columns)
{
    if ((ref.flags & _st_ref::AllAbsolute) == _st_ref::AllAbsolute)
        return false;
    _st_range range = ref.range;
    auto moveRow = [rows](int32_t& row) { row = static_cast<int32_t>(int64_t{row} + rows); };
    auto moveColumn = [columns](int32_t& column) {
        // Added in 64 bits so that the sum cannot overflow. Columns wrap round past the right edge
        // by 0x4000 = 16384: a sum of 16390 beyond LastColumn becomes 6. Rows do not wrap, and
        // sums below 0 stay as they are.
        int64_t sum = int64_t{column} + columns;
        if (sum > _st_range::LastColumn)
            sum -= 0x4000;
        column = static_cast<int32_t>(sum);
    };
    // Each bound has its own flag: with the first row absolute and the last relative, only the
    // last moves and the range grows or shrinks.
    if (!ref.IsFirstRowAbsolute())
        moveRow(range.first.row);
    if (!ref.IsLastRowAbsolute())
        moveRow(range.last.row);
    if (!ref.IsFirstColumnAbsolute())
        moveColumn(range.first.column);
    if (!ref.IsLastColumnAbsolute())
        moveColumn(range.last.column);
    ref.SetRange(range);
    return true;
}

} // namespace CalculationTree
