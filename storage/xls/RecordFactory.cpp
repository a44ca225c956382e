// The one table of the record ids that have classes of their own.

#include "storage/xls/BookRecords.h"
#include "storage/xls/Reader.h"
#include "storage/xls/SstRecords.h"

namespace Xls::Records {

Ptr Create(std::uint16_t id)
{
    switch (id) {
    case Ids::Bof: return Ptr(new CBof);
    case Ids::BoundSheet8: return Ptr(new CBoundSheet8);
    case Ids::RRTabId: return Ptr(new CRRTabId);
    case Ids::CodeName: return Ptr(new CCodeName);
    case Ids::Window1: return Ptr(new CWindow1);
    case Ids::WriteProtect: return Ptr(new CWriteProtect);
    case Ids::ObProj: return Ptr(new CObProj);
    case Ids::ObNoMacros: return Ptr(new CObNoMacros);
    case Ids::SST: return Ptr(new CSST);
    case Ids::ExtSST: return Ptr(new CExtSST);
    default: return Ptr();
    }
}

std::u16string CSharedString::Text() const
{
    CXlString string;
    string.count = count;
    string.flags = flags;
    string.characters = characters;
    return string.Text();
}

} // namespace Xls::Records
