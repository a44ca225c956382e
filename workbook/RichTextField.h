#pragma once
// Finding the field of a rich-text item: a linked text shape keeps its linked
// value as the text of a field item, and VBA reads and sets that value there.

namespace Spreadsheet::RichText {
class Field;
class Item;

// The first field in the item's subtree, depth first in document order: the
// item itself when it is a field (its children are then not searched), else
// the first field under its first child, then its second, and so on. Null
// for no item and for a subtree without a field.
Field* FindField(Item* item);

} // namespace Spreadsheet::RichText
