/*
 * Looks bars up by name, ignoring case, and turns a request for a context menu into an event for
 * the collection's listeners.
 */
#include "model/MenuBars.h"

#include "foundation/CharCase.h"
#include "model/MenuEvents.h"

namespace Spreadsheet::Menu {

Bar* Bars::Find(std::u16string_view name) const
{
    const unsigned index = IndexOf(name);
    return index == Utils::Invalid<unsigned> ? nullptr : Item(index).Get();
}

void Bars::TrackPopup(Popup* popup, int x, int y) { FireEvent(Popup_Track(popup, x, y)); }

bool Bars::HasName(const SharedPtr<Bar>& bar, std::u16string_view name) const
{
    // An empty slot matches no name, not even an empty one.
    return bar && Utils::EqualsNoCase(bar->Name(), name);
}

} // namespace Spreadsheet::Menu
