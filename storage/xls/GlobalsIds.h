/*
 * Supplies record ids as compile-time constants, which the load compares with the id it peeks and
 * the save gathers into sets deciding whether an old record is copied, dropped or marks the place
 * of a new block. Each value must equal the number stored in the file, or the records it names go
 * unrecognised. Order of declaration has no effect.
 */
#pragma once
// Ids of the globals substream's records that the grammar and the rewrite
// name but no class of their own reads.

#include <cstdint>

namespace Xls::Records::Ids {
inline constexpr std::uint16_t Unnamed135 = 135;
inline constexpr std::uint16_t FilePass = 47;
inline constexpr std::uint16_t Template = 96;
inline constexpr std::uint16_t InterfaceHdr = 225;
inline constexpr std::uint16_t Mms = 193;
inline constexpr std::uint16_t InterfaceEnd = 226;
inline constexpr std::uint16_t WriteAccess = 92;
inline constexpr std::uint16_t FileSharing = 91;
inline constexpr std::uint16_t CodePage = 66;
inline constexpr std::uint16_t Lel = 441;
inline constexpr std::uint16_t DSF = 353;
inline constexpr std::uint16_t Excel9File = 448;
inline constexpr std::uint16_t BuiltInFnGroupCount = 156;
inline constexpr std::uint16_t FnGroupName = 154;
inline constexpr std::uint16_t FnGrp12 = 2200;
// PtgName holds a 1-based position among these records, so kept tokens are renumbered through
// lblByName when names are written anew. In a kept object, a token 0x43 whose name is gone becomes
// 0x4A, an error of the same size.
inline constexpr std::uint16_t Lbl = 24;
inline constexpr std::uint16_t OleObjectSize = 222;
inline constexpr std::uint16_t WinProtect = 25;
inline constexpr std::uint16_t Protect = 18;
inline constexpr std::uint16_t Password = 19;
inline constexpr std::uint16_t Prot4Rev = 431;
inline constexpr std::uint16_t Prot4RevPass = 444;
inline constexpr std::uint16_t Backup = 64;
inline constexpr std::uint16_t HideObj = 141;
inline constexpr std::uint16_t Date1904 = 34;
inline constexpr std::uint16_t CalcPrecision = 14;
inline constexpr std::uint16_t RefreshAll = 439;
inline constexpr std::uint16_t BookBool = 218;
inline constexpr std::uint16_t Font = 49;
inline constexpr std::uint16_t Format = 1054;
inline constexpr std::uint16_t XF = 224;
inline constexpr std::uint16_t XFCRC = 2172;
inline constexpr std::uint16_t XFExt = 2173;
// Not in Regenerated, unlike the XF records: the run from here to TableStyleElement is copied
// behind the new formatting block.
inline constexpr std::uint16_t DXF = 2189;
inline constexpr std::uint16_t Style = 659;
inline constexpr std::uint16_t StyleExt = 2194;
inline constexpr std::uint16_t TableStyles = 2190;
inline constexpr std::uint16_t TableStyle = 2191;
inline constexpr std::uint16_t TableStyleElement = 2192;
inline constexpr std::uint16_t Palette = 146;
inline constexpr std::uint16_t ClrtClient = 4188;
inline constexpr std::uint16_t DocRoute = 184;
inline constexpr std::uint16_t RecipName = 185;
inline constexpr std::uint16_t UserBView = 425;
inline constexpr std::uint16_t UsesELFs = 352;
inline constexpr std::uint16_t MDTInfo = 2180;
inline constexpr std::uint16_t ContinueFrt12 = 2175;
inline constexpr std::uint16_t MDXStr = 2181;
inline constexpr std::uint16_t MDXTuple = 2182;
inline constexpr std::uint16_t MDXSet = 2183;
inline constexpr std::uint16_t MDXProp = 2184;
inline constexpr std::uint16_t MDXKPI = 2185;
inline constexpr std::uint16_t MDB = 2186;
inline constexpr std::uint16_t MTRSettings = 2202;
inline constexpr std::uint16_t ForceFullCalculation = 2211;
inline constexpr std::uint16_t Country = 140;
// The book's own record is written first, so the link at position 0 is SupBook 1.
inline constexpr std::uint16_t SupBook = 430;
inline constexpr std::uint16_t ExternName = 35;
inline constexpr std::uint16_t XCT = 89;
inline constexpr std::uint16_t CRN = 90;
// Sheet references in formulas hold an index into this record's table, not a sheet number, so a
// rebuilt table means mapping the index in every kept token.
inline constexpr std::uint16_t ExternSheet = 23;
// Continues whatever record precedes it, so ExternalIds skips it but ExternalStart leaves it out:
// an earlier record's continuation must not pass for the start of the references.
inline constexpr std::uint16_t Continue = 60;
inline constexpr std::uint16_t NameCmt = 2196;
inline constexpr std::uint16_t NameFnGrp12 = 2201;
inline constexpr std::uint16_t NamePublish = 2195;
inline constexpr std::uint16_t RealTimeData = 2067;
inline constexpr std::uint16_t ContinueFrt = 2066;
inline constexpr std::uint16_t RecalcId = 449;
inline constexpr std::uint16_t HFPicture = 2150;
inline constexpr std::uint16_t MsoDrawingGroup = 235;
// In a book without an SST, the first record from here to GUIDTypeLib marks where the new table
// goes.
inline constexpr std::uint16_t WebPub = 2049;
inline constexpr std::uint16_t WOpt = 2059;
inline constexpr std::uint16_t CrErr = 2149;
inline constexpr std::uint16_t BookExt = 2147;
inline constexpr std::uint16_t FeatHdr = 2151;
inline constexpr std::uint16_t DConn = 2166;
inline constexpr std::uint16_t Theme = 2198;
inline constexpr std::uint16_t CompressPictures = 2203;
inline constexpr std::uint16_t Compat12 = 2188;
inline constexpr std::uint16_t GUIDTypeLib = 2199;
} // namespace Xls::Records::Ids
