// Loads an .xls file through the storage and prints the book's cell-format
// table as JSON, one entry per XF index: the font, the number format, the
// fill, the four border sides and the alignment each format resolves to.
// The peer check compares it with what another reader finds in the file.

#include "storage/xls/Storage.h"

#include "foundation/DynamicArray.h"
#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "workbook/Factory.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::string Text(std::u16string_view text)
{
    std::string out = "\"";
    for (const char c : Utils::ToUtf8(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A palette index, or -1 for any other kind of colour.
long Index(const Spreadsheet::Color& color)
{
    return color.Type == Spreadsheet::Color::Indexed ? static_cast<long>(color.Val) : -1;
}

std::string Edge(const Spreadsheet::Border* border, const Spreadsheet::Border::Edge& (Spreadsheet::Border::*side)() const)
{
    const Spreadsheet::Border::Edge* edge = border ? &(border->*side)() : nullptr;
    if (!edge || !*edge || (*edge)->Style() == 0)
        return "[0,-1]";
    return "[" + std::to_string((*edge)->Style()) + "," + std::to_string(Index((*edge)->GetColor())) + "]";
}

void DumpFormats(Spreadsheet::Book& book, std::ostream& out)
{
    out << "[";
    for (unsigned i = 0; i < book.Styles().Count(); ++i) {
        const Spreadsheet::Style& style = *book.Styles().Item(i);
        out << (i ? "," : "") << "{";
        if (const Spreadsheet::Font* font = book.Fonts().Item(style.font))
            out << "\"font\":[" << Text(font->name) << "," << font->size << "," << font->b << "," << font->i << ","
                << font->u << "," << (font->clr.Type == Spreadsheet::Color::Automatic ? 0 : Index(font->clr)) << "],";
        out << "\"numFmt\":[" << style.numFmt << "," << Text(book.GetNumberFormats().Text(style.numFmt)) << "],";
        const Spreadsheet::Fill* fill = book.Fills().Item(style.fill);
        if (fill)
            out << "\"fill\":[" << fill->GetPattern() << "," << Index(fill->Foreground()) << "],";
        else
            out << "\"fill\":[0,-1],";
        const Spreadsheet::Border* border = book.Borders().Item(style.border);
        out << "\"borders\":[" << Edge(border, &Spreadsheet::Border::Left) << ","
            << Edge(border, &Spreadsheet::Border::Right) << "," << Edge(border, &Spreadsheet::Border::Top) << ","
            << Edge(border, &Spreadsheet::Border::Bottom) << "],";
        out << "\"align\":[" << (style.align & Spreadsheet::Alignment::HorizontalMask) << ","
            << (style.align & Spreadsheet::Alignment::VerticalMask) << "," << style.wrap << "]}";
    }
    out << "]\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: xls_dump_formats <file.xls>...\n";
        return 2;
    }
    Spreadsheet::Application* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    int status = 0;
    // One line per file, in the order given; the first failure ends the run.
    for (int file = 1; file < argc && status == 0; ++file) {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        try {
            Xls::CStorage storage;
            storage.Load(Utils::DecodeUtf8(argv[file]), *book);
            DumpFormats(*book, std::cout);
        } catch (const Serialization::CException& error) {
            std::cerr << argv[file] << ": " << error.what() << "\n";
            status = 1;
        }
    }
    Spreadsheet::Application::SetInstance(nullptr);
    return status;
}
