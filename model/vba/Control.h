#pragma once
// The base of every form-control model: kind, identifier, name, parent,
// owning book, font, the properties common to form controls, the events,
// the visitor entry points, cloning and the value interface.

#include "foundation/CellReference.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/vba/ControlData.h"
#include "model/vba/ControlVisitor.h"
#include "model/vba/Font.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet::Vba {

class BookLink;
class ControlContainer;

namespace Controls::Accessors {

// A property accessor of a control's class; no model operation adds one.
class Property : public Spreadsheet::Object {};

class Properties : public Spreadsheet::Object,
                   public Spreadsheet::ObjectCollection<Property, Spreadsheet::SharedPtr<Property>> {};

} // namespace Controls::Accessors

class Control : public ControlData {
public:
    explicit Control(std::int32_t kind);
    // Copies every property; the copy has no parent and no book, a fresh
    // accessor list and a font copied from the source's.
    Control(const Control& other);
    ~Control() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Control>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;

    const Spreadsheet::Book* GetBook() const override;
    Spreadsheet::Book* GetBook() override;
    void OnModified() override;

    virtual void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const;
    virtual void Accept(Spreadsheet::Visitors::Vba::Control& visitor);
    virtual void ClearControls() {}
    virtual Control* Clone() const = 0;
    virtual void SetValue(const _st_variant& value) = 0;
    virtual _st_variant Value() const = 0;

    // The book whose services the control reaches: its own, else its
    // parent's.
    virtual BookLink* Link() const;

    std::int32_t Kind() const { return m_kind; }
    std::uint32_t ID() const { return m_id; }
    void SetID(std::uint32_t id) { m_id = id; }
    const std::u16string& Name() const { return m_name; }
    ControlContainer* Parent() const { return m_parent; }
    Font* GetFont() const { return m_font.Get(); }
    char16_t Accelerator() const { return m_accelerator; }
    bool AutoSize() const { return m_autoSize; }
    bool AutoWordSelect() const { return m_autoWordSelect; }
    bool FitToParent() const { return m_fitToParent; }
    std::uint16_t GroupID() const { return m_groupID; }
    bool HideSelection() const { return m_hideSelection; }
    std::uint8_t IMEMode() const { return m_imeMode; }
    bool IntegralHeight() const { return m_integralHeight; }
    std::uint32_t HelpContextID() const { return m_helpContextID; }
    const std::vector<std::uint8_t>& MouseIcon() const { return m_mouseIcon; }
    std::uint8_t MousePointer() const { return m_mousePointer; }
    const std::vector<std::uint8_t>& Picture() const { return m_picture; }
    Controls::Accessors::Properties& Accessors() const { return *m_accessors; }
    const std::u16string& RuntimeLicKey() const { return m_runtimeLicKey; }
    std::uint8_t ScrollBars() const { return m_scrollBars; }
    bool SelectionMargin() const { return m_selectionMargin; }
    const std::u16string& Tag() const { return m_tag; }

    // Store a different value and mark the control modified; no event.
    void SetAccelerator(char16_t accelerator);
    void SetAutoSize(bool autoSize);
    void SetAutoWordSelect(bool autoWordSelect);
    void SetFitToParent(bool fitToParent);
    void SetGroupID(std::uint16_t groupID);
    void SetHelpContextID(std::uint32_t helpContextID);
    void SetHideSelection(bool hideSelection);
    void SetIntegralHeight(bool integralHeight);
    void SetIMEMode(std::uint8_t mode);
    void SetMousePointer(std::uint8_t pointer);
    void SetName(const std::u16string& name);
    void SetRuntimeLicKey(const std::u16string& key);
    void SetScrollBars(std::uint8_t scrollBars);
    void SetSelectionMargin(bool selectionMargin);
    void SetTag(const std::u16string& tag);
    void SetMouseIcon(std::vector<std::uint8_t> data);
    void SetPicture(std::vector<std::uint8_t> data);

    // The book of a control that is a top-level object of a book.
    void SetBook(BookLink* book) { m_book = book; }
    void SetParent(ControlContainer* parent);
    void SetFont(Font* font);
    void SetFocus();
    // The cell or range a reference text names in the control's book; the
    // invalid reference without a book.
    _st_ref ResolveReference(const std::u16string& text) const;
    // The outermost container above the control, or the control itself.
    Control* RootContainer();

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnBackColorChanged() override;
    void OnBorderStyleChanged() override;
    void OnForeColorChanged() override;
    void OnPositionChanged() override;
    void OnSizeChanged() override;

    virtual void OnFontChanged() {}
    virtual void OnAttached() {}
    virtual void OnDetaching() {}
    // Called after the value changed and before the kind's own value event,
    // so that a cell bound to the control is written first.
    virtual void OnValueChanged() {}

    void Fire(EventService::EventId id);

private:
    friend class ControlContainer; // detaches its children when it dies

    char16_t m_accelerator = 0;
    bool m_autoSize = true;
    bool m_autoWordSelect = false;
    BookLink* m_book = nullptr;
    std::int32_t m_kind;
    bool m_fitToParent = false;
    Spreadsheet::SharedPtr<Font> m_font;
    std::uint16_t m_groupID = 0;
    bool m_hideSelection = false;
    std::uint32_t m_id = 0xFFFFFFFFu;
    std::uint8_t m_imeMode = 0;
    bool m_integralHeight = false;
    std::uint32_t m_helpContextID = 0;
    std::vector<std::uint8_t> m_mouseIcon;
    std::uint8_t m_mousePointer = 0;
    std::u16string m_name;
    ControlContainer* m_parent = nullptr;
    std::vector<std::uint8_t> m_picture;
    Spreadsheet::SharedPtr<Controls::Accessors::Properties> m_accessors;
    std::u16string m_runtimeLicKey;
    std::uint8_t m_scrollBars = 0;
    bool m_selectionMargin = false;
    std::u16string m_tag;
};

} // namespace Spreadsheet::Vba
