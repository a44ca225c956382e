/*
 * Builds form controls and forms whose model classes are wrapped in the layers that answer VBA
 * members. Each object is returned as a raw pointer from new, for the caller to take over.
 */
#include "vba/objects/FormControlLists.h"
#include "vba/objects/ObjectFactory.h"
#include "vba/objects/UserForm.h"

#include "model/vba/Clonable.h"
#include "model/vba/Tree.h"

namespace VBE {

Spreadsheet::Vba::Control* CFactory::CreateControl(std::int32_t kind)
{
    namespace VC = Spreadsheet::Vba::Controls;
    using Spreadsheet::Vba::Clonable;
    // The layer chosen decides which members VBA sees. Kinds 7, 16 and 1006 get only the common
    // ones, while 17 and 28 share a layer and both report the type name Button.
    switch (kind) {
    case 7: return new Clonable<CControl<VC::UserForm>>;
    case 12: return new Clonable<CImage<VC::Image>>;
    case 14: return new Clonable<CFrame<VC::Frame>>;
    case 16: return new Clonable<CControl<VC::SpinButton>>;
    case 17: return new Clonable<CCommandButton<VC::Button>>;
    case 21: return new Clonable<CLabel<VC::Label>>;
    case 23: return new Clonable<CTextBox<VC::TextBox>>;
    case 24: return new Clonable<CList<VC::List>>;
    case 25: return new Clonable<CComboBox<VC::ComboBox>>;
    case 26: return new Clonable<CCheckbox<VC::Checkbox>>;
    case 27: return new Clonable<COptionButton<VC::OptionButton>>;
    case 28: return new Clonable<CCommandButton<VC::ToggleButton>>;
    case 47: return new Clonable<CScrollbar<VC::Scrollbar>>;
    case 57: return new Clonable<CMultipage<VC::MultiPage>>;
    case 1006: return new Clonable<CControl<VC::Tree>>;
    // Kinds without a layer here are left to the base factory.
    default: return WbLib::CFactory::CreateControl(kind);
    }
}

// Uses CForm, unlike kind 7 above, which gets the plain control layer.
Spreadsheet::Vba::Form* CFactory::CreateForm()
{
    return new Spreadsheet::Vba::Clonable<CForm<Spreadsheet::Vba::Form>>;
}

} // namespace VBE
