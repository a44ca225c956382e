/*
 * Each type pairs an id from Ids, which its constructor hands to the CRecordOf base, with public
 * fields that a caller fills in or reads. Three of the types have no fields, so such a record says
 * what it has to say by being present.
 */
#pragma once
// The records that describe the book and its list of sheets.

#include "storage/xls/BiffString.h"
#include "storage/xls/Record.h"

#include <cstdint>
#include <vector>

namespace Xls::Records {

namespace Ids {
// The ids are in decimal: Bof's 2057 is 0x0809.
inline constexpr std::uint16_t Eof = 10;
inline constexpr std::uint16_t Bof = 2057;
inline constexpr std::uint16_t BoundSheet8 = 133;
inline constexpr std::uint16_t RRTabId = 317;
inline constexpr std::uint16_t CodeName = 442;
inline constexpr std::uint16_t Window1 = 61;
inline constexpr std::uint16_t WriteProtect = 134;
inline constexpr std::uint16_t ObProj = 211;
inline constexpr std::uint16_t ObNoMacros = 445;
inline constexpr std::uint16_t SST = 252;
inline constexpr std::uint16_t ExtSST = 255;
} // namespace Ids

class CBof : public CRecordOf<CBof> {
public:
    CBof() : CRecordOf(Ids::Bof) {}
    // 0x0600 marks the BIFF8 format.
    std::uint16_t vers = 0x0600;
    // The default suits the globals only, so a worksheet's BOF needs this set.
    std::uint16_t dt = 0x0005; // 5 globals, 0x10 worksheet
    std::uint16_t rupBuild = 0;
    std::uint16_t rupYear = 0;
    std::uint32_t bfh = 0;
    std::uint32_t sfo = 0;
};

class CBoundSheet8 : public CRecordOf<CBoundSheet8> {
public:
    CBoundSheet8() : CRecordOf(Ids::BoundSheet8) {}
    // The stream position of the sheet's BOF.
    std::uint32_t lbPlyPos = 0;
    // 0 visible, 1 hidden, 2 very hidden.
    std::uint8_t hsState = 0;
    // 0 worksheet, 1 macro sheet, 2 chart sheet, 6 VBA module.
    std::uint8_t dt = 0;
    CXlString stName;
};

class CRRTabId : public CRecordOf<CRRTabId> {
public:
    CRRTabId() : CRecordOf(Ids::RRTabId) {}
    // The record stores no count: the number of ids follows from the body's length, two bytes
    // each.
    std::vector<std::uint16_t> sheetIds;
};

class CCodeName : public CRecordOf<CCodeName> {
public:
    CCodeName() : CRecordOf(Ids::CodeName) {}
    CXlString name;
};

class CWindow1 : public CRecordOf<CWindow1> {
public:
    CWindow1() : CRecordOf(Ids::Window1) {}
    // Position and size are in twips, 1440 to the inch.
    std::uint16_t xWn = 0;
    std::uint16_t yWn = 0;
    std::uint16_t dxWn = 0;
    std::uint16_t dyWn = 0;
    std::uint16_t grbit = 0;
    // Sheet indexes count from zero.
    std::uint16_t itabCur = 0;
    std::uint16_t itabFirst = 0;
    std::uint16_t ctabSel = 0;
    // In thousandths of the window's width: 600 gives the sheet tabs 60%.
    std::uint16_t wTabRatio = 0;
};

class CWriteProtect : public CRecordOf<CWriteProtect> {
public:
    CWriteProtect() : CRecordOf(Ids::WriteProtect) {}
};

class CObProj : public CRecordOf<CObProj> {
public:
    CObProj() : CRecordOf(Ids::ObProj) {}
};

class CObNoMacros : public CRecordOf<CObNoMacros> {
public:
    CObNoMacros() : CRecordOf(Ids::ObNoMacros) {}
};

} // namespace Xls::Records
