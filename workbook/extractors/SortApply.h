#pragma once
// The sort settings of a worksheet with the operation that sorts by them.

#include "workbook/extractors/Filter.h"

#include "model/SortSettings.h"

namespace SpreadsheetExtractors::Sort {

template <class T>
class CSort : public T {
public:
    using T::T;
    void Apply() override { ApplySortSettings(*this); }
};

} // namespace SpreadsheetExtractors::Sort
