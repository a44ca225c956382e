// The theme: its twelve scheme colours (with the four aliases the style
// sheet's theme indexes reach) and the major and minor Latin fonts. There is
// no writer: the source package's theme part is saved unchanged.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/StylesPart.h"

#include "foundation/SerializationError.h"
#include "model/Book.h"
#include "model/Theme.h"
#include "platform/Zip.h"

namespace Xlsm::Load {

namespace {

// Ties a colour element of the theme's clrScheme to its place in the theme's value list.
struct XlsxSchemeSlot {
    std::string_view element;
    unsigned index;
};

// The light colour of a pair stands before the dark one: lt1 is 0 and dk1 is 1, though the scheme
// names dk1 first.
constexpr XlsxSchemeSlot kSchemeSlots[] = {
    {"dk1", 1},      {"lt1", 0},      {"dk2", 3},      {"lt2", 2},      {"accent1", 4},  {"accent2", 5},
    {"accent3", 6},  {"accent4", 7},  {"accent5", 8},  {"accent6", 9},  {"hlink", 10},   {"folHlink", 11},
};

constexpr std::string_view kThemeEntry = "theme/theme/theme1.xml";

} // namespace

// Gives a null pointer when the kind ("major" or "minor") has no latin element, so the caller
// stores no font for it.
Spreadsheet::SharedPtr<Spreadsheet::Font> ThemeFont(const Xml::CElement& fontScheme, std::string_view kind)
{
    const Xml::CElement latin = fontScheme.Child(Xml::DrawingNs, std::string(kind) + "Font").Child(Xml::DrawingNs, "latin");
    if (!latin)
        return {};
    auto font = Spreadsheet::MakeShared<Spreadsheet::Font>();
    font->SetName(Xml::Wide(latin.AttributeOr(Xml::NoNs, "typeface")));
    return font;
}

// Both ways in, Theme and ThemePackage, end here; `where` is the part name handed to the parser.
// Without themeElements, or when the book has no theme, the book stays as it was.
void ThemeDocument(Spreadsheet::Book& book, const std::string& text, std::u16string_view where)
{
    const auto part = CXlsmStgLoader::ParsePart(where, text);
    const Xml::CElement elements = part->Root(Xml::DrawingNs, "theme").Child(Xml::DrawingNs, "themeElements");
    Spreadsheet::Theme::Theme* theme = book.GetTheme();
    if (!elements || !theme)
        return;
    if (const Xml::CElement scheme = elements.Child(Xml::DrawingNs, "clrScheme")) {
        // The list grows but is not cut, so the indexes written below exist.
        auto& values = theme->values;
        if (values.size() < Spreadsheet::Theme::Theme::ThemeColorCount)
            values.resize(Spreadsheet::Theme::Theme::ThemeColorCount);
        // A slot whose element is missing or unreadable keeps the colour the book already has.
        for (const XlsxSchemeSlot& slot : kSchemeSlots) {
            const Xml::CElement element = scheme.Child(Xml::DrawingNs, slot.element);
            Spreadsheet::Color color;
            if (element && Impl::ReadColor(element, Xml::DrawingNs, color))
                values[slot.index] = color;
        }
        // Copied after the loop, so the aliases follow the colours just read: 12 and 14 repeat lt1
        // and dk1, 13 and 15 repeat lt2 and dk2.
        values[12] = values[0];
        values[13] = values[2];
        values[14] = values[1];
        values[15] = values[3];
    }
    if (const Xml::CElement fonts = elements.Child(Xml::DrawingNs, "fontScheme")) {
        if (!theme->fontScheme)
            theme->fontScheme = Spreadsheet::MakeShared<Spreadsheet::Theme::FontScheme::Scheme>();
        theme->fontScheme->fonts[0] = ThemeFont(fonts, "major");
        theme->fontScheme->fonts[1] = ThemeFont(fonts, "minor");
    }
}

// Takes a theme that comes as a zip package of its own. Bytes that do not open as a zip, or a zip
// without the theme entry, leave the book's theme alone.
void ThemePackage(Spreadsheet::Book& book, const std::vector<uint8_t>& bytes)
{
    std::optional<Platform::ZipReader> zip;
    try {
        zip.emplace(Platform::ZipReader::FromBytes(bytes.data(), bytes.size()));
    } catch (const Platform::ZipError&) {
        return;
    }
    const std::optional<size_t> index = zip->Find(kThemeEntry);
    if (!index)
        return;
    std::string text;
    try {
        const std::vector<uint8_t> data = zip->ReadAll(*index);
        text.assign(data.begin(), data.end());
    } catch (const Platform::ZipError& error) {
        // An entry that is listed but cannot be read is an error of the load, unlike a package
        // that does not open.
        throw Serialization::CException(u"'" + Xml::Wide(kThemeEntry) + u"' data was not loaded.\n" +
                                        Xml::Wide(error.what()));
    }
    // The text is a copy of its own by now, so the reader can go before the parse.
    zip.reset();
    if (!text.empty())
        ThemeDocument(book, text, Xml::Wide(kThemeEntry));
}

} // namespace Xlsm::Load

namespace Xlsm::Load {

void Theme(CXlsmStgLoader& loader, const std::string& text)
{
    ThemeDocument(loader.book, text, u"xl/theme/theme1.xml");
}

} // namespace Xlsm::Load
