// libFuzzer entry for the ActiveX data reader: the first input byte picks
// the shape kind, the rest is the control's binary part.

#include "model/ControlShapes.h"
#include "model/Factory.h"
#include "storage/vbaproject/ProjectStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Spreadsheet;
    if (size == 0)
        return 0;
    static const std::int32_t kinds[] = {Shapes::Button::KindCode, Shapes::Text::TextBoxKind,
                                         Shapes::ComboBox::KindCode, Shapes::Image::KindCode};
    auto shape = SharedPtr<Shapes::Shape>::Adopt(Factory::Current().CreateShape(kinds[data[0] % 4]));
    VbStg::Load::ActiveX(std::span(data + 1, size - 1), *shape);
    return 0;
}
