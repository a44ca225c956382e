#pragma once
// Labels, text boxes, list and combo boxes, scroll bars, spin buttons,
// images and ActiveX placeholders.

#include "foundation/Guid.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/Control.h"
#include "model/vba/ControlParts.h"
#include "model/vba/ListParts.h"
#include "model/vba/ScrollControls.h"

#include <vector>

namespace Spreadsheet::Vba::Controls {

// Shows a caption (kind 21, or the kind of a control built on it).
class Label : public Control, public ControlWithAlignment, public ControlWithCaption {
public:
    explicit Label(std::int32_t kind = -1);
    // The second text is not copied.
    Label(const Label& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Label>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // The caption; a string value becomes the caption, anything else clears it.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    std::uint32_t PicturePosition() const { return m_picturePosition; }
    void SetPicturePosition(std::uint32_t position) { m_picturePosition = position; }
    // Kept for the view and VBA layers; nothing in the model reads it.
    const std::u16string& SecondText() const { return m_secondText; }
    void SetSecondText(const std::u16string& text) { m_secondText = text; }

protected:
    void OnCaptionChanged() override;
    void OnAlignmentChanged() override;

private:
    std::uint32_t m_picturePosition = 0x00070001;
    std::u16string m_secondText;
};

// Kind 47.
class Scrollbar : public ScrollbarImpl<Control> {
public:
    Scrollbar();
    Scrollbar(const Scrollbar& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Scrollbar>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // Only a number is taken, truncated toward zero.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

// A scroll bar made through the control factory, for the controls that carry one.
Spreadsheet::SharedPtr<Scrollbar> NewScrollbar();

// Editable text with its own vertical scroll bar (kind 23).
class TextBox : public Control, public ControlWithAlignment {
public:
    TextBox();
    // The secondary text is not copied; the scroll bar is cloned.
    TextBox(const TextBox& other);
    ~TextBox() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<TextBox>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // Any value as text, numbers included.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    // Stored without comparison or notice.
    virtual void SetSecondaryText(const std::u16string& text) { m_secondaryText = text; }
    // Exact comparison; a single-line box keeps the text before the first
    // line break.
    virtual void SetText(const std::u16string& text);
    virtual void OnScroll() {}
    // Each typed character passes here before it is inserted; the answer
    // replaces it, and 0 cancels it. The base keeps every character.
    virtual char16_t FilterKeyPress(char16_t character) { return character; }

    const std::u16string& SecondaryText() const { return m_secondaryText; }
    const std::u16string& Text() const { return m_text; }
    bool Password() const { return m_password; }
    bool MultiLine() const { return m_multiLine; }
    std::uint8_t DragBehavior() const { return m_dragBehavior; }
    std::uint8_t EnterFieldBehavior() const { return m_enterFieldBehavior; }
    bool TabKeyBehavior() const { return m_tabKeyBehavior; }
    bool AutoTab() const { return m_autoTab; }
    std::uint32_t MaxLength() const { return m_maxLength; }
    char16_t PasswordChar() const { return m_passwordChar; }
    Controls::Scrollbar* GetScrollbar() const { return m_scrollbar.Get(); }

    void SetMaxLength(std::uint32_t length);
    void SetPasswordChar(char16_t character);
    // Plain stores for the loaders.
    void LoadPassword(bool on) { m_password = on; }
    void LoadMultiLine(bool on) { m_multiLine = on; }
    void LoadDragBehavior(std::uint8_t value) { m_dragBehavior = value; }
    void LoadEnterFieldBehavior(std::uint8_t value) { m_enterFieldBehavior = value; }
    void LoadTabKeyBehavior(bool on) { m_tabKeyBehavior = on; }
    void LoadAutoTab(bool on) { m_autoTab = on; }

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnSizeChanged() override;

private:
    void InstallScrollbar(Control* bar);

    std::u16string m_secondaryText;
    std::u16string m_text;
    bool m_password = false;
    bool m_multiLine = false;
    std::uint8_t m_dragBehavior = 1;
    std::uint8_t m_enterFieldBehavior = 0;
    bool m_tabKeyBehavior = false;
    bool m_autoTab = false;
    std::uint32_t m_maxLength = 0;
    char16_t m_passwordChar = 0;
    Spreadsheet::SharedPtr<Controls::Scrollbar> m_scrollbar;
};

// A list of rows with a vertical and a hidden horizontal scroll bar
// (kind 24).
class List : public ListImpl<Control> {
public:
    List();
    List(const List& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<List>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    void OnColumnsChanged() override;
    void OnHeaderChanged() override;
    void OnHorizontalAttached() override;

protected:
    void OnSelectionChanged() override;

private:
    void InstallScrollbars();
    void* m_pointer = nullptr; // carried; nothing in the model reads it
};

// A list with an edit part (kind 25).
class ComboBox : public ComboBoxImpl<Control> {
public:
    ComboBox();
    ComboBox(const ComboBox& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ComboBox>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    bool MatchRequired() const { return m_matchRequired; }
    bool Editable() const { return m_editable; }
    std::uint8_t DragBehavior() const { return m_dragBehavior; }
    std::uint8_t EnterFieldBehavior() const { return m_enterFieldBehavior; }
    bool AutoTab() const { return m_autoTab; }
    std::uint32_t MaxLength() const { return m_maxLength; }
    std::uint32_t ListWidth() const { return m_listWidth; }
    std::uint16_t ListRows() const { return m_listRows; }
    std::uint8_t MatchEntry() const { return m_matchEntry; }
    std::uint8_t ListStyle() const { return m_listStyle; }
    std::uint8_t ShowDropButtonWhen() const { return m_showDropButtonWhen; }
    std::uint8_t DropButtonStyle() const { return m_dropButtonStyle; }

    // Store a different value and mark the control modified; no event.
    void SetMaxLength(std::uint32_t value);
    void SetListWidth(std::uint32_t value);
    void SetMatchEntry(std::uint8_t value);
    void SetListStyle(std::uint8_t value);
    void SetShowDropButtonWhen(std::uint8_t value);
    void SetDropButtonStyle(std::uint8_t value);
    // Plain stores for the loaders.
    void LoadMatchRequired(bool on) { m_matchRequired = on; }
    void LoadEditable(bool on) { m_editable = on; }
    void LoadDragBehavior(std::uint8_t value) { m_dragBehavior = value; }
    void LoadEnterFieldBehavior(std::uint8_t value) { m_enterFieldBehavior = value; }
    void LoadAutoTab(bool on) { m_autoTab = on; }
    void LoadListRows(std::uint16_t rows) { m_listRows = rows; }

protected:
    void OnSetTextBox() override;
    void OnTextChanged() override;
    void OnSelectionChanged() override;
    void OnDisplayStyleChanged() override;
    void OnBackColorChanged() override;
    void OnBackStyleChanged() override;
    void OnVisibleChanged() override;

private:
    bool m_matchRequired = false;
    bool m_editable = true;
    std::uint8_t m_dragBehavior = 1;
    std::uint8_t m_enterFieldBehavior = 0;
    bool m_autoTab = false;
    std::uint32_t m_maxLength = 0;
    std::uint32_t m_listWidth = 0;
    std::uint16_t m_listRows = 8;
    std::uint8_t m_matchEntry = 0;
    std::uint8_t m_listStyle = 0;
    std::uint8_t m_showDropButtonWhen = 0;
    std::uint8_t m_dropButtonStyle = 0;
};

// Kind 16.
class SpinButton : public SpinButtonImpl<Control> {
public:
    SpinButton();
    SpinButton(const SpinButton& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<SpinButton>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // Only a number is taken, truncated toward zero.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

// The picture part of an image.
class ImageImpl {
public:
    virtual ~ImageImpl() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ImageImpl>(); }

    const std::vector<std::uint8_t>& PictureData() const { return m_pictureData; }
    void SetPictureData(std::vector<std::uint8_t> data) { m_pictureData = std::move(data); }
    std::uint8_t SizeMode() const { return m_sizeMode; }
    void SetSizeMode(std::uint8_t mode) { m_sizeMode = mode; }
    // Saved with the picture; no model operation reads them.
    std::uint32_t PictureValue(unsigned i) const { return m_values[i & 3]; }
    void SetPictureValue(unsigned i, std::uint32_t value) { m_values[i & 3] = value; }

protected:
    std::vector<std::uint8_t> m_pictureData;
    std::uint8_t m_sizeMode = 0;
    std::uint32_t m_values[4] = {0, 0, 0, 0};
};

// Kind 12.
class Image : public Control, public ImageImpl {
public:
    Image();
    // Copies the picture; SizeMode becomes 1 and the four values 0.
    Image(const Image& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Image>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
    // Fires Image_Click.
    virtual void OnClick();
};

// The identifier of the dispatch interface.
inline constexpr Utils::Guid DispatchInterfaceId{0x00020400, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// The class-table entry of an ActiveX control's class.
struct ActiveXClassInfo {
    std::uint32_t propertyMask = 0;
    std::uint16_t classTableFlags = 0;
    std::uint16_t variantFlags = 0;
    std::uint32_t methodCount = 0;
    std::int32_t bindDispId = -1;
    std::uint16_t getBindIndex = 0;
    std::uint16_t putBindIndex = 0;
    std::uint16_t bindType = 0;
    std::uint16_t getValueIndex = 0;
    std::uint16_t putValueIndex = 0;
    std::uint16_t valueType = 0;
    std::int32_t rowsetDispId = -1;
    std::uint16_t setRowsetIndex = 0;
    Utils::Guid classId{};
    Utils::Guid eventInterfaceId = DispatchInterfaceId;
    Utils::Guid defaultInterfaceId = DispatchInterfaceId;

    friend bool operator==(const ActiveXClassInfo&, const ActiveXClassInfo&) = default;
};

// A control of a class the program does not implement, kept as data
// (kind 0x8000).
class ActiveX : public Control {
public:
    explicit ActiveX(std::int32_t kind = -1);
    ActiveX(const ActiveX& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ActiveX>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    const std::vector<std::uint8_t>& PersistedData() const { return m_data; }
    void SetPersistedData(std::vector<std::uint8_t> data) { m_data = std::move(data); }
    const ActiveXClassInfo& ClassInfo() const { return m_classInfo; }
    void SetClassInfo(const ActiveXClassInfo& info) { m_classInfo = info; }

private:
    std::vector<std::uint8_t> m_data;
    ActiveXClassInfo m_classInfo;
};

} // namespace Spreadsheet::Vba::Controls
