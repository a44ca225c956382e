#pragma once
// The application's ribbon controls: every kind with its ribbon part (the
// plain drop button stays the model's), registered at start.

#include "ribbon/Factory.h"

namespace Quillan::Ribbon {

class CFactory : public ::Ribbon::CFactory {
public:
    Made<ImageButton> CreateImageButton() override;
    Made<ComboBox> CreateComboBox() override;
    Made<Button> CreateCommandButton() override;
    Made<DropImageButton> CreateDropImageButton() override;
    Made<Frame> CreateGroupColumn() override;
    Made<Frame> CreateGroupRow() override;
    Made<Label> CreateLabel() override;
    Made<Frame> CreateSeparator() override;
    Made<SpinButton> CreateSpinButton() override;
    Made<UserForm> CreateTab() override;
    Made<TextBox> CreateTextBox() override;
};

} // namespace Quillan::Ribbon
