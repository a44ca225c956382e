#pragma once
// The windows a form host opens besides its own: drop-downs (each with an
// engine of its own) and tooltips. Their real classes live with the other
// popup windows; the host reaches them only through these interfaces.

#include "foundation/CstSharedPtr.h"
#include "foundation/SharedPtr.h"

#include <string>

namespace Platform {
class Window;
}
namespace Spreadsheet::RichText {
class Text;
}

namespace VirtualForm {

class CFormImpl;

class IDropWindow {
public:
    virtual ~IDropWindow() = default;
    virtual bool HasHandle() const = 0;
    // Asks the window to close; it announces DropDownClosedId through its
    // engine's sender.
    virtual void Close() = 0;
    // The engine of the controls inside the drop-down.
    virtual CFormImpl& Engine() = 0;
    // Places the window for its owner window and shows it.
    virtual void ShowFor(Platform::Window& owner) = 0;
};

class ITooltipWindow {
public:
    virtual ~ITooltipWindow() = default;
    virtual bool HasHandle() const = 0;
    virtual bool IsVisible() const = 0;
    // Plain text for the plain tooltip, rich text for the rich one.
    virtual void SetText(const std::u16string& text) = 0;
    virtual void SetRichText(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& text) = 0;
    virtual void ShowFor(Platform::Window& owner) = 0;
    virtual void Hide() = 0;
};

// Makes the host's tooltip windows on first use.
class IPopupWindows {
public:
    virtual ~IPopupWindows() = default;
    virtual CstSharedPtr<ITooltipWindow> MakeTooltip(bool rich) = 0;
};

} // namespace VirtualForm
