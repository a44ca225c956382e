/*
 * Passes each request for a formatting bar control straight to the one ribbon factory instance and
 * returns what that makes. The maker itself holds no state, so a change to how the ribbon factory
 * builds a control shows in the bar as well.
 */
#include "app/FormattingBarMaker.h"

#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "ribbon/Factory.h"

namespace Quillan {

namespace M = Spreadsheet::Vba::Controls;

CRibbonBarMaker::Made<M::ImageButton> CRibbonBarMaker::CreateImageButton()
{
    return ::Ribbon::CFactory::Instance().CreateImageButton();
}

CRibbonBarMaker::Made<M::ComboBox> CRibbonBarMaker::CreateComboBox()
{
    return ::Ribbon::CFactory::Instance().CreateComboBox();
}

CRibbonBarMaker::Made<M::DropImageButton> CRibbonBarMaker::CreateDropImageButton()
{
    return ::Ribbon::CFactory::Instance().CreateDropImageButton();
}

CRibbonBarMaker::Made<M::Frame> CRibbonBarMaker::CreateGroupRow()
{
    return ::Ribbon::CFactory::Instance().CreateGroupRow();
}

CRibbonBarMaker::Made<M::Frame> CRibbonBarMaker::CreateGroupColumn()
{
    return ::Ribbon::CFactory::Instance().CreateGroupColumn();
}

CRibbonBarMaker::Made<M::Frame> CRibbonBarMaker::CreateSeparator()
{
    return ::Ribbon::CFactory::Instance().CreateSeparator();
}

} // namespace Quillan
