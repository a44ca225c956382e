#include "vba/objects/UserForm.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/ListEvents.h"
#include "model/vba/VbaEvents.h"

#include <cmath>

namespace VBE {

namespace user_form_members_detail {

namespace VT = Spreadsheet::Vba::EventTypes;

// The form's book while it is one of the application's books; a form of a
// closed book runs nothing.
Spreadsheet::Book* FormOpenBook(Spreadsheet::Vba::Control& control)
{
    Spreadsheet::Book* book = control.GetBook();
    if (!book)
        return nullptr;
    const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    for (std::uint32_t i = 0; i < books.Count(); ++i)
        if (books.Item(i).Get() == book)
            return book;
    return nullptr;
}

void BindFormName(CCallContext& context, const std::u16string& name, Spreadsheet::Object* object)
{
    if (name.empty() || !object)
        return;
    _st_variant* local = context.Local(Utils::ToUpper(name));
    if (!local)
        return;
    _st_variant value;
    value.SetObject(object, true);
    *local = value;
}

void BindFormControls(CCallContext& context, const Spreadsheet::Vba::ControlContainer& container)
{
    for (std::uint32_t i = 0; i < container.Count(); ++i) {
        Spreadsheet::Vba::Control* child = container.Item(i).Get();
        if (!child)
            continue;
        BindFormName(context, child->Name(), child);
        if (const auto* inner = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(child))
            BindFormControls(context, *inner);
    }
}

// A run of a procedure of the form's module: Me, the class name and the
// controls stand for this form object, whichever instance ran last.
class CUserFormContext : public CCallContext {
public:
    CUserFormContext(Spreadsheet::Book* book, Spreadsheet::Vba::Form& form) : CCallContext(book), m_form(form) {}
    void OnEnter() override
    {
        BindFormName(*this, u"Me", &m_form);
        BindFormName(*this, m_form.ClassName(), &m_form);
        BindFormControls(*this, m_form);
    }

private:
    Spreadsheet::Vba::Form& m_form; // not counted: the form runs the procedure
};

// UserForm_QueryClose with its Cancel parameter, which starts False.
class CQueryCloseContext : public CUserFormContext {
public:
    using CUserFormContext::CUserFormContext;
    void OnEnter() override
    {
        CUserFormContext::OnEnter();
        m_cancel = Local(u"CANCEL");
        if (m_cancel)
            *m_cancel = false;
    }
    // Cancel = True and Cancel = 1 both keep the form open.
    bool Cancelled() const { return m_cancel && m_cancel->ToBool(); }

private:
    _st_variant* m_cancel = nullptr;
};

// A key press: KeyAscii holds the character's code.
class CKeyPressContext : public CCallContext {
public:
    CKeyPressContext(Spreadsheet::Book* book, Spreadsheet::Vba::Form* form, char16_t key)
        : CCallContext(book), m_form(form), m_key(key)
    {
    }
    void OnEnter() override
    {
        if (m_form) {
            BindFormName(*this, u"Me", m_form);
            BindFormName(*this, m_form->ClassName(), m_form);
            BindFormControls(*this, *m_form);
        }
        m_keyAscii = Local(u"KEYASCII");
        if (m_keyAscii)
            *m_keyAscii = static_cast<double>(m_key);
    }
    // The code the handler left, kept to 16 bits; the typed one without a
    // KeyAscii parameter.
    char16_t Answer() const
    {
        if (!m_keyAscii)
            return m_key;
        const double number = std::trunc(m_keyAscii->ToDouble());
        if (!(number > -2147483649.0 && number < 2147483648.0))
            return 0;
        return static_cast<char16_t>(static_cast<std::int64_t>(number) & 0xFFFF);
    }

private:
    Spreadsheet::Vba::Form* m_form;
    char16_t m_key;
    _st_variant* m_keyAscii = nullptr;
};

const char16_t* FormEventSuffix(EventService::EventId id)
{
    if (id == VT::Control_Click || id == VT::Image_Click)
        return u"_Click";
    if (id == VT::Scrollbar_ValueChanged || id == VT::OptionButton_ValueChanged ||
        id == VT::ComboBox_SelectionChanged || id == VT::TextBox_TextChanged)
        return u"_Change";
    return nullptr;
}

} // namespace user_form_members_detail

using namespace user_form_members_detail;

namespace UserFormMembers {

bool RunFormMacro(Spreadsheet::Vba::Form& form, const std::u16string& procedure)
{
    CUserFormContext context(FormOpenBook(form), form);
    if (!context.book)
        return false;
    CEngine& engine = CEngine::Instance();
    engine.RunMacroInContext(form.ClassName() + u"." + procedure, context, true);
    // Stopped or quit while a macro waits on the form (a modal one, or its
    // Initialize): the form goes, and the macro ends.
    if (engine.CurrentContext() && engine.EndAsked())
        form.Hide();
    return true;
}

bool RunQueryClose(Spreadsheet::Vba::Form& form)
{
    CQueryCloseContext context(FormOpenBook(form), form);
    if (!context.book)
        return true;
    CEngine::Instance().RunMacroInContext(form.ClassName() + u".UserForm_QueryClose", context, true);
    return !context.Cancelled();
}

std::u16string EventProcedure(const EventService::CEvent& event)
{
    const char16_t* suffix = FormEventSuffix(event.GetId());
    if (!suffix)
        return {};
    const Spreadsheet::Vba::Control* sender = static_cast<const Spreadsheet::Vba::Events::Base&>(event).Sender();
    if (!sender || sender->Name().empty())
        return {};
    return sender->Name() + suffix;
}

Spreadsheet::Vba::Form* FormOf(Spreadsheet::Vba::Control& control)
{
    for (Spreadsheet::Vba::Control* c = &control; c; c = c->Parent())
        if (auto* form = Spreadsheet::Cast::To<Spreadsheet::Vba::Form>(c))
            return form;
    return nullptr;
}

} // namespace UserFormMembers

char16_t FormControlMembers::RunKeyPress(Spreadsheet::Vba::Controls::TextBox& box, char16_t key)
{
    if (key == 0 || box.Name().empty())
        return key;
    Spreadsheet::Vba::Form* form = UserFormMembers::FormOf(box);
    CKeyPressContext context(FormOpenBook(box), form, key);
    if (!context.book)
        return key;
    // A box on a form runs its own form's handler, not the first module's
    // procedure of that name: two forms may both have a Text1.
    const std::u16string procedure = box.Name() + u"_KeyPress";
    CEngine& engine = CEngine::Instance();
    if (form && engine.FindProcedure(context.book, form->ClassName() + u"." + procedure))
        engine.RunMacroInContext(form->ClassName() + u"." + procedure, context, true);
    else
        engine.RunMacroInContext(procedure, context, true);
    return context.Answer();
}

} // namespace VBE
