/*
 * Writes the properties of form controls into an element that the caller has opened. The attribute
 * functions build on each other: the container version starts with the control version, which
 * starts with the control data version, so each level adds its own fields after those below it. A
 * caller picks the one level that fits its object, as the comment writer does with the control
 * data alone. Font and pictures are children and go through WriteControlChildren, which has to be
 * called in the child step.
 */
#include "storage/xml/save/ControlPropertiesWriter.h"

#include "model/vba/Control.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ControlData.h"
#include "model/vba/Font.h"

namespace XmlStorage::Save::Impl {

namespace control_writer_detail {

void WriteBytes(Writer& writer, const char* name, const std::vector<std::uint8_t>& bytes)
{
    // No bytes means no element, so an absent picture leaves no trace. Otherwise the bytes become
    // the element's text in hex.
    if (bytes.empty())
        return;
    writer.WriteElement(name, [] {}, [&] { writer.WriteHex(bytes.data(), bytes.size()); });
}

} // namespace control_writer_detail

void WriteControlDataAttributes(Writer& writer, const Spreadsheet::Vba::ControlData& data)
{
    writer.WriteAttribute("enabled", data.Enabled());
    writer.WriteAttribute("locked", data.Locked());
    writer.WriteAttribute("visible", data.Visible());
    writer.WriteAttribute("border", data.BorderStyle());
    writer.WriteAttribute("display", data.DisplayStyle());
    writer.WriteAttribute("specEffect", data.SpecialEffect());
    // The set mask decides, not the colour's value. A back colour explicitly set to 0 is written,
    // while one whose bit is off is left out whatever the getter returns. The fore colour works
    // the same way with its own bit.
    if (data.SetMask() & Spreadsheet::Vba::SetMask_BackColor)
        writer.WriteAttribute("bgColor", static_cast<std::int32_t>(data.BackColor()));
    if (data.SetMask() & Spreadsheet::Vba::SetMask_ForeColor)
        writer.WriteAttribute("fgColor", static_cast<std::int32_t>(data.ForeColor()));
    // Empty sources are left out here, whereas the name and tag of a control are written even when
    // empty.
    if (!data.ControlSource().empty())
        writer.WriteAttribute("controlSource", data.ControlSource());
    if (!data.RowSource().empty())
        writer.WriteAttribute("rowSource", data.RowSource());
    writer.WriteAttribute("left", data.Left());
    writer.WriteAttribute("top", data.Top());
    writer.WriteAttribute("width", data.Width());
    writer.WriteAttribute("height", data.Height());
    // The tab index is written only together with the tab stop. A control with index 4 that is not
    // a tab stop gets neither attribute, so the 4 is not kept.
    if (data.TabStop()) {
        writer.WriteAttribute("tabStop", true);
        writer.WriteAttribute("tabIndex", static_cast<std::int32_t>(data.TabIndex()));
    }
}

void WriteControlAttributes(Writer& writer, const Spreadsheet::Vba::Control& control)
{
    // Already writes the shared attributes such as enabled, left and width. Adding one of those
    // again below would give the element the same attribute twice, which is not well-formed XML.
    WriteControlDataAttributes(writer, control);
    writer.WriteAttribute("accelerator", static_cast<std::uint16_t>(control.Accelerator()));
    writer.WriteAttribute("autoSize", control.AutoSize());
    writer.WriteAttribute("autoWordSelect", control.AutoWordSelect());
    writer.WriteAttribute("fitToParent", control.FitToParent());
    writer.WriteAttribute("id", static_cast<std::int32_t>(control.ID()));
    writer.WriteAttribute("helpContextID", static_cast<std::int32_t>(control.HelpContextID()));
    writer.WriteAttribute("hideSelection", control.HideSelection());
    writer.WriteAttribute("imeMode", control.IMEMode());
    writer.WriteAttribute("integralHeight", control.IntegralHeight());
    writer.WriteAttribute("groupID", control.GroupID());
    writer.WriteAttribute("mousePointer", control.MousePointer());
    writer.WriteAttribute("name", control.Name());
    writer.WriteAttribute("runtimeLicKey", control.RuntimeLicKey());
    writer.WriteAttribute("scrollBars", control.ScrollBars());
    writer.WriteAttribute("selectionMargin", control.SelectionMargin());
    writer.WriteAttribute("tag", control.Tag());
}

void WriteContainerAttributes(Writer& writer, const Spreadsheet::Vba::ControlContainer& container)
{
    // Brings in the control data attributes too, so a caller must not call the lower levels as
    // well for the same element.
    WriteControlAttributes(writer, container);
    writer.WriteAttribute("pictureAlignment", static_cast<std::int32_t>(container.PictureAlignment()));
    writer.WriteAttribute("pictureSizeMode", container.PictureSizeMode());
    writer.WriteAttribute("pictureTiling", container.PictureTiling());
    writer.WriteAttribute("selectFirstChild", container.SelectFirstChild());
    writer.WriteAttribute("shapeCookie", static_cast<std::int32_t>(container.ShapeCookie()));
}

void WriteControlChildren(Writer& writer, const Spreadsheet::Vba::Control& control)
{
    const Spreadsheet::Vba::Font* font = control.GetFont();
    // The font may be null, and one equal to a default-constructed Font is treated like a missing
    // one. Once any field differs, the whole font is written, including the fields that still have
    // their default value.
    if (font && !(*font == Spreadsheet::Vba::Font())) {
        writer.WriteElement("Font", [&] {
            writer.WriteAttribute("charSet", font->CharSet());
            writer.WriteAttribute("faceName", font->Name());
            writer.WriteAttribute("flags", static_cast<std::int32_t>(font->Flags()));
            writer.WriteAttribute("height", font->Height());
            writer.WriteAttribute("italic", font->Italic());
            writer.WriteAttribute("pitchAndFamily", font->PitchAndFamily());
            writer.WriteAttribute("strikethrough", font->Strikethrough());
            writer.WriteAttribute("underline", font->Underline());
            writer.WriteAttribute("weight", font->Weight());
        });
    }
    // Either picture may be missing on its own, since WriteBytes skips an empty one.
    control_writer_detail::WriteBytes(writer, "MouseIcon", control.MouseIcon());
    control_writer_detail::WriteBytes(writer, "Picture", control.Picture());
}

} // namespace XmlStorage::Save::Impl
