/*
 * Sends all five storage operations to Refuse, which throws, so callers get an exception and never
 * a false.
 */
#include "app/MissingStorage.h"

#include "foundation/SerializationError.h"

namespace Quillan {

void CMissingStorage::Refuse() const
{
    throw Serialization::CException(u"The format \"" + m_description + u"\" is not supported by this program.");
}

// These bodies need no return value only because Refuse is marked noreturn.
bool CMissingStorage::SaveData(const std::u16string&, Spreadsheet::Book&) { Refuse(); }
bool CMissingStorage::LoadData(const std::u16string&, Spreadsheet::Book&) { Refuse(); }
bool CMissingStorage::Load(const std::u16string&, Spreadsheet::Book&) { Refuse(); }
bool CMissingStorage::LoadFromStream(Spreadsheet::ReadableStream&, Spreadsheet::Book&) { Refuse(); }
bool CMissingStorage::Save(const std::u16string&, Spreadsheet::Book&) { Refuse(); }

} // namespace Quillan
