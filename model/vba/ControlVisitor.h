/*
 * Lets code act on a control by its concrete kind without casts or a switch. A caller passes a
 * visitor to a control's Accept, which calls Visit with *this; the compiler picks the overload for
 * that class, and the virtual call then reaches the visitor's override. Two parallel sets of
 * overloads serve mutable and const controls, and neither forwards to the other. The kinds are
 * only declared here, so this header does not depend on their definitions.
 */
#pragma once
// Double dispatch over every form-control kind. A kind's Accept visits each
// class on its inheritance path, the control base first. Every visit does
// nothing by default.

namespace Spreadsheet::Vba {
// Forward declarations suffice because Visit takes references and the default bodies do not touch
// the object. An override that reads members must include the header defining the kind.
class Control;
class ControlContainer;
class Form;
} // namespace Spreadsheet::Vba

namespace Spreadsheet::Vba::Controls {
// A new kind needs a declaration here and an overload in both sets below. Without them,
// Visit(*this) in its Accept would still compile for a class derived from Control, and would
// quietly land in a base class's overload.
class VbProjectTab;
class UserForm;
class Tree;
class ToggleButton;
class TextBox;
class TabStrip;
class Splitter;
class SpinButton;
class Slider;
class SheetView;
class SheetTab;
class Scrollbar;
class RichTextLabel;
class ProjectView;
class PrintPreview;
class OptionButton;
class MultiPage;
class Menu;
class List;
class Label;
class ImageButton;
class Image;
class Hyperlink;
class Header;
class Frame;
class FormView;
class FormEditor;
class FormulaEditor;
class DropImageButton;
class DropButton;
class DatasheetView;
class ControlBar;
class ComboBox;
class ColorPicker;
class Checkbox;
class ChartsheetView;
class Button;
class ActiveX;
} // namespace Spreadsheet::Vba::Controls

namespace Spreadsheet::Visitors::Vba {

// Inside this namespace plain Control means the visitor, and Vba:: would find the visitors' own
// namespace, so parameter types are spelled from Spreadsheet:: down. A derived visitor that
// overrides one Visit hides the other overloads for calls made through the derived type; calls
// through a reference to this class, as Accept makes them, are unaffected.
class Control {
public:
    virtual ~Control() = default;

    // The empty bodies let a visitor override just the kinds it needs. A kind it leaves out passes
    // without any error, so a forgotten override gives no hint at compile time.
    virtual void Visit(Spreadsheet::Vba::Form&) {}
    // By the base-first rule, a kind derived from ControlContainer arrives here as well as in its
    // own overload, so work common to containers needs just this override.
    virtual void Visit(Spreadsheet::Vba::ControlContainer&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::VbProjectTab&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::UserForm&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Tree&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ToggleButton&) {}
    // The non-const TextBox::Accept calls this overload. A visitor that overrides only the const
    // version below therefore gets nothing from that call, which ends in this empty body.
    virtual void Visit(Spreadsheet::Vba::Controls::TextBox&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::TabStrip&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Splitter&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::SpinButton&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Slider&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::SheetView&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::SheetTab&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Scrollbar&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::RichTextLabel&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ProjectView&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::PrintPreview&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::OptionButton&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::MultiPage&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Menu&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::List&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Label&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ImageButton&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Image&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Hyperlink&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Header&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Frame&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::FormView&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::FormEditor&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::FormulaEditor&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::DropImageButton&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::DropButton&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::DatasheetView&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ControlBar&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ComboBox&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ColorPicker&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Checkbox&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ChartsheetView&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Button&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ActiveX&) {}
    // Called in addition to the kind's own overload and before it, not as a fallback for unhandled
    // kinds. A visitor that overrides this and Visit(TextBox&) runs both for one text box.
    virtual void Visit(Spreadsheet::Vba::Control&) {}

    // Chosen when Accept runs on a const object. A visitor meant to work with both forms of Accept
    // must override both sets.
    virtual void Visit(const Spreadsheet::Vba::Form&) {}
    virtual void Visit(const Spreadsheet::Vba::ControlContainer&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::VbProjectTab&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::UserForm&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Tree&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ToggleButton&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::TextBox&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::TabStrip&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Splitter&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::SpinButton&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Slider&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::SheetView&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::SheetTab&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Scrollbar&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::RichTextLabel&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ProjectView&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::PrintPreview&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::OptionButton&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::MultiPage&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Menu&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::List&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Label&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ImageButton&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Image&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Hyperlink&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Header&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Frame&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::FormView&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::FormEditor&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::FormulaEditor&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::DropImageButton&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::DropButton&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::DatasheetView&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ControlBar&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ComboBox&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ColorPicker&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Checkbox&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ChartsheetView&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Button&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ActiveX&) {}
    // The base comes first here too: a const label produces this call and then Visit(const
    // Label&).
    virtual void Visit(const Spreadsheet::Vba::Control&) {}
};

} // namespace Spreadsheet::Visitors::Vba
