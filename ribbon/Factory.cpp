/*
 * Creates the form controls a ribbon is assembled from, through one replaceable factory object.
 * The Create methods here construct each control directly, with rows, columns and separators all
 * being the same caption-at-bottom frame and a tab being a user form. Instance and SetInstance
 * work on one shared slot, which Instance fills with a CFactory when it finds it empty.
 */
#include "ribbon/Factory.h"

#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"

namespace Ribbon {

namespace {

template <class T>
Spreadsheet::SharedPtr<T> MakePlain()
{
    return Spreadsheet::SharedPtr<T>::Adopt(new T);
}

// Groups and separators of a bar keep the bar's look, caption below, even
// when they are plain frames.
Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Frame> MakeBarFrame()
{
    auto frame = MakePlain<Spreadsheet::Vba::Controls::Frame>();
    frame->SetCaptionPlacement(Spreadsheet::Vba::Controls::Frame::CaptionAtBottom);
    return frame;
}

// The slot is a local static, built on first call, so it is ready even if a factory is registered
// during another file's static initialisation.
CstSharedPtr<CFactory>& RegisteredRibbonFactory()
{
    static CstSharedPtr<CFactory> factory;
    return factory;
}

} // namespace

CFactory::Made<CFactory::ImageButton> CFactory::CreateImageButton() { return MakePlain<ImageButton>(); }
CFactory::Made<CFactory::ComboBox> CFactory::CreateComboBox() { return MakePlain<ComboBox>(); }
CFactory::Made<CFactory::Button> CFactory::CreateCommandButton() { return MakePlain<Button>(); }
CFactory::Made<CFactory::DropImageButton> CFactory::CreateDropImageButton() { return MakePlain<DropImageButton>(); }
CFactory::Made<CFactory::DropButton> CFactory::CreateDropButton() { return MakePlain<DropButton>(); }
CFactory::Made<CFactory::Frame> CFactory::CreateGroupColumn() { return MakeBarFrame(); }
CFactory::Made<CFactory::Frame> CFactory::CreateGroupRow() { return MakeBarFrame(); }
CFactory::Made<CFactory::Label> CFactory::CreateLabel() { return MakePlain<Label>(); }
CFactory::Made<CFactory::Frame> CFactory::CreateSeparator() { return MakeBarFrame(); }
CFactory::Made<CFactory::SpinButton> CFactory::CreateSpinButton() { return MakePlain<SpinButton>(); }
CFactory::Made<CFactory::UserForm> CFactory::CreateTab() { return MakePlain<UserForm>(); }
CFactory::Made<CFactory::TextBox> CFactory::CreateTextBox() { return MakePlain<TextBox>(); }

CFactory& CFactory::Instance()
{
    auto& registered = RegisteredRibbonFactory();
    // A factory set earlier is kept; after SetInstance with a null pointer, the next call here
    // installs a CFactory again.
    if (!registered.Get())
        registered = CstSharedPtr<CFactory>(new CFactory);
    return *registered.Get();
}

// Instance returns a bare reference without ownership, so callers should fetch it again after this
// call instead of keeping an old one.
void CFactory::SetInstance(const CstSharedPtr<CFactory>& factory) { RegisteredRibbonFactory() = factory; }

} // namespace Ribbon
