/*
 * Keeps the state of each control and reports changes to it, usually in two steps: a virtual hook
 * for subclasses, then an event for listeners. Code that has only a Control finds the concrete
 * kind through TypeId() and Cast(), or through a visitor passed to Accept(). The items of a
 * control bar stand outside that scheme and have a small visitor of their own. Books and pop-up
 * menus are held by plain pointers that keep nothing alive, while print options, print sources,
 * rich text and scrollbars are held by shared pointers.
 */
#pragma once
// The controls of the program's own ribbon, bars, tool windows and print
// preview: image buttons, drop buttons, control bars, colour pickers, menus,
// rich-text and hyperlink labels, sliders, the print preview surface and the
// formula editor.

#include "foundation/CellReference.h"
#include "model/Color.h"
#include "model/vba/Buttons.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/OtherControls.h"

#include <deque>
#include <functional>
#include <string>

namespace Spreadsheet {
// Forward declarations are enough because the controls only keep pointers to these classes; the
// destructors of the controls that share them are defined in the source file.
class Book;
}
namespace Spreadsheet::RichText {
class Text;
}
namespace Spreadsheet::Print {
class Options;
}
namespace Spreadsheet::Print::Source {
class Item;
}

namespace Spreadsheet::Vba::Controls {

// A button whose pictures are known by number. Changes of the first two numbers are announced
// through a hook and an event; the third is stored silently.
class ImageButton : public Button {
public:
    ImageButton();
    ImageButton(const ImageButton& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ImageButton>(); }
    // The untyped result is valid only as the type whose id was asked for, so the caller must
    // convert it to exactly that type.
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    std::uint32_t Image() const { return m_image; }
    std::uint32_t ImageDisabled() const { return m_imageDisabled; }
    std::uint32_t ThirdImage() const { return m_thirdImage; }
    void SetImage(std::uint32_t image);
    void SetImageDisabled(std::uint32_t image);
    void SetThirdImage(std::uint32_t image) { m_thirdImage = image; }

protected:
    explicit ImageButton(std::int32_t kind);
    // Runs only on a real change, after the new number is stored and before the event is fired.
    // The empty body lets a subclass override just the hooks it needs.
    virtual void OnImageChanged() {}
    virtual void OnImageDisabledChanged() {}

private:
    // Invalid stands for a number that has not been set yet.
    std::uint32_t m_image = Utils::Invalid<std::uint32_t>;
    std::uint32_t m_imageDisabled = Utils::Invalid<std::uint32_t>;
    std::uint32_t m_thirdImage = Utils::Invalid<std::uint32_t>;
};

// Adds a colour and a dropped-down state to an image button. SetDroppedDown() only records and
// announces the state; showing a list is up to the hook or the listeners.
class DropImageButton : public ImageButton {
public:
    DropImageButton();
    // Starts with an automatic colour, not dropped down.
    DropImageButton(const DropImageButton& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<DropImageButton>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    const Spreadsheet::Color& Colour() const { return m_colour; }
    bool DroppedDown() const { return m_droppedDown; }
    void SetColour(const Spreadsheet::Color& colour);
    void SetDroppedDown(bool dropped);

protected:
    virtual void OnColourChanged() {}
    virtual void OnDroppedDownChanged() {}

private:
    Spreadsheet::Color m_colour;
    bool m_droppedDown = false;
};

// A button with a list; reports kind 17, its button part's.
class DropButton : public ComboBoxImpl<Button> {
public:
    DropButton();
    DropButton(const DropButton& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<DropButton>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    // Column 0 of the selected row; empty with none.
    std::u16string SelectedText() const;
    void OnEventFired(const EventService::CEvent& event) override;

protected:
    // Puts the text of the selected row into the caption.
    void OnSelectionChanged() override;
};

// Named ahead of their definitions because the visitor below mentions them, while the item classes
// in turn need the complete visitor for the calls in their Accept().
class ControlBarItem;
class ControlBarSeparator;

} // namespace Spreadsheet::Vba::Controls

namespace Spreadsheet::Visitors::Vba::ControlBar {

// Tells the kinds of bar items apart.
class Item {
public:
    virtual ~Item() = default;
    // The overloads do nothing by default, so a visitor overrides only the kinds it cares about.
    // An item calls exactly one of them: a separator is not visited as a plain item as well,
    // whereas a control is visited through its bases first.
    virtual void Visit(Spreadsheet::Vba::Controls::ControlBarSeparator&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ControlBarItem&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ControlBarSeparator&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ControlBarItem&) {}
};

} // namespace Spreadsheet::Visitors::Vba::ControlBar

namespace Spreadsheet::Vba::EventTypes {

// Events::Base of the bar: its item list changed.
inline const EventService::EventType ControlBar_ItemAdded;
// Being inline, each event type is one object for the whole program, so the bar that fires it and
// a listener in another source file refer to the same one.
inline const EventService::EventType ControlBar_ItemRemoved;
inline const EventService::EventType ControlBar_ItemMoved;

} // namespace Spreadsheet::Vba::EventTypes

namespace Spreadsheet::Vba::Controls {

// A button of a control bar: an icon, a tooltip, two display flags that
// colour its face, and the action a click runs.
class ControlBarItem : public Spreadsheet::Object {
public:
    // Gives null for every id, and ControlBarSeparator inherits this, so Accept() is the way to
    // learn the kind of an item.
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    virtual void Accept(Spreadsheet::Visitors::Vba::ControlBar::Item& visitor) { visitor.Visit(*this); }
    // Inside a const method *this is const, which selects the const overload of Visit.
    virtual void Accept(Spreadsheet::Visitors::Vba::ControlBar::Item& visitor) const { visitor.Visit(*this); }

    bool Visible() const { return m_visible; }
    // Like the other setters of an item, this stores the value without telling the bar or any
    // listener. Whoever changes an item that is already shown has to see to the refresh.
    void SetVisible(bool visible) { m_visible = visible; }
    std::uint32_t ImageId() const { return m_imageId; }
    void SetImageId(std::uint32_t id) { m_imageId = id; }
    const std::u16string& ToolTipText() const { return m_toolTip; }
    void SetToolTipText(const std::u16string& text) { m_toolTip = text; }
    bool FirstDisplayFlag() const { return m_flags[0]; }
    bool SecondDisplayFlag() const { return m_flags[1]; }
    // Both flags are always written together; to change one, pass the current value of the other.
    void SetDisplayFlags(bool first, bool second)
    {
        m_flags[0] = first;
        m_flags[1] = second;
    }
    // Replaces any earlier action, and an empty function takes the action away. Whatever the
    // function refers to has to stay alive for as long as the item can be executed.
    void SetAction(std::function<void()> action) { m_action = std::move(action); }
    // Runs the action; nothing without one.
    virtual void Execute()
    {
        // Calling an empty std::function throws std::bad_function_call, so an item without an
        // action is sorted out first.
        if (m_action)
            m_action();
    }

private:
    bool m_visible = true;
    std::uint32_t m_imageId = Utils::Invalid<std::uint32_t>;
    std::u16string m_toolTip;
    bool m_flags[2] = {false, false};
    std::function<void()> m_action;
};

// A gap with a line between groups of buttons.
class ControlBarSeparator : public ControlBarItem {
public:
    // The overload of Visit is chosen from the static type of *this, so without these two
    // overrides a separator would reach visitors as an ordinary ControlBarItem. Everything else,
    // the action included, is inherited.
    void Accept(Spreadsheet::Visitors::Vba::ControlBar::Item& visitor) override { visitor.Visit(*this); }
    void Accept(Spreadsheet::Visitors::Vba::ControlBar::Item& visitor) const override { visitor.Visit(*this); }
};

// A strip of bar controls. Inserting a control only makes the bar its
// parent.
class ControlBar : public Vba::ControlContainer,
                   public Spreadsheet::ObjectCollection<ControlBarItem, Spreadsheet::SharedPtr<ControlBarItem>> {
public:
    using Items = Spreadsheet::ObjectCollection<ControlBarItem, Spreadsheet::SharedPtr<ControlBarItem>>;

    ControlBar();
    // Children cloned, items not.
    ControlBar(const ControlBar& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ControlBar>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    // The bar is two collections in one object, its child controls and its items. Going through
    // Controls() or BarItems() states which one is meant and avoids ambiguity over names that both
    // bases have.
    Children& Controls() { return *this; }
    Items& BarItems() { return *this; }

protected:
    using Vba::ControlContainer::OnMoved;
    using Vba::ControlContainer::OnRemoved;
    // Methods declared here hide those of the same name in the bases. The using lines above bring
    // the container's OnMoved and OnRemoved back into view; OnInserted needs none, since its form
    // for controls and its form for items are both overridden.
    void OnInserted(const Spreadsheet::SharedPtr<Control>& control, std::uint32_t index) override;
    void OnInserted(const Spreadsheet::SharedPtr<ControlBarItem>& item, unsigned index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<ControlBarItem>& item, unsigned index) override;
    void OnMoved(const Spreadsheet::SharedPtr<ControlBarItem>& item, unsigned index) override;
};

// Holds two independent colours and a text, each with its own hook and event.
class ColorPicker : public Control {
public:
    ColorPicker();
    ColorPicker(const ColorPicker& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ColorPicker>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // The picker takes no part in the general value interface: a value set is ignored and a
    // default variant is returned. Its state is reached through the colour and text methods
    // instead.
    void SetValue(const _st_variant&) override {}
    _st_variant Value() const override { return _st_variant(); }

    const Spreadsheet::Color& Colour() const { return m_colour; }
    const Spreadsheet::Color& SecondColour() const { return m_secondColour; }
    const std::u16string& Text() const { return m_text; }
    void SetColour(const Spreadsheet::Color& colour);
    void SetSecondColour(const Spreadsheet::Color& colour);
    // Ignores a change of letter case alone.
    void SetText(const std::u16string& text);

protected:
    virtual void OnColourChanged() {}
    virtual void OnSecondColourChanged() {}
    virtual void OnTextChanged() {}

private:
    Spreadsheet::Color m_colour;
    Spreadsheet::Color m_secondColour;
    std::u16string m_text;
};

// The one pop-up menu of a form host.
class Menu : public Control {
public:
    Menu();
    // Copies only the pop-up menu object.
    Menu(const Menu& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Menu>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant&) override {}
    _st_variant Value() const override { return _st_variant(); }

    // The name of the control that opens the menu.
    const std::u16string& Text() const { return m_text; }
    // The name of the pop-up shown.
    const std::u16string& SecondText() const { return m_secondText; }
    // Null until ShowPopup() has been given an object. The form that takes two names does not
    // reset it, so it can still point to the object of an earlier call.
    Spreadsheet::Object* PopupMenu() const { return m_popup; }
    // Opens the named pop-up for the named control.
    void ShowPopup(const std::u16string& opener, const std::u16string& popup);
    // Opens a pop-up menu object under the name it carries.
    void ShowPopup(Spreadsheet::Object* popup, const std::u16string& name);
    // Both forms of ShowPopup() end here. Names that differ only in letter case count as equal,
    // and the old spelling stays.
    void SetSecondText(const std::u16string& text);

protected:
    // Unlike the empty hooks of ColorPicker, these two fire the events themselves. An override has
    // to call the base version, or listeners miss the change.
    virtual void OnTextChanged();
    virtual void OnSecondTextChanged();

private:
    std::u16string m_text;
    std::u16string m_secondText;
    // The menu neither keeps the object alive nor deletes it, so the pointer has to be replaced
    // before the object goes away.
    Spreadsheet::Object* m_popup = nullptr; // not counted
};

// Copies of a label refer to the same text object, so an edit to it concerns all of them, and each
// label has to be told through its own OnRichTextChanged().
class RichTextLabel : public Control {
public:
    RichTextLabel();
    RichTextLabel(const RichTextLabel& other) = default;
    ~RichTextLabel() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<RichTextLabel>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    // Shares the rich text.
    Control* Clone() const override;
    void SetValue(const _st_variant&) override {}
    _st_variant Value() const override { return _st_variant(); }

    Spreadsheet::RichText::Text* Text() const { return m_text.Get(); }
    // Replaces the whole text object and announces it through OnRichTextChanged(), which is also
    // where the event is fired.
    void SetText(Spreadsheet::RichText::Text* text);
    // Whoever changes the shared text calls this.
    virtual void OnRichTextChanged();

private:
    Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> m_text;
};

// The link data and the click, free of any control base. Code that has only a Control gets this
// part by asking Cast() for the id of HyperlinkImpl.
class HyperlinkImpl {
public:
    virtual ~HyperlinkImpl() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<HyperlinkImpl>(); }
    // The toolkit calls this on a click.
    virtual void Click() = 0;

    const std::u16string& Address() const { return m_address; }
    // Stored without hook or event; Click() uses whatever address is set at the time it runs.
    void SetAddress(const std::u16string& address) { m_address = address; }
    const std::u16string& SecondText() const { return m_secondText; }
    void SetSecondText(const std::u16string& text) { m_secondText = text; }

private:
    [[maybe_unused]] std::uint32_t m_value = Utils::Invalid<std::uint32_t>; // carried and copied; nothing reads it
    std::u16string m_address;
    std::u16string m_secondText;
};

// Joins two unrelated bases, which is why its Cast() answers to the id of HyperlinkImpl as well as
// its own.
class Hyperlink : public Label, public HyperlinkImpl {
public:
    Hyperlink();
    Hyperlink(const Hyperlink& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Hyperlink>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    // Fires Hyperlink_Click, then has the application follow a non-empty
    // address.
    void Click() override;
};

// A control whose value is its scroll position. SetValue() and Value() convert between that
// unsigned number and a variant; input that is not a number or does not fit is ignored.
class Slider : public ScrollbarImpl<Control> {
public:
    Slider();
    Slider(const Slider& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Slider>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

// Brings print options and a print source together with two scrollbars. The bars exist from
// construction on, while options and source are there only once they have been set.
class PrintPreview : public Control {
public:
    PrintPreview();
    ~PrintPreview() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<PrintPreview>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    // A new, empty preview.
    Control* Clone() const override;
    void SetValue(const _st_variant&) override {}
    _st_variant Value() const override { return _st_variant(); }

    Spreadsheet::Print::Options* Options() const { return m_options.Get(); }
    Spreadsheet::Print::Source::Item* Source() const { return m_source.Get(); }
    // Compares by pointer, so changing the options object in place fires nothing; only a different
    // object does. SetSource() follows the same rule.
    void SetOptions(Spreadsheet::Print::Options* options);
    void SetSource(Spreadsheet::Print::Source::Item* source);
    // The preview holds the bar through a shared pointer, so a caller must not keep the plain
    // pointer longer than the preview lives.
    Scrollbar* HorizontalBar() const { return m_horizontal.Get(); }
    Scrollbar* VerticalBar() const { return m_vertical.Get(); }

protected:
    virtual void OnOptionsChanged() {}
    virtual void OnSourceChanged() {}
    // Lays the bars along the lower and right edges. An override has to call this version, or the
    // bars stay where they were.
    void OnSizeChanged() override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Print::Options> m_options;
    Spreadsheet::SharedPtr<Scrollbar> m_horizontal;
    Spreadsheet::SharedPtr<Scrollbar> m_vertical;
    Spreadsheet::SharedPtr<Spreadsheet::Print::Source::Item> m_source;
};

// The editor of the formula bar.
class FormulaEditor : public Control {
public:
    FormulaEditor();
    FormulaEditor(const FormulaEditor& other);
    ~FormulaEditor() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<FormulaEditor>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    // Both forms return the book given to SetEditedBook(), or null before that; a copied editor
    // points to the same book.
    const Spreadsheet::Book* GetBook() const override { return m_book; }
    Spreadsheet::Book* GetBook() override { return m_book; }
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // The text; any value is set as its text.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    // Takes effect without hook or event. The editor does not keep the book alive, so the pointer
    // has to be changed before the book goes away.
    void SetEditedBook(Spreadsheet::Book* book) { m_book = book; }
    const std::u16string& Text() const { return m_text; }
    // Exact comparison.
    void SetText(const std::u16string& text);
    const _st_ref& Reference() const { return m_reference; }
    void SetReference(const _st_ref& reference);
    // The colour of the n-th reference of a formula, cycling.
    Spreadsheet::Color ReferenceColour(std::size_t index) const;
    // Tells how many references get distinct entries before ReferenceColour() starts over: 7 once
    // the editor is constructed.
    std::size_t ReferenceColourCount() const { return m_colours.size(); }
    Scrollbar* VerticalBar() const { return m_scrollbar.Get(); }

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    // Called after the new reference is stored and before FormulaEditor_ReferenceChanged is fired.
    virtual void OnReferenceChanged() {}
    // Called when the scrollbar's value changes, after the Control base has handled the event.
    virtual void OnScroll() {}
    void OnSizeChanged() override;

private:
    // Has to run exactly once in each constructor. OnSizeChanged() uses the scrollbar without a
    // null test, and a second run would append the colours again and put another scrollbar in
    // place.
    void Prepare();

    Spreadsheet::Book* m_book = nullptr; // not counted
    // Left out by the copy constructor, unlike the book and the text.
    _st_ref m_reference;
    std::u16string m_text;
    std::uint32_t m_value1 = 0; // carried and copied; nothing reads them
    // Filled by Prepare() and only read afterwards.
    std::deque<Spreadsheet::Color> m_colours;
    std::uint32_t m_value2 = 0;
    Spreadsheet::SharedPtr<Scrollbar> m_scrollbar;
    std::uint32_t m_values[2] = {0, 0};
};

} // namespace Spreadsheet::Vba::Controls
