#pragma once
// Block table that owns the row or column objects it holds: it creates them on
// demand and gives them up when they are removed.

#include "foundation/BlockArray.h"
#include "foundation/Object.h"

#include <type_traits>

namespace Spreadsheet {

template <class T>
class SpreadObjectCollection : public Common::CBlockArray<T*> {
public:
    ~SpreadObjectCollection() override { SpreadObjectCollection::Clear(); }

    // The object at index, made by CreateItem and stored when missing.
    T* GetOrCreate(unsigned index)
    {
        T* item = this->Item(index);
        return item ? item : Create(index);
    }

    void Clear() override
    {
        unsigned index = 0;
        for (unsigned cursor = 0; this->FindNext(cursor, index);) {
            this->Set(index, nullptr, true);
            if (index == this->LastIndex)
                break;
            cursor = index + 1;
        }
    }

private:
    // Apart from the lookup, which stays small enough to inline where rows
    // and columns are looked up cell by cell.
    T* Create(unsigned index)
    {
        T* item = CreateItem(index);
        this->Set(index, item, true);
        return item;
    }

protected:
    // Makes the object for a new entry; the table owns the reference it is
    // born with.
    virtual T* CreateItem(unsigned index) = 0;

    // A model object is released rather than deleted, so that a holder that
    // still has a shared pointer to it is not left dangling.
    void OnEntryEmptied(T* oldValue) override
    {
        if constexpr (std::is_base_of_v<Object, T>)
            oldValue->Release();
        else
            delete oldValue;
    }
};

} // namespace Spreadsheet
