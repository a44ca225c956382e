#pragma once
// Pieces of file paths. Paths use '/', have no drive and are compared exactly
// (the file system tells letter case apart). A file name's extension starts
// at its last '.'.

#include <string>
#include <string_view>

namespace Utils {

// The folder with its trailing '/' ("/home/a/" of "/home/a/b.xls"); "" when
// the path names no folder.
std::u16string GetFileFolder(std::u16string_view path);
// The file name without folder and extension ("b" of "/home/a/b.xls").
std::u16string GetFileTitle(std::u16string_view path);
// The extension with its dot (".xls"); "" when the name has none.
std::u16string GetFileExtension(std::u16string_view path);

// True unless the path starts at the root ('/').
bool IsRelativePath(std::u16string_view path);
// A relative path is put after the folder of the base path (the base names a
// file, or a folder when it ends in '/'); an absolute or empty path is
// returned unchanged.
std::u16string MakeAbsolutePath(std::u16string_view base, std::u16string_view path);

// The path as the file system takes it (UTF-8). A text no file can be named
// by, one holding a NUL or an unpaired surrogate, gives "", which names no
// file: its UTF-8 (cut at the NUL, U+FFFD for the surrogate) would be
// another file's name, which a delete or a save must never reach. So does a
// text holding U+FFFD: it stands for bytes that were not UTF-8 (a name in
// another encoding read from a folder or a drop), and written back as UTF-8
// it names another file.
std::string SystemPath(std::u16string_view path);

} // namespace Utils
