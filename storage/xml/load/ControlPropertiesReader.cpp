/*
 * Maps the attribute names of controls to setter calls on the model. The three attribute handlers
 * form a chain from the special to the general: container, then control, then control data. The
 * first one that knows the name converts the text, calls the setter and answers true; an unknown
 * name falls through to the last, whose false goes back to the caller. Nested elements go to
 * ReadControlChild, which reads them whole and then hands the result to the control.
 */
#include "storage/xml/load/ControlPropertiesReader.h"

#include "storage/xml/lib/Scramble.h"

#include "model/vba/Control.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ControlData.h"
#include "model/vba/Font.h"

#include <string>

namespace XmlStorage::Load {

namespace control_reader_detail {

// Booleans are true when the value begins with "1".
bool Flag(Utils::CStringRef value) { return !value.IsEmpty() && value.Data()[0] == '1'; }
// Goes through a signed number, so text such as -1 becomes 4294967295 and keeps its 32 bits.
std::uint32_t Unsigned32(Utils::CStringRef value) { return static_cast<std::uint32_t>(value.ToInt()); }

// Fills a font from the attributes of its element. What has no attribute keeps the value the font
// was made with; switches go through Flag, so the text true counts as false here.
class CFont : public CObject {
public:
    CFont(Parser& parser, Spreadsheet::Vba::Font& font) : CObject(parser), m_font(font) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("charSet"))
            m_font.SetCharSet(value.ToUShort());
        else if (name.EqualsNoCase("faceName"))
            m_font.SetName(value.ToWide());
        else if (name.EqualsNoCase("flags"))
            m_font.SetFlags(Unsigned32(value));
        else if (name.EqualsNoCase("height"))
            m_font.SetHeight(value.ToInt());
        else if (name.EqualsNoCase("italic"))
            m_font.SetItalic(Flag(value));
        else if (name.EqualsNoCase("pitchAndFamily"))
            m_font.SetPitchAndFamily(value.ToUChar());
        else if (name.EqualsNoCase("strikethrough"))
            m_font.SetStrikethrough(Flag(value));
        else if (name.EqualsNoCase("underline"))
            m_font.SetUnderline(Flag(value));
        else if (name.EqualsNoCase("weight"))
            m_font.SetWeight(value.ToUShort());
    }

private:
    Spreadsheet::Vba::Font& m_font;
};

// The element's text as bytes; hexadecimal digits of either case count.
class CBytes : public CObject {
public:
    explicit CBytes(Parser& parser) : CObject(parser) {}
    void OnText(Utils::CStringRef text) { bytes = XmlLib::HexToBytes(text); }
    std::vector<std::uint8_t> bytes;
};

} // namespace control_reader_detail

// Last link of the chain, and the one that works on bare ControlData, so it can also serve objects
// that are no Control. On false the data is untouched.
bool ReadControlDataAttribute(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Vba::ControlData& data)
{
    using control_reader_detail::Flag;
    if (name.EqualsNoCase("enabled"))
        data.SetEnabled(Flag(value));
    else if (name.EqualsNoCase("locked"))
        data.SetLocked(Flag(value));
    else if (name.EqualsNoCase("visible"))
        data.SetVisible(Flag(value));
    else if (name.EqualsNoCase("border"))
        data.SetBorderStyle(value.ToUChar());
    else if (name.EqualsNoCase("display"))
        data.SetDisplayStyle(value.ToUChar());
    else if (name.EqualsNoCase("specEffect"))
        data.SetSpecialEffect(value.ToUChar());
    else if (name.EqualsNoCase("bgColor"))
        data.SetBackColor(control_reader_detail::Unsigned32(value));
    else if (name.EqualsNoCase("fgColor"))
        data.SetForeColor(control_reader_detail::Unsigned32(value));
    else if (name.EqualsNoCase("controlSource"))
        data.SetControlSource(value.ToWide());
    else if (name.EqualsNoCase("rowSource"))
        data.SetRowSource(value.ToWide());
    else if (name.EqualsNoCase("left"))
        data.SetLeft(value.ToInt());
    else if (name.EqualsNoCase("top"))
        data.SetTop(value.ToInt());
    else if (name.EqualsNoCase("width"))
        data.SetWidth(value.ToInt());
    else if (name.EqualsNoCase("height"))
        data.SetHeight(value.ToInt());
    else if (name.EqualsNoCase("tabStop"))
        data.SetTabStop(Flag(value));
    else if (name.EqualsNoCase("tabIndex"))
        data.SetTabIndex(control_reader_detail::Unsigned32(value));
    else
        return false;
    // True means the name was known; it says nothing about whether the text was a good value.
    return true;
}

// The control's names are tested before those of its data, which is reached by passing the control
// as its base type. Width, for instance, matches nothing here and ends in SetWidth of the data.
bool ReadControlAttribute(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Vba::Control& control)
{
    using control_reader_detail::Flag;
    // The key comes as a character code, not as the character: 65 gives the letter A.
    if (name.EqualsNoCase("accelerator"))
        control.SetAccelerator(static_cast<char16_t>(value.ToUShort()));
    else if (name.EqualsNoCase("autoSize"))
        control.SetAutoSize(Flag(value));
    else if (name.EqualsNoCase("autoWordSelect"))
        control.SetAutoWordSelect(Flag(value));
    else if (name.EqualsNoCase("fitToParent"))
        control.SetFitToParent(Flag(value));
    else if (name.EqualsNoCase("id"))
        control.SetID(control_reader_detail::Unsigned32(value));
    else if (name.EqualsNoCase("helpContextID"))
        control.SetHelpContextID(control_reader_detail::Unsigned32(value));
    else if (name.EqualsNoCase("hideSelection"))
        control.SetHideSelection(Flag(value));
    else if (name.EqualsNoCase("imeMode"))
        control.SetIMEMode(value.ToUChar());
    else if (name.EqualsNoCase("integralHeight"))
        control.SetIntegralHeight(Flag(value));
    else if (name.EqualsNoCase("groupID"))
        control.SetGroupID(value.ToUShort());
    else if (name.EqualsNoCase("mousePointer"))
        control.SetMousePointer(value.ToUChar());
    else if (name.EqualsNoCase("name"))
        control.SetName(value.ToWide());
    else if (name.EqualsNoCase("runtimeLicKey"))
        control.SetRuntimeLicKey(value.ToWide());
    else if (name.EqualsNoCase("scrollBars"))
        control.SetScrollBars(value.ToUChar());
    else if (name.EqualsNoCase("selectionMargin"))
        control.SetSelectionMargin(Flag(value));
    else if (name.EqualsNoCase("tag"))
        control.SetTag(value.ToWide());
    else
        return ReadControlDataAttribute(name, value, control);
    return true;
}

bool ReadContainerAttribute(Utils::CStringRef name, Utils::CStringRef value,
                            Spreadsheet::Vba::ControlContainer& container)
{
    using control_reader_detail::Flag;
    // LoadPicture takes the three picture settings together, so each of these branches passes the
    // new one and reads the other two back from the container. That makes the attributes
    // independent of order: alignment 2 followed by tiling 1 ends in a call with alignment 2, the
    // current size mode and true. Passing a constant instead would wipe out what an earlier
    // attribute set.
    if (name.EqualsNoCase("pictureAlignment"))
        container.LoadPicture(control_reader_detail::Unsigned32(value), container.PictureSizeMode(),
                              container.PictureTiling());
    else if (name.EqualsNoCase("pictureSizeMode"))
        container.LoadPicture(container.PictureAlignment(), value.ToUChar(), container.PictureTiling());
    else if (name.EqualsNoCase("pictureTiling"))
        container.LoadPicture(container.PictureAlignment(), container.PictureSizeMode(), Flag(value));
    else if (name.EqualsNoCase("selectFirstChild"))
        container.SetSelectFirstChild(Flag(value));
    else if (name.EqualsNoCase("shapeCookie"))
        container.LoadShapeCookie(control_reader_detail::Unsigned32(value));
    else
        return ReadControlAttribute(name, value, container);
    return true;
}

bool ReadControlChild(Parser& parser, Utils::CStringRef name, Spreadsheet::Vba::Control& control)
{
    if (name.EqualsNoCase("Font")) {
        // A new font is filled and then given to the control as a whole, so attributes left out
        // don't inherit from the font before. The local pointer lets go at the end of the block;
        // the control gets just the raw pointer and has to hold the font itself.
        auto font = Spreadsheet::MakeShared<Spreadsheet::Vba::Font>();
        control_reader_detail::CFont reader(parser, *font);
        parser.ReadElement(reader);
        control.SetFont(font.Get());
    } else if (name.EqualsNoCase("MouseIcon") || name.EqualsNoCase("Picture")) {
        // Both elements share one kind of reader; its bytes are moved out, since the reader ends
        // with this block.
        control_reader_detail::CBytes reader(parser);
        parser.ReadElement(reader);
        if (name.EqualsNoCase("Picture"))
            control.SetPicture(std::move(reader.bytes));
        else
            control.SetMouseIcon(std::move(reader.bytes));
    } else {
        return false;
    }
    return true;
}

} // namespace XmlStorage::Load
