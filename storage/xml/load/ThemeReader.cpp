#include "storage/xml/load/ThemeReader.h"

#include "storage/xml/load/ColorReader.h"

#include "model/Theme.h"

namespace XmlStorage::Load {

namespace theme_reader_detail {

// Every child, whatever its name, is the next entry. The palette grows to
// take it; the theme colours have a fixed count, and children past it are
// read and dropped.
class CColorListReader : public CObject {
public:
    CColorListReader(Parser& parser, Spreadsheet::Theme::Theme& theme, bool palette)
        : CObject(parser), m_theme(theme), m_palette(palette)
    {
    }
    void OnChild(Utils::CStringRef) override
    {
        const Spreadsheet::Color color = Impl::ReadColor(m_parser);
        if (m_palette)
            m_theme.SetIndexedColor(m_next, color);
        else if (m_next < m_theme.values.size())
            m_theme.values[m_next] = color;
        ++m_next;
    }

private:
    Spreadsheet::Theme::Theme& m_theme;
    bool m_palette;
    unsigned m_next = 0;
};

class CThemeReader : public CObject {
public:
    CThemeReader(Parser& parser, Spreadsheet::Theme::Theme& theme) : CObject(parser), m_theme(theme) {}
    void OnChild(Utils::CStringRef name) override
    {
        const bool palette = name.EqualsNoCase("Indexed");
        if (!palette && !name.EqualsNoCase("Values"))
            return;
        CColorListReader reader(m_parser, m_theme, palette);
        m_parser.ReadElement(reader);
    }

private:
    Spreadsheet::Theme::Theme& m_theme;
};

} // namespace theme_reader_detail

void ReadTheme(Parser& parser, Spreadsheet::Theme::Theme& theme)
{
    theme_reader_detail::CThemeReader reader(parser, theme);
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
