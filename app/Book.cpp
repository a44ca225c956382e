/*
 * Saves a book on request, by data export or through the base layers.
 */
#include "app/Book.h"

namespace Quillan {

bool CBook::SaveCommand()
{
    if (!m_carried)
        return Serialization::CBook<FormatProcessor::CBook<WbLib::CBook<VBE::CBook<Spreadsheet::Book>>>>::SaveCommand();
    return ExportData(DataFilePath());
}

} // namespace Quillan
