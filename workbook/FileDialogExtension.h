#pragma once
// The rule by which the application's file dialog follows the file type the
// user picks: the picked type's pattern gives the dialog's default extension.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WbLib {

// The default extension (without its full stop) for the pair at filterIndex
// of a filter list, or none when nothing is to be set.
//
// The list is the file dialogs' filter text (Spreadsheet::Storages::FileFilter):
// pairs of a description and a pattern, each ended by "|", the list ended by
// an empty description. filterIndex counts the pairs from 1; 1, 0 and below
// select the first pair. A list that ends before the selected pair, or a
// selected pair with an empty description, gives none.
//
// From the pattern one leading "*" is skipped, then one "." after it (or at
// the start): "*.xml" gives "xml", "*.*" gives "*", and a pattern without
// either is taken whole. Of a pattern listing several alternatives only the
// first counts ("*.xls;*.xlsx" gives "xls"), so that the separator and the
// further patterns never end up in a file name.
std::optional<std::u16string> DefExtFromFilter(std::u16string_view filter, std::int32_t filterIndex);

} // namespace WbLib
