// libFuzzer entry: any bytes as a package part edited through the document
// model; the first byte picks the edits.

#include "../tests/DocumentExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string edited;
    try {
        edited = xml_test::ExerciseDocument(text, data[0]);
    } catch (const XmlLib::CExceptionInvalidFormat&) {
        return 0;
    }
    // Edits keep the text well formed: a format error here escapes and is
    // reported as a crash.
    XmlLib::Parser::Parse(edited);
    return 0;
}
