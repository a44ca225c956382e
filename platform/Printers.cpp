/*
 * Talks to the CUPS print server to list its printers and to submit a finished file, and opens
 * GTK's print dialog for a printer's settings. Names and titles are turned from UTF-16 to UTF-8 on
 * the way out and back on the way in. The functions share no state, and the dialog alone needs a
 * display.
 */
#include "platform/Printers.h"

#include "platform/CodePage.h"

#include "platform/RealWindow.h"
#include "platform/Timeouts.h"
#include "platform/Utf8Text.h"

#include <cups/cups.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

namespace Platform {

std::vector<PrinterEntry> ListPrinters()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<PrinterEntry> printers;
    for (int i = 0; i < count; ++i) {
        // An instance is a saved set of options of a printer, not another
        // printer.
        if (dests[i].instance)
            continue;
        printers.push_back({FromUtf8(dests[i].name), dests[i].is_default != 0});
    }
    cupsFreeDests(count, dests);
    return printers;
}

std::u16string SubmitPdf(const std::u16string& printer, const std::string& path, const std::u16string& title)
{
    const std::string name = EncodeCodePage(printer, kUtf8CodePage);
    const std::string jobTitle = EncodeCodePage(title, kUtf8CodePage);
    cups_option_t* options = nullptr;
    // CUPS allocates the option array here and answers the new count; both are needed to free it
    // after the job is sent.
    int optionCount = cupsAddOption("copies", "1", 0, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), path.c_str(), jobTitle.c_str(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    // Job numbers are positive; 0 means failure, and the reason must be fetched before another
    // CUPS call replaces it.
    if (job > 0)
        return {};
    const char* reason = cupsLastErrorString();
    return reason && *reason ? FromUtf8(reason) : u"the print server refused the job";
}

void ShowPrinterSettings(const std::u16string& printer)
{
    if (!RealWindowsAvailable())
        return;
    GtkWidget* dialog = gtk_print_unix_dialog_new("Printer Settings", nullptr);
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, EncodeCodePage(printer, kUtf8CodePage).c_str());
    gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), settings);
    // The dialog holds its own reference by now.
    g_object_unref(settings);
    CountModalRun();
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

} // namespace Platform
