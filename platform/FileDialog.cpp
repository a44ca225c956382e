/*
 * Runs a modal GTK file chooser for a request and returns the chosen path, unless an installed
 * script answers in its place. ParseFileFilter cuts the filter string into entries, and each
 * becomes a toolkit filter carrying its first pattern as object data. In a save dialog,
 * OnFilterChanged reads that pattern back through FirstExtension and gives the typed name the
 * matching extension.
 */
#include "platform/FileDialog.h"

#include "platform/GtkToplevel.h"
#include "platform/RealWindow.h"
#include "platform/Timeouts.h"
#include "platform/Utf8Text.h"

#include <gtk/gtk.h>

#include <string>
#include <utility>

namespace Platform {

namespace file_dialog_detail {

// Created on first use, so it is ready whenever the first caller comes.
FileDialogScript& Script()
{
    static FileDialogScript script;
    return script;
}

// "*.txt; *.md;" gives "*.txt" and "*.md": leading spaces and empty parts are dropped, trailing
// spaces stay.
std::vector<std::u16string> SplitPatterns(const std::u16string& text)
{
    std::vector<std::u16string> patterns;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(u';', start), text.size());
        std::u16string pattern = text.substr(start, end - start);
        while (!pattern.empty() && pattern.front() == u' ')
            pattern.erase(0, 1);
        if (!pattern.empty())
            patterns.push_back(pattern);
        // After the last part start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return patterns;
}

// The first extension of the chooser's current filter ("txt" of "*.txt"),
// empty for "*.*" or no filter.
std::string FirstExtension(GtkFileChooser* chooser)
{
    GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
    if (!filter)
        return {};
    const char* pattern = static_cast<const char*>(g_object_get_data(G_OBJECT(filter), "brindle-first-pattern"));
    std::string text = pattern ? pattern : "";
    // The leading "*." is skipped, then any further wildcard rules the pattern out: "*.tar.gz"
    // gives "tar.gz", "*.htm?" gives nothing.
    if (text.rfind("*.", 0) != 0 || text.find_first_of("*?", 2) != std::string::npos)
        return {};
    return text.substr(2);
}

void OnFilterChanged(GObject* object, GParamSpec*, gpointer)
{
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
    const std::string extension = FirstExtension(chooser);
    if (extension.empty())
        return;
    gchar* typed = gtk_file_chooser_get_current_name(chooser);
    if (!typed)
        return;
    std::string name = typed;
    g_free(typed);
    if (name.empty())
        return;
    const std::size_t dot = name.rfind('.');
    // Only the last extension is replaced: with "md", "report.txt" becomes "report.md" and
    // "a.tar.gz" becomes "a.tar.md". A leading dot is part of the name, so ".profile" becomes
    // ".profile.md".
    name = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." + extension;
    gtk_file_chooser_set_current_name(chooser, name.c_str());
}

} // namespace file_dialog_detail

// Labels and pattern lists alternate between bars: "Text|*.txt|All|*.*" gives two entries. A last
// label without patterns is dropped.
std::vector<FileFilterEntry> ParseFileFilter(const std::u16string& filter)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t end = std::min(filter.find(u'|', start), filter.size());
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FileFilterEntry> entries;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilterEntry entry{parts[i], file_dialog_detail::SplitPatterns(parts[i + 1])};
        // Every entry kept has a pattern, which ShowFileDialog relies on when it takes the front
        // one. A dropped entry moves the later ones down a place, and filterIndex counts those
        // kept.
        if (!entry.text.empty() && !entry.patterns.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

void SetFileDialogScript(FileDialogScript script) { file_dialog_detail::Script() = std::move(script); }

std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request, const Window* owner)
{
    using namespace file_dialog_detail;
    // Counted before the script is asked, so scripted dialogs count as modal runs too.
    CountModalRun();
    if (Script())
        return Script()(request);
    if (!RealWindowsAvailable())
        return std::nullopt;
    const GtkFileChooserAction action = request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(Platform::ToUtf8(request.title).c_str(), ToplevelOf(owner), action,
                                                    "_Cancel", GTK_RESPONSE_CANCEL,
                                                    request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_select_multiple(chooser, request.multiSelect ? TRUE : FALSE);
    const std::vector<FileFilterEntry> entries = ParseFileFilter(request.filter);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, Platform::ToUtf8(entries[i].text).c_str());
        for (const std::u16string& pattern : entries[i].patterns)
            gtk_file_filter_add_pattern(filter, Platform::ToUtf8(pattern).c_str());
        // The filter owns this copy and frees it with g_free when it goes.
        g_object_set_data_full(G_OBJECT(filter), "brindle-first-pattern",
                               g_strdup(Platform::ToUtf8(entries[i].patterns.front()).c_str()), g_free);
        gtk_file_chooser_add_filter(chooser, filter);
        // filterIndex counts from 1; 0, or a number past the last entry, selects nothing here.
        if (i + 1 == request.filterIndex)
            gtk_file_chooser_set_filter(chooser, filter);
    }
    if (request.save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!request.initialName.empty()) {
            const std::string initial = Platform::ToUtf8(request.initialName);
            // A name with a slash is set as a path, folder included; a bare one only fills the
            // name field.
            if (initial.find('/') != std::string::npos)
                gtk_file_chooser_set_filename(chooser, initial.c_str());
            else
                gtk_file_chooser_set_current_name(chooser, initial.c_str());
        }
        // Connected after the filters and the initial name are set, so that setting them up does
        // not rewrite the name's extension.
        g_signal_connect(dialog, "notify::filter", G_CALLBACK(OnFilterChanged), nullptr);
    } else {
        // Given no folder, an open chooser starts in its list of recent
        // files, where the toolkit hands the keys typed into its location
        // bar to a widget it has not realized (a Gtk-CRITICAL each time).
        // It starts in the current folder instead, as a save chooser does.
        gchar* folder = g_get_current_dir();
        gtk_file_chooser_set_current_folder(chooser, folder);
        g_free(folder);
    }
    std::optional<std::u16string> chosen;
    // Cancelling or closing the dialog gives another response and leaves chosen empty.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // Null when the choice has no local path; the result is then empty as well.
        if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
            chosen = Platform::FromUtf8(path);
            g_free(path);
        }
    }
    // gtk_dialog_run leaves the dialog alive, so it must be destroyed on every outcome.
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace Platform
