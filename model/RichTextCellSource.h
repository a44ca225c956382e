#pragma once
// What a rich-text cell reference needs of its book: the displayed text of a
// cell, and what the book's events mean for texts read before.

#include "foundation/CellReference.h"
#include "foundation/Event.h"

#include <string>

namespace EventService {
class CSender;
}

namespace Spreadsheet::RichText {

struct CellTextChange {
    enum Kind {
        Unrelated,
        AllChanged,  // the book recalculated or asked bound texts to refresh
        CellChanged, // one cell changed
    };
    Kind kind = Unrelated;
    _st_address cell;
};

class CellTextSource {
public:
    virtual ~CellTextSource() = default;

    virtual const EventService::CSender* TextSender() const = 0;
    // False when there is no cell at the address.
    virtual bool CellDisplayText(const _st_address& address, std::u16string& text) const = 0;
    virtual CellTextChange DescribeEvent(const EventService::CEvent& event) const = 0;
};

} // namespace Spreadsheet::RichText
