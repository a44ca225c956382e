/*
 * Keeps values in a list that a number or a text key can address, and lets running loops survive
 * changes to it. The entries are shared pointers held by both the list and the key map, so adding
 * or removing has to update the two together and raise the change count. Each enumerator registers
 * itself with its collection, and a removal tells the registered ones before the entry leaves the
 * list. An enumerator whose entry went away follows the successor links to the next entry still
 * present.
 */
#include "vba/objects/Collection.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"

#include <algorithm>
#include <cmath>

namespace VBE {

namespace collection_detail {

void RaiseCollectionError(const std::u16string& message, std::int32_t number = 95)
{
    CEngine::Instance().RaiseError(message, nullptr, number);
}

// A resolved index: a number (or date) gives a position, a text a key.
struct CIndex {
    bool isNumber = false;
    bool isText = false;
    double number = 0;
    std::u16string key;
};

// Fractions are cut off, so 2.9 gives 2 and 0.9 gives 0, which callers refuse as below the first
// position. A text stays a key even when it looks like a number: "2" is looked up, not counted.
// For other values both flags stay false.
CIndex IndexOf(const _st_variant* value)
{
    const _st_variant resolved = ResolveValue(value, true);
    CIndex index;
    if (resolved.IsNumber()) {
        index.isNumber = true;
        index.number = std::trunc(resolved.ToDouble());
    } else if (resolved.IsString()) {
        index.isText = true;
        index.key = Utils::ToUpper(resolved.ToString());
    }
    return index;
}

class CCollectionEnumerator : public Enumerator::CObject {
public:
    explicit CCollectionEnumerator(CCollection& collection) : m_collection(&collection)
    {
        // The collection keeps a plain pointer, so the destructor has to take it out again; a copy
        // would not be registered, which is why copying is deleted.
        collection.m_walkers.push_back(this);
    }
    ~CCollectionEnumerator() override
    {
        auto& walkers = m_collection->m_walkers;
        walkers.erase(std::find(walkers.begin(), walkers.end(), this));
    }
    CCollectionEnumerator(const CCollectionEnumerator&) = delete;
    CCollectionEnumerator& operator=(const CCollectionEnumerator&) = delete;

    bool Next(_st_variant& element) override
    {
        if (!Advance())
            return false;
        element = m_last->item;
        return true;
    }
    bool NextHeld(const _st_variant*& element, _st_variant& /*spare*/) override
    {
        if (!Advance())
            return false;
        // This points into the entry, not the list, so insertions that move the list leave it
        // valid. If the entry is removed, m_held keeps it alive until the next advance, but its
        // item reads as empty from then on.
        element = &m_last->item;
        return true;
    }
    void Reset() override
    {
        // A null m_last makes Advance start at position 0 and ignore m_seen.
        m_last = nullptr;
        m_held.reset();
        m_position = 0;
    }
    // The collection is removing this entry.
    void Removing(const std::shared_ptr<CCollection::Entry>& entry)
    {
        if (entry.get() == m_last)
            m_held = entry;
    }

private:
    // Moves m_last to the next entry; false at the end.
    bool Advance()
    {
        const auto& entries = m_collection->Entries();
        std::size_t position = 0;
        if (m_last && m_seen == m_collection->Changes()) {
            // Nothing added or removed since the last entry: the next one
            // follows it.
            position = m_position + 1;
        } else if (m_last) {
            // Follow removals to the first entry still present; that one
            // has not been visited yet.
            const CCollection::Entry* entry = m_last;
            bool visited = true;
            // With A, B, C, D and the loop on B, removing B and then C links B to C and C to D. D
            // is now at position 1 and has not been visited, so nothing is added. If only A is
            // removed, B is found at 0 and the 1 added leads to C. An entry removed while last has
            // no successor, so the loop ends there.
            while (entry && entry->removed) {
                entry = entry->successor.get();
                visited = false;
            }
            if (!entry)
                return false;
            position = m_collection->PositionOf(*entry, m_position) + (visited ? 1 : 0);
        }
        if (position >= entries.size())
            return false;
        m_last = entries[position].get();
        // Released only now, because the successor links were read through the held entry.
        if (m_held) [[unlikely]]
            m_held.reset();
        m_position = position;
        m_seen = m_collection->Changes();
        return true;
    }

    // Held so that the loop's collection outlives the loop.
    Spreadsheet::SharedPtr<CCollection> m_collection;
    // The entry visited last: the collection holds it while it is present,
    // m_held once it is removed.
    const CCollection::Entry* m_last = nullptr;
    std::shared_ptr<CCollection::Entry> m_held;
    std::size_t m_position = 0;
    std::uint64_t m_seen = 0;
};

} // namespace collection_detail

const void* CCollection::Cast(unsigned typeId) const
{
    // The cast matters: CVbObject is a second base, and its address may differ from that of the
    // whole object, which a void pointer could not correct later.
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CCollection::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

std::size_t CCollection::PositionOf(const Entry& entry, std::size_t hint) const
{
    // The hint is verified rather than trusted, so a stale one costs only a search.
    if (hint < m_entries.size() && m_entries[hint].get() == &entry)
        return hint;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].get() == &entry)
            return i;
    return m_entries.size();
}

std::unique_ptr<Enumerator::CObject> CCollection::Enumerator()
{
    return std::make_unique<collection_detail::CCollectionEnumerator>(*this);
}

bool CCollection::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Count")) {
        result = static_cast<double>(m_entries.size());
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

bool CCollection::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Add"))
        Add(arguments);
    else if (Utils::EqualsNoCase(name, u"Item"))
        Item(arguments, result);
    else if (Utils::EqualsNoCase(name, u"Remove"))
        Remove(arguments);
    else if (Utils::EqualsNoCase(name, u"Count") && arguments.Count() == 0)
        result = static_cast<double>(m_entries.size());
    else
        return false;
    return true;
}

std::size_t CCollection::PositionOfIndex(const _st_variant& value, const char16_t* member) const
{
    const collection_detail::CIndex index = collection_detail::IndexOf(&value);
    // Positions count from 1 in VBA and from 0 here: with three entries, 3.7 gives 2, while 4
    // raises the error. The range is checked before the conversion to an unsigned type.
    if (index.isNumber && index.number >= 1 && index.number <= static_cast<double>(m_entries.size()))
        return static_cast<std::size_t>(index.number) - 1;
    if (index.isText) {
        const auto found = m_keys.find(index.key);
        if (found != m_keys.end())
            return PositionOf(*found->second, 0);
    }
    collection_detail::RaiseCollectionError(std::u16string(u"Collection::") + member + u": Invalid index");
    // The count serves as "not found", so callers must test for it before using the result.
    return m_entries.size();
}

void CCollection::Add(const CArguments& arguments)
{
    static const std::vector<std::u16string> parameters{u"Item", u"Key", u"Before", u"After"};
    std::vector<_st_variant*> slots;
    arguments.MapByName(parameters, slots);
    if (!slots[0])
        return;
    auto entry = std::make_shared<Entry>();
    if (slots[1]) {
        // The key is checked before anything changes, so a duplicate leaves the collection as it
        // was.
        entry->key = Utils::ToUpper(ToString(slots[1]));
        entry->hasKey = true;
        if (m_keys.count(entry->key))
            return collection_detail::RaiseCollectionError(
                u"This key is already associated with an element of this collection", 457);
    }
    std::size_t position = m_entries.size();
    // Before wins when both are given. In A, B, C, Before 2 gives position 1 (A, X, B, C) and
    // After 2 gives position 2 (A, B, X, C).
    if (slots[2]) {
        position = PositionOfIndex(*slots[2], u"Add");
        if (position >= m_entries.size())
            return;
    } else if (slots[3]) {
        position = PositionOfIndex(*slots[3], u"Add");
        if (position >= m_entries.size())
            return;
        ++position;
    }
    entry->item = *slots[0];
    // Must precede the insertion, which moves the pointer away and leaves entry null.
    if (entry->hasKey)
        m_keys.emplace(entry->key, entry);
    ++m_changes;
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
}

void CCollection::Item(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return collection_detail::RaiseCollectionError(u"Collection::Item: Wrong number of arguments");
    const collection_detail::CIndex index = collection_detail::IndexOf(arguments.Value(0));
    if (!index.isNumber && !index.isText)
        return;
    // A key finds its entry directly: reading by key must not walk the list.
    if (index.isNumber && index.number >= 1 && index.number <= static_cast<double>(m_entries.size())) {
        result = m_entries[static_cast<std::size_t>(index.number) - 1]->item;
        return;
    }
    if (index.isText) {
        if (const auto found = m_keys.find(index.key); found != m_keys.end()) {
            result = found->second->item;
            return;
        }
    }
    collection_detail::RaiseCollectionError(u"Collection::Item: Invalid index");
}

void CCollection::Remove(const CArguments& arguments)
{
    if (arguments.Count() != 1 || !arguments.Value(0))
        return collection_detail::RaiseCollectionError(u"Collection::Remove: Wrong number of arguments");
    const std::size_t position = PositionOfIndex(*arguments.Value(0), u"Remove");
    if (position >= m_entries.size())
        return;
    // This copy keeps the entry alive once the list and the map have dropped it.
    const std::shared_ptr<Entry> entry = m_entries[position];
    // Loops standing on this entry must take their hold before the list lets go, or their m_last
    // would dangle.
    for (collection_detail::CCollectionEnumerator* walker : m_walkers)
        walker->Removing(entry);
    ++m_changes;
    entry->removed = true;
    // Read before the erase shifts the positions; the last entry gets no successor.
    if (position + 1 < m_entries.size())
        entry->successor = m_entries[position + 1];
    if (entry->hasKey)
        m_keys.erase(entry->key);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
    // The item goes now, not when the last enumerator lets go of the entry.
    entry->item = _st_variant();
}

} // namespace VBE
