/*
 * Loads a form and the tree of controls inside it. ReadForm starts a CControl on the form; when
 * that meets a Controls child, CControls creates a control per known element, inserts it into the
 * container and runs a new CControl on it, so nested containers recurse. A CControl holds the
 * control by its base type and finds the kind by dynamic_cast, offering an attribute first to the
 * kind's handler and then to the shared property handlers. Finish has to follow the ReadElement of
 * a CControl, as it applies the one setting that waits for the children.
 */
#include "storage/xml/load/ProjectReader.h"

#include "storage/xml/load/ControlPropertiesReader.h"
#include "storage/xml/load/ShapePartsReader.h"

#include "storage/xml/lib/Scramble.h"

#include "model/Factory.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"

#include <optional>

namespace XmlStorage::Load {

namespace forms_reader_detail {

namespace V = Spreadsheet::Vba;
namespace VC = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

// Class indexes of the control kinds a form stores.
struct CKind {
    const char* name;
    // Passed to Factory::CreateControl; a negative number marks the form, which has a factory
    // method of its own.
    std::int32_t classIndex;
};
constexpr CKind Kinds[] = {
    {"Button", 17},    {"CheckBox", 26},  {"ComboBox", 25},     {"Form", -1},         {"Frame", 14},
    {"Image", 12},     {"Label", 21},     {"ListBox", 24},      {"MultiPage", 57},    {"OptionButton", 27},
    {"Scrollbar", 47}, {"SpinButton", 16}, {"TextBox", 23},      {"ToggleButton", 28}, {"UserForm", 7},
};

// Creates the control an element names: ListBox finds 24 and goes to CreateControl(24), Form finds
// -1 and goes to CreateForm. A name outside the table gives an empty pointer, which CControls
// takes as a child to pass over.
SharedPtr<V::Control> NewControl(Utils::CStringRef name)
{
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    for (const CKind& kind : Kinds) {
        if (!name.EqualsNoCase(kind.name))
            continue;
        if (kind.classIndex < 0)
            return SharedPtr<V::Control>::Adopt(factory.CreateForm());
        return SharedPtr<V::Control>::Adopt(factory.CreateControl(kind.classIndex));
    }
    return {};
}

// Reads one column. The object is made along with the reader, so a Column element without
// attributes still yields a column with its defaults.
class CColumn : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("caption"))
            column->SetCaption(value.ToWide());
        else if (name.EqualsNoCase("proportional"))
            column->SetProportional(value.ToBool());
        else if (name.EqualsNoCase("textAlign"))
            column->SetTextAlign(value.ToUChar());
        else if (name.EqualsNoCase("visible"))
            column->SetVisible(value.ToBool());
        else if (name.EqualsNoCase("width"))
            column->SetWidth(value.ToInt());
    }
    SharedPtr<VC::Column> column = Spreadsheet::MakeShared<VC::Column>();
};

// Collects the columns of a list; CControl hands the collection to the control after the whole
// element is read.
class CColumns : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("boundColumn"))
            columns->SetBoundColumn(value.ToUShort());
        else if (name.EqualsNoCase("displayHeader"))
            columns->SetDisplayHeader(value.ToBool());
        else if (name.EqualsNoCase("textColumn"))
            columns->SetTextColumn(value.ToUShort());
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Column"))
            return;
        CColumn reader(m_parser);
        m_parser.ReadElement(reader);
        columns->Insert(reader.column);
    }
    SharedPtr<VC::Columns> columns = Spreadsheet::MakeShared<VC::Columns>();
};

class CData : public CObject {
public:
    using CObject::CObject;
    void OnText(Utils::CStringRef text) { bytes = XmlLib::HexToBytes(text); }
    std::vector<std::uint8_t> bytes;
};

// Declared ahead because CControl and CControls need each other: a control may hold controls.
void ReadControls(Parser& parser, CContext& context, V::ControlContainer& container);

// One control element of any kind: its own attributes first, then the
// property attributes; its own children first, then the property children.
class CControl : public CObject {
public:
    CControl(Parser& parser, CContext& context, V::Control& control) : CObject(parser), m_context(context), m_control(control)
    {
    }
    // The active page is set once the element is read, so that the page it
    // names exists.
    void Finish()
    {
        // The optional tells a missing activeTab from page 0. With activeTab 1 the number waits
        // here while the Controls child adds the pages, and then becomes the selected index;
        // without it the selection is left alone. The cast gets back the derived type, which
        // m_control doesn't show.
        if (m_activeTab)
            if (auto* pages = dynamic_cast<VC::MultiPage*>(&m_control))
                pages->SetSelectedIndex(static_cast<std::uint32_t>(*m_activeTab));
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // The kind's own handler goes first and a true answer ends the search, so a name known to
        // both is taken by the kind.
        if (OnOwnAttribute(name, value))
            return;
        // A container is a control too, and ReadContainerAttribute falls back to
        // ReadControlAttribute, so testing for the container first covers both sets. The answers
        // are dropped: an unknown attribute is ignored without notice.
        if (auto* container = dynamic_cast<V::ControlContainer*>(&m_control))
            ReadContainerAttribute(name, value, *container);
        else
            ReadControlAttribute(name, value, m_control);
    }

    void OnChild(Utils::CStringRef name) override
    {
        if (auto* container = dynamic_cast<V::ControlContainer*>(&m_control); container && name.EqualsNoCase("Controls")) {
            // Recursion: the nested controls are read completely, with their own children, before
            // this control goes on.
            ReadControls(m_parser, m_context, *container);
        } else if (auto* list = dynamic_cast<VC::ControlWithColumns*>(&m_control); list && name.EqualsNoCase("Columns")) {
            CColumns reader(m_parser);
            m_parser.ReadElement(reader);
            list->SetColumns(reader.columns.Get());
        } else if (auto* image = dynamic_cast<VC::Image*>(&m_control); image && name.EqualsNoCase("Data")) {
            CData reader(m_parser);
            m_parser.ReadElement(reader);
            image->SetPictureData(std::move(reader.bytes));
        } else if (image && name.EqualsNoCase("SourceRect")) {
            // image was declared in the condition above; such a variable stays visible in the
            // later branches of the same chain, and is null when the control is no image.
            const CSourceRect rect = ReadSourceRect(m_parser);
            // The slots 0 to 3 follow the alphabetical order of the edge names, not a walk around
            // the rectangle.
            image->SetPictureValue(0, static_cast<std::uint32_t>(rect.bottom));
            image->SetPictureValue(1, static_cast<std::uint32_t>(rect.left));
            image->SetPictureValue(2, static_cast<std::uint32_t>(rect.right));
            image->SetPictureValue(3, static_cast<std::uint32_t>(rect.top));
        } else {
            ReadControlChild(m_parser, name, m_control);
        }
    }

private:
    bool OnOwnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        // The first cast that fits and returns decides, so a kind derived from another one in this
        // list has to be tested before it. A form takes its three own names and the caption, and
        // leaves with false for the property handlers to try the rest.
        if (auto* form = dynamic_cast<V::Form*>(&m_control)) {
            if (name.EqualsNoCase("className"))
                form->SetClassName(value.ToWide());
            else if (name.EqualsNoCase("showModal"))
                form->SetShowModal(value.ToBool());
            else if (name.EqualsNoCase("startupPosition"))
                form->SetStartUpPosition(value.ToInt());
            else
                return OnCaption(name, value);
            return true;
        }
        if (auto* userForm = dynamic_cast<VC::UserForm*>(&m_control); userForm && name.EqualsNoCase("accelForm")) {
            userForm->SetAccelForm(value.ToWide());
            return true;
        }
        // A kind that returns its handler's answer never reaches the last line below, so its
        // handler has to call OnCaption or OnTextAlign itself where those apply.
        if (auto* pages = dynamic_cast<VC::MultiPage*>(&m_control))
            return OnMultiPage(*pages, name, value);
        if (auto* button = dynamic_cast<VC::Button*>(&m_control))
            return OnButton(*button, name, value);
        if (auto* box = dynamic_cast<VC::TextBox*>(&m_control))
            return OnTextBox(*box, name, value);
        if (auto* combo = dynamic_cast<VC::ComboBox*>(&m_control))
            return OnComboBox(*combo, name, value);
        if (auto* list = dynamic_cast<VC::List*>(&m_control))
            return OnList(*list, name, value);
        if (auto* bar = dynamic_cast<VC::Scrollbar*>(&m_control))
            return OnScrollbar(*bar, name, value);
        if (auto* spin = dynamic_cast<VC::SpinButton*>(&m_control))
            return OnSpinButton(*spin, name, value);
        if (auto* image = dynamic_cast<VC::Image*>(&m_control); image && name.EqualsNoCase("sizeMode")) {
            image->SetSizeMode(value.ToUChar());
            return true;
        }
        // Reached by kinds without a returning branch above. The second test runs only if the
        // first didn't take the name.
        return OnCaption(name, value) || OnTextAlign(name, value);
    }

    bool OnCaption(Utils::CStringRef name, Utils::CStringRef value)
    {
        // Tests for an ability rather than a kind: whatever derives from ControlWithCaption takes
        // a caption, and for others the cast gives null and the answer is false.
        auto* captioned = dynamic_cast<VC::ControlWithCaption*>(&m_control);
        if (!captioned || !name.EqualsNoCase("caption"))
            return false;
        captioned->SetCaption(value.ToWide());
        return true;
    }

    bool OnTextAlign(Utils::CStringRef name, Utils::CStringRef value)
    {
        auto* aligned = dynamic_cast<VC::ControlWithAlignment*>(&m_control);
        if (!aligned || !name.EqualsNoCase("textAlign"))
            return false;
        aligned->SetTextAlign(value.ToUChar());
        return true;
    }

    bool OnMultiPage(VC::MultiPage& pages, Utils::CStringRef name, Utils::CStringRef value)
    {
        // Kept for Finish, as the pages come later, in the children; the other settings are
        // applied at once. Storing it is why this handler can't be static, unlike those that touch
        // their control alone.
        if (name.EqualsNoCase("activeTab"))
            m_activeTab = value.ToInt();
        else if (name.EqualsNoCase("fixedHeight"))
            pages.SetFixedHeight(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("fixedWidth"))
            pages.SetFixedWidth(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("tabOrientation"))
            pages.SetTabOrientation(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("tabStripID"))
            pages.SetTabStripID(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("tabStyle"))
            pages.SetTabStyle(static_cast<std::uint32_t>(value.ToInt()));
        else
            return false;
        return true;
    }

    bool OnButton(VC::Button& button, Utils::CStringRef name, Utils::CStringRef value)
    {
        // Null for a button that is no choice button. The choice tests then fail and the name goes
        // on, in the end to the property handlers, instead of being claimed and lost.
        auto* choice = dynamic_cast<VC::ChoiceButton*>(&button);
        if (name.EqualsNoCase("cancel")) {
            button.SetCancel(value.ToBool());
        } else if (name.EqualsNoCase("default")) {
            button.SetDefault(value.ToBool());
        } else if (name.EqualsNoCase("picturePosition")) {
            button.SetPicturePosition(static_cast<std::uint32_t>(value.ToInt()));
        } else if (choice && name.EqualsNoCase("alignment")) {
            choice->LoadAlignment(value.ToBool() ? 1 : 0);
        } else if (choice && name.EqualsNoCase("groupName")) {
            choice->SetGroupName(value.ToWide());
        } else if (choice && name.EqualsNoCase("multiselect")) {
            choice->SetMultiSelect(value.ToUChar());
        } else if (auto* box = dynamic_cast<VC::Checkbox*>(&button); box && name.EqualsNoCase("checkState")) {
            // Read as a number and not as a boolean, so a value of 2 gets through as well.
            box->SetState(value.ToUChar());
        } else if (auto* option = dynamic_cast<VC::OptionButton*>(&button); option && name.EqualsNoCase("checked")) {
            // Checking one switches the others of its container off.
            option->SetChecked(value.ToBool());
        } else {
            return OnCaption(name, value) || OnTextAlign(name, value);
        }
        return true;
    }

    bool OnTextBox(VC::TextBox& box, Utils::CStringRef name, Utils::CStringRef value)
    {
        // The text is converted to what the setter takes: passwordChar is a character code, so 42
        // gives an asterisk, and the two behavior settings turn a boolean into 1 or 0. There is no
        // caption test for a text box, just the alignment one at the end.
        if (name.EqualsNoCase("autoTab"))
            box.LoadAutoTab(value.ToBool());
        else if (name.EqualsNoCase("dragBehavior"))
            box.LoadDragBehavior(value.ToBool() ? 1 : 0);
        else if (name.EqualsNoCase("enterFieldBehavior"))
            box.LoadEnterFieldBehavior(value.ToBool() ? 1 : 0);
        else if (name.EqualsNoCase("maxLength"))
            box.SetMaxLength(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("multiline"))
            box.LoadMultiLine(value.ToBool());
        else if (name.EqualsNoCase("password"))
            box.LoadPassword(value.ToBool());
        else if (name.EqualsNoCase("passwordChar"))
            box.SetPasswordChar(static_cast<char16_t>(value.ToUShort()));
        else if (name.EqualsNoCase("tabKeyBehavior"))
            box.LoadTabKeyBehavior(value.ToBool());
        else if (name.EqualsNoCase("text"))
            box.SetText(value.ToWide());
        else
            return OnTextAlign(name, value);
        return true;
    }

    bool OnComboBox(VC::ComboBox& combo, Utils::CStringRef name, Utils::CStringRef value)
    {
        // An unknown name gives false right away, with no caption or alignment test, and goes on
        // to the property handlers.
        if (name.EqualsNoCase("autoTab"))
            combo.LoadAutoTab(value.ToBool());
        else if (name.EqualsNoCase("dragBehavior"))
            combo.LoadDragBehavior(value.ToBool() ? 1 : 0);
        else if (name.EqualsNoCase("dropButtonStyle"))
            combo.SetDropButtonStyle(value.ToUChar());
        else if (name.EqualsNoCase("editable"))
            combo.LoadEditable(value.ToBool());
        else if (name.EqualsNoCase("enterFieldBehavior"))
            combo.LoadEnterFieldBehavior(value.ToBool() ? 1 : 0);
        else if (name.EqualsNoCase("listRows"))
            combo.LoadListRows(value.ToUShort());
        else if (name.EqualsNoCase("listStyle"))
            combo.SetListStyle(value.ToUChar());
        else if (name.EqualsNoCase("listWidth"))
            combo.SetListWidth(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("matchEntry"))
            combo.SetMatchEntry(value.ToUChar());
        else if (name.EqualsNoCase("matchRequired"))
            combo.LoadMatchRequired(value.ToBool());
        else if (name.EqualsNoCase("maxLength"))
            combo.SetMaxLength(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("showDropButtonWhen"))
            combo.SetShowDropButtonWhen(value.ToUChar());
        else
            return false;
        return true;
    }

    static bool OnList(VC::List& list, Utils::CStringRef name, Utils::CStringRef value)
    {
        // Combo boxes know listStyle and matchEntry too, but OnOwnAttribute tests for them before
        // List, so this handler serves the lists that are no combo box.
        if (name.EqualsNoCase("listStyle"))
            list.SetListStyle(value.ToUChar());
        else if (name.EqualsNoCase("matchEntry"))
            list.SetMatchEntry(value.ToUChar());
        else if (name.EqualsNoCase("multiSelect"))
            list.SetMultiSelect(value.ToUChar());
        else if (name.EqualsNoCase("preserveHeight"))
            list.SetPreserveHeight(value.ToBool());
        else
            return false;
        return true;
    }

    // Form scroll bars know proportionalThumb only; sheet ones propThumb.
    static bool OnScrollbar(VC::Scrollbar& bar, Utils::CStringRef name, Utils::CStringRef value)
    {
        // max, min and pos go through a signed number and then become unsigned, so -10 reaches the
        // setter as 4294967286; the two change steps stay signed.
        if (name.EqualsNoCase("largeChange"))
            bar.SetLargeChange(value.ToInt());
        else if (name.EqualsNoCase("max"))
            bar.SetMax(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("min"))
            bar.SetMin(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("pos"))
            bar.SetScrollValue(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("proportionalThumb"))
            bar.SetProportionalThumb(value.ToBool());
        else if (name.EqualsNoCase("smallChange"))
            bar.SetSmallChange(value.ToInt());
        else if (name.EqualsNoCase("vertical"))
            bar.SetVertical(value.ToBool());
        else
            return false;
        return true;
    }

    static bool OnSpinButton(VC::SpinButton& spin, Utils::CStringRef name, Utils::CStringRef value)
    {
        // Here smallChange is made unsigned too, unlike the one of a scroll bar.
        if (name.EqualsNoCase("max"))
            spin.SetMax(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("min"))
            spin.SetMin(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("pos"))
            spin.SetSpinValue(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("smallChange"))
            spin.SetSmallChange(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("vertical"))
            spin.SetVertical(value.ToBool());
        else
            return false;
        return true;
    }

    CContext& m_context;
    V::Control& m_control;
    std::optional<std::int32_t> m_activeTab;
};

class CControls : public CObject {
public:
    CControls(Parser& parser, CContext& context, V::ControlContainer& container)
        : CObject(parser), m_context(context), m_container(container)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        SharedPtr<V::Control> control = NewControl(name);
        if (!control)
            return;
        // Inserted before it is read, unlike the columns above, so that settings which reach the
        // siblings can find the container: checked on an option button is one. With two buttons of
        // a container both checked in the document, the later one stays checked.
        m_container.Insert(control);
        CControl reader(m_parser, m_context, *control);
        m_parser.ReadElement(reader);
        reader.Finish();
    }

private:
    CContext& m_context;
    V::ControlContainer& m_container;
};

void ReadControls(Parser& parser, CContext& context, V::ControlContainer& container)
{
    CControls reader(parser, context, container);
    parser.ReadElement(reader);
}

} // namespace forms_reader_detail

void ReadForm(Parser& parser, CContext& context, Spreadsheet::Vba::Form& form)
{
    // The form comes from the caller, so nothing is created or inserted here; this top CControl
    // reads the form's own attributes and children like those of a nested control.
    forms_reader_detail::CControl reader(parser, context, form);
    parser.ReadElement(reader);
    reader.Finish();
}

} // namespace XmlStorage::Load
