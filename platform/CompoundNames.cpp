/*
 * Keeps a storage's children in directory order and finds them ignoring letter case. NewNode
 * stores the upper-cased name as the key; inserting, sorting and searching then share one order,
 * name length first and key second. The binary search works only while the children stay sorted
 * and each key matches its name.
 */
#include "platform/CompoundTree.h"

#include <glib.h>

#include <algorithm>

namespace Platform::CompoundDetail {

std::u16string UpperName(std::u16string_view name)
{
    std::u16string upper(name);
    for (char16_t& c : upper) {
        // Surrogate halves stay as they are, and so does a character whose upper case needs more
        // than 16 bits, so the key keeps the name's length.
        if (c < 0xD800 || c > 0xDFFF) {
            const gunichar u = g_unichar_toupper(c);
            if (u <= 0xFFFF)
                c = static_cast<char16_t>(u);
        }
    }
    return upper;
}

bool NameLess(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return UpperName(a) < UpperName(b);
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && UpperName(a) == UpperName(b);
}

namespace {
bool CompoundKeyLess(std::size_t aSize, const std::u16string& aKey, std::size_t bSize, const std::u16string& bKey)
{
    // Length decides first: "b" comes before "AA", since 1 < 2.
    return aSize != bSize ? aSize < bSize : aKey < bKey;
}
bool CompoundNodeLess(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b)
{
    return CompoundKeyLess(a->name.size(), a->key, b->name.size(), b->key);
}
} // namespace

std::shared_ptr<Node> NewNode(std::u16string_view name, bool isStorage)
{
    auto node = std::make_shared<Node>();
    node->name = name;
    node->key = UpperName(name);
    node->isStorage = isStorage;
    return node;
}

std::shared_ptr<Node> FindChildNode(const Node& storage, std::u16string_view name)
{
    const std::u16string key = UpperName(name);
    const auto& children = storage.children;
    const auto at = std::lower_bound(children.begin(), children.end(), key, [&](const auto& child, const std::u16string& k) {
        return CompoundKeyLess(child->name.size(), child->key, name.size(), k);
    });
    // The search stops at the first child not ordered before the name, which may be another
    // element or the end.
    if (at != children.end() && (*at)->name.size() == name.size() && (*at)->key == key)
        return *at;
    return nullptr;
}

void InsertChildNode(Node& storage, std::shared_ptr<Node> child)
{
    auto& children = storage.children;
    // std::move only casts here, so upper_bound still sees the child whichever argument is
    // evaluated first.
    children.insert(std::upper_bound(children.begin(), children.end(), child, CompoundNodeLess), std::move(child));
}

void SortChildren(Node& storage) { std::stable_sort(storage.children.begin(), storage.children.end(), CompoundNodeLess); }

void ThrowCorrupt(const std::string& what)
{
    throw CompoundError(CompoundErrorCode::Corrupt, "Not a sound compound file: " + what);
}

} // namespace Platform::CompoundDetail
