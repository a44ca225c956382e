/*
 * Searches a drop button's item tree by tag and converts it into command-bar menu controls.
 * CreateMenu sends each non-null item through a visitor that appends the matching control to one
 * popup; a nested pop-up calls CreateMenu again with its own popup, so the menu mirrors the tree.
 */
#include "ribbon/DropMenu.h"

#include "foundation/CharCase.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"

namespace Ribbon::DropMenu {

namespace {

bool SameTag(const std::u16string& a, const std::u16string& b)
{
    return Utils::EqualsNoCase(a, b);
}

// Caption and image come as separate arguments because CItem has neither; commands and pop-ups
// each declare their own.
template <class MenuControl>
void CopyCommon(MenuControl& control, const std::u16string& caption, const CItem& item, int image)
{
    control.SetCaption(caption);
    control.SetEnabled(item.Enabled != 0);
    control.data = image;
    control.SetName(item.Tag);
    control.SetTag(item.Tag);
    control.SetVisible(item.Visible != 0);
}

class CMenuBuilder : public CVisitor {
public:
    explicit CMenuBuilder(Spreadsheet::Menu::Popup& popup) : m_popup(popup) {}

    void Visit(const CCommand& command) override
    {
        auto control = Spreadsheet::SharedPtr<Spreadsheet::Menu::Command>::Adopt(new Spreadsheet::Menu::Command);
        CopyCommon(*control, command.Caption, command, command.Image);
        m_popup.GetControls().Add(control);
    }
    void Visit(const CPopup& item) override
    {
        auto popup = Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup>::Adopt(new Spreadsheet::Menu::Popup);
        CopyCommon(*popup, item.Caption, item, item.Image);
        CreateMenu(*popup, item.items);
        m_popup.GetControls().Add(popup);
    }
    void Visit(const CSeparator&) override
    {
        m_popup.GetControls().Add(
            Spreadsheet::SharedPtr<Spreadsheet::Menu::Separator>::Adopt(new Spreadsheet::Menu::Separator));
    }

private:
    Spreadsheet::Menu::Popup& m_popup;
};

} // namespace

CItem* FindByTag(const Items& items, const std::u16string& tag)
{
    for (const auto& item : items) {
        if (!item)
            continue;
        // Separators answer null to both casts and are skipped.
        if (auto* command = Spreadsheet::Cast::To<CCommand>(item.Get())) {
            if (SameTag(command->Tag, tag))
                return command;
        } else if (auto* popup = Spreadsheet::Cast::To<CPopup>(item.Get())) {
            if (SameTag(popup->Tag, tag))
                return popup;
            // Children are searched before the next sibling: with a pop-up P holding B, followed
            // by a second B, the tag "b" finds the one inside P.
            if (CItem* found = FindByTag(popup->items, tag))
                return found;
        }
    }
    return nullptr;
}

void CreateMenu(Spreadsheet::Menu::Popup& popup, const Items& items)
{
    CMenuBuilder builder(popup);
    // The cast to const selects the Accept overload that calls the const Visit methods, the ones
    // the builder overrides. The non-const ones are empty, so they would add nothing.
    for (const auto& item : items)
        if (item)
            static_cast<const CItem&>(*item).Accept(builder);
}

} // namespace Ribbon::DropMenu
