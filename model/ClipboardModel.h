#pragma once
// The cells the user copied or cut inside the program: the source book and
// the reference of the copied range, and whether it was a cut. Pasting and
// the system clipboard belong to the layers above, which derive from it.

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <cstdint>

namespace Spreadsheet {

class Datasheet;
class Sheet;

class Clipboard : public Object, public EventService::CSender, public EventService::CReceiver {
public:
    Clipboard();
    ~Clipboard() override;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    const Book* GetBook() const override { return nullptr; }
    Book* GetBook() override { return m_book; }
    // Called after every change of the source.
    virtual void OnSourceChanged() {}
    virtual bool IsSystemOwner() const { return false; }
    virtual bool HasSource() const { return false; }
    virtual bool CanPaste() const { return false; }
    virtual void Paste(Datasheet& /*target*/, const _st_range& /*range*/, std::uint32_t /*options*/) {}
    virtual void RenderFormat(std::uint32_t /*format*/) {}

    // Nothing happens for the current book and an equal reference; otherwise
    // listens to the new book, stores the reference (clearing the cut flag
    // without a book) and sends Clipboard_Changed.
    void SetSource(Book* book, const _st_ref& reference);
    void Clear() { SetSource(nullptr, EmptyReference()); }
    // Clears the source when its book closes or its sheet leaves the book;
    // the source range follows rows and columns inserted and removed before
    // the paste (and clears when they remove all of it).
    void OnEventFired(const EventService::CEvent& event) override;

    Book* SourceBook() const noexcept { return m_book; }
    const _st_ref& SourceReference() const noexcept { return m_reference; }
    bool IsCut() const noexcept { return m_cut; }
    void SetCut(bool cut) { m_cut = cut; }

    // The reference of kind "none" of an empty clipboard.
    static _st_ref EmptyReference();

private:
    // Listens to the sheet of the reference in the book, and to the book's
    // sheet list, instead of those of the last source.
    void WatchSheet(Book* book, const _st_ref& reference);

    Book* m_book = nullptr; // not counted
    SharedPtr<Sheet> m_sheet; // held while watched, so it can be let go of
    bool m_cut = false;
    _st_ref m_reference = EmptyReference();
};

} // namespace Spreadsheet
