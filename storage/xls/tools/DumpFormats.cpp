// Loads an .xls file through the storage and prints the book's cell-format
// table as JSON, one entry per XF index: the font, the number format, the
// fill, the four border sides and the alignment each format resolves to.
// The peer check compares it with what another reader finds in the file.
// With --rewrite <source> <target> it writes a copy of the source whose
// globals substream is the save's rewrite from the loaded book (the shared
// strings kept as read, the sheet substreams copied), for other readers to
// check the formatting block we write.

#include "storage/xls/BookRecords.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/Storage.h"

#include "platform/CompoundFile.h"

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
            out << "\"font\":[" << Text(font->name) << "," << font->height << "," << font->b << "," << font->i << ","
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

std::vector<std::uint8_t> StreamBytes(Platform::CompoundStream& stream)
{
    std::vector<std::uint8_t> bytes(stream.Size());
    stream.Seek(0);
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

void Rewrite(Spreadsheet::Book& book, const std::string& source, const std::string& target)
{
    using namespace Xls;
    const std::vector<std::uint8_t> file = Platform::CompoundFile::Open(source, Platform::CompoundAccess::Read).SaveToBytes();
    const Platform::CompoundFile document =
        Platform::CompoundFile::FromBytes(file.data(), file.size(), Platform::CompoundAccess::ReadWrite);
    Platform::CompoundStream stream = document.Root().OpenStream(u"Workbook", Platform::CompoundAccess::ReadWrite);
    const std::vector<std::uint8_t> original = StreamBytes(stream);

    const Platform::CompoundStorage scratch = Platform::CompoundFile::Create().Root();
    Platform::CompoundStream input = scratch.CreateStream(u"In");
    input.Write(original.data(), original.size());
    input.Seek(0);
    CComStreamWrapper in(input);
    CSubstream old(u"Globals");
    Load::ReadGlobals(in, old);
    const std::uint32_t oldEnd = in.Tell();

    Save::CContext context;
    context.book = &book;
    context.strings.Collect(&book);
    CSubstream rewritten(u"Globals");
    Save::Globals(context, old, rewritten);

    // The sheets keep their string indexes: the old table goes in place of
    // the new one.
    std::vector<std::uint32_t> sheetStarts;
    for (const Records::Ptr& record : old.All())
        if (const auto* sheet = Records::Cast<Records::CBoundSheet8>(record.Get()))
            sheetStarts.push_back(sheet->lbPlyPos);
    Platform::CompoundStream output = scratch.CreateStream(u"Out");
    CComStreamWrapper out(output);
    std::vector<std::uint32_t> sheetFields;
    for (const Records::Ptr& record : rewritten.All()) {
        if (record->id == Records::Ids::ExtSST)
            continue;
        if (record->id == Records::Ids::SST) {
            for (std::uint32_t i = old.Find(Records::Ids::SST); i < old.Size(); ++i) {
                const std::uint16_t id = old.Item(i)->id;
                if (id != Records::Ids::SST && id != 60 && id != Records::Ids::ExtSST)
                    break;
                Save::WriteRecord(out, *old.Item(i));
            }
            continue;
        }
        const std::uint32_t at = Save::WriteRecord(out, *record);
        if (record->id == Records::Ids::BoundSheet8)
            sheetFields.push_back(at + 4);
    }
    const std::uint32_t newEnd = out.Tell();
    out.Write(original.data() + oldEnd, static_cast<std::uint32_t>(original.size() - oldEnd));
    for (std::size_t i = 0; i < sheetFields.size() && i < sheetStarts.size(); ++i) {
        out.Seek(sheetFields[i]);
        out.WriteU32(sheetStarts[i] - oldEnd + newEnd);
    }
    const std::vector<std::uint8_t> bytes = StreamBytes(output);
    stream.SetSize(0);
    stream.Seek(0);
    stream.Write(bytes.data(), bytes.size());
    document.SaveToFile(target);
}

} // namespace

int main(int argc, char** argv)
{
    const bool rewrite = argc == 4 && std::string(argv[1]) == "--rewrite";
    if (argc != 2 && !rewrite) {
        std::cerr << "usage: xls_dump_formats <file.xls> | --rewrite <source.xls> <target.xls>\n";
        return 2;
    }
    Spreadsheet::Application* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    int status = 0;
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        try {
            Xls::CStorage storage;
            storage.Load(Utils::DecodeUtf8(argv[rewrite ? 2 : 1]), *book);
            if (rewrite)
                Rewrite(*book, argv[2], argv[3]);
            else
                DumpFormats(*book, std::cout);
        } catch (const Serialization::CException& error) {
            std::cerr << error.what() << "\n";
            status = 1;
        }
    }
    Spreadsheet::Application::SetInstance(nullptr);
    return status;
}
