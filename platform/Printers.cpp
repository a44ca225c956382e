#include "platform/Printers.h"

#include "platform/CodePage.h"

#include <cups/cups.h>

namespace Platform {

namespace {

std::u16string FromUtf8(const char* text) { return text ? DecodeCodePage(text, kUtf8CodePage) : std::u16string(); }

} // namespace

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
    int optionCount = cupsAddOption("copies", "1", 0, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), path.c_str(), jobTitle.c_str(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job > 0)
        return {};
    const char* reason = cupsLastErrorString();
    return reason && *reason ? FromUtf8(reason) : u"the print server refused the job";
}

} // namespace Platform
