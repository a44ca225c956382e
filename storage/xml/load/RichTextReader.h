#pragma once
// Reads formatted text: the text's run style and its blocks, each block a
// tree of Bold, Div, Field, Font, P and StrRef items. The parent names the
// element and stores the text it is handed. Unknown attributes are ignored
// and unknown children skipped at every level.

#include "storage/xml/load/ColorReader.h"
#include "storage/xml/lib/PointSize.h"

#include "model/Book.h"
#include "model/RichText.h"

#include <string_view>

namespace XmlStorage::Load::Impl::RichText {

namespace RT = Spreadsheet::RichText;

// A run style. A bare style (default run properties that set nothing) is
// not read into, so a second Style after one that only set defRPr is
// skipped; the caller checks.
template <class Parser>
class CStyle : public CObject<Parser> {
public:
    CStyle(Parser& parser, RT::Style& style) : CObject<Parser>(parser), m_style(style) {}

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("textAlign")) {
            m_style.textAlign = value.ToInt();
        } else if (name.EqualsNoCase("fontBold")) {
            SetFlag(m_style.fontBold, value.ToBool(), RT::Style::MaskBold);
        } else if (name.EqualsNoCase("fontUnderline")) {
            // Off is kept too: a run that turns off its paragraph's
            // underline says so.
            m_style.fontUnderline = value.ToBool();
            m_style.mask |= RT::Style::MaskUnderline;
        } else if (name.EqualsNoCase("fontDoubleUnderline")) {
            // Two lines of the underline "fontUnderline" turns on.
            m_style.fontDoubleUnderline = value.ToBool();
        } else if (name.EqualsNoCase("fontItalic")) {
            SetFlag(m_style.fontItalic, value.ToBool(), RT::Style::MaskItalic);
        } else if (name.EqualsNoCase("fontStrike")) {
            SetFlag(m_style.fontStrike, value.ToBool(), RT::Style::MaskStrike);
        } else if (name.EqualsNoCase("fontSize")) {
            if (!m_exactSize)
                m_style.SetFontSize(value.ToInt());
        } else if (name.EqualsNoCase("fontPoints")) {
            // A fractional size, exact; "fontSize" holds it in whole points.
            if (const auto points = XmlLib::ExactPoints(value.View())) {
                m_style.SetFontSize(*points);
                m_exactSize = true;
            }
        } else if (name.EqualsNoCase("fontName")) {
            m_style.SetFontName(value.ToWide());
        } else if (name.EqualsNoCase("defRPr")) {
            m_style.defRPr = value.ToBool();
        } else if (name.EqualsNoCase("vertAlign")) {
            m_style.vertAlign = value.ToUChar();
        }
    }

    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Color"))
            m_style.SetFontColor(ReadColor(this->m_parser));
    }

private:
    // A value equal to the one held leaves the mask alone.
    void SetFlag(bool& held, bool value, std::uint32_t bit)
    {
        if (held == value)
            return;
        held = value;
        m_style.mask |= bit;
    }

    RT::Style& m_style;
    bool m_exactSize = false;
};

template <class Parser>
void ReadStyleUnlessBare(Parser& parser, RT::Style& style)
{
    if (style.IsDefault())
        return;
    CStyle<Parser> reader(parser, style);
    parser.ReadElement(reader);
}

// A new item for an item element's name, or null for any other name.
inline Spreadsheet::SharedPtr<RT::Item> NewItem(Utils::CStringRef name, Spreadsheet::Book& book)
{
    if (name.EqualsNoCase("Bold"))
        return Spreadsheet::MakeShared<RT::Bold>();
    if (name.EqualsNoCase("Div"))
        return Spreadsheet::MakeShared<RT::Div>();
    if (name.EqualsNoCase("Field"))
        return Spreadsheet::MakeShared<RT::Field>();
    if (name.EqualsNoCase("Font"))
        return Spreadsheet::MakeShared<RT::Font>();
    if (name.EqualsNoCase("P"))
        return Spreadsheet::MakeShared<RT::P>();
    if (name.EqualsNoCase("StrRef"))
        return Spreadsheet::MakeShared<RT::StrRef>(&book, _st_ref());
    return {};
}

template <class Parser>
class CItem : public CObject<Parser> {
public:
    CItem(Parser& parser, Spreadsheet::Book& book, RT::Item& item) : CObject<Parser>(parser), m_book(book), m_item(item)
    {
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("text")) {
            m_item.SetText(value.ToWide());
            return;
        }
        switch (m_item.GetKind()) {
        case RT::Item::KindDiv:
            if (name.EqualsNoCase("textAlign"))
                static_cast<RT::Div&>(m_item).textAlign = value.ToInt();
            break;
        case RT::Item::KindFont:
            if (name.EqualsNoCase("name"))
                static_cast<RT::Font&>(m_item).name = value.ToWide();
            else if (name.EqualsNoCase("size"))
                static_cast<RT::Font&>(m_item).size = value.ToInt();
            break;
        case RT::Item::KindStrRef:
            if (name.EqualsNoCase("range"))
                static_cast<RT::StrRef&>(m_item).SetReference(m_book.ReferenceFromText(value));
            break;
        default:
            break;
        }
    }

    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Style")) {
            ReadStyleUnlessBare(this->m_parser, m_item.GetStyle());
            return;
        }
        if (auto child = ReadItem(this->m_parser, m_book, name))
            m_item.Insert(std::move(child));
    }

    // The item element just named, read whole; null for any other name.
    static Spreadsheet::SharedPtr<RT::Item> ReadItem(Parser& parser, Spreadsheet::Book& book, Utils::CStringRef name)
    {
        auto item = NewItem(name, book);
        if (!item)
            return item;
        CItem reader(parser, book, *item);
        parser.ReadElement(reader);
        return item;
    }

private:
    Spreadsheet::Book& m_book;
    RT::Item& m_item;
};

template <class Parser>
class CBlock : public CObject<Parser> {
public:
    CBlock(Parser& parser, Spreadsheet::Book& book, RT::Block& block) : CObject<Parser>(parser), m_book(book), m_block(block)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (auto item = CItem<Parser>::ReadItem(this->m_parser, m_book, name))
            m_block.Insert(std::move(item));
    }

private:
    Spreadsheet::Book& m_book;
    RT::Block& m_block;
};

template <class Parser>
class CText : public CObject<Parser> {
public:
    CText(Parser& parser, Spreadsheet::Book& book, RT::Text& text) : CObject<Parser>(parser), m_book(book), m_text(text) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Block")) {
            auto block = Spreadsheet::MakeShared<RT::Block>();
            m_text.Insert(block);
            CBlock<Parser> reader(this->m_parser, m_book, *block);
            this->m_parser.ReadElement(reader);
        } else if (name.EqualsNoCase("Style")) {
            ReadStyleUnlessBare(this->m_parser, m_text.GetStyle());
        }
    }

private:
    Spreadsheet::Book& m_book;
    RT::Text& m_text;
};

} // namespace XmlStorage::Load::Impl::RichText

namespace XmlStorage::Load::Impl {

// Reads the current element, whatever its name, into a new text.
template <class Parser>
Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> ReadRichText(Parser& parser, Spreadsheet::Book& book)
{
    auto text = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
    RichText::CText<Parser> reader(parser, book, *text);
    parser.ReadElement(reader);
    return text;
}

} // namespace XmlStorage::Load::Impl
