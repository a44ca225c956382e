// Writes a copy of an .xls file whose globals substream went through our
// record reader and writer (see tests/WorkbookCopy.h), for other readers of
// the format to check: copy-workbook <source.xls> <target.xls>. The sheet
// names and shared strings are written by our encoders, as a save writes them.

#include "../tests/WorkbookCopy.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: copy-workbook <source.xls> <target.xls>\n";
        return 2;
    }
    try {
        XlsTesting::WriteCopiedFile(argv[1], argv[2], true);
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
