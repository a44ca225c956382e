#include "vba/objects/CommandBars.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Factory.h"

#include <cmath>
#include <vector>

namespace VBE::CommandBars {

namespace command_bar_detail {

using namespace Spreadsheet::Menu;

// A number argument truncated to 32 bits; what does not fit (NaN included)
// reads as 0 rather than wrapping.
std::int32_t TruncatedNumber(const _st_variant* value)
{
    const double number = std::trunc(ResolveValue(value, true).ToDouble());
    return number >= -2147483648.0 && number <= 2147483647.0 ? static_cast<std::int32_t>(number) : 0;
}

bool ReadBool(const _st_variant* value) { return ResolveValue(value, true).ToBool(); }

// An argument left out between commas arrives as Empty: not given either.
bool Given(const _st_variant* value) { return value && value->Type() != VariantType::Empty; }

// A control that a For Each or a VBA variable holds stays alive while the
// member runs, whatever the member does to its collection.
void SetControlResult(Control* control, _st_variant& result)
{
    if (control)
        result.SetObject(control, true);
}

// VBA's control types as the bars' kind codes: a button is a command and
// 10 a popup, in Add and in FindControl alike; other numbers stay kind
// codes (3 popup, 5 separator).
std::int32_t KindOfType(std::int32_t type)
{
    switch (type) {
    case 1: return KindCommand;
    case 10: return KindPopup;
    default: return type;
    }
}

// Depth first; a tag matches ignoring case; the visible argument takes no
// part, as in the model's own find.
Control* FindIn(const ControlParent& parent, std::int32_t kind, std::int32_t id, const std::u16string& tag,
                bool recursive)
{
    for (const Spreadsheet::SharedPtr<Control>& child : parent.GetControls()) {
        if (!child)
            continue;
        if ((kind == Control::None || child->GetKind() == kind) && (id == Control::None || child->Id() == id) &&
            (tag.empty() || Utils::EqualsNoCase(child->Tag(), tag)))
            return child.Get();
        if (recursive)
            if (const auto* inner = Spreadsheet::Cast::To<ControlParent>(child.Get()))
                if (Control* found = FindIn(*inner, kind, id, tag, recursive))
                    return found;
    }
    return nullptr;
}

void FindControl(const ControlParent& parent, const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> parameters{u"type", u"id", u"tag", u"visible", u"recursive"};
    std::vector<_st_variant*> slots;
    arguments.MapByName(parameters, slots);
    const std::int32_t kind = Given(slots[0]) ? KindOfType(TruncatedNumber(slots[0])) : Control::None;
    const std::int32_t id = Given(slots[1]) ? TruncatedNumber(slots[1]) : Control::None;
    const std::u16string tag = Given(slots[2]) ? ToString(slots[2]) : std::u16string();
    const bool recursive = Given(slots[4]) && ReadBool(slots[4]);
    SetControlResult(FindIn(parent, kind, id, tag, recursive), result);
}

void AddControl(Controls& controls, const CArguments& arguments, _st_variant& result)
{
    // parameter, before and temporary are accepted; a new control always
    // goes at the end.
    static const std::vector<std::u16string> parameters{u"type", u"id", u"parameter", u"before", u"temporary"};
    std::vector<_st_variant*> slots;
    arguments.MapByName(parameters, slots);
    if (!Given(slots[0]))
        return;
    const std::int32_t type = TruncatedNumber(slots[0]);
    if (type != 1 && type != 10) {
        CEngine::Instance().RaiseError(u"Attempt to create unsupproted Command Bar Control", nullptr, 95);
        return;
    }
    Spreadsheet::SharedPtr<Control> control = Spreadsheet::Application::Instance().GetFactory().CreateMenuControl(
        KindOfType(type));
    Utils::Assert(control.Get() != nullptr, u"CommandBarControls::Add: Control was not created");
    if (Given(slots[1]))
        control->SetId(TruncatedNumber(slots[1]));
    controls.Add(control);
    SetControlResult(control.Get(), result);
}

class CControlsEnumerator : public Enumerator::CObject {
public:
    explicit CControlsEnumerator(Controls& controls) : m_controls(&controls)
    {
        for (unsigned i = 0; i < controls.Count(); ++i)
            m_listed.push_back(controls.Item(i));
    }

    bool Next(_st_variant& element) override
    {
        // The controls listed when the loop began, passing over those the
        // body has deleted since (the one it stood on, or any other).
        while (m_next < m_listed.size()) {
            Control* control = m_listed[m_next++].Get();
            if (!control || m_controls->IndexOf(control) == Utils::Invalid<unsigned>)
                continue;
            element = _st_variant();
            SetControlResult(control, element);
            return true;
        }
        return false;
    }
    void Reset() override { m_next = 0; }

private:
    Spreadsheet::SharedPtr<Controls> m_controls;
    std::vector<Spreadsheet::SharedPtr<Control>> m_listed;
    std::size_t m_next = 0;
};

} // namespace command_bar_detail

using namespace command_bar_detail;

bool InvokeBarsMember(Bars&, const std::u16string& name)
{
    // Office's built-in commands do not exist here; asking for one is no
    // error.
    return Utils::EqualsNoCase(name, u"ExecuteMso");
}

bool GetBarsProperty(Bars& bars, const std::u16string& name, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"ActiveMenuBar")) {
        if (bars.Count() > 0 && bars.Item(0))
            result.SetObject(bars.Item(0).Get(), true);
        return true;
    }
    if (Utils::EqualsNoCase(name, u"TypeName")) {
        result = _st_variant(u"CommandBars");
        return true;
    }
    return false;
}

bool InvokeParentMember(ControlParent& parent, const std::u16string& name, const CArguments& arguments,
                        _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"FindControl"))
        return false;
    FindControl(parent, arguments, result);
    return true;
}

bool GetParentProperty(ControlParent& parent, const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Controls"))
        return false;
    result.SetObject(&parent.GetControls(), true);
    return true;
}

bool InvokeControlsMember(Controls& controls, const std::u16string& name, const CArguments& arguments,
                          _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Add"))
        return false;
    AddControl(controls, arguments, result);
    return true;
}

bool GetControlsProperty(Controls& controls, const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Count"))
        return false;
    result = _st_variant(static_cast<double>(controls.Count()));
    return true;
}

std::unique_ptr<Enumerator::CObject> EnumerateControls(Controls& controls)
{
    return std::make_unique<CControlsEnumerator>(controls);
}

bool InvokeControlMember(Control& control, const std::u16string& name)
{
    if (!Utils::EqualsNoCase(name, u"Delete"))
        return false;
    // A control in no bar or popup has nothing to leave.
    if (ControlParent* parent = control.Parent()) {
        const Spreadsheet::SharedPtr<Control> keep(&control);
        parent->GetControls().Remove(&control);
    }
    return true;
}

bool GetControlProperty(Control& control, const std::u16string& name, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Caption"))
        result = _st_variant(control.Caption());
    else if (Utils::EqualsNoCase(name, u"Tag"))
        result = _st_variant(control.Tag());
    else if (Utils::EqualsNoCase(name, u"Enabled"))
        result = _st_variant(control.Enabled());
    else if (Utils::EqualsNoCase(name, u"Visible"))
        result = _st_variant(control.Visible());
    else
        return false;
    return true;
}

bool SetControlProperty(Control& control, const std::u16string& name, const _st_variant& value)
{
    if (Utils::EqualsNoCase(name, u"Caption"))
        control.SetCaption(value.GetString());
    else if (Utils::EqualsNoCase(name, u"Tag"))
        control.SetTag(value.GetString());
    else if (Utils::EqualsNoCase(name, u"Enabled"))
        control.SetEnabled(value.ToBool());
    else if (Utils::EqualsNoCase(name, u"Visible"))
        control.SetVisible(value.ToBool());
    else
        return false;
    return true;
}

bool InvokeCommandMember(Command& command, const std::u16string& name)
{
    if (!Utils::EqualsNoCase(name, u"Execute"))
        return false;
    const Spreadsheet::SharedPtr<Command> keep(&command);
    command.Execute();
    return true;
}

bool GetCommandProperty(Command& command, const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"OnAction"))
        return false;
    result = _st_variant(command.OnAction());
    return true;
}

bool SetCommandProperty(Command& command, const std::u16string& name, const _st_variant& value)
{
    if (!Utils::EqualsNoCase(name, u"OnAction"))
        return false;
    command.SetOnAction(value.GetString());
    return true;
}

void RunOnAction(const Command& command)
{
    if (command.OnAction().empty())
        return;
    // The name is copied: the macro may change the command's OnAction.
    const std::u16string macro = command.OnAction();
    CEngine::Instance().RunMacro(macro, Spreadsheet::Application::Instance().ActiveBook(), false);
}

} // namespace VBE::CommandBars
