/*
 * Checks that compiled formula tokens survive a trip through their byte form. Run decodes the
 * input, compiles it, writes the tokens to an in-memory stream, reads them back, then walks the
 * result twice: once to collect where each token starts, once to test every jump against those
 * positions. CWorld holds the book and is reused from one input to the next, so the application
 * and its factory must be set before it is built.
 */
#pragma once
// The body of the formula compiler's fuzz target, shared with the mutation
// test: the input is formula text (UTF-8) compiled at A1 of the first of two
// sheets, the tokens are written and read back, and every jump must land on
// a token boundary. A text may compile or fail with CAssertException; any
// other outcome aborts.

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "platform/CompoundFile.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/FormulaCompiler.h"
#include "storage/xls/FormulaReader.h"
#include "storage/xls/FormulaWriter.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/StreamWrapper.h"
#include "workbook/Factory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

namespace XlsCompileFuzz {

// The book every text compiles in: sheets "Data" and "Data 1".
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
    }
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
};

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline void Run(CWorld& world, const std::uint8_t* data, std::size_t size)
{
    Xls::Save::CContext context;
    context.book = world.book.Get();
    // Keys are the sheet numbers given in CWorld, so a reference to sheet 2 is written with index
    // 1.
    context.xtiBySheet = {{1, 0}, {2, 1}};
    Xls::Structures::ParsedFormula formula;
    const std::u16string text =
        Utils::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        // The parity of the input length picks this flag, so inputs reach both settings: 5 bytes
        // pass true, 4 pass false.
        Xls::Save::CompileFormula(text, context, {1, 0, 0}, formula, size % 2 == 1, false);
    } catch (const CAssertException&) {
        return;
    }
    const Platform::CompoundFile file = Platform::CompoundFile::Create();
    Platform::CompoundStream stream = file.Root().CreateStream(u"Rgce");
    Xls::CComStreamWrapper wrapper(stream);
    Xls::Save::WriteRgce(wrapper, formula.rgce);
    const auto cce = static_cast<std::uint32_t>(stream.Size());
    // The reader takes a 16-bit length; without this check 0x10000 bytes would be cast to 0.
    Require(cce <= 0xFFFF);
    wrapper.Seek(0);
    Xls::Structures::Rgce::Rgce read;
    try {
        read = Xls::Load::ReadRgce(wrapper, static_cast<std::uint16_t>(cce));
    } catch (const Xls::Exceptions::CException&) {
        std::abort();
    }
    Require(read.size() == formula.rgce.size());
    namespace Tok = Xls::Structures::Ptg;
    std::set<std::uint32_t> starts;
    std::uint32_t position = 0;
    for (const Tok::Ptr& token : read) {
        starts.insert(position);
        position += Tok::Size(*token);
    }
    Require(position == cce);
    // The end of the tokens is a valid target too, as a jump may skip everything that is left.
    starts.insert(cce);
    position = 0;
    for (const Tok::Ptr& token : read) {
        const std::uint32_t after = position + Tok::Size(*token);
        // Each kind counts from its own base. AttrIf counts from the next token, while AttrGoto
        // holds one less than its distance: with the next token at 20, offset 3 lands on 24.
        if (const auto* jumpIf = Tok::Cast<Tok::AttrIf>(token.Get()))
            Require(starts.count(after + jumpIf->offset) == 1);
        if (const auto* jump = Tok::Cast<Tok::AttrGoto>(token.Get()))
            Require(starts.count(after + jump->offset + 1u) == 1);
        // Entries count from four bytes into the token: at position 10, entry 6 means 20.
        if (const auto* table = Tok::Cast<Tok::AttrChoose>(token.Get()))
            for (const std::uint16_t entry : table->offsets)
                Require(starts.count(position + 4u + entry) == 1);
        if (const auto* mem = Tok::Cast<Tok::MemFunc>(token.Get()))
            Require(starts.count(after + mem->cce) == 1);
        position = after;
    }
}

} // namespace XlsCompileFuzz
