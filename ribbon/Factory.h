#pragma once
// The process-wide factory of ribbon controls by kind. The base makes the
// plain models; the application registers one that makes the ribbon
// control classes (Controls.h).

#include "foundation/CstSharedPtr.h"
#include "foundation/SharedPtr.h"

namespace Spreadsheet::Vba::Controls {
class ImageButton;
class ComboBox;
class Button;
class DropImageButton;
class DropButton;
class Frame;
class Label;
class SpinButton;
class UserForm;
class TextBox;
} // namespace Spreadsheet::Vba::Controls

namespace Ribbon {

class CFactory {
public:
    template <class T>
    using Made = Spreadsheet::SharedPtr<T>;
    using ImageButton = Spreadsheet::Vba::Controls::ImageButton;
    using ComboBox = Spreadsheet::Vba::Controls::ComboBox;
    using Button = Spreadsheet::Vba::Controls::Button;
    using DropImageButton = Spreadsheet::Vba::Controls::DropImageButton;
    using DropButton = Spreadsheet::Vba::Controls::DropButton;
    using Frame = Spreadsheet::Vba::Controls::Frame;
    using Label = Spreadsheet::Vba::Controls::Label;
    using SpinButton = Spreadsheet::Vba::Controls::SpinButton;
    using UserForm = Spreadsheet::Vba::Controls::UserForm;
    using TextBox = Spreadsheet::Vba::Controls::TextBox;

    virtual ~CFactory() = default;
    virtual Made<ImageButton> CreateImageButton();
    virtual Made<ComboBox> CreateComboBox();
    virtual Made<Button> CreateCommandButton();
    virtual Made<DropImageButton> CreateDropImageButton();
    virtual Made<DropButton> CreateDropButton();
    virtual Made<Frame> CreateGroupColumn();
    virtual Made<Frame> CreateGroupRow();
    virtual Made<Label> CreateLabel();
    virtual Made<Frame> CreateSeparator();
    virtual Made<SpinButton> CreateSpinButton();
    virtual Made<UserForm> CreateTab();
    virtual Made<TextBox> CreateTextBox();

    // The registered factory; the base one is made and registered when none
    // is.
    static CFactory& Instance();
    // Replaces the registered factory (the previous one is released).
    static void SetInstance(const CstSharedPtr<CFactory>& factory);
};

} // namespace Ribbon
