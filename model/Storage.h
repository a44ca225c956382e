#pragma once
// A file format (a storage) and the application's registry of formats by
// extension, which also builds the file dialogs' filter text.

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <deque>
#include <string>
#include <string_view>

namespace Spreadsheet {

class ReadableStream;

class Storage : public Object {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // Each format overrides what it supports; the base does nothing and
    // answers false. A failure is false or a thrown exception with a message.
    // The user's data of a book (sheet contents and window state).
    virtual bool SaveData(const std::u16string& path, Book& book);
    virtual bool LoadData(const std::u16string& path, Book& book);
    // Whether LoadData would take the file into the book, changing nothing:
    // asked before anything is given up for it.
    virtual bool CheckData(const std::u16string& path, Book& book);
    // The whole book.
    virtual bool Load(const std::u16string& path, Book& book);
    virtual bool LoadFromStream(ReadableStream& stream, Book& book);
    virtual bool Save(const std::u16string& path, Book& book);

    // Never listed in a file filter.
    bool hidden = false;
    // Listed only in a filter built with all formats.
    bool hiddenUnlessAll = false;
};

class Storages : public Object {
public:
    static constexpr unsigned None = 0xFFFFFFFFu;

    struct Entry {
        std::u16string extension; // with its leading dot
        std::u16string description;
        SharedPtr<Storage> storage;
    };

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // Appends; an extension already present stays the one lookups find.
    void Add(const std::u16string& extension, const std::u16string& description, SharedPtr<Storage> storage);
    // The first entry whose extension equals the text ignoring case.
    unsigned IndexOf(std::u16string_view extension) const;
    Storage* Find(std::u16string_view extension) const;
    // The storage for a path's extension (from the last dot of its file name).
    Storage* FindForPath(std::u16string_view path) const;
    // The filter text of the file dialogs: every listed format, or only the
    // one with the given extension when it is not empty.
    std::u16string FileFilter(bool all, std::u16string_view extension) const;

    const std::deque<Entry>& Entries() const noexcept { return m_entries; }

private:
    std::deque<Entry> m_entries;
};

// The extension of a path's file name, with its dot; empty when it has none.
std::u16string PathExtension(std::u16string_view path);

} // namespace Spreadsheet
