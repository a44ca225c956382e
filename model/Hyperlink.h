#pragma once
// Cell hyperlinks: a place in this book or an address outside it, kept per
// worksheet by the cell they sit on.

#include "foundation/CellReference.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <map>
#include <string>

namespace Spreadsheet {

class Cell;

// What following a hyperlink needs of the book and the application.
class HyperlinkServices {
public:
    virtual ~HyperlinkServices() = default;
    // The reference the text names in the link's book, read with no default
    // sheet; #REF! when it names none.
    virtual _st_ref ResolveReference(const std::u16string& text) = 0;
    // Moves the book's selection to the reference.
    virtual void Select(const _st_ref& reference) = 0;
    // Hands an outside address to the application.
    virtual void FollowHyperlink(const std::u16string& address) = 0;
};

class HyperlinkData : public Object {
public:
    static constexpr std::int32_t KindPlace = 0;
    static constexpr std::int32_t KindAddress = 1;
    static constexpr std::int32_t KindNone = -1;

    virtual void OnChange() {}
    // A place is resolved and selected; an outside address goes to the
    // application; anything else does nothing.
    virtual void Follow(HyperlinkServices& services);
    // Follows the link through its owning book; nothing without one.
    void FollowInBook();

    std::int32_t kind = KindNone;
    std::u16string address;
    std::u16string text;
};

class Hyperlink : public HyperlinkData {
public:
    Hyperlink() = default;
    explicit Hyperlink(Cell* cell) : m_cell(cell) {}

    const Book* GetBook() const override;
    Book* GetBook() override;

    Cell* GetCell() const noexcept { return m_cell; }
    void SetCell(Cell* cell) { m_cell = cell; }

private:
    Cell* m_cell = nullptr; // not counted: the sheet owns its cells
};

class Hyperlinks : public Object {
public:
    // Stores the link under its cell, replacing an older one.
    void Add(SharedPtr<Hyperlink> hyperlink);
    // The cell's link, or an empty pointer.
    SharedPtr<Hyperlink> Item(const Cell* cell) const;
    void Remove(const Cell* cell);
    std::size_t Count() const noexcept { return m_links.size(); }
    // Keyed by cell object, so not in row or column order.
    const std::map<const Cell*, SharedPtr<Hyperlink>>& Items() const noexcept { return m_links; }

private:
    std::map<const Cell*, SharedPtr<Hyperlink>> m_links;
};

} // namespace Spreadsheet
