// libFuzzer entry: any bytes as an XML book document.

#include "../tests/ReaderExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        // Odd refill sizes let the fuzzer reach buffer boundaries.
        xml_test::ExerciseReader(bytes, size % 7 == 0 ? 4096 : size % 7);
    } catch (const XmlLib::Stream::Exceptions::CReaderException&) {
    }
    return 0;
}
