#pragma once
// Shared helpers of the load tests: an application with the workbook
// factory, workbooks assembled record by record, and loading them.

#include "storage/xls/tests/XlsTestSupport.h"

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"
#include "workbook/LoadBudget.h"

#include <optional>

namespace XlsTesting {

inline Bytes BofRecord(std::uint16_t dt)
{
    Bytes bof;
    for (const std::uint16_t v : {std::uint16_t{0x0600}, dt, std::uint16_t{0}, std::uint16_t{0}})
        PutU16(bof, v);
    PutU32(bof, 0);
    PutU32(bof, 0);
    return Record(2057, bof);
}

inline Bytes BoundSheet(const char* name, std::uint8_t type = 0, std::uint8_t hsState = 0)
{
    Bytes body{0, 0, 0, 0, hsState, type, static_cast<std::uint8_t>(std::string(name).size()), 0};
    for (const char* c = name; *c; ++c)
        body.push_back(static_cast<std::uint8_t>(*c));
    return Record(133, body);
}

inline Bytes Words(std::initializer_list<std::uint16_t> words)
{
    Bytes bytes;
    for (const std::uint16_t w : words)
        PutU16(bytes, w);
    return bytes;
}

// A globals substream: the header records (with rrTabId and codeName when
// given), Window1, the least formatting block, the sheet list and an SST.
struct CBookParts {
    Bytes afterBof;
    Bytes beforeWindow;
    std::uint16_t windowGrbit = 0x0038;
    Bytes sheets = BoundSheet("Sheet1");
    bool sst = true;
    // When not empty, the SST (with its CONTINUE records) in place of the
    // one of "hello" and "".
    Bytes sstBytes;
    // The fonts, formats, cell formats and styles.
    Bytes formatting = Join({Record(49, Bytes(16)), Record(1054, {0xA4, 0, 1, 0, 0, '0'}), Record(224, Bytes(20)),
                             Record(659, {0x10, 0x80, 0, 0xFF})});

    Bytes Globals() const
    {
        const Bytes sstRecord = !sstBytes.empty()
                                    ? sstBytes
                                    : Record(252, {2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0});
        return Join({BofRecord(5), afterBof, Record(66, {0xE4, 0x04}), beforeWindow,
                     Record(61, Words({0, 0, 100, 100, windowGrbit, 0, 0, 1, 600})), formatting, sheets,
                     sst ? sstRecord : Bytes{}, Record(10)});
    }
};

// A worksheet substream around the given records (placed after Dimensions).
inline Bytes Worksheet(const Bytes& cells, const Bytes& beforeDimensions = {}, const Bytes& afterWindow = {},
                       const Bytes& window2 = Record(0x023E, Words({0x06B6, 0, 0, 64, 0, 0, 0, 0, 0})))
{
    Bytes dimensions;
    PutU32(dimensions, 0);
    PutU32(dimensions, 10);
    PutU16(dimensions, 0);
    PutU16(dimensions, 5);
    PutU16(dimensions, 0);
    return Join({BofRecord(0x10), Record(0x0225, Words({0, 255})), Record(0x0055, Words({8})), beforeDimensions,
                 Record(0x0200, dimensions), cells, window2, afterWindow, Record(10)});
}

// A compound file whose "Workbook" stream holds the bytes.
inline Bytes CompoundWith(const Bytes& workbook, const char16_t* streamName = u"Workbook")
{
    const Platform::CompoundFile file = Platform::CompoundFile::Create();
    Platform::CompoundStream stream = file.Root().CreateStream(streamName);
    stream.Write(workbook.data(), workbook.size());
    return file.SaveToBytes();
}

class CXlsBookFixture : public ::testing::Test {
protected:
    CXlsBookFixture()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    }
    ~CXlsBookFixture() override { Spreadsheet::Application::SetInstance(nullptr); }

    // Each book made here takes loadLimits: a test lowers the bounds of
    // the books it loads, no other's.
    Spreadsheet::SharedPtr<Spreadsheet::Book> NewBook()
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        WbLib::SetLoadLimits(*book, loadLimits);
        return book;
    }

    // Loads the workbook stream; the failure text, or empty.
    std::u16string Load(const Bytes& workbook, Spreadsheet::SharedPtr<Spreadsheet::Book>& book)
    {
        book = NewBook();
        try {
            Xls::CStorage::LoadBytes(CompoundWith(workbook), u"book.xls", *book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return {};
    }

    Spreadsheet::Datasheet& FirstSheet(Spreadsheet::Book& book)
    {
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
    }

    Spreadsheet::Application* app;
    WbLib::CLoadLimits loadLimits;
};

} // namespace XlsTesting
