#pragma once
// The load-and-save layer of the book type: the book's load, save, import
// and export operations call the storage registered for the path's
// extension or the given format name, with screen updating, events and (for
// stream loads and imports) automatic calculation switched off around the
// storage's work. A storage's failure is shown in the application's message
// box. A loaded book then runs its open sequence.

#include "foundation/Object.h"
#include "foundation/SerializationError.h"
#include "model/Book.h"
#include "model/Storage.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace Serialization {

// The base of the program's storages. A load-only storage is listed in the
// file dialogs only when all formats are asked for, and saving never writes
// through it.
class CStorage : public Spreadsheet::Storage {
public:
    bool LoadOnly() const noexcept { return hiddenUnlessAll; }
    void SetLoadOnly(bool on) noexcept { hiddenUnlessAll = on; }
    void SetHidden(bool on) noexcept { hidden = on; }
};

// The entry of the application's storage registry whose extension (with
// its dot) equals the key ignoring case, the first of equals; -1 when none.
std::int32_t FindStorageIndex(std::u16string_view key);
// That entry's storage, kept by the registry; null when none.
Spreadsheet::Storage* FindStorage(std::u16string_view key);

// The six operations over any book; the layer below forwards to them.
class CDispatch {
public:
    static bool Load(Spreadsheet::Book& book, const std::u16string& path);
    static bool Load(Spreadsheet::Book& book, Spreadsheet::Stream& stream, const std::u16string& format,
                     const std::u16string& name);
    static bool Save(Spreadsheet::Book& book);
    static bool SaveAs(Spreadsheet::Book& book, const std::u16string& path);
    static bool Import(Spreadsheet::Book& book, const std::u16string& path);
    // Whether Import would take the file, changing nothing; the refusal is
    // shown as Import shows it.
    static bool CheckImport(Spreadsheet::Book& book, const std::u16string& path);
    static bool Export(Spreadsheet::Book& book, const std::u16string& path);
    // Records the path the book came from or went to, and names the book
    // after the file without folder and extension.
    static void SetSourcePath(Spreadsheet::Book& book, const std::u16string& path);
};

template <class T>
class CBook : public T {
public:
    CBook() = default;

    bool LoadFromPath(const std::u16string& path) override { return CDispatch::Load(*this, path); }
    bool LoadFromStream(Spreadsheet::Stream& stream, const std::u16string& format, const std::u16string& name) override
    {
        return CDispatch::Load(*this, stream, format, name);
    }
    bool Save() override { return CDispatch::Save(*this); }
    bool SaveAs(const std::u16string& path) override { return CDispatch::SaveAs(*this, path); }
    bool Import(const std::u16string& path) override { return CDispatch::Import(*this, path); }
    bool Export(const std::u16string& path) override { return CDispatch::Export(*this, path); }
};

} // namespace Serialization
