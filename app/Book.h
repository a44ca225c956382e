#pragma once
// The program's book: the whole stack of layers the factory builds. The
// book the program carries has no file of its own; what the user changes
// in it is kept in data files, so saving it on request (the save question
// of a close) saves its data file, the one File > Open reads back.

#include "vba/objects/Book.h"
#include "workbook/Book.h"
#include "workbook/FormatBook.h"
#include "workbook/Serialization.h"

namespace Quillan {

class CBook : public Serialization::CBook<FormatProcessor::CBook<WbLib::CBook<VBE::CBook<Spreadsheet::Book>>>> {
public:
    // Marks the book the program carries (opened from the program file).
    void SetCarried() noexcept { m_carried = true; }

    // The carried book's data file, or a new one the user chooses; any
    // other book's own file.
    bool SaveCommand() override;

private:
    bool m_carried = false;
};

} // namespace Quillan
