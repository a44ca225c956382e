#pragma once
// A book's windows, in the order they were opened.

#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "model/Window.h"

namespace Spreadsheet {

class Windows : public Object, public ObjectCollection<Window> {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Windows>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    void Add(SharedPtr<Window> window) { Insert(std::move(window)); }
};

} // namespace Spreadsheet
