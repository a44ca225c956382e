#pragma once
// The shared-string table (SST) and its index by stream position (ExtSST).

#include "storage/xls/BookRecords.h"
#include "storage/xls/Record.h"

#include "foundation/BulkAllocator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Xls::Records {

// One XLUnicodeRichExtendedString.
struct CSharedString {
    static constexpr std::uint8_t WideFlag = 0x01;
    static constexpr std::uint8_t PhoneticFlag = 0x04;
    static constexpr std::uint8_t RunsFlag = 0x08;

    struct Run {
        std::uint16_t firstChar = 0;
        std::uint16_t font = 0;
    };
    struct PhoneticRun {
        std::uint16_t firstChar = 0;
        std::uint16_t baseFirstChar = 0;
        std::uint16_t baseCount = 0;
    };
    // The ExtRst block.
    struct Phonetic {
        std::uint16_t reserved = 0;
        std::uint16_t size = 0;
        std::uint16_t font = 0;
        std::uint16_t typeAndAlignment = 0;
        std::uint16_t runCount = 0;
        std::uint16_t charCount = 0;
        std::vector<char16_t> text;
        std::vector<PhoneticRun> runs;
    };

    std::uint16_t count = 0;
    std::uint8_t flags = 0;
    std::uint32_t phoneticSize = 0;
    std::vector<std::uint8_t> characters;
    std::vector<Run> runs;
    Phonetic phonetic;

    // Decoded as the other BIFF8 strings are.
    std::u16string Text() const;
};

// The runs a save writes with string number `number` of its table.
struct CRichRuns {
    std::uint32_t number = 0;
    std::vector<CSharedString::Run> runs;
};

class CExtSST : public CRecordOf<CExtSST> {
public:
    CExtSST() : CRecordOf(Ids::ExtSST) {}
    struct Bucket {
        std::uint32_t ib = 0;
        std::uint16_t cbOffset = 0;
        std::uint16_t reserved = 0;
    };
    std::uint16_t dsst = 0;
    std::vector<Bucket> buckets;
};

class CSST : public CRecordOf<CSST> {
public:
    CSST() : CRecordOf(Ids::SST) {}
    std::uint32_t cstTotal = 0;
    std::uint32_t cstUnique = 0;
    // A book may hold hundreds of thousands: in huge pages once they fill a
    // megabyte, which the load touches a few times instead of thousands.
    Utils::BulkVector<CSharedString> strings;
    // For a save, the texts written as plain strings in place of strings,
    // each encoded as it is written: no string object is made for the
    // hundreds of thousands. Owned by the caller, which outlives the write.
    const std::vector<std::u16string_view>* texts = nullptr;
    // With texts, the runs of those that have them, in the order of their
    // numbers; null for none.
    const std::vector<CRichRuns>* richRuns = nullptr;
    // The ExtSST the writer fills while writing the SST; null after a load.
    Ptr extSst;
};

} // namespace Xls::Records
