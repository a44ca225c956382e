#pragma once
// The body of the formula fuzz target, shared with the mutation test: cce
// (16 bits) and then rgce and rgcb are read, turned into text against a book
// of two sheets whose globals hold an ExternSheet and two SupBooks (the book
// itself and another workbook with one external name), and written back.
// Any input must give text, no text or a reader or assertion error. The
// load's own path, which lays the bytes out and writes the text without
// token objects, must agree with the token reader on every input.

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "platform/CompoundFile.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/FormulaReader.h"
#include "storage/xls/FormulaText.h"
#include "storage/xls/FormulaWriter.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/LoadContext.h"
#include "workbook/Factory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace XlsFormulaFuzz {

// The book and globals records every input is read against. The application
// must exist while it does.
struct CWorld {
    CWorld()
    {
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(
            Spreadsheet::Application::Instance().GetFactory().CreateBook());
        for (std::uint16_t index : {std::uint16_t{1}, std::uint16_t{2}}) {
            auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(
                Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), index));
            sheet->SetName(index == 1 ? u"Data" : u"Data 1");
            book->GetSheets().Add(sheet.Get());
        }
        rrTabId.sheetIds = {1, 2};
        self.cch = Xls::Records::CSupBook::Self;
        self.ctab = 2;
        other.virtPath = Xls::CXlString::FromText(u"\x01other.xls", 255);
        other.cch = other.virtPath.count;
        other.ctab = 2;
        other.rgst = {Xls::CXlString::FromText(u"S1", 255), Xls::CXlString::FromText(u"S2", 255)};
        externName.name = Xls::CXlString::FromText(u"MYFUNC", 255);
        other.externNames.push_back(&externName);
        externSheet.rgXTI = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0xFFFE, 0xFFFE}, {0, 0xFFFF, 0xFFFF}};
    }
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Xls::Records::CRRTabId rrTabId;
    Xls::Records::CSupBook self;
    Xls::Records::CSupBook other;
    Xls::Records::CExternName externName;
    Xls::Records::CExternSheet externSheet;
};

inline void Run(CWorld& world, const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const Platform::CompoundStorage root = Platform::CompoundFile::Create().Root();
    Platform::CompoundStream input = root.CreateStream(u"Formula");
    input.Write(data, size);
    input.Seek(0);
    Xls::CComStreamWrapper in(input);
    Xls::Structures::CellParsedFormula formula;
    Xls::Load::Formulas::CFormulaBytes bytes;
    const bool scanned = Xls::Load::Formulas::ScanWithCce(data, data + size, bytes);
    bool truncated = false;
    try {
        Xls::Load::ReadParsedFormula(in, formula, &truncated);
    } catch (const Xls::Exceptions::CException&) {
        if (scanned)
            std::abort(); // the load would take bytes the reader refuses
        return;
    }
    if (!scanned || bytes.cut != truncated || bytes.count != formula.rgce.size())
        std::abort();
    Xls::Load::CContext context(*world.book);
    context.path = u"/data/book.xls";
    context.rrTabId = &world.rrTabId;
    context.externSheet = &world.externSheet;
    context.supBooks = {&world.self, &world.other};
    context.supBookLinks = {-1, 0};
    std::optional<std::u16string> fromTokens;
    try {
        fromTokens = Xls::Load::Formulas::ToText(formula, _st_ref(1, 3, 4), context);
    } catch (const CAssertException&) {
    }
    std::optional<std::u16string> fromBytes;
    try {
        Xls::Load::Formulas::CTextWriter writer;
        const std::u16string* text = writer.Write(bytes, _st_ref(1, 3, 4), context);
        fromBytes = text ? *text : std::u16string();
    } catch (const CAssertException&) {
    }
    if (fromTokens != fromBytes)
        std::abort();
    Platform::CompoundStream output = root.CreateStream(u"Copy");
    Xls::CComStreamWrapper out(output);
    Xls::Save::WriteParsedFormula(out, formula);
}

} // namespace XlsFormulaFuzz
