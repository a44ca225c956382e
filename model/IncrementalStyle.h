#pragma once
// A partial format laid over a cell's format by conditional formatting and
// table styles. It owns its fill, font and border: copies are deep.

#include "foundation/EventSender.h"
#include "foundation/Invalid.h"
#include "foundation/Object.h"
#include "foundation/ReferenceCounter.h"
#include "foundation/SharedPtr.h"
#include "model/Border.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Style.h"

#include <cstdint>

namespace Spreadsheet {

class IncrementalStyle : public Object, public EventService::CSender {
public:
    static constexpr std::int32_t NoIcon = -1;

    IncrementalStyle() = default;
    IncrementalStyle(const IncrementalStyle& other);
    // Find-or-add in the partial-format table copies through here.
    IncrementalStyle& operator=(const IncrementalStyle& other)
    {
        Assign(other);
        return *this;
    }

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<IncrementalStyle>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // Copies the scalars and clones each fill, font and border the source
    // has; keeps this one's own where the source has none.
    void Assign(const IncrementalStyle& other);

    friend bool operator==(const IncrementalStyle& a, const IncrementalStyle& b);

    // How many cells use the record; not copied, and apart from the reference word.
    ReferenceCounter usage;
    SharedPtr<Fill> fill;
    std::int32_t align = static_cast<std::int32_t>(Alignment::Default);
    std::uint8_t flags = 0;
    std::int32_t icon = NoIcon;
    std::uint16_t numFmt = Utils::Invalid<std::uint16_t>;
    SharedPtr<Font> font;
    SharedPtr<Border> border;
};

} // namespace Spreadsheet
