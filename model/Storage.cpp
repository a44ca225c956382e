/*
 * Keeps the file formats in the order they were added and finds them by extension. That order
 * decides which of two entries with the same extension a lookup returns, and the sequence of the
 * file filter. FindForPath goes from path to extension to index to storage. The hidden flags
 * matter only to FileFilter, so a hidden format is still found by lookups.
 */
#include "model/Storage.h"

#include "foundation/CharCase.h"

namespace Spreadsheet {

bool Storage::SaveData(const std::u16string&, Book&) { return false; }
bool Storage::LoadData(const std::u16string&, Book&) { return false; }
bool Storage::CheckData(const std::u16string&, Book&) { return false; }
bool Storage::Load(const std::u16string&, Book&) { return false; }
bool Storage::LoadFromStream(ReadableStream&, Book&) { return false; }
bool Storage::Save(const std::u16string&, Book&) { return false; }

void Storages::Add(const std::u16string& extension, const std::u16string& description, SharedPtr<Storage> storage)
{
    m_entries.push_back({extension, description, std::move(storage)});
}

unsigned Storages::IndexOf(std::u16string_view extension) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (Utils::EqualsNoCase(m_entries[i].extension, extension))
            return static_cast<unsigned>(i);
    return None;
}

Storage* Storages::Find(std::u16string_view extension) const
{
    // An entry added with a null storage also gives null here; IndexOf tells it from a missing
    // extension.
    const unsigned index = IndexOf(extension);
    return index == None ? nullptr : m_entries[index].storage.Get();
}

Storage* Storages::FindForPath(std::u16string_view path) const
{
    const std::u16string extension = PathExtension(path);
    return extension.empty() ? nullptr : Find(extension);
}

std::u16string Storages::FileFilter(bool all, std::u16string_view extension) const
{
    // `a` is the label of the combined group, `b` its patterns and `c` the single formats. Formats
    // .xls and .xlsx described as D and E give "All supported formats
    // (*.xls;*.xlsx)|*.xls;*.xlsx|D (*.xls)|*.xls|E (*.xlsx)|*.xlsx||".
    std::u16string a = u"All supported formats (";
    std::u16string b;
    std::u16string c;
    unsigned taken = 0;
    for (const Entry& entry : m_entries) {
        if (!extension.empty() && !Utils::EqualsNoCase(extension, entry.extension))
            continue;
        const Storage* storage = entry.storage.Get();
        // An entry without a storage has no flags to read and is listed.
        if (storage && storage->hidden)
            continue;
        if (!all && storage && storage->hiddenUnlessAll)
            continue;
        if (taken > 0) {
            a += u';';
            b += u';';
        }
        a += u'*' + entry.extension;
        b += u'*' + entry.extension;
        c += entry.description + u" (*" + entry.extension + u")|*" + entry.extension + u'|';
        ++taken;
    }
    a += u')';
    // A single format needs no combined group.
    if (taken == 1)
        return c + u'|';
    return a + u'|' + b + u'|' + c + u'|';
}

std::u16string PathExtension(std::u16string_view path)
{
    // The folders are cut off first, so that a dot in "dir.d/file" is not taken for an extension.
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // The last dot counts: "a.tar.gz" gives ".gz". In ".." it stands at 1, so the test for a
    // leading dot misses that name and it is compared by itself.
    const std::size_t dot = name.find_last_of(u'.');
    // A name that starts with its only dot (".profile") has no extension.
    if (dot == std::u16string_view::npos || dot == 0 || name == u"..")
        return {};
    return std::u16string(name.substr(dot));
}

} // namespace Spreadsheet
