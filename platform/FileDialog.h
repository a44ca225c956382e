#pragma once
// The system's file chooser for opening or saving one file. The filter is a
// list of "text|patterns" pairs ("Text (*.txt)|*.txt;*.csv|All|*.*||"); the
// save chooser confirms an overwrite and, when the user picks another file
// type, gives the typed name that type's first extension.
//
// A script installed for tests (and for runs without a display) answers in
// place of the chooser; without either nothing is chosen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class Window;

struct FileDialogRequest {
    bool save = false;
    std::u16string title;
    std::u16string filter;
    // One-based; 0 keeps the first type.
    unsigned filterIndex = 0;
    std::u16string initialName;
    bool multiSelect = false;
};

struct FileFilterEntry {
    std::u16string text;
    std::vector<std::u16string> patterns;
};
// The pairs of a filter text; a pair without patterns is dropped.
std::vector<FileFilterEntry> ParseFileFilter(const std::u16string& filter);

// The chosen path, or nothing when the user cancelled.
using FileDialogScript = std::function<std::optional<std::u16string>(const FileDialogRequest&)>;
void SetFileDialogScript(FileDialogScript script);

std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request, const Window* owner = nullptr);

} // namespace Platform
