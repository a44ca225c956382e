/*
 * Gives a control its columns, header and rows, held through shared pointers so that several
 * owners can use the same ones. SetColumns, SetHeader, SetRows and CreateRows store the new part
 * first and then call a hook, so an override already sees it. Copying a list clones its rows and
 * any columns, so later edits do not reach the source.
 */
#include "model/vba/ListParts.h"

#include "model/vba/VbaFactory.h"

namespace Spreadsheet::Vba::Controls {

namespace {

Spreadsheet::SharedPtr<Header> NewHeader()
{
    auto control = Spreadsheet::SharedPtr<Control>::Adopt(Factory().CreateControl(1007));
    auto* header = control ? static_cast<Header*>(control->Cast(Header::TypeId())) : nullptr;
    Utils::Assert(header != nullptr, u"ControlWithColumns: the factory made no header");
    // The result takes its own reference before the local control pointer lets go of the object.
    return Spreadsheet::SharedPtr<Header>(header);
}

} // namespace

ControlWithColumns::ControlWithColumns()
{
    // The header comes first because SetColumns hands the columns to it only when it is there.
    SetHeader(NewHeader().Get());
    SetColumns(Spreadsheet::SharedPtr<Columns>::Adopt(new Columns).Get());
}

ControlWithColumns::ControlWithColumns(const ControlWithColumns& other)
{
    SetHeader(NewHeader().Get());
    if (other.m_columns && !other.m_columns->Empty())
        SetColumns(Spreadsheet::SharedPtr<Columns>::Adopt(new Columns(*other.m_columns)).Get());
    else
        SetColumns(Spreadsheet::SharedPtr<Columns>::Adopt(new Columns).Get());
}

ControlWithColumns::~ControlWithColumns() = default;

void ControlWithColumns::SetColumns(Columns* columns)
{
    m_columns = Spreadsheet::SharedPtr<Columns>(columns);
    if (m_header)
        m_header->SetColumns(columns);
    OnColumnsChanged();
}

void ControlWithColumns::SetHeader(Header* header)
{
    m_header = Spreadsheet::SharedPtr<Header>(header);
    OnHeaderChanged();
}

ListData::ListData()
{
    CreateRows();
}

ListData::ListData(const ListData& other)
    : ControlWithColumns(other)
    , m_matchEntry(other.m_matchEntry)
    , m_listStyle(other.m_listStyle)
    , m_multiSelect(other.m_multiSelect)
    , m_preserveHeight(other.m_preserveHeight)
    , m_value(other.m_value)
    , m_separator(other.m_separator)
{
    if (other.m_rows)
        m_rows = Spreadsheet::SharedPtr<ListItems>::Adopt(new ListItems(*other.m_rows));
    else
        m_rows = Spreadsheet::SharedPtr<ListItems>::Adopt(new ListItems);
}

void ListData::CreateRows()
{
    m_rows = Spreadsheet::SharedPtr<ListItems>::Adopt(new ListItems);
    OnRowsChanged();
}

void ListData::SetRows(ListItems* rows)
{
    // Setting the rows already held does nothing, so the hook does not run again for them.
    if (rows == m_rows.Get())
        return;
    m_rows = Spreadsheet::SharedPtr<ListItems>(rows);
    OnRowsChanged();
}

} // namespace Spreadsheet::Vba::Controls
