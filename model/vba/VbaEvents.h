/*
 * Defines the messages by which the form controls and the project model report changes. An
 * identifier says what happened, and a small event object carries it along with pointers to the
 * objects concerned. Base and BaseData take their identifier from the sender of the event, so one
 * class serves many notifications and a receiver has to read GetId to tell them apart.
 * ModuleRemoved and FormRemoved have their identifier built in and name the book as well. The
 * events hold plain pointers and own nothing, so what they point to must outlive the delivery.
 */
#pragma once
// Event-type identifiers and event classes of the form controls and of the
// VBA project model.

#include "foundation/Event.h"
#include "foundation/EventType.h"

namespace Spreadsheet {
class Book;
}

namespace Spreadsheet::Vba {

// The events store and return pointers to these types, so a declaration is enough here. Code that
// looks into a sender, module or form must include the header that defines it.
class Control;
class ControlData;
class Module;
class Form;

namespace EventTypes {

// Control properties (Events::Base unless noted).
inline const EventService::EventType Control_BackColorChanged;
// The identifiers are inline, so the whole program shares one object for each. Plain const
// variables in a header would give every source file that includes it a copy of its own.
inline const EventService::EventType Control_BorderStyleChanged;
inline const EventService::EventType ControlData_EnabledChanged; // Events::BaseData
inline const EventService::EventType Control_ForeColorChanged;
inline const EventService::EventType ControlData_VisibleChanged; // Events::BaseData
inline const EventService::EventType Control_PositionChanged;
inline const EventService::EventType Control_SizeChanged;
inline const EventService::EventType Font_Changed; // Object_Event<Font>
inline const EventService::EventType Control_FontChanged;
inline const EventService::EventType Control_FocusRequested;
inline const EventService::EventType Control_CaptionChanged;
inline const EventService::EventType Control_Click;
inline const EventService::EventType TextBox_TextChanged;
inline const EventService::EventType Scrollbar_ValueChanged; // scroll bars and spin buttons
inline const EventService::EventType Image_Click;

// Containers.
inline const EventService::EventType ControlContainer_ControlAdded;
inline const EventService::EventType ControlContainer_ControlDetaching;
inline const EventService::EventType ControlContainer_ControlRemoved;
inline const EventService::EventType ControlContainer_ControlsChanged;
inline const EventService::EventType MultiPage_PageChanged;
inline const EventService::EventType TabStrip_TabsChanged;
inline const EventService::EventType Frame_Notified;

// Buttons.
inline const EventService::EventType Button_PushedChanged;
inline const EventService::EventType Button_ToggleChanged;
inline const EventService::EventType Checkbox_ValueChanged;
inline const EventService::EventType OptionButton_ValueChanged;

// VBA project.
inline const EventService::EventType Modules_ModuleAdded;
inline const EventService::EventType Modules_ModuleRemoved;
inline const EventService::EventType Module_NameChanged;
// An object module's owner changed, which changes the group it sorts in.
inline const EventService::EventType Module_OwnerChanged;
inline const EventService::EventType CodeLine_TextChanged;
inline const EventService::EventType CodeLines_LineInserted;
inline const EventService::EventType CodeLines_LineRemoved;
inline const EventService::EventType CodeLines_Cleared;
inline const EventService::EventType Forms_FormAdded;
inline const EventService::EventType Forms_FormRemoved;

} // namespace EventTypes

namespace Events {

// A form control changed or acted.
class Base : public EventService::CEvent {
public:
    // The identifier is not checked against the sender: whoever raises the event must pair them
    // correctly, since a receiver may rely on the identifier to decide what kind of control it has
    // been given.
    Base(EventService::EventId id, Vba::Control* sender) : m_id(id), m_sender(sender) {}
    EventService::EventId GetId() const override { return m_id; }
    Vba::Control* Sender() const { return m_sender; }

private:
    EventService::EventId m_id;
    Vba::Control* m_sender;
};

// The data part of a control, shape or comment changed.
class BaseData : public EventService::CEvent {
public:
    // The sender here is a ControlData, not a Control, so a receiver must not treat this event as
    // a Base even though the two classes have the same shape.
    BaseData(EventService::EventId id, ControlData* sender) : m_id(id), m_sender(sender) {}
    EventService::EventId GetId() const override { return m_id; }
    ControlData* Sender() const { return m_sender; }

private:
    EventService::EventId m_id;
    ControlData* m_sender;
};

// A module leaves a project.
class ModuleRemoved : public EventService::CEvent {
public:
    // The module is passed as a bare pointer, so a receiver that wants it after the event has been
    // handled must take a reference of its own.
    ModuleRemoved(Spreadsheet::Book* book, Vba::Module* module) : m_book(book), m_module(module) {}
    EventService::EventId GetId() const override { return EventTypes::Modules_ModuleRemoved; }
    Spreadsheet::Book* Book() const { return m_book; }
    Vba::Module* Module() const { return m_module; }

private:
    Spreadsheet::Book* m_book;
    Vba::Module* m_module;
};

// A form leaves a project.
class FormRemoved : public EventService::CEvent {
public:
    // As with ModuleRemoved, the event keeps neither the book nor the form alive.
    FormRemoved(Spreadsheet::Book* book, Vba::Form* form) : m_book(book), m_form(form) {}
    EventService::EventId GetId() const override { return EventTypes::Forms_FormRemoved; }
    Spreadsheet::Book* Book() const { return m_book; }
    Vba::Form* Form() const { return m_form; }

private:
    Spreadsheet::Book* m_book;
    Vba::Form* m_form;
};

} // namespace Events
} // namespace Spreadsheet::Vba
