#pragma once
// A book's windows, in the order they were opened.

#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "model/Sheet.h"
#include "model/Window.h"

#include <cstdint>

namespace Spreadsheet {

class Windows : public Object, public ObjectCollection<Window> {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Windows>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    void Add(SharedPtr<Window> window) { Insert(std::move(window)); }

    // The first window's view of the sheet, the one a file's first sheet
    // view loads into and is saved from; null when that window has none
    // (none is made).
    const View* FirstWindowView(const Sheet& sheet) const
    {
        if (Count() == 0)
            return nullptr;
        const auto& views = Item(0)->Views();
        const auto found = views.find(static_cast<std::uint16_t>(sheet.SheetIndex()));
        return found == views.end() ? nullptr : found->second.Get();
    }
};

} // namespace Spreadsheet
