#include "storage/xml/book/PartialFormat.h"

#include "model/IncrementalStyle.h"

// Until the stylesheet's border, fill and font elements exist, a partial
// format travels as its element alone: the element keeps its place and
// kind, and its parts stay those of a new format.

namespace XmlStorage::Load::Impl {

void ReadPartialFormat(Parser& parser, CContext& /*context*/, Spreadsheet::IncrementalStyle& /*format*/)
{
    parser.SkipElement();
}

} // namespace XmlStorage::Load::Impl

namespace XmlStorage::Save::Impl {

void WritePartialFormat(Writer& writer, CContext& /*context*/, const char* name,
                        const Spreadsheet::IncrementalStyle& /*format*/)
{
    writer.WriteElement(name, [] {});
}

} // namespace XmlStorage::Save::Impl
