/*
 * Keeps the registered object in one static slot that Instance fills when empty; references it
 * returned should not be kept across SetInstance.
 */
#include "foundation/UserInterfaceDefaults.h"

#include "foundation/SharedPtr.h"

namespace Spreadsheet::Defaults {
namespace {

SharedPtr<UserInterface>& Registered()
{
    // Built on first call, whatever the order of static initialisation.
    static SharedPtr<UserInterface> registered;
    return registered;
}

} // namespace

UserInterface& UserInterface::Instance()
{
    SharedPtr<UserInterface>& registered = Registered();
    if (!registered)
        registered = MakeShared<UserInterface>();
    return *registered;
}

void UserInterface::SetInstance(UserInterface* object)
{
    Registered() = SharedPtr<UserInterface>(object);
}

} // namespace Spreadsheet::Defaults
