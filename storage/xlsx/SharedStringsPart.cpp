// The shared-string table: on load, each entry's plain text (the runs
// joined) and, for an entry made of runs, its rich text; on save, the
// collected strings, those of rich text with their runs.

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartPaths.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/SheetDataStream.h"
#include "storage/xlsx/StylesPart.h"

#include "foundation/Assert.h"
#include "foundation/NumberText.h"
#include "model/Exception.h"
#include "model/RichText.h"
#include "workbook/extractors/SharedStrings.h"

#include <algorithm>
#include <cstdio>

namespace Xlsm {

namespace {

// The table's entries are handed to the package writer in pieces of about
// this size.
constexpr size_t kXlsxSharedStringsPiece = size_t{64} << 10;

// The shared-strings part the workbook's relationships name.
std::u16string XlsxSharedStringsPath(const CRoot& root)
{
    return Save::BookPartPath(root, u"sharedStrings", u"xl/sharedStrings.xml");
}

void XlsxSharedString(CXlsmStgLoader& loader, const Xml::CElement& entry, size_t index)
{
    std::u16string text;
    bool runs = false;
    for (const Xml::CElement& child : entry.Children()) {
        if (child.Is(Xml::MainNs, "t")) {
            text += Xml::CellText(child.Text());
        } else if (child.Is(Xml::MainNs, "r")) {
            runs = true;
            text += Xml::CellText(child.Child(Xml::MainNs, "t").Text());
        }
    }
    loader.budget.SpendText(text.size() * sizeof(char16_t));
    loader.strings[index] = std::move(text);
    if (!runs)
        return;
    auto rich = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
    auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
    rich->Insert(block);
    Load::Text::Runs(entry, *block, Xml::MainNs, loader.budget);
    loader.richStrings[index] = rich;
}

// The entries of the table, counted on its text before the document model
// is built, so that a table past the load's budget is refused before it
// takes the memory; nullopt when the text does not scan (the parse then
// says why).
std::optional<size_t> XlsxCountSharedStrings(const std::string& text)
{
    using namespace XmlLib::Parser;
    try {
        size_t at = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
        at = SkipPrologue(text, at);
        if (at >= text.size() || text[at] != '<')
            return std::nullopt;
        const StartTag root = ScanStartTag(text, at + 1);
        if (root.empty)
            return 0;
        size_t count = 0;
        if (!Load::CSheetDataScanner(text, root.end).Run([&](const Load::SheetDataChild& entry) { count += entry.first; }))
            return std::nullopt;
        return count;
    } catch (const XmlLib::CExceptionInvalidFormat&) {
        return std::nullopt;
    }
}

// A cell's text as the element text of an entry, in UTF-8: the characters
// markup takes escaped, and control characters XML cannot hold left out;
// an unpaired surrogate is written as U+FFFD. Written straight into the
// piece, without a converted copy of each text.
void XlsxAppendEscapedText(std::string& out, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // A run of characters written as they are goes in at once.
        size_t run = i;
        while (run < text.size() && text[run] >= 0x20 && text[run] < 0x80 && text[run] != u'&' && text[run] != u'<' &&
               text[run] != u'>' && text[run] != u'"')
            ++run;
        if (run != i) {
            const size_t at = out.size();
            out.resize(at + (run - i));
            for (char* to = out.data() + at; i < run; ++i)
                *to++ = static_cast<char>(text[i]);
            if (i == text.size())
                break;
        }
        const char32_t unit = text[i];
        if (unit < 0x80) {
            switch (unit) {
            case u'&': out += "&amp;"; break;
            case u'<': out += "&lt;"; break;
            case u'>': out += "&gt;"; break;
            case u'"': out += "&quot;"; break;
            case u'\r': out += "&#13;"; break;
            default:
                if (unit >= 0x20 || unit == u'\t' || unit == u'\n')
                    out += static_cast<char>(unit);
            }
            continue;
        }
        char32_t point = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            point = 0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            point = 0xFFFD;
        if (point < 0x800) {
            out += static_cast<char>(0xC0 | point >> 6);
        } else if (point < 0x10000) {
            out += static_cast<char>(0xE0 | point >> 12);
            out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | point >> 18);
            out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        }
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// An entry's text as the element text of a <t>.
void XlsxAppendEntryText(std::string& out, std::u16string_view text)
{
    if (Xml::NeedsCellEscapes(text))
        XlsxAppendEscapedText(out, Xml::EscapedCellText(text));
    else
        XlsxAppendEscapedText(out, text);
}

// The looks of a run: those its levels of rich text set, the inner over
// the outer.
struct XlsxRunLooks {
    std::uint32_t mask = 0;
    bool bold = false, italic = false, strike = false, underline = false, twice = false;
    double size = 0;
    std::u16string name;
    Spreadsheet::Color color;
    std::uint8_t vertAlign = 0;

    void Apply(const Spreadsheet::RichText::Style& style)
    {
        using Spreadsheet::RichText::Style;
        mask |= style.mask;
        if (style.mask & Style::MaskBold)
            bold = style.fontBold;
        if (style.mask & Style::MaskItalic)
            italic = style.fontItalic;
        if (style.mask & Style::MaskStrike)
            strike = style.fontStrike;
        if (style.mask & Style::MaskUnderline) {
            underline = style.fontUnderline;
            twice = style.fontDoubleUnderline;
        }
        if (style.mask & Style::MaskSize)
            size = style.fontSize;
        if (style.mask & Style::MaskName)
            name = style.fontName;
        if (style.mask & Style::MaskColor)
            color = style.color;
        if (style.vertAlign != 0)
            vertAlign = style.vertAlign;
    }
};

void XlsxAppendRunColor(std::string& out, const std::string& prefix, const Spreadsheet::Color& color)
{
    using Spreadsheet::Color;
    char text[48] = {};
    if (color.Type == Color::ThemeColor && color.Val != ::Utils::Invalid<uint32_t>)
        std::snprintf(text, sizeof text, " theme=\"%u\"", static_cast<unsigned>(color.Val));
    else if (color.Type == Color::Rgb)
        std::snprintf(text, sizeof text, " rgb=\"%02X%02X%02X%02X\"", color.Alpha ? color.Alpha : 0xFFu,
                      Spreadsheet::RedOf(color.Clr), Spreadsheet::GreenOf(color.Clr), Spreadsheet::BlueOf(color.Clr));
    else if (color.Type == Color::Indexed && color.Val != ::Utils::Invalid<uint32_t>)
        std::snprintf(text, sizeof text, " indexed=\"%u\"", static_cast<unsigned>(color.Val));
    else
        return;
    out += "<" + prefix + "color" + text;
    if (color.Type == Color::ThemeColor && color.Tint != 0)
        out += " tint=\"" + ::Utils::FormatNumber<char>(color.Tint) + "\"";
    out += "/>";
}

// Writes the runs of rich text in the order they are laid out: each item's
// children first, then its own text.
class CXlsxRunWriter {
public:
    CXlsxRunWriter(std::string& out, const std::string& prefix) : m_out(out), m_prefix(prefix) {}

    void Items(const Spreadsheet::RichText::Item::Children& items, const XlsxRunLooks& outer)
    {
        namespace RT = Spreadsheet::RichText;
        for (unsigned i = 0; i < items.Count(); ++i) {
            const RT::Item& item = *items.Item(i);
            XlsxRunLooks looks = outer;
            looks.Apply(item.GetStyle());
            if (item.GetKind() == RT::Item::KindBold) {
                looks.bold = true;
                looks.mask |= RT::Style::MaskBold;
            }
            if (const auto* change = dynamic_cast<const RT::Font*>(&item)) {
                if (!change->name.empty()) {
                    looks.name = change->name;
                    looks.mask |= RT::Style::MaskName;
                }
                if (change->size > 0) {
                    looks.size = change->size;
                    looks.mask |= RT::Style::MaskSize;
                }
            }
            Items(item, looks);
            Run(item.StoredText(), looks);
        }
    }

private:
    void Element(const char* name, const char* value = nullptr)
    {
        m_out += "<" + m_prefix + name;
        if (value)
            m_out += std::string(" val=\"") + value + "\"";
        m_out += "/>";
    }

    void Run(const std::u16string& text, const XlsxRunLooks& looks)
    {
        namespace RT = Spreadsheet::RichText;
        if (text.empty())
            return;
        m_out += "<" + m_prefix + "r>";
        // A run without properties shows in the cell's font.
        if (looks.mask != 0 || looks.vertAlign != 0) {
            m_out += "<" + m_prefix + "rPr>";
            if (looks.bold)
                Element("b");
            if (looks.italic)
                Element("i");
            if (looks.strike)
                Element("strike");
            if (looks.underline)
                Element("u", looks.twice ? "double" : nullptr);
            if (looks.vertAlign != 0)
                Element("vertAlign", looks.vertAlign == 1 ? "subscript" : "superscript");
            if ((looks.mask & RT::Style::MaskSize) && looks.size > 0)
                Element("sz", ::Utils::FormatNumber<char>(looks.size).c_str());
            if (looks.mask & RT::Style::MaskColor)
                XlsxAppendRunColor(m_out, m_prefix, looks.color);
            if ((looks.mask & RT::Style::MaskName) && !looks.name.empty()) {
                m_out += "<" + m_prefix + "rFont val=\"";
                XlsxAppendEscapedText(m_out, looks.name);
                m_out += "\"/>";
            }
            m_out += "</" + m_prefix + "rPr>";
        }
        m_out += "<" + m_prefix + "t xml:space=\"preserve\">";
        XlsxAppendEntryText(m_out, text);
        m_out += "</" + m_prefix + "t></" + m_prefix + "r>";
    }

    std::string& m_out;
    const std::string& m_prefix;
};

} // namespace

void Load::SharedStrings(CXlsmStgLoader& loader, const std::string& text)
{
    const std::optional<size_t> counted = XlsxCountSharedStrings(text);
    if (counted)
        loader.budget.SpendItems(*counted);
    const auto part = CXlsmStgLoader::ParsePart(u"xl/sharedStrings.xml", text);
    const Xml::CElement table = part->Root(Xml::MainNs, "sst");
    if (!table)
        return;
    // Every child takes an index, whatever its name, as cells count them.
    const std::vector<Xml::CElement> entries = table.Children();
    if (!counted)
        loader.budget.SpendItems(entries.size());
    loader.strings.assign(entries.size(), _st_variant(u""));
    loader.richStrings.assign(entries.size(), nullptr);
    for (size_t i = 0; i < entries.size(); ++i)
        XlsxSharedString(loader, entries[i], i);
}

void Save::SharedStrings(CRoot& root, SpreadsheetExtractors::CSharedStrings& strings, Spreadsheet::Book& book)
{
    // A package without the part keeps none: its worksheets then write
    // their texts in the cells (t="str"), which every reader takes.
    if (!AsDataFile(Utils::FindItem(root, XlsxSharedStringsPath(root))))
        return;
    strings.Collect(&book);
    SharedStringTable(root, strings);
}

void Save::SharedStringTable(CRoot& root, const SpreadsheetExtractors::CSharedStrings& strings)
{
    CDataFile* part = AsDataFile(Utils::FindItem(root, XlsxSharedStringsPath(root)));
    if (!part) {
        if (strings.TotalCount() != 0)
            throw Spreadsheet::Exception(u"File not found: sharedStrings.xml");
        return;
    }
    const std::string counts = " count=\"" + std::to_string(strings.TotalCount()) + "\" uniqueCount=\"" +
                               std::to_string(strings.UniqueCount()) + "\"";
    std::string head, tail, name;
    if (part->HeldDocument() && Xml::CPart(part->HeldDocument()).Root(Xml::MainNs, "sst")) {
        // The old entries, left in the source package when it was read, are
        // never read: the table is emptied.
        {
            const Xml::CPart parsed(part->HeldDocument());
            const Xml::CElement table = parsed.Root(Xml::MainNs, "sst");
            part->DropHeldRows();
            name = table.QualifiedName();
            XmlLib::Parser::NodePtr node = Xml::NodeOf(table);
            node->RemoveChildren();
            if (table.Prefix().empty())
                node->SetAttributeText("xmlns", Xml::Wide(Xml::MainNs));
            node->SetAttributeText("count", Xml::Wide(std::to_string(strings.TotalCount())));
            node->SetAttributeText("uniqueCount", Xml::Wide(std::to_string(strings.UniqueCount())));
            node->Commit();
        }
        const std::string& text = part->Document()->Text();
        if (strings.TotalCount() == 0)
            return;
        // The entries are spliced in as the package is written, a piece at
        // a time: appended one by one through the document they would cost
        // a move of the text grown so far each, and the table would never
        // be held whole. The emptied root is an empty-element tag, or holds
        // the white space a part parsed with its layout had before the
        // first entry.
        using namespace XmlLib::Parser;
        size_t at = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
        at = SkipPrologue(text, at);
        const StartTag tag = ScanStartTag(text, at + 1);
        if (tag.empty) {
            head = text.substr(0, tag.attributesEnd) + ">";
            tail = "</" + name + ">" + text.substr(tag.end);
        } else {
            const size_t close = text.find("</", tag.end);
            ::Utils::Assert(close != std::string::npos, u"Save::SharedStringTable: the table has no end tag.");
            head = text.substr(0, close);
            tail = text.substr(close);
        }
    } else {
        // The source's part holds no table a reader would take (cut off,
        // under another root or namespace): the whole part is written anew,
        // since the cells name entries of this table.
        part->DropHeldRows();
        name = "sst";
        head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" +
               std::string(Xml::MainNs) + "\"" + counts + ">";
        tail = "</sst>";
    }
    const std::string prefix = name.substr(0, name.find(':') == std::string::npos ? 0 : name.find(':') + 1);
    auto entries = [&strings, prefix](const CXmlFile::PieceSink& sink) {
        const std::string si = "<" + prefix + "si><" + prefix + "t";
        const std::string end = "</" + prefix + "t></" + prefix + "si>";
        std::string out;
        for (uint32_t number = 0; number < strings.UniqueCount(); ++number) {
            const std::u16string_view plain = strings.Strings()[number];
            if (const Spreadsheet::RichText::Text* rich = strings.RichText(number)) {
                out += "<" + prefix + "si>";
                XlsxRunLooks looks;
                looks.Apply(rich->GetStyle());
                CXlsxRunWriter runs(out, prefix);
                for (unsigned b = 0; b < rich->Count(); ++b)
                    runs.Items(*rich->Item(b), looks);
                out += "</" + prefix + "si>";
                continue;
            }
            out += si;
            // Readers drop white space at the ends of a text without it.
            if (!plain.empty() && (plain.front() == u' ' || plain.back() == u' ' || plain.front() == u'\t' ||
                                   plain.back() == u'\t' || plain.find(u'\n') != std::u16string_view::npos))
                out += " xml:space=\"preserve\"";
            out += '>';
            XlsxAppendEntryText(out, plain);
            out += end;
            if (out.size() >= kXlsxSharedStringsPiece) {
                sink(out);
                out.clear();
            }
        }
        sink(out);
    };
    part->SetFinalPieces(std::move(head), std::move(entries), std::move(tail));
}

} // namespace Xlsm
