#pragma once
// The outermost layer of a VBA user form object: it owns the form's dialog
// and adds Show, Hide and the form's position members in points. T is the
// form's class below (the model's form, or the VBA form layer over it,
// whose Show, Hide, QueryClose and Activate run first when it has them).

#include "app/FormDialog.h"
#include "app/ModalOfCode.h"

#include "model/Application.h"
#include "model/vba/Form.h"
#include "platform/Timeouts.h"
#include "vba/VbObject.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace WinLib {

// The members this layer answers, on any form; false for other names.
bool InvokeFormMember(Spreadsheet::Vba::Form& form, const std::u16string& name, const VBE::CArguments& arguments,
                      _st_variant& result, const std::function<int(bool)>& show, const std::function<bool()>& hide);
bool GetFormProperty(const Spreadsheet::Vba::Form& form, const std::u16string& name, _st_variant& result);
bool SetFormProperty(Spreadsheet::Vba::Form& form, const std::u16string& name, const _st_variant& value);

// A form class without a VBA part gets one that knows no member.
template <class T>
class CVbFormBase : public T, public VBE::CVbObject {
public:
    using T::T;
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>())
            return static_cast<const VBE::CVbObject*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return const_cast<void*>(static_cast<const CVbFormBase*>(this)->Cast(typeId));
    }
    bool Invoke(const std::u16string&, const VBE::CArguments&, _st_variant&) override { return false; }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
};

template <class T>
using FormBelow = std::conditional_t<std::is_base_of_v<VBE::CVbObject, T>, T, CVbFormBase<T>>;

template <class T>
class CForm : public FormBelow<T>, public IFormEvents {
public:
    using Base = FormBelow<T>;

    template <class... Args>
    explicit CForm(Args&&... args) : Base(std::forward<Args>(args)...), m_dialog(NewDialog())
    {
    }
    CForm(const CForm& other) : Base(other), m_dialog(NewDialog()) {}
    ~CForm() override = default;

    // Shows the form: modeless over the main window (again when it is
    // there), or modal. 0.
    int Show(bool modal) override
    {
        if constexpr (requires(Base& base) { base.Show(modal); })
            Base::Show(modal);
        return ShowWindow(modal);
    }
    // Ends the dialog with 1 (a modeless one is hidden); true on success.
    bool Hide() override
    {
        if constexpr (requires(Base& base) { base.Hide(); })
            Base::Hide();
        return m_dialog->EndDialog(1);
    }
    bool QueryClose() override
    {
        if constexpr (requires(Base& base) { base.QueryClose(); })
            return Base::QueryClose();
        return true;
    }
    void Activate() override
    {
        if constexpr (requires(Base& base) { base.Activate(); })
            Base::Activate();
    }

    CFormDlg& Dialog() const { return *m_dialog; }

    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override
    {
        if (InvokeFormMember(
                *this, name, arguments, result, [this](bool modal) { return Show(modal); },
                [this] { return Hide(); }))
            return true;
        return Base::Invoke(name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetFormProperty(*this, name, result) || Base::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return SetFormProperty(*this, name, value) || Base::SetProperty(name, value);
    }

private:
    std::unique_ptr<CFormDlg> NewDialog() { return std::make_unique<CFormDlg>(this, this); }

    int ShowWindow(bool modal)
    {
        if (Quillan::RunningCodeEnds())
            return 0;
        Platform::RealWindow* window = m_dialog->DialogWindow();
        const bool exists = window && window->HasHandle();
        if (!modal) {
            m_dialog->SetOwnLoopDepth(std::max(1, Platform::LoopDepth()));
            if (exists)
                window->Show();
            else
                m_dialog->Create(MainWindow());
            return 0;
        }
        Spreadsheet::Application::Instance().SetScreenUpdating(true);
        if (exists) {
            // Shown modeless before: a new dialog runs modal. The old one
            // may be running the handler that called Show, so its window
            // closes once that returns and the object lives until then.
            window->Hide();
            window->PostClose();
            Retire(std::move(m_dialog));
            m_dialog = NewDialog();
        }
        m_dialog->SetOwnLoopDepth(Platform::LoopDepth() + 1);
        Quillan::RunModalOfCode([this] { m_dialog->DoModal(); });
        return 0;
    }

    // A replaced dialog may be running the handler that called Show, or its
    // own modal loop under this one (a modal form's Activate or button
    // showing it again), however deep the shows nest: it goes at the safe
    // point, once every loop and handler has returned, or with the form.
    void Retire(std::unique_ptr<CFormDlg> dialog)
    {
        m_retired->push_back(std::move(dialog));
        Spreadsheet::Application::Instance().Defer(
            [retired = std::weak_ptr<std::vector<std::unique_ptr<CFormDlg>>>(m_retired)] {
                if (const auto dialogs = retired.lock())
                    dialogs->clear();
            });
    }

    std::unique_ptr<CFormDlg> m_dialog;
    std::shared_ptr<std::vector<std::unique_ptr<CFormDlg>>> m_retired =
        std::make_shared<std::vector<std::unique_ptr<CFormDlg>>>();
};

} // namespace WinLib
