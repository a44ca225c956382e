/*
 * Gives code a way to act on a shape by its class without casts. A concrete visitor derives from
 * Shape in the Visitors namespace and overrides the Visit overloads it cares about. The overload
 * is chosen from the static type of the argument, so each class has to pass itself. The visited
 * classes are only declared here, which is enough for reference parameters; an override that uses
 * the object needs that class's header.
 */
#pragma once
// The visitor over the shape kinds. Accept visits the base Shape first and
// then every class from the base down to the shape's own kind.

namespace Spreadsheet::Tables {
class FilterButton;
}
namespace Spreadsheet::Charts {
class Area;
}
namespace Spreadsheet::Shapes {
class Shape;
class DropDownButton;
class DataSelection;
class Unknown;
class Text;
class Spin;
class Scroll;
class RadioButton;
class Note;
class ListControl;
class Group;
class Image;
class Frame;
class Connector;
class ComboBox;
class Checkbox;
class Button;
} // namespace Spreadsheet::Shapes

namespace Spreadsheet::Visitors {

// Inside this class the bare name Shape means the visitor, so the visited types are written out in
// full. A derived visitor that declares one Visit hides the other overloads for calls through its
// own type; calls through a Shape reference still reach them.
class Shape {
public:
    virtual ~Shape() = default;
    // The empty bodies let a visitor skip the kinds it has no override for.
    virtual void Visit(Spreadsheet::Tables::FilterButton&) {}
    virtual void Visit(Spreadsheet::Charts::Area&) {}
    virtual void Visit(Spreadsheet::Shapes::DropDownButton&) {}
    virtual void Visit(Spreadsheet::Shapes::DataSelection&) {}
    virtual void Visit(Spreadsheet::Shapes::Unknown&) {}
    virtual void Visit(Spreadsheet::Shapes::Text&) {}
    virtual void Visit(Spreadsheet::Shapes::Spin&) {}
    virtual void Visit(Spreadsheet::Shapes::Scroll&) {}
    virtual void Visit(Spreadsheet::Shapes::RadioButton&) {}
    virtual void Visit(Spreadsheet::Shapes::Note&) {}
    virtual void Visit(Spreadsheet::Shapes::ListControl&) {}
    virtual void Visit(Spreadsheet::Shapes::Group&) {}
    virtual void Visit(Spreadsheet::Shapes::Image&) {}
    virtual void Visit(Spreadsheet::Shapes::Frame&) {}
    virtual void Visit(Spreadsheet::Shapes::Connector&) {}
    virtual void Visit(Spreadsheet::Shapes::ComboBox&) {}
    virtual void Visit(Spreadsheet::Shapes::Checkbox&) {}
    virtual void Visit(Spreadsheet::Shapes::Button&) {}
    virtual void Visit(Spreadsheet::Shapes::Shape&) {}
    // A const object binds only to the overloads from here on. A visitor that overrides just the
    // non-const ones does nothing for const shapes.
    virtual void Visit(const Spreadsheet::Tables::FilterButton&) {}
    virtual void Visit(const Spreadsheet::Charts::Area&) {}
    virtual void Visit(const Spreadsheet::Shapes::DropDownButton&) {}
    virtual void Visit(const Spreadsheet::Shapes::DataSelection&) {}
    virtual void Visit(const Spreadsheet::Shapes::Unknown&) {}
    virtual void Visit(const Spreadsheet::Shapes::Text&) {}
    virtual void Visit(const Spreadsheet::Shapes::Spin&) {}
    virtual void Visit(const Spreadsheet::Shapes::Scroll&) {}
    virtual void Visit(const Spreadsheet::Shapes::RadioButton&) {}
    virtual void Visit(const Spreadsheet::Shapes::Note&) {}
    virtual void Visit(const Spreadsheet::Shapes::ListControl&) {}
    virtual void Visit(const Spreadsheet::Shapes::Group&) {}
    virtual void Visit(const Spreadsheet::Shapes::Image&) {}
    virtual void Visit(const Spreadsheet::Shapes::Frame&) {}
    virtual void Visit(const Spreadsheet::Shapes::Connector&) {}
    virtual void Visit(const Spreadsheet::Shapes::ComboBox&) {}
    virtual void Visit(const Spreadsheet::Shapes::Checkbox&) {}
    virtual void Visit(const Spreadsheet::Shapes::Button&) {}
    virtual void Visit(const Spreadsheet::Shapes::Shape&) {}
};

} // namespace Spreadsheet::Visitors
