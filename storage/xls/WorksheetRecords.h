#pragma once
// The records of a worksheet substream that the loader interprets: the cell
// table, rows, columns, merges and the window settings.

#include "storage/xls/BiffString.h"
#include "storage/xls/FormulaTokens.h"
#include "storage/xls/GlobalsIds.h"
#include "storage/xls/Record.h"

#include <cstdint>
#include <vector>

namespace Xls::Records {

namespace Ids {
inline constexpr std::uint16_t Index = 0x020B;
inline constexpr std::uint16_t DefaultRowHeight = 0x0225;
inline constexpr std::uint16_t DefColWidth = 0x0055;
inline constexpr std::uint16_t Uncalced = 0x005E;
inline constexpr std::uint16_t ColInfo = 0x007D;
inline constexpr std::uint16_t Dimensions = 0x0200;
inline constexpr std::uint16_t Row = 0x0208;
inline constexpr std::uint16_t DBCell = 0x00D7;
// Application-specific, ignored by readers; it stands in the cell table.
inline constexpr std::uint16_t EntExU2 = 0x01C2;
inline constexpr std::uint16_t Number = 0x0203;
inline constexpr std::uint16_t RK = 0x027E;
inline constexpr std::uint16_t MulRk = 0x00BD;
inline constexpr std::uint16_t LabelSst = 0x00FD;
inline constexpr std::uint16_t Label = 0x0204;
inline constexpr std::uint16_t RString = 0x00D6;
inline constexpr std::uint16_t Blank = 0x0201;
inline constexpr std::uint16_t MulBlank = 0x00BE;
inline constexpr std::uint16_t BoolErr = 0x0205;
inline constexpr std::uint16_t Formula = 0x0006;
inline constexpr std::uint16_t Array = 0x0221;
inline constexpr std::uint16_t Table = 0x0236;
inline constexpr std::uint16_t ShrFmla = 0x04BC;
inline constexpr std::uint16_t String = 0x0207;
inline constexpr std::uint16_t Window2 = 0x023E;
inline constexpr std::uint16_t MergeCells = 0x00E5;
} // namespace Ids

// A cell's address and format, the first three words of most cell records.
struct CCellRef {
    std::uint16_t rw = 0;
    std::uint16_t col = 0;
    std::uint16_t ixfe = 0;
};

// A range of an Array or ShrFmla record: 16-bit rows, 8-bit columns.
struct CRefU {
    std::uint16_t rwFirst = 0;
    std::uint16_t rwLast = 0;
    std::uint8_t colFirst = 0;
    std::uint8_t colLast = 0;
};

struct CRef8 {
    std::uint16_t rwFirst = 0;
    std::uint16_t rwLast = 0;
    std::uint16_t colFirst = 0;
    std::uint16_t colLast = 0;
};

struct CRkRec {
    std::uint16_t ixfe = 0;
    std::uint32_t rk = 0;
};

// The value an RK number stands for.
double DecodeRk(std::uint32_t rk);

class CIndex : public CRecordOf<CIndex> {
public:
    CIndex() : CRecordOf(Ids::Index) {}
    std::uint32_t reserved = 0;
    std::uint32_t rwMic = 0;
    std::uint32_t rwMac = 0;
    std::uint32_t ibXF = 0;
    std::vector<std::uint32_t> rgibRw;
};

class CDefaultRowHeight : public CRecordOf<CDefaultRowHeight> {
public:
    static constexpr std::uint16_t DyZero = 0x02;
    CDefaultRowHeight() : CRecordOf(Ids::DefaultRowHeight) {}
    std::uint16_t flags = 0;
    std::uint16_t miyRw = 0;
    std::uint16_t miyRwHidden = 0;
};

class CDefColWidth : public CRecordOf<CDefColWidth> {
public:
    CDefColWidth() : CRecordOf(Ids::DefColWidth) {}
    std::uint16_t cchdefColWidth = 0;
};

class CUncalced : public CRecordOf<CUncalced> {
public:
    CUncalced() : CRecordOf(Ids::Uncalced) {}
    std::uint16_t reserved = 0;
};

class CColInfo : public CRecordOf<CColInfo> {
public:
    static constexpr std::uint16_t Hidden = 0x0001;
    static constexpr std::uint16_t UserSet = 0x0002;
    CColInfo() : CRecordOf(Ids::ColInfo) {}
    std::uint16_t colFirst = 0;
    std::uint16_t colLast = 0;
    std::uint16_t coldx = 0;
    std::uint16_t ixfe = 0;
    std::uint16_t flags = 0;
    std::uint16_t unused = 0;
};

class CDimensions : public CRecordOf<CDimensions> {
public:
    CDimensions() : CRecordOf(Ids::Dimensions) {}
    std::uint32_t rwMic = 0;
    std::uint32_t rwMac = 0;
    std::uint16_t colMic = 0;
    std::uint16_t colMac = 0;
    std::uint16_t reserved = 0;
};

class CRow : public CRecordOf<CRow> {
public:
    static constexpr std::uint8_t OutLevelMask = 0x07;
    static constexpr std::uint8_t Collapsed = 0x10;
    static constexpr std::uint8_t DyZero = 0x20;
    static constexpr std::uint8_t Unsynced = 0x40;
    static constexpr std::uint8_t GhostDirty = 0x80;
    CRow() : CRecordOf(Ids::Row) {}
    std::uint32_t rw = 0;
    std::uint16_t colMic = 0;
    std::uint16_t colMac = 0;
    std::uint16_t miyRw = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t unused1 = 0;
    std::uint8_t flags = 0;
    std::uint8_t reserved3 = 1;
    // Bits 0-11 the format index; 0x1000 fExAsc, 0x2000 fExDes, 0x4000 fPhonetic.
    std::uint16_t format = 0;
    std::uint16_t Ixfe() const { return format & 0x0FFF; }

    // What a sheet's rows keep of the record for the save (the height field
    // and the unsynced flag), and the record made back from it.
    std::int32_t Kept() const { return miyRw | ((flags & Unsynced) ? KeptUnsynced : 0); }
    static CRow FromKept(std::int32_t kept)
    {
        CRow row;
        row.miyRw = static_cast<std::uint16_t>(kept & 0xFFFF);
        row.flags = (kept & KeptUnsynced) ? Unsynced : 0;
        return row;
    }

private:
    static constexpr std::int32_t KeptUnsynced = 0x10000;
};

class CDBCell : public CRecordOf<CDBCell> {
public:
    CDBCell() : CRecordOf(Ids::DBCell) {}
    std::uint32_t dbRtrw = 0;
    std::vector<std::uint16_t> rgdb;
};

class CNumber : public CRecordOf<CNumber> {
public:
    CNumber() : CRecordOf(Ids::Number) {}
    CCellRef cell;
    double num = 0;
};

class CRK : public CRecordOf<CRK> {
public:
    CRK() : CRecordOf(Ids::RK) {}
    std::uint16_t rw = 0;
    std::uint16_t col = 0;
    CRkRec rkrec;
};

class CMulRk : public CRecordOf<CMulRk> {
public:
    CMulRk() : CRecordOf(Ids::MulRk) {}
    std::uint16_t rw = 0;
    std::uint16_t colFirst = 0;
    std::vector<CRkRec> rgrkrec;
    std::uint16_t colLast = 0;
};

class CLabelSst : public CRecordOf<CLabelSst> {
public:
    CLabelSst() : CRecordOf(Ids::LabelSst) {}
    CCellRef cell;
    std::uint32_t isst = 0;
};

// A text cell that holds its text itself: Label, or RString, whose
// formatting runs after the text the load does not read.
class CLabel : public CRecordOf<CLabel> {
public:
    explicit CLabel(std::uint16_t id = Ids::Label) : CRecordOf(id) {}
    CCellRef cell;
    CXlString value;
    // The text's records held fewer characters than it counts: value has
    // those they hold.
    bool damaged = false;
};

class CBlank : public CRecordOf<CBlank> {
public:
    CBlank() : CRecordOf(Ids::Blank) {}
    CCellRef cell;
};

class CMulBlank : public CRecordOf<CMulBlank> {
public:
    CMulBlank() : CRecordOf(Ids::MulBlank) {}
    std::uint16_t rw = 0;
    std::uint16_t colFirst = 0;
    std::vector<std::uint16_t> rgixfe;
    std::uint16_t colLast = 0;
};

class CBoolErr : public CRecordOf<CBoolErr> {
public:
    CBoolErr() : CRecordOf(Ids::BoolErr) {}
    std::uint8_t bBoolErr = 0;
    std::uint8_t fError = 0;
    CCellRef cell;
};

// What a formula record keeps besides its parsed formula: whether the token
// list stopped at a byte no token starts with (the formula's bytes are then
// kept as read and it gives no text), and the body bytes after the formula.
struct CFormulaRest {
    bool truncated = false;
    std::vector<std::uint8_t> rest;
};

class CFormula : public CRecordOf<CFormula> {
public:
    static constexpr std::uint16_t ShrFmla = 0x0008;
    CFormula() : CRecordOf(Ids::Formula) {}
    CCellRef cell;
    std::uint8_t value[8] = {};
    std::uint16_t grbit = 0;
    std::uint32_t chn = 0;
    Structures::CellParsedFormula formula;
    CFormulaRest tail;
};

class CArray : public CRecordOf<CArray> {
public:
    CArray() : CRecordOf(Ids::Array) {}
    CRefU range;
    std::uint16_t grbit = 0;
    std::uint32_t chn = 0;
    Structures::ArrayParsedFormula formula;
    CFormulaRest tail;
};

class CShrFmla : public CRecordOf<CShrFmla> {
public:
    CShrFmla() : CRecordOf(Ids::ShrFmla) {}
    CRefU range;
    std::uint8_t reserved = 0;
    std::uint8_t cUse = 0;
    Structures::SharedParsedFormula formula;
    CFormulaRest tail;
};

class CString : public CRecordOf<CString> {
public:
    CString() : CRecordOf(Ids::String) {}
    CXlString value;
};

class CWindow2 : public CRecordOf<CWindow2> {
public:
    static constexpr std::uint16_t DspGrid = 0x0002;
    static constexpr std::uint16_t DspRwCol = 0x0004;
    static constexpr std::uint16_t Frozen = 0x0008;
    static constexpr std::uint16_t DspZeros = 0x0010;
    static constexpr std::uint16_t SLV = 0x0800;
    CWindow2() : CRecordOf(Ids::Window2) {}
    std::uint16_t grbit = 0;
    std::uint16_t rwTop = 0;
    std::uint16_t colLeft = 0;
    std::uint16_t icvHdr = 0;
    std::uint16_t wScaleSLV = 0;
    std::uint16_t wScaleNormal = 0;
};

class CMergeCells : public CRecordOf<CMergeCells> {
public:
    CMergeCells() : CRecordOf(Ids::MergeCells) {}
    std::vector<CRef8> rgref;
};

} // namespace Xls::Records
