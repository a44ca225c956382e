#pragma once
// Formatted text of shapes, charts, labels and comments: a text is a list of
// blocks, a block a list of items, and an item may hold further items. Each
// level has a run style of its own.

#include "foundation/CellReference.h"
#include "foundation/Collection.h"
#include "foundation/EventReceiver.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/RichTextCellSource.h"
#include "model/RichTextStyle.h"
#include "model/RichTextVisitor.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Spreadsheet::RichText {

class Item : public Spreadsheet::Object,
             public Spreadsheet::Collection<SharedPtr<Item>>,
             public EventService::CReceiver {
public:
    using Children = Spreadsheet::Collection<SharedPtr<Item>>;
    enum Kind : std::int32_t { KindBold = 1, KindDiv = 2, KindField = 3, KindFont = 4, KindP = 5, KindStrRef = 6 };

    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Item>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    virtual void Accept(Visitors::RichText::Item& visitor) const;
    virtual void Accept(Visitors::RichText::Item& visitor);
    // The item's text; a cell reference reads it from its cell first.
    virtual const std::u16string& Text();

    // The child at index (the collection's Item is hidden by the class name).
    const SharedPtr<Item>& Child(unsigned index) const { return Children::Item(index); }

    std::int32_t GetKind() const noexcept { return m_kind; }
    const std::u16string& StoredText() const noexcept { return m_text; }
    void SetText(std::u16string_view text) { m_text = text; }
    Style& GetStyle() const noexcept { return *m_style; }

protected:
    explicit Item(std::int32_t kind) : m_kind(kind), m_style(MakeShared<Style>()) {}

private:
    std::int32_t m_kind;
    std::u16string m_text;
    SharedPtr<Style> m_style;
};

class Bold : public Item {
public:
    Bold() : Item(KindBold) {}
    void Accept(Visitors::RichText::Item& visitor) const override;
    void Accept(Visitors::RichText::Item& visitor) override;
};

// A run of text.
class Div : public Item {
public:
    static constexpr std::int32_t DefaultAlign = 0x200; // general

    explicit Div(std::u16string_view text = {}) : Div(KindDiv, text) {}
    void Accept(Visitors::RichText::Item& visitor) const override;
    void Accept(Visitors::RichText::Item& visitor) override;

    std::int32_t textAlign = DefaultAlign;

protected:
    Div(std::int32_t kind, std::u16string_view text) : Item(kind) { SetText(text); }
};

class Field : public Div {
public:
    explicit Field(std::u16string_view text = {}) : Div(KindField, text) {}
    void Accept(Visitors::RichText::Item& visitor) const override;
    void Accept(Visitors::RichText::Item& visitor) override;
};

// A change of font for the children.
class Font : public Item {
public:
    Font() : Item(KindFont) {}
    void Accept(Visitors::RichText::Item& visitor) const override;
    void Accept(Visitors::RichText::Item& visitor) override;

    std::u16string name;
    std::int32_t size = -1; // none
};

// A paragraph.
class P : public Item {
public:
    P() : Item(KindP) {}
    void Accept(Visitors::RichText::Item& visitor) const override;
    void Accept(Visitors::RichText::Item& visitor) override;
};

// The displayed text of a cell, read when asked for after the cell or the
// book's calculation may have changed it.
class StrRef : public Item {
public:
    StrRef(CellTextSource* book, const _st_ref& reference);

    void Accept(Visitors::RichText::Item& visitor) const override;
    void Accept(Visitors::RichText::Item& visitor) override;
    const std::u16string& Text() override;

    const _st_ref& Reference() const noexcept { return m_reference; }
    // A new reference into this book makes the next Text read the cell.
    void SetReference(const _st_ref& reference);
    bool IsCached() const noexcept { return m_cached; }

    void OnEventFired(const EventService::CEvent& event) override;

private:
    CellTextSource* m_book; // not counted: the book outlives its texts
    _st_ref m_reference;
    bool m_cached = true;
};

// A list of items.
class Block : public Spreadsheet::Object, public Spreadsheet::Collection<SharedPtr<RichText::Item>> {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Block>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
};

// A list of blocks with the text's own run style.
class Text : public Spreadsheet::Object, public Spreadsheet::Collection<SharedPtr<Block>> {
public:
    Text() : m_style(MakeShared<Style>()) {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Text>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    Style& GetStyle() const noexcept { return *m_style; }

private:
    SharedPtr<Style> m_style;
};

} // namespace Spreadsheet::RichText
