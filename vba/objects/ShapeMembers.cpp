/*
 * Carries out the members that VBA calls, reads and sets on a shape, by matching names without
 * regard to case and passing the work to the shape model. The functions keep no state; the CShape,
 * CComboBox and CText templates call them. The combo and text functions are asked first, and a
 * false answer sends the name on to the general shape functions. True therefore means that the
 * name was recognised, even if the call raised an error or had nothing to do.
 */
#include "vba/objects/ShapeObject.h"

#include "vba/objects/Range.h"
#include "vba/objects/ShapeCollections.h"

#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/ControlShapes.h"
#include "model/Window.h"
#include "model/vba/ListModel.h"
#include "workbook/extractors/Controls.h"

namespace VBE {

namespace shape_members_detail {

bool ShapeMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// A flag is set only from a Boolean: a number would make 0 and -1 both
// mean something.
bool ShapeFlagValue(const _st_variant& value, const char16_t* member, bool& flag)
{
    const _st_variant read = ResolveValue(&value, false);
    // Setting Visible to 1 or 0 raises here, and flag keeps the caller's value, so callers must
    // check the answer before using it.
    if (read.Type() != VariantType::Boolean) {
        RaiseMemberError(u"Shape::" + std::u16string(member) + u": invalid type of argument");
        return false;
    }
    flag = read.ToBool();
    return true;
}

std::u16string ShapePlainText(const Spreadsheet::Shapes::Shape& shape)
{
    return SpreadsheetExtractors::RichText::PlainText(shape.GetText());
}

} // namespace shape_members_detail

using namespace shape_members_detail;

bool InvokeShapeMember(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, const CArguments&,
                       _st_variant& result)
{
    result.Clear();
    if (ShapeMemberIs(name, u"Activate") || ShapeMemberIs(name, u"Select")) {
        // Without an active window nothing is selected, but the call still counts as handled.
        if (Spreadsheet::Window* window = Spreadsheet::Application::Instance().ActiveWindow())
            window->SetSelectedShape(&shape);
    } else if (ShapeMemberIs(name, u"Fill")) {
        // The result takes over the new object, hence false, where objects that already have an
        // owner are passed with true. The fill holds a shared pointer to the shape, so it can
        // outlast this call.
        result.SetObject(new Shapes::CFill(shape), false);
    } else if (!ShapeMemberIs(name, u"ScaleHeight") && !ShapeMemberIs(name, u"ScaleWidth")) {
        // ScaleHeight and ScaleWidth miss this branch: they are accepted and change nothing.
        return false;
    }
    return true;
}

// The result is written only for a known name, so on false CShape can go on to
// CVbObject::GetProperty with it untouched.
bool GetShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, _st_variant& result)
{
    if (ShapeMemberIs(name, u"Enabled"))
        result = shape.Enabled();
    else if (ShapeMemberIs(name, u"Visible"))
        result = shape.Visible();
    else if (ShapeMemberIs(name, u"Text"))
        result = ShapePlainText(shape);
    else if (ShapeMemberIs(name, u"Value"))
        result = shape.Value();
    else if (ShapeMemberIs(name, u"TypeName"))
        result = std::u16string(u"Shape");
    else
        return false;
    return true;
}

bool SetShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, const _st_variant& value)
{
    bool flag = false;
    if (ShapeMemberIs(name, u"Enabled")) {
        // A refused value leaves the shape as it was, and the function still returns true because
        // the name was known.
        if (ShapeFlagValue(value, u"Enabled", flag))
            shape.SetEnabled(flag);
    } else if (ShapeMemberIs(name, u"Visible")) {
        if (ShapeFlagValue(value, u"Visible", flag))
            shape.SetVisible(flag);
    } else {
        return false;
    }
    return true;
}

bool InvokeComboShapeMember(Spreadsheet::Shapes::Shape& shape, const std::u16string& name,
                            const CArguments& arguments)
{
    if (!ShapeMemberIs(name, u"AddItem"))
        return false;
    auto* combo = Spreadsheet::Cast::To<Spreadsheet::Shapes::ComboBox>(&shape);
    Spreadsheet::Vba::Controls::ListItems* items = combo ? combo->Rows() : nullptr;
    // A shape that is no combo box, or one without a row list, drops the item silently.
    if (!items)
        return true;
    // The item's text, then where it goes (0-based); without one it is last.
    const _st_variant text = ResolveValue(arguments.Value(0), true);
    auto item = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::ListItem>(text);
    // The fallback of -1 stands for no position. Index 0 puts the item first; a negative one
    // appends, and must not reach the unsigned cast, where -1 would become a huge position.
    const std::int32_t index = ArgumentAs<std::int32_t>(arguments.Value(1), -1, VariantType::Number);
    if (index >= 0)
        items->Insert(item, static_cast<unsigned>(index));
    else
        items->Insert(item);
    return true;
}

// Answers Text with the shape's value, where the general GetShapeProperty would give its plain
// text; that is why it has to be asked first.
bool GetComboShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, _st_variant& result)
{
    if (!ShapeMemberIs(name, u"Text") && !ShapeMemberIs(name, u"Value"))
        return false;
    result = shape.Value();
    return true;
}

// Caption gives the same plain text that Text gives on any shape.
bool GetTextShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, _st_variant& result)
{
    if (!ShapeMemberIs(name, u"Caption"))
        return false;
    result = ShapePlainText(shape);
    return true;
}

bool SetTextShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, const _st_variant& value)
{
    if (!ShapeMemberIs(name, u"Caption"))
        return false;
    // Any value is turned into a string, so a number is accepted here, unlike for the Boolean
    // flags.
    shape.SetText(ResolveValue(&value, true).ToString());
    return true;
}

} // namespace VBE
