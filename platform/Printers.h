#pragma once
// The print server's printers and the submission of a finished print file
// to one of them. Printed pages are made as PDF (Platform::PdfDocument);
// the server turns the file into whatever the printer takes.

#include <string>
#include <vector>

namespace Platform {

struct PrinterEntry {
    std::u16string name;
    bool isDefault = false;
};

// The destinations the print server offers, in its order; empty when there
// is no server.
std::vector<PrinterEntry> ListPrinters();

// Hands the PDF file to the printer as one job with the title and one copy.
// Answers an empty text on success, else the server's reason.
std::u16string SubmitPdf(const std::u16string& printer, const std::string& path, const std::u16string& title);

// The toolkit's print dialog on the printer, for its own settings; nothing
// chosen there reaches a job. Nothing without a display.
void ShowPrinterSettings(const std::u16string& printer);

} // namespace Platform
