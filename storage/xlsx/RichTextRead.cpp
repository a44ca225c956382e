// Formatted text of both vocabularies into the model's rich text: DrawingML
// text bodies of shapes and charts (prefix a:) and SpreadsheetML runs of
// shared strings and comments. The same run reader serves both; which
// elements a run has tells the vocabulary.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/StylesPart.h"

#include "model/Book.h"
#include "model/RichText.h"
#include "workbook/LoadBudget.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace Xlsm::Load {

namespace RT = Spreadsheet::RichText;

namespace {

constexpr std::u16string_view kErrorLiterals[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                                  u"#NAME?", u"#NUM!",   u"#N/A",    u"#GETTING_DATA"};

// Hundredths of a point to whole points, halves up; 0 for none.
int32_t XlsxHundredthsToPoints(std::string_view text)
{
    const auto value = Xml::ToInteger(text);
    if (!value || *value <= 0 || *value > 100000000)
        return 0;
    return static_cast<int32_t>((*value + 50) / 100);
}

// A face name that is not a theme font reference ("+mn-lt").
bool XlsxUsableFace(std::string_view face)
{
    return face.find('+') == std::string_view::npos && face.find('-') == std::string_view::npos;
}

void XlsxSetAlign(int32_t& word, int32_t clear, int32_t set) { word = (word & ~clear) | set; }

// A written underline kind: a cell's runs name it "single", "double",
// "singleAccounting" or "doubleAccounting", drawings "sng", "dbl", "heavy",
// "wavyDbl" and a dozen more looks of one or two lines. Every kind but
// "none" (or a Boolean false) underlines; the double ones twice.
struct XlsxUnderline {
    bool on = false;
    bool twice = false;
};

XlsxUnderline XlsxUnderlineKind(std::string_view kind)
{
    if (Xml::EqualsNoCase(kind, "none") || !Xml::ToBool(kind, true))
        return {};
    const bool twice = Xml::EqualsNoCase(kind, "double") || Xml::EqualsNoCase(kind, "doubleAccounting") ||
                       Xml::EqualsNoCase(kind, "dbl") || Xml::EqualsNoCase(kind, "wavyDbl");
    return {true, twice};
}

// A run's own "none" is kept as an underline switched off, so that it
// wins over its paragraph's default (a title underlined but for one run);
// a paragraph's default that names none leaves the underline unset.
void XlsxSetUnderline(RT::Style& style, std::string_view kind, bool keepOff)
{
    const XlsxUnderline underline = XlsxUnderlineKind(kind);
    if (!underline.on && !keepOff)
        return;
    style.fontUnderline = underline.on;
    style.fontDoubleUnderline = underline.twice;
    style.mask |= RT::Style::MaskUnderline;
}

} // namespace

bool Text::IsErrorLiteral(std::u16string_view text)
{
    for (std::u16string_view literal : kErrorLiterals)
        if (Xml::EqualsNoCase(Xml::Narrow(text), Xml::Narrow(literal)))
            return true;
    return false;
}

void Text::Runs(const Xml::CElement& element, Items& items, std::string_view ns, WbLib::CLoadBudget& budget)
{
    for (const Xml::CElement& child : element.Children()) {
        const bool plain = ns == Xml::MainNs && child.Is(ns, "t");
        if (plain || child.Is(ns, "p") || child.Is(ns, "r") || child.Is(ns, "fld"))
            budget.Spend(WbLib::LoadKind::TextRuns, 1);
        if (child.Is(ns, "p")) {
            auto paragraph = Spreadsheet::MakeShared<RT::P>();
            Paragraph(child, *paragraph, ns, budget);
            items.Insert(paragraph);
        } else if (child.Is(ns, "r")) {
            auto run = Spreadsheet::MakeShared<RT::Div>();
            Run(child, *run, ns);
            items.Insert(run);
        } else if (child.Is(ns, "fld")) {
            auto field = Spreadsheet::MakeShared<RT::Field>();
            Run(child, *field, ns);
            if (const Xml::CElement properties = child.Child(ns, "pPr"))
                ParagraphProperties(properties, *field, ns);
            items.Insert(field);
        } else if (plain) {
            // SpreadsheetML text outside any run (a comment's or a string's
            // leading plain text) is part of the text too.
            const std::u16string text = Xml::CellText(child.Text());
            if (!text.empty())
                items.Insert(Spreadsheet::MakeShared<RT::Div>(text));
        }
    }
}

void Text::Paragraph(const Xml::CElement& paragraph, RT::Item& item, std::string_view ns, WbLib::CLoadBudget& budget)
{
    Runs(paragraph, item, ns, budget);
    if (const Xml::CElement properties = paragraph.Child(ns, "pPr"))
        ParagraphProperties(properties, item, ns);
}

void Text::ParagraphProperties(const Xml::CElement& properties, RT::Item& item, std::string_view ns)
{
    RT::Style& style = item.GetStyle();
    const std::string align = properties.AttributeOr(Xml::NoNs, "algn");
    if (Xml::EqualsNoCase(align, "ctr"))
        XlsxSetAlign(style.textAlign, 0x1 | 0x4 | 0x200, 0x2);
    else if (Xml::EqualsNoCase(align, "l"))
        XlsxSetAlign(style.textAlign, 0x2 | 0x4 | 0x200, 0x1);
    else if (Xml::EqualsNoCase(align, "r"))
        XlsxSetAlign(style.textAlign, 0x1 | 0x2 | 0x200, 0x4);
    else if (Xml::EqualsNoCase(align, "just"))
        XlsxSetAlign(style.textAlign, 0x1 | 0x2 | 0x4 | 0x200, 0x100);
    if (const Xml::CElement defaults = properties.Child(ns, "defRPr")) {
        DefaultRunProperties(defaults, style);
        style.defRPr = true;
    }
}

void Text::DefaultRunProperties(const Xml::CElement& properties, RT::Style& style)
{
    if (Xml::ToBool(properties.AttributeOr(Xml::NoNs, "b"), false) && !style.fontBold) {
        style.fontBold = true;
        style.mask |= RT::Style::MaskBold;
    }
    // Drawings name the kind (u="sng", u="dbl"), not a Boolean.
    if (const std::optional<std::string> kind = properties.Attribute(Xml::NoNs, "u"); kind && !style.fontUnderline)
        XlsxSetUnderline(style, *kind, false);
    if (const int32_t size = XlsxHundredthsToPoints(properties.AttributeOr(Xml::NoNs, "sz")))
        style.SetFontSize(size);
    if (properties.Child(Xml::DrawingNs, "ea") || properties.Child(Xml::DrawingNs, "cs")) {
        std::string face = properties.Child(Xml::DrawingNs, "ea").AttributeOr(Xml::NoNs, "typeface");
        if (face.empty())
            face = properties.Child(Xml::DrawingNs, "cs").AttributeOr(Xml::NoNs, "typeface");
        if (XlsxUsableFace(face))
            style.SetFontName(Xml::Wide(face));
    }
    Spreadsheet::Color color;
    if (Impl::ReadColor(properties.Child(Xml::DrawingNs, "solidFill"), Xml::DrawingNs, color))
        style.SetFontColor(color);
    const std::string position = properties.Child(Xml::DrawingNs, "vertAlign").AttributeOr(Xml::NoNs, "val");
    if (Xml::EqualsNoCase(position, "subscript"))
        style.vertAlign = 1;
    else if (Xml::EqualsNoCase(position, "superscript"))
        style.vertAlign = 2;
}

void Text::Run(const Xml::CElement& run, RT::Item& item, std::string_view ns)
{
    if (const Xml::CElement properties = run.Child(ns, "rPr")) {
        RT::Style& style = item.GetStyle();
        // SpreadsheetML's <b val="0"/> turns bold off, as its schema says.
        const Xml::CElement boldChild = properties.Child(ns, "b");
        if ((boldChild && Xml::ToBool(boldChild.AttributeOr(Xml::NoNs, "val"), true)) ||
            Xml::ToBool(properties.AttributeOr(Xml::NoNs, "b"), false)) {
            style.fontBold = true;
            style.mask |= RT::Style::MaskBold;
        }
        // A cell's runs write <i/> and <strike/>, drawings i="1" and
        // strike="sngStrike".
        const Xml::CElement italicChild = properties.Child(ns, "i");
        if ((italicChild && Xml::ToBool(italicChild.AttributeOr(Xml::NoNs, "val"), true)) ||
            Xml::ToBool(properties.AttributeOr(Xml::NoNs, "i"), false)) {
            style.fontItalic = true;
            style.mask |= RT::Style::MaskItalic;
        }
        const Xml::CElement strikeChild = properties.Child(ns, "strike");
        const std::string strike = properties.AttributeOr(Xml::NoNs, "strike");
        if ((strikeChild && Xml::ToBool(strikeChild.AttributeOr(Xml::NoNs, "val"), true)) ||
            (!strike.empty() && !Xml::EqualsNoCase(strike, "noStrike"))) {
            style.fontStrike = true;
            style.mask |= RT::Style::MaskStrike;
        }
        // A cell's runs give the kind as <u val="double"/> (no value is a
        // single line), drawings as u="sng" or u="dbl".
        if (const Xml::CElement underlineChild = properties.Child(ns, "u"))
            XlsxSetUnderline(style, underlineChild.Attribute(Xml::NoNs, "val").value_or("single"), true);
        else if (const std::optional<std::string> kind = properties.Attribute(Xml::NoNs, "u"))
            XlsxSetUnderline(style, *kind, true);
        Xml::CElement faceElement = properties.Child(ns, "ea");
        if (!faceElement)
            faceElement = properties.Child(ns, "latin");
        const std::string face = faceElement.AttributeOr(Xml::NoNs, "typeface");
        if (!face.empty() && XlsxUsableFace(face))
            style.SetFontName(Xml::Wide(face));
        if (const Xml::CElement size = properties.Child(ns, "sz")) {
            // A run's size is kept as written (10.5), as a cell font's is.
            const auto points = Xml::ToDouble(size.AttributeOr(Xml::NoNs, "val"));
            const double kept = points && std::fabs(*points) < 1e6 ? *points : 0;
            if (kept != 0) {
                style.SetFontSize(kept);
                if (kept < 8)
                    style.SetFontName(u"Small Fonts");
            }
        } else if (const int32_t points = XlsxHundredthsToPoints(properties.AttributeOr(Xml::NoNs, "sz"))) {
            style.SetFontSize(points);
        }
        const std::string position = properties.Child(ns, "vertAlign").AttributeOr(Xml::NoNs, "val");
        if (Xml::EqualsNoCase(position, "subscript"))
            style.vertAlign = 1;
        else if (Xml::EqualsNoCase(position, "superscript"))
            style.vertAlign = 2;
        Spreadsheet::Color color;
        if (Impl::ReadColor(properties, ns, color) ||
            Impl::ReadColor(properties.Child(ns, "solidFill"), ns, color))
            style.SetFontColor(color);
        const std::string rFont = properties.Child(ns, "rFont").AttributeOr(Xml::NoNs, "val");
        if (!rFont.empty())
            style.SetFontName(Xml::Wide(rFont));
    }
    // Only an error literal is dropped: "#1 priority" is text like any other.
    const std::string written = run.Child(ns, "t").Text();
    const std::u16string text = ns == Xml::MainNs ? Xml::CellText(written) : Xml::Wide(written);
    if (!text.empty() && !IsErrorLiteral(text))
        item.SetText(text);
}

void Text::Body(const Xml::CElement& body, RT::Text& text, WbLib::CLoadBudget& budget)
{
    auto block = Spreadsheet::MakeShared<RT::Block>();
    text.Insert(block);
    const std::string anchor = body.Child(Xml::DrawingNs, "bodyPr").AttributeOr(Xml::NoNs, "anchor");
    int32_t& word = text.GetStyle().textAlign;
    if (Xml::EqualsNoCase(anchor, "t"))
        XlsxSetAlign(word, 0x20 | 0x40, 0x10);
    else if (Xml::EqualsNoCase(anchor, "ctr"))
        XlsxSetAlign(word, 0x10 | 0x40, 0x20);
    else if (Xml::EqualsNoCase(anchor, "b"))
        XlsxSetAlign(word, 0x10 | 0x20, 0x40);
    Runs(body, *block, Xml::DrawingNs, budget);
}

void Text::Rich(const Xml::CElement& element, RT::Text& text, WbLib::CLoadBudget& budget)
{
    auto block = Spreadsheet::MakeShared<RT::Block>();
    text.Insert(block);
    Runs(element, *block, Xml::DrawingNs, budget);
}

void Text::ChartText(const Xml::CElement& element, RT::Text& text, Spreadsheet::Book& book,
                     WbLib::CLoadBudget& budget)
{
    for (const Xml::CElement& child : element.Children()) {
        if (child.Is(Xml::ChartNs, "rich")) {
            Body(child, text, budget);
        } else if (child.Is(Xml::ChartNs, "strRef")) {
            const std::u16string formula = Xml::Wide(child.Child(Xml::ChartNs, "f").Text());
            if (formula.empty())
                continue;
            auto block = Spreadsheet::MakeShared<RT::Block>();
            const Xml::CElement point = child.Child(Xml::ChartNs, "strCache").Child(Xml::ChartNs, "pt");
            Spreadsheet::SharedPtr<RT::StrRef> reference;
            if (point) {
                reference = Spreadsheet::MakeShared<RT::StrRef>(&book, book.ResolveReference(formula));
                reference->SetText(Xml::Wide(point.Child(Xml::ChartNs, "v").Text()));
            } else {
                // Without a cached text the cell gives it: a reference set
                // after construction is read from its cell when first asked.
                reference = Spreadsheet::MakeShared<RT::StrRef>(&book, _st_ref());
                reference->SetReference(book.ResolveReference(formula));
            }
            block->Insert(reference);
            text.Insert(block);
        } else if (child.Is(Xml::ChartNs, "v")) {
            const std::u16string literal = Xml::Wide(child.Text());
            if (literal.empty())
                continue;
            auto block = Spreadsheet::MakeShared<RT::Block>();
            block->Insert(Spreadsheet::MakeShared<RT::Div>(literal));
            text.Insert(block);
        }
    }
}

void Text::Comment(const Xml::CElement& comment, RT::Text& text, WbLib::CLoadBudget& budget)
{
    const Xml::CElement body = comment.Child(Xml::MainNs, "text");
    if (!body)
        return;
    auto block = Spreadsheet::MakeShared<RT::Block>();
    text.Insert(block);
    Runs(body, *block, Xml::MainNs, budget);
}

} // namespace Xlsm::Load
