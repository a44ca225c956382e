#include "storage/xml/save/ProjectWriter.h"

#include "model/vba/Form.h"

namespace XmlStorage::Save::Impl {

void WriteForm(Writer& writer, CContext& /*context*/, const Spreadsheet::Vba::Form& form)
{
    writer.WriteElement("Form", [&] {
        writer.WriteAttribute("caption", form.Caption());
        writer.WriteAttribute("className", form.ClassName());
        writer.WriteAttribute("showModal", form.ShowModal());
        writer.WriteAttribute("startupPosition", form.StartUpPosition());
    });
}

} // namespace XmlStorage::Save::Impl
