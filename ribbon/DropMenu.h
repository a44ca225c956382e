#pragma once
// The items of a ribbon drop button's menu, built by VBA code: commands,
// pop-ups with items of their own, and separators. When the arrow is
// pressed they become a command-bar popup of the model, shown by the form
// engine's popup-menu window; a chosen command runs its procedure with its
// tag (see DropButtonSite.h).

#include "ribbon/ControlImpl.h"

#include "foundation/Invalid.h"
#include "foundation/Object.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Menu {
class Popup;
}

namespace Ribbon::DropMenu {

class CCommand;
class CPopup;
class CSeparator;

class CVisitor {
public:
    virtual ~CVisitor() = default;
    virtual void Visit(const CSeparator&) {}
    virtual void Visit(const CPopup&) {}
    virtual void Visit(const CItem&) {}
    virtual void Visit(const CCommand&) {}
    virtual void Visit(CSeparator&) {}
    virtual void Visit(CPopup&) {}
    virtual void Visit(CItem&) {}
    virtual void Visit(CCommand&) {}
};

class CItem : public Spreadsheet::Object {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    virtual void Accept(CVisitor& visitor) const = 0;
    virtual void Accept(CVisitor& visitor) = 0;

    std::uint8_t Enabled = 1;
    // The item's key: what a chosen command hands its procedure.
    std::u16string Tag;
    std::uint8_t Visible = 1;
};

inline constexpr int kNoImage = -1; // all ones: no image

class CCommand : public CItem {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CCommand>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    void Accept(CVisitor& visitor) const override { visitor.Visit(*this); }
    void Accept(CVisitor& visitor) override { visitor.Visit(*this); }

    std::u16string Caption;
    int Image = kNoImage;
    std::u16string OnAction;
    // Kept for VBA to read back; nothing runs it.
    std::u16string OnUpdate;
};

class CPopup : public CItem {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CPopup>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    void Accept(CVisitor& visitor) const override { visitor.Visit(*this); }
    void Accept(CVisitor& visitor) override { visitor.Visit(*this); }

    std::u16string Caption;
    int Image = kNoImage;
    Items items;
};

class CSeparator : public CItem {
public:
    void Accept(CVisitor& visitor) const override { visitor.Visit(*this); }
    void Accept(CVisitor& visitor) override { visitor.Visit(*this); }
};

// The first command or pop-up, in order and depth first, whose Tag equals
// the tag ignoring case; separators are never found.
CItem* FindByTag(const Items& items, const std::u16string& tag);

// Appends the items to the popup's controls as commands, pop-ups and
// separators of the command-bar model.
void CreateMenu(Spreadsheet::Menu::Popup& popup, const Items& items);

} // namespace Ribbon::DropMenu
