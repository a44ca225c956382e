#pragma once
// A "Workbook" stream with its globals substream read and written back by
// our records, the sheet substreams after it copied as bytes and each
// BoundSheet8 moved by the change in the globals' size. Shared by the tests
// and the tool whose output other readers check.

#include "platform/CompoundFile.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/SharedStrings.h"
#include "storage/xls/SstRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XlsTesting {

struct CWorkbookCopy {
    std::vector<std::uint8_t> bytes;
    std::uint32_t oldGlobalsEnd = 0;
    std::uint32_t newGlobalsEnd = 0;
};

inline std::vector<std::uint8_t> StreamBytes(Platform::CompoundStream& stream)
{
    std::vector<std::uint8_t> bytes(stream.Size());
    stream.Seek(0);
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

// The globals as a save writes them new: the sheet names and the shared
// strings encoded by our writers, the SST split and indexed by them.
inline Xls::CSubstream Reencoded(const Xls::CSubstream& globals)
{
    using namespace Xls;
    CSubstream out(globals.Name());
    bool inOldTable = false;
    for (const Records::Ptr& record : globals.All()) {
        const bool oldTablePart = inOldTable && (record->id == 60 || record->id == 255);
        inOldTable = record->id == 252 || oldTablePart;
        if (oldTablePart)
            continue;
        if (const auto* sheet = Records::Cast<Records::CBoundSheet8>(record.Get())) {
            auto* copy = new Records::CBoundSheet8(*sheet);
            copy->stName = CXlString::FromText(sheet->stName.Text(), 0xFF);
            out.Append(Records::Ptr(copy));
        } else if (const auto* sst = Records::Cast<Records::CSST>(record.Get())) {
            auto* table = new Records::CSST;
            table->cstTotal = sst->cstTotal;
            for (const Records::CSharedString& string : sst->strings) {
                const CXlString text = CXlString::FromText(string.Text(), 0xFFFF);
                Records::CSharedString item;
                item.count = text.count;
                item.flags = text.flags;
                item.characters = text.characters;
                table->strings.push_back(item);
            }
            table->cstUnique = static_cast<std::uint32_t>(table->strings.size());
            auto* ext = new Records::CExtSST;
            ext->dsst = Save::StringsPerBucket(table->cstUnique);
            ext->buckets.resize((table->cstUnique + ext->dsst - 1) / ext->dsst);
            table->extSst = Records::Ptr(ext);
            out.Append(Records::Ptr(table));
            out.Append(table->extSst);
        } else {
            out.Append(record);
        }
    }
    return out;
}

// reencode: write Reencoded(globals) in place of the records as read.
inline CWorkbookCopy CopyWorkbook(const std::vector<std::uint8_t>& original, Xls::CSubstream& globals,
                                  bool reencode = false)
{
    const Platform::CompoundStorage root = Platform::CompoundFile::Create().Root();
    Platform::CompoundStream input = root.CreateStream(u"In");
    input.Write(original.data(), original.size());
    input.Seek(0);
    Xls::CComStreamWrapper in(input);
    Xls::Load::ReadGlobals(in, globals);

    CWorkbookCopy copy;
    copy.oldGlobalsEnd = in.Tell();
    Platform::CompoundStream output = root.CreateStream(u"Out");
    Xls::CComStreamWrapper out(output);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sheetPositions;
    const Xls::CSubstream written = reencode ? Reencoded(globals) : globals;
    for (const Xls::Records::Ptr& record : written.All()) {
        const std::uint32_t at = Xls::Save::WriteRecord(out, *record);
        if (const auto* sheet = Xls::Records::Cast<Xls::Records::CBoundSheet8>(record.Get()))
            sheetPositions.emplace_back(at + 4, sheet->lbPlyPos);
    }
    copy.newGlobalsEnd = out.Tell();
    out.Write(original.data() + copy.oldGlobalsEnd, static_cast<std::uint32_t>(original.size() - copy.oldGlobalsEnd));
    for (const auto& [field, position] : sheetPositions) {
        out.Seek(field);
        out.WriteU32(position - copy.oldGlobalsEnd + copy.newGlobalsEnd);
    }
    copy.bytes = StreamBytes(output);
    return copy;
}

// The file with its "Workbook" stream replaced by the copy.
inline void WriteCopiedFile(const std::string& source, const std::string& target, bool reencode)
{
    const std::vector<std::uint8_t> file = [&] {
        const Platform::CompoundFile original = Platform::CompoundFile::Open(source, Platform::CompoundAccess::Read);
        return original.SaveToBytes();
    }();
    const Platform::CompoundFile document =
        Platform::CompoundFile::FromBytes(file.data(), file.size(), Platform::CompoundAccess::ReadWrite);
    Platform::CompoundStream stream = document.Root().OpenStream(u"Workbook", Platform::CompoundAccess::ReadWrite);
    Xls::CSubstream globals(u"Globals");
    const CWorkbookCopy copy = CopyWorkbook(StreamBytes(stream), globals, reencode);
    stream.SetSize(0);
    stream.Seek(0);
    stream.Write(copy.bytes.data(), copy.bytes.size());
    document.SaveToFile(target);
}

} // namespace XlsTesting
