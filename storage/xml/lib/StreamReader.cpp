#include "storage/xml/lib/StreamReader.h"

namespace XmlLib::Stream::Read {

// Every element reader exists once per source.
template class CParser<CFile>;
template class CParser<CWrapper>;

} // namespace XmlLib::Stream::Read
