#pragma once
// Writes formatted text: the text's run style unless bare, then each block
// that holds an item, each item with its run style and its children.

#include "storage/xml/save/ColorWriter.h"
#include "storage/xml/lib/ElementBase.h"
#include "storage/xml/lib/PointSize.h"

#include "model/Book.h"
#include "model/RichText.h"

namespace XmlStorage::Save::Impl::RichText {

namespace RT = Spreadsheet::RichText;

// Charts store default run properties in this form under another name.
template <class Parser>
void WriteStyle(Parser& writer, const RT::Style& style, const char* name = "Style")
{
    if (style.IsDefault())
        return;
    writer.WriteElement(
        name,
        [&] {
            if (style.textAlign != 0)
                writer.WriteAttribute("textAlign", style.textAlign);
            if (style.mask & RT::Style::MaskBold)
                writer.WriteAttribute("fontBold", style.fontBold);
            if (style.mask & RT::Style::MaskUnderline) {
                writer.WriteAttribute("fontUnderline", style.fontUnderline);
                // Apart, so that a reader that knows one kind of line takes one.
                if (style.fontUnderline && style.fontDoubleUnderline)
                    writer.WriteAttribute("fontDoubleUnderline", true);
            }
            if (style.mask & RT::Style::MaskItalic)
                writer.WriteAttribute("fontItalic", style.fontItalic);
            if (style.mask & RT::Style::MaskStrike)
                writer.WriteAttribute("fontStrike", style.fontStrike);
            if (style.mask & RT::Style::MaskSize) {
                writer.WriteAttribute("fontSize", XmlLib::WholePoints(style.fontSize));
                if (XmlLib::NeedsExactPoints(style.fontSize))
                    writer.WriteAttribute("fontPoints", style.fontSize);
            }
            if (style.mask & RT::Style::MaskName)
                writer.WriteAttribute("fontName", style.fontName);
            if (style.defRPr)
                writer.WriteAttribute("defRPr", "1");
            if (style.vertAlign != 0)
                writer.WriteAttribute("vertAlign", style.vertAlign);
        },
        [&] {
            if (style.mask & RT::Style::MaskColor)
                WriteColor(writer, "Color", style.color);
        });
}

template <class Parser>
void WriteItem(Parser& writer, CContext& context, const RT::Item& item);

// An item element: text first, then what the kind adds; children are the
// run style and the child items.
template <class Parser>
class CItem : public CObject<Parser> {
public:
    CItem(Parser& parser, CContext& context, const RT::Item& item) : CObject<Parser>(parser, context), m_item(item) {}
    void WriteAttributes() override { this->m_parser.WriteAttribute("text", m_item.StoredText()); }
    void WriteChildren() override
    {
        WriteStyle(this->m_parser, m_item.GetStyle());
        for (unsigned index = 0; index < m_item.Count(); ++index)
            WriteItem(this->m_parser, this->m_context, *m_item.Child(index));
    }

protected:
    const RT::Item& m_item;
};

template <class Parser>
class CBold : public CItem<Parser> {
public:
    using CItem<Parser>::CItem;
    const char* ElementName() const override { return "Bold"; }
};

template <class Parser>
class CField : public CItem<Parser> {
public:
    using CItem<Parser>::CItem;
    const char* ElementName() const override { return "Field"; }
};

template <class Parser>
class CP : public CItem<Parser> {
public:
    using CItem<Parser>::CItem;
    const char* ElementName() const override { return "P"; }
};

template <class Parser>
class CDiv : public CItem<Parser> {
public:
    using CItem<Parser>::CItem;
    const char* ElementName() const override { return "Div"; }
    void WriteAttributes() override
    {
        CItem<Parser>::WriteAttributes();
        const auto& div = static_cast<const RT::Div&>(this->m_item);
        if (div.textAlign != RT::Div::DefaultAlign)
            this->m_parser.WriteAttribute("textAlign", div.textAlign);
    }
};

template <class Parser>
class CFont : public CItem<Parser> {
public:
    using CItem<Parser>::CItem;
    const char* ElementName() const override { return "Font"; }
    void WriteAttributes() override
    {
        CItem<Parser>::WriteAttributes();
        const auto& font = static_cast<const RT::Font&>(this->m_item);
        if (!font.name.empty())
            this->m_parser.WriteAttribute("name", font.name);
        if (font.size != -1)
            this->m_parser.WriteAttribute("size", font.size);
    }
};

template <class Parser>
class CStrRef : public CItem<Parser> {
public:
    using CItem<Parser>::CItem;
    const char* ElementName() const override { return "StrRef"; }
    void WriteAttributes() override
    {
        CItem<Parser>::WriteAttributes();
        const _st_ref& reference = static_cast<const RT::StrRef&>(this->m_item).Reference();
        // With the sheet's name: the reader parses it without a sheet.
        if (!reference.IsRefError())
            this->m_parser.WriteAttribute("range", this->m_context.book.ReferenceText(reference, 0));
    }
};

// Picks the writer by the item's kind; the base item writes nothing.
template <class Parser>
class CVisitor : public Spreadsheet::Visitors::RichText::Item {
public:
    CVisitor(Parser& parser, CContext& context) : m_parser(parser), m_context(context) {}
    void Visit(const RT::StrRef& item) override { CStrRef<Parser>(m_parser, m_context, item).Write(); }
    void Visit(const RT::P& item) override { CP<Parser>(m_parser, m_context, item).Write(); }
    void Visit(const RT::Font& item) override { CFont<Parser>(m_parser, m_context, item).Write(); }
    void Visit(const RT::Field& item) override { CField<Parser>(m_parser, m_context, item).Write(); }
    // A Field is visited as a Div first, the way the model's visits climb
    // the class tree; it is written once, as a Field.
    void Visit(const RT::Div& item) override
    {
        if (item.GetKind() == RT::Item::KindDiv)
            CDiv<Parser>(m_parser, m_context, item).Write();
    }
    void Visit(const RT::Bold& item) override { CBold<Parser>(m_parser, m_context, item).Write(); }

private:
    Parser& m_parser;
    CContext& m_context;
};

template <class Parser>
void WriteItem(Parser& writer, CContext& context, const RT::Item& item)
{
    CVisitor<Parser> visitor(writer, context);
    item.Accept(visitor);
}

} // namespace XmlStorage::Save::Impl::RichText

namespace XmlStorage::Save::Impl {

// Nothing without a text or without blocks; blocks without items are left
// out, and an element with nothing inside takes the empty form.
template <class Parser>
void WriteRichText(Parser& writer, CContext& context, const char* name, const Spreadsheet::RichText::Text* text)
{
    if (!text || text->Empty())
        return;
    writer.WriteElement(name, [] {}, [&] {
        RichText::WriteStyle(writer, text->GetStyle());
        for (unsigned index = 0; index < text->Count(); ++index) {
            const auto& block = *text->Item(index);
            if (block.Empty())
                continue;
            writer.WriteElement("Block", [] {}, [&] {
                for (unsigned item = 0; item < block.Count(); ++item)
                    RichText::WriteItem(writer, context, *block.Item(item));
            });
        }
    });
}

} // namespace XmlStorage::Save::Impl
