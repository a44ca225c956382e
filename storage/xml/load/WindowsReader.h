#pragma once
// The Windows element: the book's windows and, per worksheet, the view with
// its four panes. A book adds one window per Window element; a data file
// applies every Window element to the book's first window.

#include "storage/xml/load/LoadContext.h"

namespace XmlStorage::Load {

class CWindowsReader : public CObject {
public:
    CWindowsReader(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
};

} // namespace XmlStorage::Load
