// A sheet's print settings (margins, page setup, headers and footers) and
// its protection options, read from a worksheet or chartsheet element.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/WorksheetPart.h"

#include "workbook/LoadBudget.h"

#include "model/Color.h"
#include "model/PrintHeaders.h"
#include "model/PrintSettings.h"
#include "model/ProtectionOptions.h"
#include "model/Sheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;

namespace {

namespace Header = Spreadsheet::Print::Header;

// Inches as thousandths, truncated toward zero; a missing or odd value is 0.
int32_t XlsxMargin(const CElement& element, std::string_view name)
{
    const auto text = element.Attribute(NoNs, name);
    const auto value = text ? Xml::ToDouble(*text) : std::nullopt;
    // The bound also protects the cast below: 1e6 inches make 1e9 thousandths, which still fits an
    // int32_t.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e6)
        return 0;
    // The tiny nudge away from zero makes up for binary rounding before the cast truncates: a
    // product of 699.9999999999999 gives 700 and not 699, while 700.6 still gives 700.
    return static_cast<int32_t>(*value * 1000.0 + (*value >= 0 ? 1e-9 : -1e-9));
}

// A page count of fitToWidth / fitToHeight; none (all ones) when missing.
int32_t XlsxPages(const CElement& element, std::string_view name)
{
    const auto text = element.Attribute(NoNs, name);
    const auto value = text ? Xml::ToInteger(*text) : std::nullopt;
    // A 0 in the file is kept as 0, apart from None, which stands for a value that is missing,
    // unreadable, negative or above 32767.
    if (!value || *value < 0 || *value > 32767)
        return Spreadsheet::PageSetup::None;
    return static_cast<int32_t>(*value);
}

// The manual breaks of a rowBreaks / colBreaks element: each id is the
// first row (column) of a new page, 0-based. Breaks a writer kept only as
// where its own automatic breaks fell are not the book's.
std::vector<int32_t> XlsxManualBreaks(const CElement& root, std::string_view list, int64_t limit)
{
    std::vector<int32_t> starts;
    const CElement breaks = root.Child(MainNs, list);
    if (!breaks)
        return starts;
    for (const CElement& brk : breaks.Children(MainNs, "brk")) {
        const auto id = Xml::ToInteger(brk.AttributeOr(NoNs, "id"));
        // The id counts the rows before the break, which is also the 0-based index of the row
        // after it: id 5 breaks below the fifth row and starts a page at index 5. An id of 0 would
        // break before the first row and is dropped. A break without "man" counts as automatic.
        // File order and duplicates are kept.
        if (id && *id > 0 && *id <= limit && Xml::ToBool(brk.AttributeOr(NoNs, "man"), false))
            starts.push_back(static_cast<int32_t>(*id));
    }
    return starts;
}

int XlsxHexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // The negative result marks the end of a run of digits for the callers, which test the sign
    // before they use the value.
    return -1;
}

// "&K" followed by RRGGBB or TT+NNN / TT-NNN; the position moves past what
// was read.
Spreadsheet::Color XlsxHeaderColor(std::u16string_view text, size_t& at)
{
    // Past the end of the text this gives -1 as for a character that is no digit, so the tests
    // below need no bounds check of their own.
    auto hexAt = [&](size_t i) { return i < text.size() ? XlsxHexDigit(text[i]) : -1; };
    // The theme form is tried first, because its two leading hex digits would also pass as the
    // start of an RGB value; the sign in third place tells them apart. It needs six characters
    // from the position on, as many as RRGGBB.
    if (at + 5 < text.size() + 0 && at + 2 < text.size() && (text[at + 2] == u'+' || text[at + 2] == u'-') &&
        hexAt(at) >= 0 && hexAt(at + 1) >= 0) {
        const uint32_t theme = static_cast<uint32_t>(hexAt(at) * 16 + hexAt(at + 1));
        int tint = 0;
        size_t i = at + 3;
        for (; i < text.size() && i < at + 6 && text[i] >= u'0' && text[i] <= u'9'; ++i)
            tint = tint * 10 + (text[i] - u'0');
        const double sign = text[at + 2] == u'-' ? -1.0 : 1.0;
        at = i;
        // "04-025" gives theme 4 and tint 25, so -0.25, and the position has moved by six.
        return Spreadsheet::Color::FromTheme(theme, sign * tint / 100.0);
    }
    uint32_t rgb = 0;
    size_t i = at;
    // At most six digits are taken, so digits of the text that follows the colour stay text. A
    // shorter run fills the low end ("FF" is 0x0000FF), and with no digit at all the value is 0
    // and the position stays.
    for (; i < text.size() && i < at + 6 && hexAt(i) >= 0; ++i)
        rgb = rgb * 16 + static_cast<uint32_t>(hexAt(i));
    at = i;
    return Spreadsheet::Color::FromRgb(Spreadsheet::ColorRefFromHex(rgb));
}

} // namespace

std::u16string Load::SheetCodeName(const CElement& root)
{
    const CElement properties = root.Child(MainNs, "sheetPr");
    return properties ? Xml::Wide(properties.AttributeOr(NoNs, "codeName")) : std::u16string();
}

int32_t Load::PrintScale(const CElement& pageSetup)
{
    const auto scale = pageSetup ? Xml::ToInteger(pageSetup.AttributeOr(NoNs, "scale", "100")) : std::nullopt;
    // A scale outside 10 to 400 falls back to 100 and is not clamped: 500 gives 100, not 400.
    return scale && *scale >= 10 && *scale <= 400 ? static_cast<int32_t>(*scale) : 100;
}

int32_t Load::PrintOrientation(const CElement& pageSetup)
{
    // Only the exact word "landscape" gives 1; a missing element or attribute and every other
    // value give 0.
    return pageSetup && pageSetup.AttributeOr(NoNs, "orientation") == "landscape" ? 1 : 0;
}

int32_t Load::PaperCode(const CElement& pageSetup)
{
    const auto paper = pageSetup ? Xml::ToInteger(pageSetup.AttributeOr(NoNs, "paperSize", "1")) : std::nullopt;
    // Code 0 is kept as read; a code that is negative, unreadable or wider than 16 bits becomes 1,
    // the same as a missing one.
    return paper && *paper >= 0 && *paper <= 0xFFFF ? static_cast<int32_t>(*paper) : 1;
}

bool Load::FitsToPage(const CElement& root)
{
    const CElement properties = root.Child(MainNs, "sheetPr");
    // A missing sheetPr yields an empty element here, which the next line reads as not fitting to
    // the page.
    const CElement fit = properties ? properties.Child(MainNs, "pageSetUpPr") : CElement();
    return fit && Xml::ToBool(fit.AttributeOr(NoNs, "fitToPage"), false);
}

void Load::ReadPageSetup(const CElement& root, Spreadsheet::Sheet& sheet)
{
    if (const CElement properties = root.Child(MainNs, "sheetPr")) {
        Spreadsheet::Color tab;
        // The tab colour is set only when ReadColor succeeds, so a colour that cannot be read
        // leaves the sheet's own untouched.
        if (const CElement color = properties.Child(MainNs, "tabColor"); color && Impl::ReadColor(color, MainNs, tab))
            sheet.SetTabColor(tab);
    }
    // This flag comes from sheetPr, so it is set whether or not the sheet has a pageSetup element.
    sheet.GetPageSetup().SetFitToPage(FitsToPage(root));
    // The settings are changed in this local object and take effect only with SetPageSettings at
    // the end. What a missing pageMargins or pageSetup would have set keeps the sheet's present
    // value.
    Spreadsheet::Print::PageSettings settings = sheet.GetPageSettings();
    if (const CElement margins = root.Child(MainNs, "pageMargins")) {
        // Once pageMargins is there all six are written, so an attribute it lacks sets that margin
        // to 0 and does not keep the old one.
        settings.margins.left = XlsxMargin(margins, "left");
        settings.margins.right = XlsxMargin(margins, "right");
        settings.margins.top = XlsxMargin(margins, "top");
        settings.margins.bottom = XlsxMargin(margins, "bottom");
        settings.margins.header = XlsxMargin(margins, "header");
        settings.margins.footer = XlsxMargin(margins, "footer");
    }
    if (const CElement setup = root.Child(MainNs, "pageSetup")) {
        settings.orientation = PrintOrientation(setup);
        Spreadsheet::PageSetup& page = sheet.GetPageSetup();
        page.SetFitToPagesTall(XlsxPages(setup, "fitToHeight"));
        page.SetFitToPagesWide(XlsxPages(setup, "fitToWidth"));
        page.SetScale(PrintScale(setup));
        settings.format = PaperCode(setup);
        // The paper is given by its code alone, so a custom size the settings held before is
        // cleared with it.
        settings.customWidth = 0;
        settings.customHeight = 0;
        page.SetOrder(setup.AttributeOr(NoNs, "pageOrder") == "overThenDown" ? Spreadsheet::PageSetup::OverThenDown
                                                                              : Spreadsheet::PageSetup::DownThenOver);
    }
    // The sheet's last row and column start no page after them.
    constexpr int64_t kLastRow = 1048575;
    // Both limits are the last 0-based index and are allowed themselves: id 1048575 starts a page
    // with the last row, and 1048576, a break below it, is dropped.
    constexpr int64_t kLastColumn = 16383;
    // Both lists are replaced even where the element is missing, which leaves the sheet with no
    // manual breaks in that direction.
    sheet.GetPageSetup().SetRowBreaks(XlsxManualBreaks(root, "rowBreaks", kLastRow));
    sheet.GetPageSetup().SetColumnBreaks(XlsxManualBreaks(root, "colBreaks", kLastColumn));
    sheet.SetPageSettings(settings);
}

// Reads the text in one pass: plain characters gather in literal, and each "&" code first flushes
// them as a Text item, then adds its own item or changes the section. "&LPage &P of &N" fills the
// left area with "Page ", CurrentPage, " of " and TotalPages. An empty text gives a null pointer,
// not an empty header.
Spreadsheet::SharedPtr<Header::Header> Load::ParseHeaderText(std::u16string_view text)
{
    if (text.empty())
        return {};
    auto header = Spreadsheet::MakeShared<Header::Header>();
    // Null until the first section code; add sends items to the centre until then. A section named
    // twice is continued, not restarted.
    Header::Area* section = nullptr;
    std::u16string literal;
    const auto add = [&](Spreadsheet::SharedPtr<Header::Item> item) {
        (section ? *section : header->Centre()).Insert(std::move(item));
    };
    const auto flush = [&] {
        if (!literal.empty())
            add(Spreadsheet::MakeShared<Header::Text>(std::move(literal)));
        // The string may have been moved from, which leaves its content unspecified, so it is
        // cleared before it gathers again.
        literal.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i++];
        if (c != u'&') {
            literal += c;
            continue;
        }
        // Flushing comes before the code is looked at, since the text gathered so far belongs to
        // the section still current: "A&RB" puts A in the centre and B on the right.
        flush();
        // A lone ampersand at the very end is dropped.
        if (i >= text.size())
            break;
        const char16_t code = text[i];
        // Codes are matched in upper case only. Each case must step i past what it used, or its
        // letter would be read again as text.
        switch (code) {
        case u'&': // a doubled ampersand is the ampersand itself
            // It joins the text that follows, so "A&&B" becomes two items, "A" and "&B".
            literal += u'&';
            ++i;
            break;
        case u'L': section = &header->Left(); ++i; break;
        case u'C': section = &header->Centre(); ++i; break;
        case u'R': section = &header->Right(); ++i; break;
        case u'A': add(Spreadsheet::MakeShared<Header::SheetName>()); ++i; break;
        case u'D': add(Spreadsheet::MakeShared<Header::Date>()); ++i; break;
        case u'T': add(Spreadsheet::MakeShared<Header::Time>()); ++i; break;
        case u'P': add(Spreadsheet::MakeShared<Header::CurrentPage>()); ++i; break;
        case u'N': add(Spreadsheet::MakeShared<Header::TotalPages>()); ++i; break;
        case u'F': add(Spreadsheet::MakeShared<Header::FileName>()); ++i; break;
        case u'Z': add(Spreadsheet::MakeShared<Header::FilePath>()); ++i; break;
        case u'G': add(Spreadsheet::MakeShared<Header::Picture>()); ++i; break;
        case u'B': add(Spreadsheet::MakeShared<Header::Toggle>(Header::Toggle::Bold)); ++i; break;
        case u'I': add(Spreadsheet::MakeShared<Header::Toggle>(Header::Toggle::Italic)); ++i; break;
        case u'U': add(Spreadsheet::MakeShared<Header::Toggle>(Header::Toggle::Underline)); ++i; break;
        case u'E': add(Spreadsheet::MakeShared<Header::Toggle>(Header::Toggle::DoubleUnderline)); ++i; break;
        case u'S': add(Spreadsheet::MakeShared<Header::Toggle>(Header::Toggle::Strike)); ++i; break;
        case u'X': add(Spreadsheet::MakeShared<Header::Toggle>(Header::Toggle::Superscript)); ++i; break;
        case u'Y': add(Spreadsheet::MakeShared<Header::Toggle>(Header::Toggle::Subscript)); ++i; break;
        case u'O': // outline and shadow are not drawn
        case u'H': ++i; break;
        case u'K': {
            ++i;
            auto color = Spreadsheet::MakeShared<Header::Color>();
            // XlsxHeaderColor moves i itself, past the digits it took, so reading goes on right
            // behind the colour.
            color->color = XlsxHeaderColor(text, i);
            add(color);
            break;
        }
        case u'"': {
            ++i;
            auto font = Spreadsheet::MakeShared<Header::FontName>();
            // The face ends at the comma and the style at the closing quotation mark: "Arial,Bold"
            // gives face Arial and style Bold. Without a comma the style stays empty; without a
            // closing mark the name runs to the end of the text.
            while (i < text.size() && text[i] != u',' && text[i] != u'"')
                font->face += text[i++];
            if (i < text.size() && text[i] == u',') {
                ++i;
                while (i < text.size() && text[i] != u'"')
                    font->style += text[i++];
            }
            if (i < text.size())
                ++i;  // the closing quotation mark
            add(font);
            break;
        }
        default:
            if (code >= u'0' && code <= u'9') {
                // Every digit after the ampersand is the size's; a size no
                // font has changes nothing.
                int32_t size = 0;
                // The cap keeps a long run of digits from overflowing, yet all of them are still
                // stepped over. "&12 2024" is size 12 and the text " 2024", but "&122024" is one
                // run that ends at the cap and adds no item.
                for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
                    size = std::min(size * 10 + (text[i] - u'0'), 1000);
                if (size >= 1 && size <= 409)
                    add(Spreadsheet::MakeShared<Header::FontSize>(size));
            }
            // Any other code makes no item and is read again as text.
            break;
        }
    }
    // Text after the last code has no further "&" to flush it.
    flush();
    return header;
}

void Load::ReadHeaderFooter(const CElement& root, Spreadsheet::Sheet& sheet, WbLib::CLoadBudget& budget)
{
    const CElement element = root.Child(MainNs, "headerFooter");
    if (!element)
        return;
    Spreadsheet::SheetHeaders& headers = sheet.GetHeaders();
    headers.alignWithMargins = Xml::ToBool(element.AttributeOr(NoNs, "alignWithMargins"), false);
    headers.differentFirst = Xml::ToBool(element.AttributeOr(NoNs, "differentFirst"), false);
    const auto parse = [&](std::string_view name) {
        const CElement child = element.Child(MainNs, name);
        // A missing child gives a null pointer, as an empty text does, and the assignments below
        // then replace whatever header the sheet held.
        if (!child)
            return Spreadsheet::SheetHeaders::HeaderPtr();
        std::string text = child.Text();
        // The text is charged to the budget by its length in bytes before it is widened and
        // parsed, so the charge comes ahead of the items made from it.
        budget.SpendChars(WbLib::LoadKind::HeaderTexts, text.size());
        return ParseHeaderText(Xml::Wide(text));
    };
    // All six are stored whatever differentFirst says; the flag is only recorded beside them.
    headers.evenFooter = parse("evenFooter");
    headers.evenHeader = parse("evenHeader");
    headers.firstFooter = parse("firstFooter");
    headers.firstHeader = parse("firstHeader");
    headers.oddFooter = parse("oddFooter");
    headers.oddHeader = parse("oddHeader");
}

// Ties each attribute of sheetProtection to its flag in the options. The last field is true where
// the attribute names a lock and the flag the permission, so the value is turned round on reading.
// The table is built once and lives on, so the reference stays valid.
const std::vector<Load::SheetProtectionBit>& Load::SheetProtectionBits()
{
    // formatCells … autoFilter, pivotTables say an action is locked on the protected
    // sheet (missing: locked); the options hold the allowed actions.
    static const std::vector<SheetProtectionBit> kBits = {
        {"objects", 0x2, false},           {"sheet", 0x4, false},
        {"scenarios", 0x8, false},         {"formatCells", 0x20, true},
        {"formatColumns", 0x40, true},     {"formatRows", 0x80, true},
        {"insertColumns", 0x100, true},    {"insertRows", 0x200, true},
        {"insertHyperlinks", 0x400, true}, {"deleteColumns", 0x800, true},
        {"deleteRows", 0x1000, true},      {"sort", 0x2000, true},
        {"autoFilter", 0x4000, true},      {"pivotTables", 0x8000, true},
        {"selectLockedCells", 0x10000, false},
        {"selectUnlockedCells", 0x20000, false},
    };
    return kBits;
}

Spreadsheet::SharedPtr<Spreadsheet::Protection::OptionsDatasheet> Load::SheetProtectionOf(const CElement& element)
{
    // No element means no protection, told by a null pointer, which is different from options with
    // every flag off.
    if (!element)
        return {};
    auto options = Spreadsheet::MakeShared<Spreadsheet::Protection::OptionsDatasheet>();
    const std::string password = element.AttributeOr(NoNs, "password");
    if (!password.empty()) {
        uint32_t hash = 0;
        for (char c : password) {
            const int digit = XlsxHexDigit(static_cast<char16_t>(static_cast<unsigned char>(c)));
            if (digit < 0)
                break;
            // The mask keeps the last four hex digits: "1CC1A" ends as 0xCC1A. Reading stops at
            // the first character that is no hex digit.
            hash = (hash * 16 + static_cast<uint32_t>(digit)) & 0xFFFF;
        }
        options->SetPasswordHash(static_cast<uint16_t>(hash));
    }
    options->SetAlgorithmName(Xml::Wide(element.AttributeOr(NoNs, "algorithmName")));
    options->hashValue = Xml::Wide(element.AttributeOr(NoNs, "hashValue"));
    options->saltValue = Xml::Wide(element.AttributeOr(NoNs, "saltValue"));
    const auto spin = Xml::ToInteger(element.AttributeOr(NoNs, "spinCount"));
    // A count that is missing, unreadable, not positive or wider than 32 bits becomes 0.
    options->spinCount = spin && *spin > 0 && *spin <= 0xFFFFFFFFLL ? static_cast<uint32_t>(*spin) : 0;
    for (const SheetProtectionBit& entry : SheetProtectionBits()) {
        const std::string value = element.AttributeOr(NoNs, entry.attribute);
        // The second argument is the fallback for a text that is no boolean, so a number such as
        // "2" still counts as on.
        const bool on = Xml::ToBool(value, Xml::ToInteger(value).value_or(0) != 0);
        // An action is allowed only where the file says plainly it is not
        // locked: a value no reader agrees on keeps the lock.
        const bool unlocked = Xml::ToBoolean(value) == false || Xml::ToInteger(value) == 0;
        // For a lock, formatCells="0" sets 0x20, while "1", an unreadable value or a missing
        // attribute leaves it off. The others are taken as they stand: sheet="1" sets 0x4.
        options->SetFlag(entry.bit, entry.locks ? unlocked : on);
    }
    return options;
}

void Load::ReadSheetProtection(const CElement& root, Spreadsheet::Sheet& sheet)
{
    // A sheet without the element keeps the protection it has.
    if (auto options = SheetProtectionOf(root.Child(MainNs, "sheetProtection")))
        sheet.SetProtection(options);
}

} // namespace Xlsm
