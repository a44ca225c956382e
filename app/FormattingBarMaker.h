#pragma once
// The formatting bar's controls made by the ribbon's factory, so that the
// bar on the Home tab sizes and lays out like the rest of the ribbon.

#include "views/FormattingBarSite.h"

namespace Quillan {

class CRibbonBarMaker final : public FormattingBar::IControlMaker {
public:
    Made<Spreadsheet::Vba::Controls::ImageButton> CreateImageButton() override;
    Made<Spreadsheet::Vba::Controls::ComboBox> CreateComboBox() override;
    Made<Spreadsheet::Vba::Controls::DropImageButton> CreateDropImageButton() override;
    Made<Spreadsheet::Vba::Controls::Frame> CreateGroupRow() override;
    Made<Spreadsheet::Vba::Controls::Frame> CreateGroupColumn() override;
    Made<Spreadsheet::Vba::Controls::Frame> CreateSeparator() override;
};

} // namespace Quillan
