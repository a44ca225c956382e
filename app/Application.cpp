#include "app/Application.h"

#include "app/Factory.h"
#include "app/Frame.h"

#include "platform/MessageDialog.h"
#include "vba/objects/ObjectHost.h"

namespace Quillan {

CApplication::CApplication()
{
    SetFactory(Spreadsheet::SharedPtr<Spreadsheet::Factory>::Adopt(new CFactory));
    VBE::InstallObjectModel(VBE::CEngine::Instance());
}

int CApplication::ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title)
{
    Platform::MessageRequest request;
    request.text = prompt;
    request.title = title.empty() ? Caption() : title;
    request.flags = static_cast<unsigned>(flags);
    const CFrame* main = CFrames::Main();
    return Platform::ShowMessageDialog(request, main ? main->GetWindow() : nullptr);
}

} // namespace Quillan
