/*
 * Copies and compares partial formats by the contents of their fill, font and border, not by
 * pointer, so a copy equals its source without sharing parts.
 */
#include "model/IncrementalStyle.h"

namespace Spreadsheet {

namespace {

template <class T>
bool SamePart(const SharedPtr<T>& a, const SharedPtr<T>& b)
{
    // Two absent parts are equal, and one absent part differs from a present one; past this test
    // both pointers can be dereferenced.
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

template <class T>
void ClonePart(SharedPtr<T>& target, const SharedPtr<T>& source)
{
    if (source)
        target = MakeShared<T>(*source);
}

} // namespace

IncrementalStyle::IncrementalStyle(const IncrementalStyle& other)
    : Object(other), EventService::CSender(other)
{
    Assign(other);
}

void IncrementalStyle::Assign(const IncrementalStyle& other)
{
    if (this == &other)
        return;
    align = other.align;
    flags = other.flags;
    icon = other.icon;
    numFmt = other.numFmt;
    ClonePart(fill, other.fill);
    ClonePart(font, other.font);
    ClonePart(border, other.border);
}

bool operator==(const IncrementalStyle& a, const IncrementalStyle& b)
{
    // The usage count is left out, so equal formats match however many cells use them.
    return a.align == b.align && a.flags == b.flags && a.numFmt == b.numFmt && a.icon == b.icon &&
           SamePart(a.border, b.border) && SamePart(a.fill, b.fill) && SamePart(a.font, b.font);
}

} // namespace Spreadsheet
