/*
 * Defines the constructors and destructors of the parts that own a menu list or a slider here,
 * because the header only forward-declares those types and destroying them needs the full
 * definitions.
 */
#include "ribbon/ControlImpl.h"

#include "ribbon/DropMenu.h"

#include "model/vba/BarControls.h"
#include "model/vba/LayoutDefaults.h"

namespace Ribbon {

CDropButtonImpl::CDropButtonImpl() : m_items(std::make_unique<DropMenu::Items>()) {}
CDropButtonImpl::~CDropButtonImpl() = default;

CTabImpl::CTabImpl()
    : m_scrollBar(Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Slider>::Adopt(
          new Spreadsheet::Vba::Controls::Slider))
{
    m_scrollBar->SetVertical(false);
    m_scrollBar->SetVisible(false);
    m_scrollBar->SetHeight(Spreadsheet::Defaults::ControlHeight() / 2);
}

CTabImpl::~CTabImpl() = default;

} // namespace Ribbon
