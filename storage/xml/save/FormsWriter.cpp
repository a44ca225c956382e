/*
 * Writes a form and the controls nested in it as XML, by recursion. WriteForm hands the form to
 * WriteControl, which picks the element name, writes the shared attributes and then those of the
 * kind, and after them the shared children and those of the kind. WriteOwnChildren calls
 * WriteControl again for what a container holds, so the elements nest as the containers do. Kinds
 * are told apart by dynamic_cast in ElementName and again in WriteOwnAttributes, so a new kind
 * needs both looked at.
 */
#include "storage/xml/save/ProjectWriter.h"

#include "storage/xml/save/ControlPropertiesWriter.h"
#include "storage/xml/save/ShapePartsWriter.h"

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"

namespace XmlStorage::Save::Impl {

namespace forms_writer_detail {

namespace V = Spreadsheet::Vba;
namespace VC = Spreadsheet::Vba::Controls;

// The element of a control's kind; null for kinds a form does not store.
// Derived kinds are asked before their bases.
const char* ElementName(const V::Control& control)
{
    // WriteOwnAttributes tests the kinds in this same order. Keep the two in step, or a control
    // could get the name of one kind and the attributes of another.
    if (dynamic_cast<const V::Form*>(&control))
        return "Form";
    if (dynamic_cast<const VC::UserForm*>(&control))
        return "UserForm";
    if (dynamic_cast<const VC::Frame*>(&control))
        return "Frame";
    if (dynamic_cast<const VC::MultiPage*>(&control))
        return "MultiPage";
    // The three special buttons are asked before Button. If Button came first, a check box that is
    // also a Button would be stored as "Button" and lose its kind.
    if (dynamic_cast<const VC::ToggleButton*>(&control))
        return "ToggleButton";
    if (dynamic_cast<const VC::Checkbox*>(&control))
        return "CheckBox";
    if (dynamic_cast<const VC::OptionButton*>(&control))
        return "OptionButton";
    if (dynamic_cast<const VC::Button*>(&control))
        return "Button";
    if (dynamic_cast<const VC::Label*>(&control))
        return "Label";
    if (dynamic_cast<const VC::TextBox*>(&control))
        return "TextBox";
    if (dynamic_cast<const VC::ComboBox*>(&control))
        return "ComboBox";
    // The stored name is not always the class name: List gives "ListBox" here, and Checkbox gives
    // "CheckBox" above. The strings are part of the stored format, so renaming a class must not
    // change them.
    if (dynamic_cast<const VC::List*>(&control))
        return "ListBox";
    if (dynamic_cast<const VC::Scrollbar*>(&control))
        return "Scrollbar";
    if (dynamic_cast<const VC::SpinButton*>(&control))
        return "SpinButton";
    if (dynamic_cast<const VC::Image*>(&control))
        return "Image";
    // Null makes WriteControl skip the control, along with anything inside it.
    return nullptr;
}

// Takes the base Control so that callers need not know whether the kind has a caption; a failed
// cast gives null and nothing is written.
void WriteCaption(Writer& writer, const V::Control& control)
{
    if (const auto* captioned = dynamic_cast<const VC::ControlWithCaption*>(&control))
        writer.WriteAttribute("caption", captioned->Caption());
}

void WriteTextAlign(Writer& writer, const V::Control& control)
{
    if (const auto* aligned = dynamic_cast<const VC::ControlWithAlignment*>(&control))
        writer.WriteAttribute("textAlign", aligned->TextAlign());
}

// Keeps the 32 bits and changes only how they are read: 5 stays 5, while 0xFFFFFFFF becomes -1. A
// reader gets the unsigned value back with the opposite cast.
std::int32_t Signed(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// Serves plain buttons and choice buttons alike: the attributes they share come first, then those
// of the choice buttons.
void WriteButtonAttributes(Writer& writer, const VC::Button& button)
{
    writer.WriteAttribute("cancel", button.Cancel());
    WriteCaption(writer, button);
    writer.WriteAttribute("default", button.Default());
    writer.WriteAttribute("picturePosition", Signed(button.PicturePosition()));
    WriteTextAlign(writer, button);
    // A plain button ends here. What follows needs the ChoiceButton interface.
    const auto* choice = dynamic_cast<const VC::ChoiceButton*>(&button);
    if (!choice)
        return;
    // Stored as a flag: 0 gives false and any other value gives true.
    writer.WriteAttribute("alignment", choice->Alignment() != 0);
    // A check box stores its State and an option button its Checked flag, under different
    // attribute names. A choice button that is neither gets neither attribute.
    if (const auto* box = dynamic_cast<const VC::Checkbox*>(&button))
        writer.WriteAttribute("checkState", box->State());
    if (const auto* option = dynamic_cast<const VC::OptionButton*>(&button))
        writer.WriteAttribute("checked", option->Checked());
    writer.WriteAttribute("groupName", choice->GroupName());
    writer.WriteAttribute("multiselect", choice->MultiSelect());
}

// Runs inside the attribute callback of WriteControl, after the shared attributes. At most one
// branch is taken, and a kind without a branch adds nothing.
void WriteOwnAttributes(Writer& writer, const V::Control& control)
{
    if (const auto* form = dynamic_cast<const V::Form*>(&control)) {
        WriteCaption(writer, control);
        writer.WriteAttribute("className", form->ClassName());
        writer.WriteAttribute("showModal", form->ShowModal());
        writer.WriteAttribute("startupPosition", form->StartUpPosition());
    } else if (const auto* userForm = dynamic_cast<const VC::UserForm*>(&control)) {
        writer.WriteAttribute("accelForm", userForm->AccelForm());
        WriteCaption(writer, control);
    } else if (dynamic_cast<const VC::Frame*>(&control)) {
        WriteCaption(writer, control);
    } else if (const auto* pages = dynamic_cast<const VC::MultiPage*>(&control)) {
        writer.WriteAttribute("activeTab", Signed(pages->SelectedIndex()));
        writer.WriteAttribute("fixedHeight", Signed(pages->FixedHeight()));
        writer.WriteAttribute("fixedWidth", Signed(pages->FixedWidth()));
        writer.WriteAttribute("tabOrientation", Signed(pages->TabOrientation()));
        writer.WriteAttribute("tabStripID", Signed(pages->TabStripID()));
        writer.WriteAttribute("tabStyle", Signed(pages->TabStyle()));
    } else if (const auto* button = dynamic_cast<const VC::Button*>(&control)) {
        // Toggle buttons, check boxes and option buttons have no branch of their own here; as
        // Buttons they arrive in this one, and WriteButtonAttributes sorts them out.
        WriteButtonAttributes(writer, *button);
    } else if (dynamic_cast<const VC::Label*>(&control)) {
        WriteCaption(writer, control);
        WriteTextAlign(writer, control);
    } else if (const auto* box = dynamic_cast<const VC::TextBox*>(&control)) {
        writer.WriteAttribute("autoTab", box->AutoTab());
        // This and enterFieldBehavior are numbers in the model but flags in the file, so the
        // comparison with 0 decides what is stored.
        writer.WriteAttribute("dragBehavior", box->DragBehavior() != 0);
        writer.WriteAttribute("enterFieldBehavior", box->EnterFieldBehavior() != 0);
        writer.WriteAttribute("maxLength", Signed(box->MaxLength()));
        writer.WriteAttribute("multiline", box->MultiLine());
        writer.WriteAttribute("password", box->Password());
        // The character is passed as its 16-bit code, so '*' goes out as the number 42 and not as
        // text.
        writer.WriteAttribute("passwordChar", static_cast<std::uint16_t>(box->PasswordChar()));
        writer.WriteAttribute("tabKeyBehavior", box->TabKeyBehavior());
        writer.WriteAttribute("text", box->Text());
        WriteTextAlign(writer, control);
    } else if (const auto* combo = dynamic_cast<const VC::ComboBox*>(&control)) {
        writer.WriteAttribute("autoTab", combo->AutoTab());
        writer.WriteAttribute("dragBehavior", combo->DragBehavior() != 0);
        writer.WriteAttribute("dropButtonStyle", combo->DropButtonStyle());
        writer.WriteAttribute("editable", combo->Editable());
        writer.WriteAttribute("enterFieldBehavior", combo->EnterFieldBehavior() != 0);
        writer.WriteAttribute("listRows", combo->ListRows());
        writer.WriteAttribute("listStyle", combo->ListStyle());
        writer.WriteAttribute("listWidth", Signed(combo->ListWidth()));
        writer.WriteAttribute("matchEntry", combo->MatchEntry());
        writer.WriteAttribute("matchRequired", combo->MatchRequired());
        writer.WriteAttribute("maxLength", Signed(combo->MaxLength()));
        writer.WriteAttribute("showDropButtonWhen", combo->ShowDropButtonWhen());
    } else if (const auto* list = dynamic_cast<const VC::List*>(&control)) {
        writer.WriteAttribute("listStyle", list->ListStyle());
        writer.WriteAttribute("matchEntry", list->MatchEntry());
        writer.WriteAttribute("multiSelect", list->MultiSelect());
        writer.WriteAttribute("preserveHeight", list->PreserveHeight());
    } else if (const auto* bar = dynamic_cast<const VC::Scrollbar*>(&control)) {
        writer.WriteAttribute("largeChange", bar->LargeChange());
        writer.WriteAttribute("max", Signed(bar->Max()));
        writer.WriteAttribute("min", Signed(bar->Min()));
        // The scroll bar's ScrollValue and the spin button's SpinValue below share the attribute
        // name "pos"; the element name tells a reader which one it belongs to.
        writer.WriteAttribute("pos", Signed(bar->ScrollValue()));
        writer.WriteAttribute("proportionalThumb", bar->ProportionalThumb());
        writer.WriteAttribute("smallChange", bar->SmallChange());
        writer.WriteAttribute("vertical", bar->Vertical());
    } else if (const auto* spin = dynamic_cast<const VC::SpinButton*>(&control)) {
        writer.WriteAttribute("max", Signed(spin->Max()));
        writer.WriteAttribute("min", Signed(spin->Min()));
        writer.WriteAttribute("pos", Signed(spin->SpinValue()));
        writer.WriteAttribute("smallChange", Signed(spin->SmallChange()));
        writer.WriteAttribute("vertical", spin->Vertical());
    } else if (const auto* image = dynamic_cast<const VC::Image*>(&control)) {
        writer.WriteAttribute("sizeMode", image->SizeMode());
    }
}

void WriteColumns(Writer& writer, const VC::Columns& columns)
{
    writer.WriteElement("Columns",
                        [&] {
                            // None marks a column that is not set. The attribute is then left out,
                            // so a reader must take its absence as None; the same goes for
                            // textColumn.
                            if (columns.BoundColumn() != VC::Columns::None)
                                writer.WriteAttribute("boundColumn", columns.BoundColumn());
                            writer.WriteAttribute("displayHeader", columns.DisplayHeader());
                            if (columns.TextColumn() != VC::Columns::None)
                                writer.WriteAttribute("textColumn", columns.TextColumn());
                        },
                        [&] {
                            // Slots can be null and are passed over without a placeholder: with
                            // three slots and the middle one null, two Column elements are
                            // written.
                            for (const auto& column : columns) {
                                if (!column)
                                    continue;
                                writer.WriteElement("Column", [&] {
                                    writer.WriteAttribute("caption", column->Caption());
                                    writer.WriteAttribute("proportional", column->Proportional());
                                    writer.WriteAttribute("textAlign", column->TextAlign());
                                    writer.WriteAttribute("visible", column->Visible());
                                    // -1 stands for no width of its own and is not stored. A width
                                    // of 0 is a real value and is written.
                                    if (column->Width() != -1)
                                        writer.WriteAttribute("width", column->Width());
                                });
                            }
                        });
}

// Declared ahead because WriteOwnChildren and WriteControl call each other.
void WriteControl(Writer& writer, CContext& context, const V::Control& control);

void WriteOwnChildren(Writer& writer, CContext& context, const V::Control& control)
{
    if (const auto* container = dynamic_cast<const V::ControlContainer*>(&control)) {
        // An empty container gets no Controls element, so a reader must accept its absence.
        if (container->Count() == 0)
            return;
        writer.WriteElement("Controls", [] {}, [&] {
            // Children go out in container order. Null ones are skipped here and kinds without an
            // element name in WriteControl, so the Controls element can end up with fewer children
            // than Count.
            for (const auto& child : *container)
                if (child)
                    WriteControl(writer, context, *child);
        });
    } else if (const auto* list = dynamic_cast<const VC::ControlWithColumns*>(&control)) {
        // The column set may be null, so that is tested before Count is called on it.
        if (list->GetColumns() && list->GetColumns()->Count() != 0)
            WriteColumns(writer, *list->GetColumns());
    } else if (const auto* image = dynamic_cast<const VC::Image*>(&control)) {
        const std::vector<std::uint8_t>& bytes = image->PictureData();
        // An image without picture bytes gets no Data element, but its source rectangle is still
        // handed on below.
        if (!bytes.empty())
            writer.WriteElement("Data", [] {}, [&] { writer.WriteHex(bytes.data(), bytes.size()); });
        WriteSourceRect(writer, static_cast<std::int32_t>(image->PictureValue(0)),
                        static_cast<std::int32_t>(image->PictureValue(1)), static_cast<std::int32_t>(image->PictureValue(2)),
                        static_cast<std::int32_t>(image->PictureValue(3)));
    }
}

void WriteControl(Writer& writer, CContext& context, const V::Control& control)
{
    // The name is settled before anything is written, so a kind that is not stored leaves no
    // half-open element behind.
    const char* name = ElementName(control);
    if (!name)
        return;
    writer.WriteElement(name,
                        [&] {
                            // The container attributes build on the control attributes, so one
                            // call or the other is made. Calling both would repeat the shared
                            // ones.
                            if (const auto* container = dynamic_cast<const V::ControlContainer*>(&control))
                                WriteContainerAttributes(writer, *container);
                            else
                                WriteControlAttributes(writer, control);
                            WriteOwnAttributes(writer, control);
                        },
                        [&] {
                            // The shared children come before the kind's own, so a container's
                            // Font precedes its Controls.
                            WriteControlChildren(writer, control);
                            WriteOwnChildren(writer, context, control);
                        });
}

} // namespace forms_writer_detail

// The entry point for one form. ElementName tests for Form first, so the outermost element is
// "Form".
void WriteForm(Writer& writer, CContext& context, const Spreadsheet::Vba::Form& form)
{
    forms_writer_detail::WriteControl(writer, context, form);
}

} // namespace XmlStorage::Save::Impl
