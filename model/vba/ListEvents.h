#pragma once
// Event-type identifiers of the list model, the value controls and the
// program's own bar controls.

#include "foundation/EventType.h"

namespace Spreadsheet::Vba::EventTypes {

// Object_Event<ListItem>, sent by the row and passed on by its rows.
inline const EventService::EventType ListItem_ValueChanged;
inline const EventService::EventType ListItem_CheckStateChanged;
inline const EventService::EventType ListItem_CheckBoxShown;
// Object_Event<ListItem>, sent by the rows.
inline const EventService::EventType ListItems_ItemAdded;
inline const EventService::EventType ListItems_ItemRemoved;
// Spreadsheet::Event, sent by the rows.
inline const EventService::EventType ListItems_Cleared;
inline const EventService::EventType ListItems_ListIndexChanged;
// Object_Event<Column>, sent by the column and passed on by its columns.
inline const EventService::EventType Column_WidthChanged;
inline const EventService::EventType Column_VisibleChanged;
inline const EventService::EventType Column_CheckBoxChanged;
// Object_Event<Columns>.
inline const EventService::EventType Columns_ColumnAdded;
// Events::Base of the control.
inline const EventService::EventType List_SelectionChanged;
inline const EventService::EventType ComboBox_SelectionChanged;

// Value controls: Events::BaseData of the control.
inline const EventService::EventType Scrollbar_PropertyChanged;
inline const EventService::EventType SpinButton_PropertyChanged;
inline const EventService::EventType ControlWithScrollbars_HorizontalAttached;
inline const EventService::EventType ControlWithScrollbars_VerticalAttached;
inline const EventService::EventType ControlWithScrollbars_HorizontalDetached;
inline const EventService::EventType ControlWithScrollbars_VerticalDetached;

// Events::Base of the program's own controls.
inline const EventService::EventType Splitter_PositionChanged;
inline const EventService::EventType ImageButton_ImageChanged;
inline const EventService::EventType ImageButton_DisabledImageChanged;
inline const EventService::EventType DropImageButton_ColorChanged;
inline const EventService::EventType DropImageButton_DroppedDownChanged;
inline const EventService::EventType DropButton_SelectionChanged;
inline const EventService::EventType ColorPicker_ColorChanged;
inline const EventService::EventType ColorPicker_SecondColorChanged;
inline const EventService::EventType ColorPicker_TextChanged;
inline const EventService::EventType Menu_TextChanged;
inline const EventService::EventType Menu_SecondTextChanged;
inline const EventService::EventType RichTextLabel_Changed;
inline const EventService::EventType Hyperlink_Click;
inline const EventService::EventType PrintPreview_OptionsChanged;
inline const EventService::EventType PrintPreview_SourceChanged;
inline const EventService::EventType FormulaEditor_TextChanged;
inline const EventService::EventType FormulaEditor_ReferenceChanged;

} // namespace Spreadsheet::Vba::EventTypes
