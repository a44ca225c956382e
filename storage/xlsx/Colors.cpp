/*
 * Turns the colour texts of a package into Spreadsheet::Color values. ReadColor works on a whole
 * element: it passes each attribute to ColorAttribute and, only when none of them gives a colour,
 * walks the colour children and then applies the modifiers of the last DrawingML child. HexColor
 * and LooseInteger parse the numbers for both paths and report no failure; text without usable
 * digits becomes 0. A matched name replaces the whole colour, while the other forms write single
 * fields and leave the rest as the caller set them.
 */
#include "storage/xlsx/Colors.h"
#include "storage/xlsx/PartXml.h"

#include "foundation/Invalid.h"

#include <array>
#include <cstdlib>
#include <string>

namespace Xlsm::Load {

namespace {

// The -1 lets HexColor see where a run of digits ends; XlsxHexByte turns the same -1 into 0.
int XlsxHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two hexadecimal digits; a character that is no digit counts as 0.
uint8_t XlsxHexByte(char high, char low)
{
    const int h = XlsxHexDigit(high);
    const int l = XlsxHexDigit(low);
    return static_cast<uint8_t>((h < 0 ? 0 : h) * 16 + (l < 0 ? 0 : l));
}

struct XlsxNamedColor {
    std::string_view name;
    Spreadsheet::Color color;
};

const std::array<XlsxNamedColor, 15>& XlsxColorNames()
{
    using Spreadsheet::Color;
    // Built on the first call and kept, so the returned reference stays valid; the names view
    // string literals.
    static const std::array<XlsxNamedColor, 15> names = {{
        {"infoBackground", Color(Color::System, 1)},
        {"infoText", Color(Color::System, 2)},
        {"buttonFace", Color(Color::System, 3)},
        {"windowFrame", Color(Color::System, 4)},
        {"menu", Color(Color::System, 5)},
        {"highlight", Color(Color::System, 6)},
        {"highlightText", Color(Color::System, 7)},
        {"window", Color(Color::System, 8)},
        {"windowText", Color(Color::System, 9)},
        {"white", Color::FromRgb(Spreadsheet::MakeColorRef(255, 255, 255))},
        {"black", Color::FromRgb(0)},
        {"red", Color::FromRgb(Spreadsheet::MakeColorRef(255, 0, 0))},
        {"green", Color::FromRgb(Spreadsheet::MakeColorRef(0, 255, 0))},
        {"blue", Color::FromRgb(Spreadsheet::MakeColorRef(0, 0, 255))},
        {"none", Color()},
    }};
    return names;
}

// The position of a name is the value ReadColor stores in Val for a theme colour: lt1 is 0,
// accent1 is 4, phClr is 16. Reordering or inserting names changes what loaded colours mean.
constexpr std::string_view kSchemeNames[] = {"lt1",     "dk1",     "lt2",     "dk2",   "accent1",  "accent2",
                                             "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink",
                                             "bg1",     "bg2",     "tx1",     "tx2",   "phClr"};

// The alpha modifier in thousandths of a percent, as a byte.
uint8_t XlsxAlpha(int32_t val)
{
    // Widened to 64 bits because the product can pass the 32-bit range. 50000 gives 127 (127.5 cut
    // off), and values outside 0 to 100000 end at 0 or 255.
    const int64_t alpha = static_cast<int64_t>(val) * 255 / 100000;
    return static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

} // namespace

int32_t LooseInteger(std::string_view text)
{
    int64_t value = 0;
    bool negative = false;
    for (char c : text) {
        // The sign is only remembered here, so "1-2" gives -12. The limit is tested before each
        // digit is added, so value stays below 2^35; once it has passed the limit, further digits
        // are dropped.
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9' && value <= 0x7FFFFFFF)
            value = value * 10 + (c - '0');
    }
    if (value > 0x7FFFFFFF)
        value = 0x7FFFFFFF;
    // Since the magnitude is held at 0x7FFFFFFF first, the negation cannot overflow and the lowest
    // result is -2147483647.
    return static_cast<int32_t>(negative ? -value : value);
}

uint32_t HexColor(std::string_view text)
{
    text = Xml::SchemaTrimmed(text);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    // Exactly six characters are taken without a digit check, a non-digit counting as 0. For other
    // lengths the leading run of digits decides, so "FF8000;" still reads as FF8000, while a run
    // of eight gives 0.
    if (text.size() != 6) {
        size_t run = 0;
        while (run < text.size() && XlsxHexDigit(text[run]) >= 0)
            ++run;
        if (run == 3) {
            // "f80" becomes FF, 88, 00.
            const auto doubled = [&](size_t i) { return XlsxHexByte(text[i], text[i]); };
            return Spreadsheet::MakeColorRef(doubled(0), doubled(1), doubled(2));
        }
        if (run != 6)
            return 0;
    }
    // At least six characters are certain here: the size is six, or the run of digits is.
    return Spreadsheet::MakeColorRef(XlsxHexByte(text[0], text[1]), XlsxHexByte(text[2], text[3]),
                                     XlsxHexByte(text[4], text[5]));
}

bool ColorAttribute(Spreadsheet::Color& color, std::string_view name, std::string_view value)
{
    using Spreadsheet::Color;
    if (Xml::EqualsNoCase(name, "indexed")) {
        if (value.empty())
            return false;
        color.Type = Color::Indexed;
        color.Val = static_cast<uint32_t>(LooseInteger(value));
        return true;
    }
    if (Xml::EqualsNoCase(name, "rgb")) {
        if (value.empty())
            return false;
        color.Type = Color::Rgb;
        // Eight characters are alpha first, then the colour: "80FF8000" sets Alpha to 128 and
        // leaves "FF8000". The pair must come off here, because HexColor gives 0 for eight digits.
        // With six digits Alpha keeps its earlier value.
        if (value.size() == 8) {
            color.Alpha = XlsxHexByte(value[0], value[1]);
            value.remove_prefix(2);
        }
        color.Clr = HexColor(value);
        return true;
    }
    if (Xml::EqualsNoCase(name, "theme")) {
        color.Type = Color::ThemeColor;
        color.Val = static_cast<uint32_t>(LooseInteger(value));
        return true;
    }
    if (Xml::EqualsNoCase(name, "tint")) {
        // A tint that is not a number leaves the old one. Either way the result is false, since a
        // tint only adjusts a colour given elsewhere.
        if (const auto tint = Xml::ToDouble(value))
            color.Tint = *tint;
    }
    return false;
}

uint32_t Impl::SchemeIndex(std::string_view name)
{
    for (size_t i = 0; i < std::size(kSchemeNames); ++i)
        if (Xml::EqualsNoCase(name, kSchemeNames[i]))
            return static_cast<uint32_t>(i);
    return Utils::Invalid<uint32_t>;
}

bool Impl::ColorName(std::string_view text, Spreadsheet::Color& color)
{
    if (text.empty())
        return false;
    // Handled before the cut at the blank, as HexColor deals with trailing text itself. Only Type
    // and Clr change here, whereas a matched name below overwrites every field.
    if (text.front() == '#') {
        color.Type = Spreadsheet::Color::Rgb;
        color.Clr = HexColor(text);
        return true;
    }
    text = text.substr(0, text.find(' '));
    for (const XlsxNamedColor& named : XlsxColorNames()) {
        if (Xml::EqualsNoCase(text, named.name)) {
            color = named.color;
            return true;
        }
    }
    return false;
}

bool Impl::ReadColor(const Xml::CElement& element, std::string_view ns, Spreadsheet::Color& color)
{
    using Spreadsheet::Color;
    if (!element)
        return false;
    bool taken = false;
    // The call stands left of the || so that it runs for every attribute; the other way round, a
    // tint after a theme would be skipped.
    for (const auto& [name, value] : element.Attributes())
        taken = ColorAttribute(color, name, value) || taken;
    if (taken)
        return true;

    bool found = false;
    Xml::CElement modified;
    for (const Xml::CElement& child : element.Children()) {
        if (child.Is(ns, "color")) {
            for (const auto& [name, value] : child.Attributes())
                ColorAttribute(color, name, value);
            found = true;
        } else if (child.Is(ns, "srgbClr")) {
            const std::string val = child.AttributeOr(Xml::NoNs, "val");
            if (!val.empty()) {
                color.Type = Color::Rgb;
                color.Clr = HexColor(val);
            }
            modified = child;
            found = true;
        } else if (child.Is(ns, "schemeClr")) {
            const std::string val = child.AttributeOr(Xml::NoNs, "val");
            if (!val.empty()) {
                color.Type = Color::ThemeColor;
                color.Val = SchemeIndex(val);
            }
            modified = child;
            found = true;
        } else if (child.Is(ns, "sysClr")) {
            ColorName(child.AttributeOr(Xml::NoNs, "val"), color);
            modified = child;
            found = true;
        }
    }
    // Modifiers are read after the walk, so only those of the last srgbClr, schemeClr or sysClr
    // count, and a named colour copied in whole cannot wipe them. A plain "color" child has none
    // to apply.
    if (!modified)
        return found;
    for (const Xml::CElement& modifier : modified.Children()) {
        const std::string val = modifier.AttributeOr(Xml::NoNs, "val");
        // Without this, LooseInteger would turn a missing val into 0 and overwrite the field.
        if (val.empty())
            continue;
        // Alpha is scaled to a byte; the others are stored as written, so a lumMod of 75000 stays
        // 75000.
        if (modifier.Is(ns, "alpha"))
            color.Alpha = XlsxAlpha(LooseInteger(val));
        else if (modifier.Is(ns, "shade"))
            color.Shade = LooseInteger(val);
        else if (modifier.Is(ns, "lumMod"))
            color.LumMod = LooseInteger(val);
        else if (modifier.Is(ns, "lumOff"))
            color.LumOff = LooseInteger(val);
    }
    return true;
}

} // namespace Xlsm::Load
