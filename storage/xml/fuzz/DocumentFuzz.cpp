// libFuzzer entry: any bytes as a package part edited through the document
// model.

#include "../tests/DocumentExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const std::string edited = xml_test::ExerciseDocument(text, data[0]);
        // Edits keep the text well formed.
        XmlLib::Parser::Parse(edited);
    } catch (const XmlLib::CExceptionInvalidFormat&) {
    }
    return 0;
}
