/*
 * Builds ribbon controls by pairing a model control class with a ribbon class template and
 * returning the result under the type the base factory declares. The create methods differ only in
 * the types they hand to one helper, so callers need not know the concrete ribbon class.
 */
#include "app/RibbonFactory.h"

#include "ribbon/Controls.h"

namespace Quillan::Ribbon {

namespace M = Spreadsheet::Vba::Controls;
namespace R = ::Ribbon;

namespace {

// T is the class built and Made the type handed out, so T must be constructible without arguments
// and its pointer must convert to one to Made.
template <class Made, class T>
Spreadsheet::SharedPtr<Made> MakeRibbonControl()
{
    return Spreadsheet::SharedPtr<Made>(Spreadsheet::SharedPtr<T>::Adopt(new T));
}

} // namespace

CFactory::Made<CFactory::ImageButton> CFactory::CreateImageButton()
{
    return MakeRibbonControl<ImageButton, R::CButton<M::ImageButton>>();
}
CFactory::Made<CFactory::ComboBox> CFactory::CreateComboBox()
{
    return MakeRibbonControl<ComboBox, R::CComboBox<M::ComboBox>>();
}
CFactory::Made<CFactory::Button> CFactory::CreateCommandButton()
{
    return MakeRibbonControl<Button, R::CCommandButton<M::Button>>();
}
CFactory::Made<CFactory::DropImageButton> CFactory::CreateDropImageButton()
{
    return MakeRibbonControl<DropImageButton, R::CDropButton<M::DropImageButton>>();
}
// Columns, rows and separators all come back as Frame; the returned type does not tell them apart.
CFactory::Made<CFactory::Frame> CFactory::CreateGroupColumn()
{
    return MakeRibbonControl<Frame, R::CGroupColumn<M::Frame>>();
}
CFactory::Made<CFactory::Frame> CFactory::CreateGroupRow() { return MakeRibbonControl<Frame, R::CGroupRow<M::Frame>>(); }
CFactory::Made<CFactory::Label> CFactory::CreateLabel() { return MakeRibbonControl<Label, R::CLabel<M::Label>>(); }
CFactory::Made<CFactory::Frame> CFactory::CreateSeparator()
{
    return MakeRibbonControl<Frame, R::CSeparator<M::Frame>>();
}
CFactory::Made<CFactory::SpinButton> CFactory::CreateSpinButton()
{
    // Uses the general CControl with CControlImpl instead of a template of its own.
    return MakeRibbonControl<SpinButton, R::CControl<M::SpinButton, R::CControlImpl>>();
}
CFactory::Made<CFactory::UserForm> CFactory::CreateTab() { return MakeRibbonControl<UserForm, R::CTab<M::UserForm>>(); }
CFactory::Made<CFactory::TextBox> CFactory::CreateTextBox()
{
    return MakeRibbonControl<TextBox, R::CTextBox<M::TextBox>>();
}

} // namespace Quillan::Ribbon
