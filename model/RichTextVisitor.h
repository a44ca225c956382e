/*
 * Lets code act on a rich-text item by its concrete type: a visitor overrides the overloads it
 * cares about and the empty bodies swallow the rest.
 */
#pragma once
// The visitor of rich-text items.

namespace Spreadsheet::RichText {
// Forward declarations suffice because the overloads take references.
class StrRef;
class P;
class Item;
class Font;
class Field;
class Div;
class Bold;
} // namespace Spreadsheet::RichText

namespace Spreadsheet::Visitors::RichText {

class Item {
public:
    virtual ~Item() = default;

    // Declaring one Visit in a derived class hides the other overloads there by name; calls
    // through this base still reach them.
    virtual void Visit(Spreadsheet::RichText::StrRef&) {}
    virtual void Visit(Spreadsheet::RichText::P&) {}
    virtual void Visit(Spreadsheet::RichText::Item&) {}
    virtual void Visit(Spreadsheet::RichText::Font&) {}
    virtual void Visit(Spreadsheet::RichText::Field&) {}
    virtual void Visit(Spreadsheet::RichText::Div&) {}
    virtual void Visit(Spreadsheet::RichText::Bold&) {}
    virtual void Visit(const Spreadsheet::RichText::StrRef&) {}
    virtual void Visit(const Spreadsheet::RichText::P&) {}
    virtual void Visit(const Spreadsheet::RichText::Item&) {}
    virtual void Visit(const Spreadsheet::RichText::Font&) {}
    virtual void Visit(const Spreadsheet::RichText::Field&) {}
    virtual void Visit(const Spreadsheet::RichText::Div&) {}
    virtual void Visit(const Spreadsheet::RichText::Bold&) {}
};

} // namespace Spreadsheet::Visitors::RichText
