/*
 * Gives concrete control kinds their run-time identity: a cast by type id, a visit and a copy. A
 * cast tries the kind's own id, then the ids of the parts it handles itself, and leaves the rest
 * to its base. A visit runs the control base's Accept first and then hands over the object with
 * its concrete type. The bodies look alike but cannot move into a common base as they stand,
 * because the type of *this and the class being copied differ in each.
 */
#include "model/vba/OtherControls.h"

#include "model/vba/VbaEvents.h"

#include <cmath>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

// --- Label: casts, visits and copies ---

const void* Label::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // The result is a bare void pointer, so the conversion to the part must happen here, while the
    // compiler still knows the layout. Returning plain this would give the address of the whole
    // Label, which need not be that of its ControlWithAlignment part.
    if (typeId == ControlWithAlignment::TypeId())
        return static_cast<const ControlWithAlignment*>(this);
    if (typeId == ControlWithCaption::TypeId())
        return static_cast<const ControlWithCaption*>(this);
    return Control::Cast(typeId);
}

void* Label::Cast(unsigned typeId)
{
    // The static_cast selects the const overload; without it the function would call itself
    // endlessly. Dropping const from the result is allowed because the object was reached as
    // non-const.
    return const_cast<void*>(static_cast<const Label*>(this)->Cast(typeId));
}

void Label::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    // The static type of *this decides the overload: Visit(const Label&) here, Visit(Label&) in
    // the non-const Accept.
    visitor.Visit(*this);
}

void Label::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* Label::Clone() const
{
    // Copies the full kind, so nothing is sliced off. The caller gets a bare pointer to a new
    // object and has to take ownership of it.
    return new Label(*this);
}

// --- TextBox: casts, visits and copies ---

const void* TextBox::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == ControlWithAlignment::TypeId())
        return static_cast<const ControlWithAlignment*>(this);
    // Alignment is the one part answered here; a request for ControlWithCaption goes on to
    // Control::Cast.
    return Control::Cast(typeId);
}

void* TextBox::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const TextBox*>(this)->Cast(typeId));
}

void TextBox::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void TextBox::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* TextBox::Clone() const
{
    return new TextBox(*this);
}

// --- List: casts, visits and copies ---

const void* List::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == ListData::TypeId())
        return static_cast<const ListData*>(this);
    if (typeId == ControlWithColumns::TypeId())
        return static_cast<const ControlWithColumns*>(this);
    return ListImpl<Control>::Cast(typeId);
}

void* List::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const List*>(this)->Cast(typeId));
}

void List::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    // Calls Control::Accept directly and bypasses ListImpl, so a visit step added to that template
    // would not run from here.
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void List::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* List::Clone() const
{
    return new List(*this);
}

// --- ComboBox: casts, visits and copies ---

const void* ComboBox::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // No part is tested here: the combo box template receives each id other than ComboBox's own.
    return ComboBoxImpl<Control>::Cast(typeId);
}

void* ComboBox::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const ComboBox*>(this)->Cast(typeId));
}

void ComboBox::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void ComboBox::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* ComboBox::Clone() const
{
    return new ComboBox(*this);
}

// --- SpinButton: casts, visits and copies ---

const void* SpinButton::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    return Control::Cast(typeId);
}

void* SpinButton::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const SpinButton*>(this)->Cast(typeId));
}

void SpinButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void SpinButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* SpinButton::Clone() const
{
    // A class derived from SpinButton needs a Clone of its own; inheriting this one would yield a
    // plain SpinButton.
    return new SpinButton(*this);
}

// --- Scrollbar: casts, visits and copies ---

const void* Scrollbar::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    return Control::Cast(typeId);
}

void* Scrollbar::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const Scrollbar*>(this)->Cast(typeId));
}

void Scrollbar::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    // The order matters to a visitor that handles both the control base and Scrollbar: its common
    // work runs before the specific work.
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Scrollbar::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* Scrollbar::Clone() const
{
    return new Scrollbar(*this);
}

// --- Image: casts, visits and copies ---

const void* Image::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // The static_cast yields the address of the ImageImpl part, which the caller can then use as
    // an ImageImpl pointer.
    if (typeId == ImageImpl::TypeId())
        return static_cast<const ImageImpl*>(this);
    return Control::Cast(typeId);
}

void* Image::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const Image*>(this)->Cast(typeId));
}

void Image::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Image::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* Image::Clone() const
{
    return new Image(*this);
}

// --- ActiveX: casts, visits and copies ---

const void* ActiveX::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    return Control::Cast(typeId);
}

void* ActiveX::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const ActiveX*>(this)->Cast(typeId));
}

void ActiveX::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void ActiveX::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    // A non-const object reaches the non-const overload, so the visitor may change the control.
    visitor.Visit(*this);
}

Control* ActiveX::Clone() const
{
    return new ActiveX(*this);
}

} // namespace Spreadsheet::Vba::Controls
