/*
 * Holds one module's compiled tree and book. A reset installs a fresh root, which gets a new
 * serial, so anything keyed by the old serial no longer matches.
 */
#include "vba/ModuleImpl.h"

#include "vba/Engine.h"

namespace VBE {

CModuleImpl::CModuleImpl() : m_root(std::make_shared<Nodes::CRoot>(this)) {}

CModuleImpl::~CModuleImpl() = default;

const void* CModuleImpl::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CModuleImpl>() ? this : nullptr;
}

void* CModuleImpl::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CModuleImpl>() ? this : nullptr;
}

void CModuleImpl::SetBook(Spreadsheet::Book* book)
{
    m_book = Spreadsheet::BookHandle(book);
    CEngine::CodeStateChanged();
}

void CModuleImpl::ResetRoot()
{
    // Name, scope and book survive a reset.
    m_root = std::make_shared<Nodes::CRoot>(this);
    optionBase = 0;
    optionExplicit = false;
}

} // namespace VBE
