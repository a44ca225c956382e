#include "storage/xml/load/ProjectReader.h"

#include "model/vba/Form.h"

namespace XmlStorage::Load {

namespace forms_reader_detail {

namespace V = Spreadsheet::Vba;

class CForm : public CObject {
public:
    CForm(Parser& parser, CContext& context, V::Form& form) : CObject(parser), m_context(context), m_form(form) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("caption"))
            m_form.SetCaption(value.ToWide());
        else if (name.EqualsNoCase("className"))
            m_form.SetClassName(value.ToWide());
        else if (name.EqualsNoCase("showModal"))
            m_form.SetShowModal(value.ToBool());
        else if (name.EqualsNoCase("startupPosition"))
            m_form.SetStartUpPosition(value.ToInt());
    }

private:
    [[maybe_unused]] CContext& m_context;
    V::Form& m_form;
};

} // namespace forms_reader_detail

void ReadForm(Parser& parser, CContext& context, Spreadsheet::Vba::Form& form)
{
    forms_reader_detail::CForm reader(parser, context, form);
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
