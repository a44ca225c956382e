#include "controls/ControlVba.h"

#include "model/vba/ControlData.h"

namespace VirtualControls {

CControlVba::CControlVba(Spreadsheet::Vba::ControlData* model) : m_model(model)
{
    if (m_model)
        Subscribe(&m_model->Sender());
}

bool CControlVba::IsEnabled() { return m_model && m_model->Enabled(); }
bool CControlVba::IsLocked() { return m_model && m_model->Locked(); }
bool CControlVba::IsVisible() { return m_model && m_model->Visible(); }
std::uint32_t CControlVba::GetBorderColor() { return m_model ? m_model->BorderColor() : 0; }
std::uint8_t CControlVba::GetBorderStyle() { return m_model ? m_model->BorderStyle() : 0; }
std::uint32_t CControlVba::GetBackColor() { return m_model ? m_model->BackColor() : 0xFFFFFF; }
int CControlVba::GetLeft() { return m_model ? m_model->Left() : 0; }
int CControlVba::GetTop() { return m_model ? m_model->Top() : 0; }
int CControlVba::GetHeight() { return m_model ? m_model->Height() : 0; }
int CControlVba::GetWidth() { return m_model ? m_model->Width() : 0; }

void CControlVba::SetSize(int width, int height)
{
    if (m_model)
        m_model->SetSize(width, height);
}

bool CControlVba::IsTabStop() { return m_model && m_model->TabStop(); }
std::uint32_t CControlVba::GetTabIndex() { return m_model ? m_model->TabIndex() : 0xFFFFFFFFu; }
std::u16string CControlVba::GetToolTipText() { return m_model ? m_model->ControlTipText() : std::u16string(); }
bool CControlVba::WantsReturn() { return m_model && m_model->WantReturn(); }

Spreadsheet::Vba::ControlData* GetModel(CControl* control)
{
    CControlVba* view = Spreadsheet::Cast::To<CControlVba>(control);
    return view ? view->Model() : nullptr;
}

CControl* CProxyFactory::Control(const Spreadsheet::Vba::ControlData* /*model*/) const { return nullptr; }

namespace proxy_factory_detail {
CstSharedPtr<CProxyFactory>& Registered()
{
    static CstSharedPtr<CProxyFactory> factory;
    return factory;
}
} // namespace proxy_factory_detail

CProxyFactory& CProxyFactory::Instance()
{
    auto& registered = proxy_factory_detail::Registered();
    if (!registered)
        registered = CstSharedPtr<CProxyFactory>(new CProxyFactory);
    return *registered;
}

void CProxyFactory::SetInstance(const CstSharedPtr<CProxyFactory>& factory)
{
    auto& registered = proxy_factory_detail::Registered();
    if (registered.Get() != factory.Get())
        registered = factory;
}

CControl* MakeView(const Spreadsheet::Vba::ControlData* model) { return CProxyFactory::Instance().Control(model); }

} // namespace VirtualControls
