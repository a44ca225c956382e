/*
 * Connects a drop button with its popup menu. BuildDropMenu turns the button's items into a popup,
 * SetPopup stores and tags it, and Serve sets the button that later callbacks act on. Open and
 * close notices with that tag switch the button's dropped-down state, while a chosen command's tag
 * is looked up in the served button's items to find the procedure to run.
 */
#include "ribbon/DropButtonSite.h"

#include "ribbon/ControlImpl.h"
#include "ribbon/DropMenu.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/MenuControlParent.h"
#include "model/vba/BarControls.h"
#include "vba/Engine.h"

namespace Ribbon {

const std::u16string kDropButtonPopupTag = u"DropButton.Popup";

CDropButtonSite::CDropButtonSite() = default;
CDropButtonSite::~CDropButtonSite() = default;

void CDropButtonSite::Serve(Spreadsheet::Vba::Controls::DropImageButton* button)
{
    m_button = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DropImageButton>(button);
}

void CDropButtonSite::SetPopup(const Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup>& popup)
{
    m_popup = popup;
    if (m_popup)
        m_popup->SetTag(kDropButtonPopupTag);
}

void CDropButtonSite::OnPopupOpened(const std::u16string& tag)
{
    if (m_button && Utils::EqualsNoCase(tag, kDropButtonPopupTag))
        m_button->SetDroppedDown(true);
}

void CDropButtonSite::OnPopupClosed(const std::u16string& tag)
{
    if (m_button && Utils::EqualsNoCase(tag, kDropButtonPopupTag))
        m_button->SetDroppedDown(false);
}

void CDropButtonSite::OnCommand(const std::u16string& tag)
{
    // CDropButtonImpl has no type identifier of its own and inherits CButtonImpl's, so the part is
    // fetched as a CButtonImpl and then narrowed by dynamic_cast.
    const auto* part = dynamic_cast<const CDropButtonImpl*>(PartOf<CButtonImpl>(m_button.Get()));
    if (!part)
        return;
    // FindByTag can also return a pop-up; the cast then gives null and nothing runs.
    const auto* command = Spreadsheet::Cast::To<DropMenu::CCommand>(DropMenu::FindByTag(part->Items(), tag));
    if (!command || command->OnAction.empty())
        return;
    // Held while the procedure runs: it may close the book.
    const Spreadsheet::SharedPtr<Spreadsheet::Book> book(Spreadsheet::Application::Instance().ActiveBook());
    if (!book)
        return;
    // Copied first, so the name stays valid even if the procedure changes the button's items.
    const std::u16string procedure = command->OnAction;
    _st_variant value(tag);
    // The tag is passed as an argument named Tag.
    static const std::u16string name = u"Tag";
    ::VBE::CArguments arguments;
    arguments.Add(&value, &name);
    ::VBE::CCallContext context(book.Get());
    _st_variant result;
    ::VBE::CEngine::Instance().CallMacro(context, procedure, arguments, result);
}

Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup> BuildDropMenu(Spreadsheet::Vba::Controls::DropImageButton& button)
{
    const auto* part = dynamic_cast<const CDropButtonImpl*>(PartOf<CButtonImpl>(&button));
    if (!part)
        return {};
    auto popup = Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup>::Adopt(new Spreadsheet::Menu::Popup);
    DropMenu::CreateMenu(*popup, part->Items());
    if (popup->GetControls().Empty())
        return {};
    return popup;
}

} // namespace Ribbon
