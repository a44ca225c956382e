// Loads .xls files through the storage and prints what each book holds as
// one line of JSON: each sheet's name, visibility, non-empty cells and
// merged ranges.
// The peer check compares it with what another reader finds in the file.
// With --full each sheet also gives its used range, its cell count and
// every cell's format, blank or not, and each book a second line with the
// open's notes: two builds' loads of one file compare whole.
// With --formulas it prints, after a full calculation, each formula cell's
// text and value and the defined names; with --functions the BIFF8
// function table.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "storage/xls/FunctionTables.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"
#include "workbook/LoadNotes.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Turns loaded .xls books into compact JSON on standard output, built by hand straight into the
// stream. The entry point picks a mode from the first argument, loads each file into a fresh book
// and hands it to the dumpers, which walk its sheets and cells. Text passes through one escaping
// helper and cell values through another, whose empty result means there is nothing to show. Since
// cells can be skipped, the dumpers place commas by a flag that tells whether an entry has been
// written yet, and not by position.
std::string JsonText(std::u16string_view text)
{
    std::string out = "\"";
    for (const char c : Utils::ToUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Gives a tagged pair such as ["b",1], or an empty string for types not listed. Callers must test
// for that: the cell dump drops the cell, the formula dump writes null.
std::string JsonValue(const _st_variant& value)
{
    char number[40];
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date:
        // Seventeen significant digits tell any two doubles apart, so 0.1 prints as
        // 0.10000000000000001. Dates share the tag "n" and compare as plain numbers.
        std::snprintf(number, sizeof number, "%.17g", value.ToDouble());
        return std::string("[\"n\",") + number + "]";
    case VariantType::String: return "[\"s\"," + JsonText(value.GetString()) + "]";
    case VariantType::Boolean: return value.ToBool() ? "[\"b\",1]" : "[\"b\",0]";
    case VariantType::Error: return "[\"e\"," + std::to_string(value.GetError()) + "]";
    default: return "";
    }
}

// A sheet that is not a datasheet still gets its object, with empty cell and merge arrays, so
// positions in the output match the book's sheet indexes.
void DumpSheet(const Spreadsheet::Sheet& sheet, bool full, std::ostream& out)
{
    out << "{\"name\":" << JsonText(sheet.Name()) << ",\"visibility\":" << int(sheet.Visibility()) << ",\"cells\":[";
    const auto* datasheet = dynamic_cast<const Spreadsheet::Datasheet*>(&sheet);
    bool first = true;
    if (datasheet) {
        datasheet->ForEachCell([&](const Spreadsheet::Cell& cell) {
            const std::string value = JsonValue(cell.Value());
            if (value.empty())
                return;
            out << (first ? "" : ",") << "[" << cell.RowIndex() << "," << cell.ColumnIndex() << "," << value << "," << cell.StyleIndex() << "]";
            first = false;
        });
    }
    out << "],\"merges\":[";
    first = true;
    if (datasheet) {
        for (const auto& entry : datasheet->MergedRanges()) {
            const _st_range& r = entry.second;
            // Both rows come before both columns, zero-based and inclusive: D1:E2 prints as
            // [0,1,3,4]. The used range below goes corner by corner instead.
            out << (first ? "" : ",") << "[" << r.first.row << "," << r.last.row << "," << r.first.column << ","
                << r.last.column << "]";
            first = false;
        }
    }
    out << "]";
    if (full && datasheet) {
        const _st_range& used = datasheet->UsedRange().range;
        out << ",\"used\":[" << used.first.row << "," << used.first.column << "," << used.last.row << ","
            << used.last.column << "],\"count\":" << datasheet->CellCount() << ",\"formats\":[";
        first = true;
        // This second walk has no filter on the value, so cells left out of "cells" appear here
        // with their style and value type.
        datasheet->ForEachCell([&](const Spreadsheet::Cell& cell) {
            out << (first ? "" : ",") << "[" << cell.RowIndex() << "," << cell.ColumnIndex() << ","
                << cell.StyleIndex() << "," << int(cell.Value().Type()) << "]";
            first = false;
        });
        out << "]";
    }
    out << "}";
}

// The caller owns the comma flag, because the book's names and each sheet's names go into one
// array over several calls. Scope is -1 for the book, otherwise the sheet's index.
void DumpNames(const Spreadsheet::Book& book, const Spreadsheet::Names& names, int scope, bool& first,
               std::ostream& out)
{
    for (const auto& [id, name] : names.Items()) {
        out << (first ? "" : ",") << "[" << scope << "," << JsonText(name->Name()) << ","
            << JsonText(book.NameFormulaText(*name)) << "]";
        first = false;
    }
}

void DumpFormulas(Spreadsheet::Book& book, std::ostream& out)
{
    // Must come before the walk, which prints the values the calculation leaves in the cells.
    book.Calculate(true, 0xFFFF);
    out << "{\"sheets\":[";
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        const Spreadsheet::Sheet& sheet = *sheets.Item(i);
        out << (i ? "," : "") << "{\"name\":" << JsonText(sheet.Name()) << ",\"cells\":[";
        bool first = true;
        if (const auto* datasheet = dynamic_cast<const Spreadsheet::Datasheet*>(&sheet)) {
            datasheet->ForEachCell([&](const Spreadsheet::Cell& cell) {
                const std::u16string text = cell.FormulaText();
                if (text.empty())
                    return;
                const std::string value = JsonValue(cell.Value());
                // A formula whose value has no JSON form gets null, so the entry keeps its four
                // elements.
                out << (first ? "" : ",") << "[" << cell.RowIndex() << "," << cell.ColumnIndex() << ","
                    << JsonText(text) << "," << (value.empty() ? "null" : value) << "]";
                first = false;
            });
        }
        out << "]}";
    }
    out << "],\"names\":[";
    bool first = true;
    DumpNames(book, book.GetNames(), -1, first, out);
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        DumpNames(book, sheets.Item(i)->GetNames(), static_cast<int>(i), first, out);
    out << "]}\n";
}

void DumpFunctions(std::ostream& out)
{
    out << "[";
    for (std::uint16_t index = 0; index < 400; ++index) {
        // An index without a name is a gap in the table and gets no entry.
        const std::u16string name = Xls::Functions::NameByIndex(index);
        if (name.empty())
            continue;
        out << (index ? "," : "") << "[" << index << "," << JsonText(name) << ","
            << int(Xls::Functions::FixedArgumentCount(index)) << ","
            << (Xls::Functions::IsVariable(Utils::ToUtf8(name)) ? 1 : 0) << "]";
    }
    out << "]\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Needs no book, so it is answered before the application is set up.
    if (argc == 2 && std::string(argv[1]) == "--functions") {
        DumpFunctions(std::cout);
        return 0;
    }
    const bool formulas = argc >= 3 && std::string(argv[1]) == "--formulas";
    const bool full = argc >= 3 && std::string(argv[1]) == "--full";
    const int firstFile = formulas || full ? 2 : 1;
    if (argc <= firstFile) {
        std::cerr << "usage: xls_dump_book [--formulas | --full] <file.xls>... | --functions\n";
        return 2;
    }
    Spreadsheet::Application* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    // Gives up the reference from new; the later uses of app rely on the one the instance holds.
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    int status = 0;
    // One line per file, in the order given: the peer checks start the tool
    // once for all their files. The first file that fails to load ends the
    // run, so no line stands for another file.
    for (int file = firstFile; file < argc && status == 0; ++file) {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        try {
            Xls::CStorage storage;
            // Loading comes before any output for the file, so a failed load leaves no partial
            // line on standard output.
            storage.Load(Utils::DecodeUtf8(argv[file]), *book);
            if (formulas) {
                DumpFormulas(*book, std::cout);
                continue;
            }
            std::cout << "[";
            const Spreadsheet::Sheets& sheets = book->GetSheets();
            for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
                std::cout << (i ? "," : "");
                DumpSheet(*sheets.Item(i), full, std::cout);
            }
            std::cout << "]\n";
            if (full) {
                const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
                // Written even without notes, as an empty string, so every loaded file takes
                // exactly two lines in this mode.
                std::cout << "{\"notes\":" << JsonText(notes ? notes->Message() : u"") << "}\n";
            }
        } catch (const Serialization::CException& error) {
            std::cerr << argv[file] << ": " << error.what() << "\n";
            // Ends the loop through its condition. If the second of three files fails to load,
            // only the first has output and the exit code is 1; wrong usage gives 2.
            status = 1;
        }
    }
    // Each book is released at the end of its pass through the loop, so none outlives the
    // application instance cleared here.
    Spreadsheet::Application::SetInstance(nullptr);
    return status;
}
