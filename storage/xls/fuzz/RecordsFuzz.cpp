// libFuzzer entry for the BIFF8 record reader: the input is a "Workbook"
// stream, read through BOF and the globals grammar; what was read is written
// back. Any input must read or throw a reader exception, or the internal
// failure the book's load reports as its message.

#include "foundation/Assert.h"
#include "platform/CompoundFile.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/RecordSaver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Platform::CompoundStorage root = Platform::CompoundFile::Create().Root();
    Platform::CompoundStream input = root.CreateStream(u"Workbook");
    input.Write(data, size);
    input.Seek(0);
    Xls::CComStreamWrapper in(input);
    Xls::CSubstream globals(u"Globals");
    try {
        Xls::Load::ReadGlobals(in, globals);
    } catch (const Xls::Exceptions::CException&) {
    } catch (const CAssertException&) {
    }
    Platform::CompoundStream output = root.CreateStream(u"Copy");
    Xls::CComStreamWrapper out(output);
    for (const Xls::Records::Ptr& record : globals.All())
        Xls::Save::WriteRecord(out, *record);
    return 0;
}
