/*
 * Models page headers and footers as item lists that are read through a visitor. A reader takes a
 * header from the sheet's set, walks one of its sections and calls Accept on each item, which
 * hands the item back to the visitor under its concrete type. The items hold data only, so their
 * order within a section carries the meaning of the style items.
 */
#pragma once
// A sheet's headers and footers: each has a left, a centre and a right
// section, and a section is a sequence of typed items laid out left to right;
// a style item applies to the items after it.

#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "model/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet::Print::Header {
// The visitor needs these names before the classes exist, while the items need the complete
// visitor, because their inline Accept calls Visit.
class Item;
class TotalPages;
class Time;
class Text;
class SheetName;
class Picture;
class FontSize;
class FontName;
class FilePath;
class FileName;
class Date;
class CurrentPage;
class Color;
class Toggle;
} // namespace Spreadsheet::Print::Header

namespace Spreadsheet::Visitors::Print {

// Every operation does nothing by default, so a visitor overrides just the kinds it handles. Const
// and non-const items arrive at separate overloads; overriding one does not cover the other.
class HeaderItem {
public:
    virtual ~HeaderItem() = default;
    virtual void Visit(Spreadsheet::Print::Header::TotalPages&) {}
    virtual void Visit(Spreadsheet::Print::Header::Time&) {}
    virtual void Visit(Spreadsheet::Print::Header::Text&) {}
    virtual void Visit(Spreadsheet::Print::Header::SheetName&) {}
    virtual void Visit(Spreadsheet::Print::Header::Picture&) {}
    // A new kind without an overload of its own would convert to Item and land here silently, so
    // add its pair of overloads together with the class.
    virtual void Visit(Spreadsheet::Print::Header::Item&) {}
    virtual void Visit(Spreadsheet::Print::Header::FontSize&) {}
    virtual void Visit(Spreadsheet::Print::Header::FontName&) {}
    virtual void Visit(Spreadsheet::Print::Header::FilePath&) {}
    virtual void Visit(Spreadsheet::Print::Header::FileName&) {}
    virtual void Visit(Spreadsheet::Print::Header::Date&) {}
    virtual void Visit(Spreadsheet::Print::Header::CurrentPage&) {}
    virtual void Visit(Spreadsheet::Print::Header::Color&) {}
    virtual void Visit(Spreadsheet::Print::Header::Toggle&) {}
    virtual void Visit(const Spreadsheet::Print::Header::TotalPages&) {}
    virtual void Visit(const Spreadsheet::Print::Header::Time&) {}
    virtual void Visit(const Spreadsheet::Print::Header::Text&) {}
    virtual void Visit(const Spreadsheet::Print::Header::SheetName&) {}
    virtual void Visit(const Spreadsheet::Print::Header::Picture&) {}
    virtual void Visit(const Spreadsheet::Print::Header::Item&) {}
    virtual void Visit(const Spreadsheet::Print::Header::FontSize&) {}
    virtual void Visit(const Spreadsheet::Print::Header::FontName&) {}
    virtual void Visit(const Spreadsheet::Print::Header::FilePath&) {}
    virtual void Visit(const Spreadsheet::Print::Header::FileName&) {}
    virtual void Visit(const Spreadsheet::Print::Header::Date&) {}
    virtual void Visit(const Spreadsheet::Print::Header::CurrentPage&) {}
    virtual void Visit(const Spreadsheet::Print::Header::Color&) {}
    virtual void Visit(const Spreadsheet::Print::Header::Toggle&) {}
};

} // namespace Spreadsheet::Visitors::Print

namespace Spreadsheet::Print::Header {

class Item : public Spreadsheet::Object {
public:
    // No type id is answered, so the kind of an item is found through Accept and not through Cast.
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    // Each kind visits only its own operation.
    virtual void Accept(Spreadsheet::Visitors::Print::HeaderItem& visitor) = 0;
    virtual void Accept(Spreadsheet::Visitors::Print::HeaderItem& visitor) const = 0;
};

// Writes Accept once for all kinds. Kind must be the very class that derives from this template:
// the static_cast is not checked, and naming a different kind would compile but be undefined.
template <class Kind>
class ItemOf : public Item {
public:
    void Accept(Spreadsheet::Visitors::Print::HeaderItem& visitor) override { visitor.Visit(static_cast<Kind&>(*this)); }
    void Accept(Spreadsheet::Visitors::Print::HeaderItem& visitor) const override
    {
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

class TotalPages : public ItemOf<TotalPages> {};
class Time : public ItemOf<Time> {};
class SheetName : public ItemOf<SheetName> {};
class FilePath : public ItemOf<FilePath> {};
class FileName : public ItemOf<FileName> {};
class Date : public ItemOf<Date> {};
class CurrentPage : public ItemOf<CurrentPage> {};

class Text : public ItemOf<Text> {
public:
    explicit Text(std::u16string text = {}) : text(std::move(text)) {}
    std::u16string text;
};

class Picture : public ItemOf<Picture> {
public:
    // Nothing here ties the size to the image bytes; both dimensions stay 0 until set.
    std::vector<std::uint8_t> image;
    std::int32_t height = 0;
    std::int32_t width = 0;
};

// Points, as stored: a file may hold any number.
class FontSize : public ItemOf<FontSize> {
public:
    explicit FontSize(std::int32_t size = 0) : size(size) {}
    std::int32_t size;
};

class FontName : public ItemOf<FontName> {
public:
    std::u16string face;
    std::u16string style;
};

class Color : public ItemOf<Color> {
public:
    // The type is qualified because plain Color names this item class here.
    Spreadsheet::Color color;
};

// A look switched on or off for the texts after it.
class Toggle : public ItemOf<Toggle> {
public:
    // The item stores no on or off state. In the sequence Bold, Text, Bold, Text the two Bold
    // items are identical, so a reader must work out the state from their positions.
    enum Kind : std::uint8_t { Bold, Italic, Underline, DoubleUnderline, Strike, Superscript, Subscript };
    explicit Toggle(Kind kind = Bold) : kind(kind) {}
    Kind kind;
};

// One section.
class Area : public Spreadsheet::Object, public Spreadsheet::ObjectCollection<Item, Spreadsheet::SharedPtr<Item>> {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
};

class Header : public Spreadsheet::Object {
public:
    Header();
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // The accessors are const yet return modifiable sections, so a const Header does not protect
    // its items.
    Area& Left() const { return *m_areas[0]; }
    Area& Centre() const { return *m_areas[1]; }
    Area& Right() const { return *m_areas[2]; }
    // All three sections hold no item.
    bool IsEmpty() const;

private:
    // Index 0 is left, 1 centre and 2 right; the constructor fills all three.
    Spreadsheet::SharedPtr<Area> m_areas[3];
};

} // namespace Spreadsheet::Print::Header

namespace Spreadsheet {

// The six headers and footers of a sheet; each may be absent.
class SheetHeaders : public Object {
public:
    using HeaderPtr = SharedPtr<Print::Header::Header>;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // Each header is absent or empty.
    bool IsEmpty() const;

    bool alignWithMargins = true;
    // SheetHeaders::IsEmpty does not consult this flag: a first-page header with items makes the
    // set non-empty even when it is false.
    bool differentFirst = false;
    // These start null, so test a pointer before using it.
    HeaderPtr evenFooter;
    HeaderPtr evenHeader;
    HeaderPtr firstFooter;
    HeaderPtr firstHeader;
    HeaderPtr oddFooter;
    HeaderPtr oddHeader;
};

} // namespace Spreadsheet
